-- title_ui: the title screen, the first play mode. Return starts the game, Escape ends it.

title_ui = {}

function title_ui.open()
    say("title open")
    local start = add_button(title_dt, "start", "Press Return to play", "RETURN", function()
        set_playmode("explore")
    end)
    title_dt.hang_desktop(ui.a_c, ui.f_none, start)
    add_button(title_dt, "quit", nil, "ESCAPE", function()
        exit()
    end)
end

function title_ui.close()
    title_dt.del_element("start")
    title_dt.del_element("quit")
    title_dt.del_element("pointer")
    title_dt.del_element("pointer_arrow")
end

function title_ui.update(dt)
    show_pointer(title_dt)
end

function title_ui.continue(slot)
end
