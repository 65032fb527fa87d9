-- explore: the game itself. For now an empty world under the sky; Escape ends the game.

explore = {
    pause_flag = false,
    time_factor = 1,
    view_altitude = 12,
    view_angle = 0.25,
    view_center_x = 8, view_center_y = 8, view_center_z = 0,
    tilt_angle = 0,
}

-- The mode's updates since it opened. A frame runs at most three, then draws: the fourth
-- comes after the mode's first drawn frame, and its line tells a check that a screenshot
-- shows the mode (see the Lua guide's "Checking a game without a screen").
local updates = 0

function explore.init()
end

function explore.open()
    say("explore open")
    updates = 0
end

function explore.close()
end

function explore.update(dt)
    show_pointer(explore_dt)
    updates = updates + 1
    if updates == 4 then
        say("explore shown")
    end
end

function explore.keydown(key)
    if key == "ESCAPE" then
        say("bye")
        exit()
    end
end

function explore.keypressed(key)
end

function explore.mousemotion(x, y, z)
end

function explore.mousebutton(button, pressed)
end
