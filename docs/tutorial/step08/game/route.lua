-- route: a place in each area, the well in the meadow and the glade in the wood, and a
-- villager who walks from the well to the glade over the world's gateway graph.
--
-- A route needs the graph: saving an area (area_save) makes its share of it from its
-- places (each becomes a node named after it) and its borders (link nodes, joined to the
-- neighbour's facing border when the second of the two is saved); world_save keeps the
-- graph in world/gateways.dat and open_world reads it again. The places are kept in each
-- area's places.dat, which area_save writes and open_area reads.

route = {}

local villager = {legs = {}, leg = 0}

local function draw_place(area, name, x1, y1, x2, y2)
    add_place(area, name)
    for x = x1, x2 do
        for y = y1, y2 do
            set_place_tile(area, name, x, y, get_top_terrain_altitude(area, x, y), true)
        end
    end
end

-- The villager walks the leg with a path mover to its last step.
local function start_leg(i)
    local leg = villager.legs[i]
    villager.leg, villager.goal = i, leg.steps[#leg.steps]
    set_mover(leg.area, "villager", {type = "path", speed = 3, x = villager.goal.x,
        y = villager.goal.y, disable_turning = true})
    say("villager walks leg " .. i .. " in the " .. leg.area)
end

function route.build()
    if not get_places("wood").glade then
        draw_place("meadow", "well", 1, 13, 2, 14)
        draw_place("wood", "glade", 9, 7, 11, 9)
        area_save("meadow")
        area_save("wood")
        world_save()
        say("places drawn and saved")
    end
    villager.legs = world_build_path("well", "glade") or {}
    local first = villager.legs[1]
    if not first then
        return
    end
    say("route from the well to the glade: " .. #villager.legs .. " legs")
    local start = first.steps[1]
    add_sprite(first.area, "villager", start.x, start.y, start.z)
    set_renderable(first.area, "villager", {type = "physics", shadow_alpha = 1, base = {
        type = "picture", texture = "data/sprite/villager.png", billboard_flag = true,
        loft = 0, scale_x = 1 / 32, scale_y = 1 / 32}})
    start_leg(1)
end

-- At the end of a leg the villager crosses into the next leg's area. Only the current
-- area is updated, so there it waits until the player comes too.
function route.update(dt)
    local leg = villager.legs[villager.leg]
    if not leg then
        return
    end
    local body = get_sprite_particle(leg.area, "villager")
    if math.abs(body.p_x - villager.goal.x) + math.abs(body.p_y - villager.goal.y) > 1e-3 then
        return
    end
    local next_leg = villager.legs[villager.leg + 1]
    if next_leg then
        transfer_sprite(leg.area, "villager", next_leg.area, next_leg.steps[1].x,
            next_leg.steps[1].y)
        say("villager crosses into the " .. next_leg.area)
        start_leg(villager.leg + 1)
    else
        villager.leg = 0
        say("villager reaches the glade")
    end
end
