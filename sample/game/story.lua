-- story: a short scene before the world in the rain: the lines are revealed letter by
-- letter in a text box, names in colour, with pauses between them; once all is shown
-- the game warps into the meadow by itself (Return skips ahead).

story = {}

local text = table.concat({
    "The <c title>stars<c> went out one by one.<s 0.5><n>",
    "Morning found you on a <c button>meadow of stone blocks<c>.<s 0.5><n>",
    "<d 2>Walk with the arrow keys.<d> Click on things to name them.",
})
local seconds_after_done = 1.5
local leave_clock = nil

local function leave()
    if session_data then
        session_data.story_seen = true
    end
    -- The meadow comes out of a blue veil that thins away.
    set_trans({type = "warp", direction = true})
    set_playmode("explore")
end

function story.open()
    game_ui.say("story open")
    leave_clock = nil
    set_story_show_sky_flag(true)
    add_story_lenseffect({type = "rainy", num_drops = 60, num_splashes = 10})
    local box = story_dt.add_element("lines", 620, 96, {
        type = "textbox", font = "simple", line_height = 24, page_lines = 4,
        default_delay = 0.3, text_scale_x = 16, text_scale_y = 16, text_color = "ffffffff",
        init_parse = text,
    })
    if box then
        -- A full box shows its next page at once; the story is short.
        box.more = function()
            story_dt.control("lines", {type = "more"})
        end
        box.done = function()
            leave_clock = 0
        end
    end
    story_dt.hang_desktop(ui.a_c, ui.f_none, "lines")
    game_ui.button(story_dt, "skip", "Continue (Return)", "RETURN", leave)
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
    if leave_clock then
        leave_clock = leave_clock + dt
        if leave_clock > seconds_after_done then
            leave()
        end
    end
end
