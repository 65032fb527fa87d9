-- house: a small building of blocks on the meadow. A room two units high with a doorway two
-- cells wide in its south wall, which faces the camera, roofed by the floor of an upper storey
-- with a low parapet. The block grid "house" reads its stacks from world/meadow/house.stackmap (tools/make-sample-house.py);
-- its walls are solid levels of the area's block surface, the door a barrier raised in the
-- doorway and a sprite that a click opens. The engine hides the roof while the player stands
-- under it.

house = {}

-- The doorway's cells, west to east.
local DOOR = {x = 9, y = 21, width = 2}
local DOOR_LEVELS = 4 -- the doorway's height in half-unit levels
local door_open = false

function house.build(area, cube)
    add_blockgrid(area, "house", {
        air = {walkthrough_flag = true},
        wall = {texture = "data/texture/wall.png", step_sample = "data/sound/step.wav"},
        floor = {floor_flag = true, texture = "data/texture/planks.png"},
    })
    door_open = false
    for x = DOOR.x, DOOR.x + DOOR.width - 1 do
        for level = 0, DOOR_LEVELS - 1 do
            inc_barrier(area, x, DOOR.y, level, "door", "door")
        end
    end
    -- A braced plank door flush with the wall's outer face. It stands in the shade of the
    -- storey above: in the dark planks of the floor, and taking that shadow, it looked as
    -- dark as the room behind it, like an open doorway, so it is drawn in light boards on
    -- every side and takes no shadow.
    add_sprite(area, "door", DOOR.x + DOOR.width / 2, DOOR.y + 0.9, -1)
    local door = cube({DOOR.width / 2, 0.1, 1}, "ffffffff", "data/texture/crate.png")
    door.receive_shadows_flag = false
    door.base.double_sided_flag = true
    set_renderable(area, "door", door)
    set_pick(area, "door", true)
    explore_ui.name_things({door = "the house's door"})
end

-- Lowers the door's barrier and takes the door away.
function house.open_door(area)
    if door_open then
        return
    end
    door_open = true
    for x = DOOR.x, DOOR.x + DOOR.width - 1 do
        for level = 0, DOOR_LEVELS - 1 do
            dec_barrier(area, x, DOOR.y, level, "door")
        end
    end
    del_sprite(area, "door")
    game_ui.say("the door opens")
end
