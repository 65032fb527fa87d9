-- story: a short scene before the world in the rain: the lines are revealed letter by
-- letter at a reading pace in a text box, names in colour, with pauses between them.
-- Return shows the rest of the text at once, and a second Return goes on to the meadow;
-- left alone, the game goes on by itself a while after the last letter.

story = {}

local text = table.concat({
    "The <c title>stars<c> went out one by one.<s 0.5><n>",
    "Morning found you on a <c button>meadow of stone blocks<c>.<s 0.5><n>",
    "<d 2>Walk with the arrow keys.<d> Click on things to name them.",
})
-- Seconds a letter takes to appear: the box reveals ten delays a second.
local letter_delay = 0.6
local seconds_per_letter = letter_delay / 10
local seconds_to_read_after = 4
local clock = 0
local reveal_seconds = 0
local shown = false

local function leave()
    if session_data then
        session_data.story_seen = true
    end
    -- The meadow comes out of a blue veil that thins away.
    set_trans({type = "warp", direction = true})
    set_playmode("explore")
end

-- Letters of the text as shown, without its tags.
local function letter_count(parse_text)
    return #parse_text:gsub("<[^>]*>", "")
end

-- The first press completes the text, the next one moves on.
local function advance()
    if shown then
        leave()
        return
    end
    shown = true
    clock = 0
    reveal_seconds = 0
    -- The text again without its pauses and with a delay of nothing, which lays out and
    -- reveals every letter at once.
    local plain = text:gsub("<[ds][^>]*>", "")
    story_dt.control("lines", {type = "reset"})
    story_dt.control("lines", {type = "parse", parse = "<d 0>" .. plain})
    game_ui.say("story shown")
end

function story.open()
    game_ui.say("story open")
    clock = 0
    shown = false
    -- The reveal runs on through the pauses of <s> tags, so the letters alone set its length.
    reveal_seconds = letter_count(text) * seconds_per_letter
    set_story_show_sky_flag(true)
    add_story_lenseffect({type = "rainy", num_drops = 60, num_splashes = 10})
    local box = story_dt.add_element("lines", 620, 96, {
        type = "textbox", font = "simple", line_height = 24, page_lines = 4,
        default_delay = letter_delay, text_scale_x = 16, text_scale_y = 16, text_color = "ffffffff",
        init_parse = text,
    })
    if box then
        -- A full box shows its next page at once; the story is short.
        box.more = function()
            story_dt.control("lines", {type = "more"})
        end
    end
    story_dt.hang_desktop(ui.a_c, ui.f_none, "lines")
    game_ui.button(story_dt, "skip", "Continue (Return)", "RETURN", advance)
    story_dt.hang_desktop(ui.a_b, ui.f_none, "skip")
end

function story.close()
    game_ui.say("story close")
    del_story_lenseffect()
    story_dt.del_element("lines")
    story_dt.del_element("skip")
end

function story.update(dt)
    game_ui.pointer(story_dt)
    clock = clock + dt
    if clock > reveal_seconds + seconds_to_read_after then
        leave()
    end
end
