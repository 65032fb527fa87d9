-- title_ui: the title screen, the first play mode. The player types a name; Return starts a
-- new game under it, Tab continues the game saved in slot 1 (when there is one), Escape
-- ends the program.

title_ui = {}

-- A new game, under the name typed into the name box.
local function start(name_box)
    -- Runs game/session_data_newgame.lua, which sets session_data afresh.
    dofile("session_data_newgame")
    session_data.name = name_box.text
    say("new game for " .. session_data.name)
    set_playmode("explore")
end

function title_ui.open()
    say("title open")
    local name_box
    local new_game = add_button(title_dt, "start", "Return: a new game", "RETURN", function()
        start(name_box)
    end)
    title_dt.hang_desktop(ui.a_c, ui.f_none, new_game)
    -- The entry box draws only its text and caret, at its left edge: a box renderable on an
    -- icon a little larger than it, hung behind it, frames it. Hung on the frame, the entry
    -- box stands in front of it and of the buttons, so it takes the keys first: Return calls
    -- its enter, and every letter goes into the name (so continuing is on Tab, not a letter).
    local frame = title_dt.add_element("name_frame", 220, 30, {type = "icon",
        renderable = {type = "box", color = "20283880"}})
    frame.name = "name_frame"
    frame.hang(ui.a_u, ui.f_y, new_game)
    name_box = title_dt.add_element("name", 200, 20, {type = "entrybox", font = "simple",
        max_length = 12, text_scale_x = 16, text_scale_y = 16})
    name_box.name = "name"
    name_box.enter = function()
        start(name_box)
    end
    name_box.hang(ui.a_c, ui.f_none, frame)
    if get_saveslots()[1].active then
        local continue = add_button(title_dt, "continue", "Tab: continue", "TAB", function()
            load_saveslot(1)
            say("continue slot 1 as " .. tostring(session_data.name))
            set_playmode("explore")
        end)
        continue.hang(ui.a_b, ui.f_y, new_game)
    end
    add_button(title_dt, "quit", nil, "ESCAPE", function()
        exit()
    end)
end

function title_ui.close()
    for _, name in ipairs({"start", "name_frame", "name", "continue", "quit", "pointer",
            "pointer_arrow"}) do
        title_dt.del_element(name)
    end
end

function title_ui.update(dt)
    show_pointer(title_dt)
end

function title_ui.continue(slot)
end
