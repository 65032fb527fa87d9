-- house: a small building of blocks on the meadow. A room two units high with a doorway in
-- its north wall, roofed by the floor of an upper storey with a low parapet. The block grid
-- "house" reads its stacks from world/meadow/house.stackmap (tools/make-sample-house.py);
-- its walls are solid levels of the area's block surface, the door a barrier raised in the
-- doorway and a sprite that a click opens. The engine hides the roof while the player stands
-- under it.

house = {}

local DOOR = {x = 8, y = 16}
local DOOR_LEVELS = 4 -- the doorway's height in half-unit levels
local door_open = false

function house.build(area, cube)
    add_blockgrid(area, "house", {
        air = {walkthrough_flag = true},
        wall = {texture = "data/texture/crate.png", step_sample = "data/sound/step.wav"},
        floor = {floor_flag = true, texture = "data/texture/ground.png"},
    })
    door_open = false
    for level = 0, DOOR_LEVELS - 1 do
        inc_barrier(area, DOOR.x, DOOR.y, level, "door", "door")
    end
    add_sprite(area, "door", DOOR.x + 0.5, DOOR.y + 0.5, -1)
    set_renderable(area, "door", cube({0.5, 0.1, 1}, "8a5a30ff"))
    set_pick(area, "door", true)
end

-- Lowers the door's barrier and takes the door away.
function house.open_door(area)
    if door_open then
        return
    end
    door_open = true
    for level = 0, DOOR_LEVELS - 1 do
        dec_barrier(area, DOOR.x, DOOR.y, level, "door")
    end
    del_sprite(area, "door")
    game_ui.say("the door opens")
end
