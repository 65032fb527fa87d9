-- bitops: bit operations on numbers as unsigned 32-bit words, for Lua 5.1, which has none.
-- Every argument is first brought into 0 to 2^32 - 1: the whole part modulo 2^32, so -1
-- becomes 0xffffffff; NaN and infinities count as 0. Results are numbers in that range.

bitops = {}

local WORD = 4294967296

function bitops.tobit(x)
    if x ~= x or x == math.huge or x == -math.huge then
        return 0
    end
    return math.floor(x) % WORD
end

-- Tables of one operation on two 4-bit nibbles; a word takes eight lookups.
local function nibble_table(op)
    local t = {}
    for a = 0, 15 do
        for b = 0, 15 do
            local r, x, y, bit = 0, a, b, 1
            for _ = 1, 4 do
                if op(x % 2, y % 2) then
                    r = r + bit
                end
                x, y, bit = math.floor(x / 2), math.floor(y / 2), bit * 2
            end
            t[a * 16 + b] = r
        end
    end
    return t
end

local AND = nibble_table(function(x, y) return x == 1 and y == 1 end)
local OR = nibble_table(function(x, y) return x == 1 or y == 1 end)
local XOR = nibble_table(function(x, y) return x ~= y end)

local function combine(t, a, b)
    a, b = bitops.tobit(a), bitops.tobit(b)
    local r, scale = 0, 1
    for _ = 1, 8 do
        local na, nb = a % 16, b % 16
        r = r + t[na * 16 + nb] * scale
        a, b, scale = (a - na) / 16, (b - nb) / 16, scale * 16
    end
    return r
end

function bitops.band(a, b)
    return combine(AND, a, b)
end

function bitops.bor(a, b)
    return combine(OR, a, b)
end

function bitops.bxor(a, b)
    return combine(XOR, a, b)
end

function bitops.bnot(a)
    return WORD - 1 - bitops.tobit(a)
end

-- Shifts by n places (a negative n shifts the other way); 32 or more places give 0.
function bitops.lshift(a, n)
    a = bitops.tobit(a)
    if n < 0 then
        return bitops.rshift(a, -n)
    elseif n >= 32 then
        return 0
    end
    n = math.floor(n)
    return (a % 2 ^ (32 - n)) * 2 ^ n
end

function bitops.rshift(a, n)
    a = bitops.tobit(a)
    if n < 0 then
        return bitops.lshift(a, -n)
    elseif n >= 32 then
        return 0
    end
    return math.floor(a / 2 ^ math.floor(n))
end

-- Whether the two have any bit in common.
function bitops.btest(a, b)
    return bitops.band(a, b) ~= 0
end
