-- crc32: the CRC-32 checksum of a string (the one of zip, PNG and zlib: reflected
-- polynomial 0xedb88320), as a number from 0 to 2^32 - 1. crc32(tail, crc32(head)) equals
-- crc32(head .. tail), so long texts can be summed in pieces.

lib("bitops")

local band, bxor, rshift, bnot = bitops.band, bitops.bxor, bitops.rshift, bitops.bnot

local TABLE = {}
for n = 0, 255 do
    local c = n
    for _ = 1, 8 do
        if c % 2 == 1 then
            c = bxor(0xedb88320, rshift(c, 1))
        else
            c = rshift(c, 1)
        end
    end
    TABLE[n] = c
end

function crc32(text, previous)
    local c = bnot(previous or 0)
    for i = 1, #text do
        c = bxor(TABLE[band(bxor(c, text:byte(i)), 0xff)], rshift(c, 8))
    end
    return bnot(c)
end
