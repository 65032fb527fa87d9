-- wood: the area east of the meadow, its west side joined to the meadow's east side. Flat
-- green ground, trees (standing pictures of firs and broad-leaved trees) around a clearing,
-- a link place on its west border and the clearing as its dest place, read from
-- world/wood/places.dat in world.glob; they are drawn here only when the archive holds none,
-- and the area and the world's gateway graph are then saved, which in loose-file mode
-- (-transparent) writes the files that the sample packs (tools/make-meadow-altimap.sh). A trigger just inside the west
-- border starts a line of story text. A deer routes from the meadow's pond into the clearing
-- over the gateway graph, walking the route leg by leg and crossing the border between them.

wood = {}

local AREA = "wood"
local SIZE = 24
-- One texture pixel of the trees' pictures is 1/32 of a unit, a little enlarged.
local TREE_SCALE = 1.4 / 32
-- Tree stands, in tiles; the clearing in the middle and the way to it from the west stay open.
local trees = {
    {3, 3}, {6, 2}, {9, 4}, {14, 3}, {18, 2}, {21, 5}, {4, 7}, {17, 7}, {20, 9},
    {2, 16}, {5, 19}, {8, 15}, {10, 21}, {14, 17}, {17, 20}, {20, 15}, {22, 19}, {7, 8},
}
local places = {
    {name = "link_west", label = "At the edge of the meadow", x1 = 0, x2 = 0, y1 = 7, y2 = 9},
    {name = "clearing", label = "In the clearing", x1 = 10, x2 = 13, y1 = 10, y2 = 13},
}
local EDGE_LINE = "Under the <c title>trees<c> the air is cool and the light green."

-- The deer's route: from the meadow's pond to the wood's clearing.
local DEER_FROM, DEER_TO = "pond", "clearing"
local DEER_SPEED = 3
local deer = {legs = {}, leg = 0}

-- Opens the wood beside the meadow; true when its places were drawn here, so the caller saves
-- the area and the world once both areas stand. standing(texture, extra) makes the look of a
-- picture standing on its sprite.
function wood.build(meadow, meadow_size, standing)
    open_area(AREA, SIZE, SIZE)
    set_world_offset(AREA, meadow_size, 0, 0)
    set_area_neighbour(meadow, "e", AREA)
    set_area_neighbour(AREA, "w", meadow)
    add_terrain(AREA, "ground", {
        texture = "data/texture/ground.png", step_sample = "grass",
        min_altitude = -2, min_color = "e0f0b0", max_altitude = 0, max_color = "78b858",
    })
    last_terrain_added(AREA)
    world[AREA] = {triggers = {}, data = {}}
    add_trigger(AREA, "wood_edge", {type = "box", event_type = "wood_edge", player_only = true,
        ulc_x = 0, ulc_y = 0, brc_x = 3, brc_y = SIZE})
    landmarks.stories.wood_edge = {say = "story wood edge", line = EDGE_LINE}
    for i, xy in ipairs(trees) do
        local name = "tree" .. i
        -- Firs and broad-leaved trees by turns.
        local kind = i % 2 + 1
        explore_ui.name_things({[name] = explore_ui.tree_names[kind]})
        add_sprite(AREA, name, xy[1] + 0.5, xy[2] + 0.5, 0)
        set_renderable(AREA, name, standing("data/sprite/tree_" .. kind .. ".png",
            {scale_x = TREE_SCALE, scale_y = TREE_SCALE}))
        set_pick(AREA, name, true)
    end
    -- The meadow's grass and the track go on past the west border.
    outskirts.lay(AREA, "78b858ff", "w", "data/texture/border_west.jpg")
    -- The places lie on the wood's own ground; the caller makes the meadow current again.
    set_cur_area(AREA)
    return landmarks.draw_missing(AREA, places, "wood ")
end

-- The deer's next leg: a path mover to its last step, in the area the leg lies in, after
-- crossing there from the leg before.
local function start_leg(i)
    local leg = deer.legs[i]
    local goal = leg.steps[#leg.steps]
    if i > 1 and deer.legs[i - 1].area ~= leg.area then
        local from = deer.legs[i - 1].area
        transfer_sprite(from, "deer", leg.area, leg.steps[1].x, leg.steps[1].y)
        game_ui.say("deer crosses into " .. leg.area)
    end
    deer.leg, deer.goal = i, goal
    -- Keeps its facing, as the meadow's villager does: its picture faces the camera.
    set_mover(leg.area, "deer", {type = "path", speed = DEER_SPEED, x = goal.x, y = goal.y,
        disable_turning = true})
    game_ui.say(string.format("deer walks leg %d in %s to %.1f %.1f", i, leg.area, goal.x,
        goal.y))
end

-- Puts the deer on its route's first step and sets it walking.
function wood.send_deer(picture)
    deer.legs, deer.leg = world_build_path(DEER_FROM, DEER_TO) or {}, 0
    local parts = {}
    for _, leg in ipairs(deer.legs) do
        parts[#parts + 1] = leg.area .. " " .. #leg.steps
    end
    game_ui.say("deer route " .. DEER_FROM .. " to " .. DEER_TO .. ": "
        .. table.concat(parts, ", "))
    local first = deer.legs[1]
    if not first or #first.steps == 0 then
        return
    end
    add_sprite(first.area, "deer", first.steps[1].x, first.steps[1].y, first.steps[1].z)
    set_renderable(first.area, "deer", picture)
    set_pick(first.area, "deer", true)
    explore_ui.name_things({deer = "a deer"})
    start_leg(1)
end

-- When the deer stands at its leg's end, the next leg starts; at the last it rests.
function wood.update_deer()
    local leg = deer.legs[deer.leg]
    if not leg then
        return
    end
    local body = get_sprite_particle(leg.area, "deer")
    if not body or math.abs(body.p_x - deer.goal.x) + math.abs(body.p_y - deer.goal.y) > 1e-3 then
        return
    end
    if deer.leg < #deer.legs then
        start_leg(deer.leg + 1)
    else
        deer.leg = 0
        game_ui.say("deer reaches " .. DEER_TO)
    end
end
