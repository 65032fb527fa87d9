-- sign: a trigger across the meadow's path north of the start; when the player walks into
-- it, a text box at the foot of the screen reveals a line.

sign = {}

-- Two lines in the box: a word goes to a new line when it would pass the box's width.
local LINE = "The hut stands to the north-east. Its door faces south, toward the camp fire."
local inside = false
-- An empty box reports itself done too: only a line the sign started is told.
local telling = false

function sign.build()
    world = world or {}
    world.meadow = {triggers = {}, data = {}}
    add_trigger("meadow", "sign", {type = "box", event_type = "sign", player_only = true,
        ulc_x = 6, ulc_y = 9, brc_x = 11, brc_y = 10})
end

function sign.open()
    -- A page counts as full as soon as its page_lines-th line starts: the box then calls
    -- more and waits, and done comes only after the script turns the page. A box of three
    -- lines tells a text of two whole and calls done.
    local box = explore_dt.add_element("tell", 640, 72, {type = "textbox", font = "simple",
        line_height = 24, page_lines = 3, text_scale_x = 20, text_scale_y = 20,
        text_color = "ffffffff"})
    box.name = "tell"
    box.done = function()
        if telling then
            telling = false
            say("line told")
        end
    end
    explore_dt.hang_desktop(ui.a_b, ui.f_none, box)
end

function sign.close()
    explore_dt.del_element("tell")
end

-- Triggers are tested only when a script asks: once a step, for the player.
function sign.update(dt)
    local now = false
    for _, event in ipairs(scan_event_triggers(player.area, "player") or {}) do
        now = now or event == "sign"
    end
    if now and not inside then
        say("player reads the sign")
        telling = true
        explore_dt.control("tell", {type = "reset"})
        explore_dt.control("tell", {type = "parse", parse = LINE})
    end
    inside = now
end
