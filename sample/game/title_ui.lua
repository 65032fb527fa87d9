-- title_ui: the title screen over the sky. Start begins a new game through the story,
-- Continue takes up the first saved slot, Quit (or Escape) ends the program.

title_ui = {}

-- The first slot (counted from 1) whose active flag is `active`.
local function first_slot(active)
    for number, slot in ipairs(get_saveslots() or {}) do
        if slot.active == active then
            return number
        end
    end
    return nil
end

function title_ui.open()
    game_ui.say("title open")
    push_song("music/title.ogg", 0, 0)
    local dt = title_dt
    local heading = game_ui.text(dt, "heading", "OSSAWAY", "title", 3)
    dt.hang_desktop(ui.a_u, ui.f_none, "heading")
    local start = game_ui.button(dt, "start", "Start (Return)", "RETURN", function()
        -- An empty slot loads the new game; the game is saved there when it ends.
        session_slot = first_slot(false) or 1
        game_ui.say("title start in slot " .. session_slot)
        load_saveslot(session_slot)
        set_playmode("story")
    end)
    dt.hang_desktop(ui.a_c, ui.f_none, "start")
    local slot = first_slot(true)
    if slot then
        game_ui.button(dt, "continue", "Continue slot " .. slot .. " (C)", "c", function()
            title_ui.continue(slot)
        end)
        dt.hang("continue", ui.a_b, ui.f_y, "start")
    end
    game_ui.button(dt, "quit", "Quit (Escape)", "ESCAPE", function()
        game_ui.say("title quit")
        exit()
    end)
    dt.hang("quit", ui.a_b, ui.f_y, slot and "continue" or "start")
    return heading
end

function title_ui.close()
    game_ui.say("title close")
    for _, name in ipairs({"heading", "start", "continue", "quit"}) do
        if title_dt[name] then
            title_dt.del_element(name)
        end
    end
end

function title_ui.update(dt)
end

-- slot counts from 1.
function title_ui.continue(slot)
    game_ui.say("title continue " .. slot)
    session_slot = slot
    load_saveslot(slot)
    set_playmode("explore")
end
