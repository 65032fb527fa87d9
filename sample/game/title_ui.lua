-- title_ui: the title screen over the sky. Start always begins a new game through the
-- story (in the first empty slot, or, when all are used, in the last one, which its button
-- names), Continue takes up the first saved slot, Quit (or Escape) ends the program.

title_ui = {}

-- The longest name the name box takes.
local NAME_LENGTH = 12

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
    local slots = get_saveslots() or {}
    local new_slot = first_slot(false)
    local start_text = "Start (Return)"
    if not new_slot then
        new_slot = math.max(#slots, 1)
        start_text = "New game in slot " .. new_slot .. " (Return)"
    end
    local function start_game()
        -- An empty slot loads the new game; a used one is emptied first, so Start never
        -- takes up a saved game. The game is saved there when it ends.
        session_slot = new_slot
        game_ui.say("title start in slot " .. session_slot)
        if slots[session_slot] and slots[session_slot].active then
            del_saveslot(session_slot)
        end
        load_saveslot(session_slot)
        if session_data then
            session_data.player_name = title_dt.name and title_dt.name.text or ""
            game_ui.say("player name " .. session_data.player_name)
        end
        -- The slide holds the meadow still until the story hands over to it.
        set_trans({type = "slide", prev_area_name = "meadow", time = 1})
        set_playmode("story")
    end
    local start = game_ui.button(dt, "start", start_text, "RETURN", start_game)
    -- The player's name, above the buttons on the screen but behind them in depth (the
    -- frame stands back), so that their shortcut keys reach them before the typing does.
    -- The name is hung on its frame here, although a move element's shift shows one update
    -- late and the title's first frame draws the name at the desktop's middle: added an
    -- update later, the box would drop the letters typed in that first frame.
    dt.add_element("name_frame", 0, 0, {type = "move", z_offset = -3})
    dt.hang_desktop(ui.a_c, ui.f_none, "name_frame")
    dt.control("name_frame", {move = true, move_offset_y = -90})
    -- The box drops what is typed past the limit without a sign, so the label names it.
    game_ui.text(dt, "name_label", "Your name, up to " .. NAME_LENGTH .. " characters (then Return):",
        "dim")
    dt.hang("name_label", ui.a_c, ui.f_none, "name_frame")
    -- An entry box draws its text from its left edge and nothing else: a field drawn behind
    -- it shows where the name goes, so that the name reads as filling the field rather than
    -- as set off to the left of the centred label.
    dt.add_element("name_back", 208, 26, {type = "icon",
        renderable = {type = "box", color = "202830c0"}})
    dt.hang("name_back", ui.a_b, ui.f_y, "name_label")
    local name = dt.add_element("name", 200, 16, {
        type = "entrybox", font = "simple", text = "Wanderer", max_length = NAME_LENGTH,
        text_scale_x = 16, text_scale_y = 16, color = "ffd96bff",
    })
    if name then
        name.enter = start_game
    end
    dt.hang("name", ui.a_c, ui.f_none, "name_back")
    dt.hang_desktop(ui.a_c, ui.f_none, "start")
    local slot = first_slot(true)
    if slot then
        -- Tab, not a letter: the name box takes every letter the player types.
        game_ui.button(dt, "continue", "Continue slot " .. slot .. " (Tab)", "TAB", function()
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
    for _, name in ipairs({"heading", "name_frame", "name_label", "name_back", "name", "start", "continue", "quit"}) do
        if title_dt[name] then
            title_dt.del_element(name)
        end
    end
end

function title_ui.update(dt)
    game_ui.pointer(title_dt)
end

-- slot counts from 1.
function title_ui.continue(slot)
    game_ui.say("title continue " .. slot)
    session_slot = slot
    load_saveslot(slot)
    -- The saved meadow tears open block by block over the sky.
    set_trans({type = "rip", shape = "vertical"})
    set_playmode("explore")
end
