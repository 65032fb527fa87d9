-- story: a short scene before the world: three lines appear one after another, then the
-- game moves on to the meadow by itself (Return skips ahead).

story = {}

local lines = {
    "The stars went out one by one.",
    "Morning found you on a meadow of stone blocks.",
    "Walk with the arrow keys. Click on things to name them.",
}
local seconds_per_line = 1.0
local clock = 0
local shown = 0

local function leave()
    if session_data then
        session_data.story_seen = true
    end
    set_playmode("explore")
end

function story.open()
    game_ui.say("story open")
    clock, shown = 0, 0
    set_story_show_sky_flag(true)
    game_ui.button(story_dt, "skip", "Continue (Return)", "RETURN", leave)
    story_dt.hang_desktop(ui.a_b, ui.f_none, "skip")
end

function story.close()
    game_ui.say("story close")
    for i = 1, shown do
        story_dt.del_element("line" .. i)
    end
    story_dt.del_element("skip")
end

function story.update(dt)
    clock = clock + dt
    local due = math.min(#lines, math.floor(clock / seconds_per_line) + 1)
    while shown < due do
        shown = shown + 1
        game_ui.text(story_dt, "line" .. shown, lines[shown], "text")
        if shown == 1 then
            story_dt.hang_desktop(ui.a_c, ui.f_none, "line1")
        else
            story_dt.hang("line" .. shown, ui.a_b, ui.f_y, "line" .. (shown - 1))
        end
    end
    if clock > seconds_per_line * (#lines + 1) then
        leave()
    end
end
