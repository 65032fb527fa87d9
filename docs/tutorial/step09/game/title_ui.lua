-- title_ui: the title screen, the first play mode. Return starts a new game, C continues
-- the game saved in slot 1 (when there is one), Escape ends the program.

title_ui = {}

function title_ui.open()
    say("title open")
    local start = add_button(title_dt, "start", "Return: a new game", "RETURN", function()
        -- Runs game/session_data_newgame.lua, which sets session_data afresh.
        dofile("session_data_newgame")
        set_playmode("explore")
    end)
    title_dt.hang_desktop(ui.a_c, ui.f_none, start)
    if get_saveslots()[1].active then
        local continue = add_button(title_dt, "continue", "C: continue", "c", function()
            say("continue slot 1")
            load_saveslot(1)
            set_playmode("explore")
        end)
        continue.hang(ui.a_b, ui.f_y, start)
    end
    add_button(title_dt, "quit", nil, "ESCAPE", function()
        exit()
    end)
end

function title_ui.close()
    title_dt.del_element("start")
    title_dt.del_element("continue")
    title_dt.del_element("quit")
end

function title_ui.update(dt)
end

function title_ui.continue(slot)
end
