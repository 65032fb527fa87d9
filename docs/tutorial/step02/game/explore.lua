-- explore: the game. Its parts, listed in game/parts.lua, each build their share of the
-- world when the explore mode first opens and may act on every game step and on keys.
-- Escape ends the game.

-- The camera looks at view_center (tiles: x grows east, y south, z down), from
-- view_altitude units above it; view_angle is in half turns: 0 looks straight down, 0.5
-- from the south at 45 degrees. A part may move the centre, or let the camera follow a
-- sprite (set_cur_track).
explore = {
    pause_flag = false,
    time_factor = 1,
    view_altitude = 14,
    view_angle = 0.3,
    view_center_x = 8, view_center_y = 8, view_center_z = 0,
    tilt_angle = 0,
}

include("parts")
for _, name in ipairs(parts) do
    include(name)
end

-- Calls the function of that name of every part that has one, in the list's order.
local function each(name, ...)
    for _, part_name in ipairs(parts) do
        local part = _G[part_name]
        if part[name] then
            part[name](...)
        end
    end
end

-- explore.init runs at start-up, before the title and before the game's world is made:
-- nothing of the world can be built here.
function explore.init()
end

-- The world is built the first time the explore mode opens; it stays until the game ends.
function explore.open()
    say("explore open")
    if not is_area_open("meadow") then
        open_world()
        each("build")
    end
    each("open")
    warp_camera()
end

function explore.close()
    each("close")
end

function explore.update(dt)
    show_pointer(explore_dt)
    each("update", dt)
end

function explore.keydown(key)
    if key == "ESCAPE" then
        each("quit")
        say("bye")
        exit()
    else
        each("keydown", key)
    end
end

function explore.keypressed(key)
    each("keypressed", key)
end

function explore.mousemotion(x, y, z)
end

function explore.mousebutton(button, pressed)
end
