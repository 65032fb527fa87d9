-- landmarks: the meadow's named places and its trigger. The places (the house and its
-- doorstep, the stone path, the hut, the pond, the brook, the camp fire and the east edge) are read from
-- world/meadow/places.dat in world.glob; they are drawn here only when the archive holds
-- none, and the area is then saved, which in loose-file mode (-transparent) writes the file
-- that the sample packs (tools/make-meadow-altimap.sh). The place under the player is named
-- under the portrait. A trigger along the east edge, where the wood begins, starts a line of
-- story text the first time the player reaches it; a "link" place on the east border is where
-- the gateway graph joins the meadow to the wood (wood.lua).

landmarks = {}

-- In list order: where places overlap, the first one names the spot.
local places = {
    {name = "house", label = "In the house", x1 = 8, x2 = 11, y1 = 17, y2 = 20,
        extra = {{9, 21}, {10, 21}}},
    {name = "doorstep", label = "At the house's door", x1 = 9, x2 = 10, y1 = 22, y2 = 23},
    {name = "path", label = "On the stone path", x1 = 9, x2 = 15, y1 = 8, y2 = 9},
    {name = "hut", label = "On the hut's floor", x1 = 15, x2 = 18, y1 = 11, y2 = 13},
    {name = "pond", label = "By the pond", x1 = 19, x2 = 21, y1 = 7, y2 = 9},
    {name = "brook", label = "By the brook", x1 = 0, x2 = 3, y1 = 10, y2 = 12},
    {name = "fire", label = "At the camp fire", x1 = 13, x2 = 15, y1 = 13, y2 = 15},
    {name = "east_edge", label = "At the edge of the wood", x1 = 21, x2 = 23, y1 = 0, y2 = 23},
    -- A "link" place on the border: the gateway graph joins it to the wood's west side.
    {name = "link_east", label = "At the edge of the wood", x1 = 23, x2 = 23, y1 = 7, y2 = 9},
}
-- Each area's place labels by place name, as its list of places gives them.
local labels = {}

local EDGE_X = 21 -- the trigger's west side; it runs to the area's east edge
-- What each trigger's event tells, once a game; other areas add theirs.
landmarks.stories = {east_edge = {say = "story east edge",
    line = "Beyond the <c title>east edge<c> the trees of a wood stand dark and close."}}
local told = {}

-- Each tile lies at the ground's altitude at its centre, so that a walker there is on it.
local function draw(area, p)
    add_place(area, p.name)
    local function tile(x, y)
        set_place_tile(area, p.name, x, y, get_terrain_altitude("ground", x, y), true)
    end
    for x = p.x1, p.x2 do
        for y = p.y1, p.y2 do
            tile(x, y)
        end
    end
    for _, xy in ipairs(p.extra or {}) do
        tile(xy[1], xy[2])
    end
end

-- Draws the places when the area read none; true when it did, so the caller saves.
function landmarks.build(area, size)
    world = world or {}
    world[area] = {triggers = {}, data = {}}
    add_trigger(area, "east_edge", {type = "box", event_type = "east_edge", player_only = true,
        ulc_x = EDGE_X, ulc_y = 0, brc_x = size, brc_y = size})
    landmarks.here = nil
    told = {}
    return landmarks.draw_missing(area, places, "")
end

-- Keeps the labels of an area's list of places, draws the places when the area read none
-- from its file, and tells how many were read or drawn after the area's prefix; true when
-- they were drawn.
function landmarks.draw_missing(area, list, prefix)
    labels[area] = {}
    for _, p in ipairs(list) do
        labels[area][p.name] = p.label
    end
    local read = 0
    for _ in pairs(get_places(area)) do
        read = read + 1
    end
    if read > 0 then
        game_ui.say(prefix .. "places read " .. read)
        return false
    end
    for _, p in ipairs(list) do
        draw(area, p)
    end
    game_ui.say(prefix .. "places drawn " .. #list)
    return true
end

-- Names the place under the player when it changes, by the labels of the area's list, and
-- tells each story line once.
function landmarks.update(area, body)
    local here = detect_place(area, body.p_x, body.p_y, body.p_z) or ""
    if here ~= landmarks.here then
        landmarks.here = here
        game_ui.say("place " .. (here ~= "" and here or "none"))
        explore_ui.show_place((labels[area] or {})[here] or "")
    end
    local events = scan_event_triggers(area, "player") or {}
    for _, event in ipairs(events) do
        local story = landmarks.stories[event]
        local key = event .. "_told"
        if story and not told[event] and not (session_data and session_data[key]) then
            told[event] = true
            if session_data then
                session_data[key] = true
            end
            game_ui.say(story.say)
            explore_ui.tell(story.line)
        end
    end
end
