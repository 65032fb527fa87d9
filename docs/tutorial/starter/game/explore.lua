-- explore: the game itself. For now an empty world under the sky; Escape ends the game.

explore = {
    pause_flag = false,
    time_factor = 1,
    view_altitude = 12,
    view_angle = 0.25,
    view_center_x = 8, view_center_y = 8, view_center_z = 0,
    tilt_angle = 0,
}

function explore.init()
end

function explore.open()
    say("explore open")
end

function explore.close()
end

function explore.update(dt)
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
