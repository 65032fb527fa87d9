-- Writes the stack map of the meadow's hut, world/meadow/hut.stackmap: a block grid of the
-- meadow's 16 x 16 cells whose stacks of "wall" blocks ring a floor of 4 x 4 cells, with a
-- doorway in the south wall. Run it in the game's folder:  lua5.1 tools/make-hut.lua
--
-- A stack map is little-endian: the int32 0x33001144, the width and the height in cells,
-- the number of block type names and each name (an int32 length and its bytes), then for
-- every cell, rows of y and in each row x from 0, the int32 number of blocks in the stack
-- and each block's index into the name list, the bottom block first.

local WIDTH, HEIGHT = 16, 16
local NAMES = {"air", "wall"}
local WALL = 1 -- index of "wall" in NAMES, counted from 0
local HIGH = 4 -- blocks in a wall; a block is half a unit high
local X1, Y1, X2, Y2 = 11, 2, 14, 5 -- the hut's corner cells
local DOOR_X = 12 -- the doorway's cell in the south wall

local function int32(n)
    if n < 0 then
        n = n + 2 ^ 32
    end
    local bytes = {}
    for i = 1, 4 do
        bytes[i] = string.char(n % 256)
        n = math.floor(n / 256)
    end
    return table.concat(bytes)
end

local function is_wall(x, y)
    if x < X1 or x > X2 or y < Y1 or y > Y2 then
        return false
    end
    local on_edge = x == X1 or x == X2 or y == Y1 or y == Y2
    return on_edge and not (y == Y2 and x == DOOR_X)
end

local parts = {int32(0x33001144), int32(WIDTH), int32(HEIGHT), int32(#NAMES)}
for _, name in ipairs(NAMES) do
    parts[#parts + 1] = int32(#name) .. name
end
for y = 0, HEIGHT - 1 do
    for x = 0, WIDTH - 1 do
        if is_wall(x, y) then
            parts[#parts + 1] = int32(HIGH) .. string.rep(int32(WALL), HIGH)
        else
            parts[#parts + 1] = int32(0)
        end
    end
end

os.execute("mkdir -p world/meadow")
local file = assert(io.open("world/meadow/hut.stackmap", "wb"))
file:write(table.concat(parts))
file:close()
print("wrote world/meadow/hut.stackmap")
