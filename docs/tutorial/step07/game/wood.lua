-- wood: a second area of 16 x 16 tiles east of the meadow. Its world offset puts it beside
-- the meadow, and each names the other as its neighbour. Walking over the meadow's east
-- border takes the player into the wood, and over the wood's west border back. Four
-- woodsmen stand in it.

wood = {}

function wood.build()
    open_area("wood", 16, 16)
    set_world_offset("wood", 16, 0, 0)
    -- Side words: "n", "e", "s", "w" (and "u", "d" for above and below).
    set_area_neighbour("meadow", "e", "wood")
    set_area_neighbour("wood", "w", "meadow")
    add_terrain("wood", "ground", {texture = "data/texture/ground.png",
        min_altitude = -1, min_color = "c0e0a0", max_altitude = 0, max_color = "609848"})
    last_terrain_added("wood")
    for i, xy in ipairs({{3, 3}, {6, 12}, {12, 4}, {13, 13}}) do
        local name = "woodsman" .. i
        add_sprite("wood", name, xy[1] + 0.5, xy[2] + 0.5, 0)
        set_renderable("wood", name, {type = "physics", shadow_alpha = 1, base = {
            type = "picture", texture = "data/sprite/villager.png", billboard_flag = true,
            loft = 0, scale_x = 1 / 32, scale_y = 1 / 32}})
    end
    say("wood built")
end

-- Crossing: the player moves into the other area behind a screen transition, "warp" with
-- direction = true, which starts with the view covered and uncovers the new area.
local function cross(area, x, y)
    player.move_to(area, x, y)
    set_trans({type = "warp", direction = true})
    say("player crosses into the " .. area)
end

-- Only the current area is drawn, and the camera's centre stays east of x 4.97 and south of
-- y 3.73: a player set down on the wood's first column would stand at the screen's left
-- beside empty sky. So a crossing lands 5 tiles into the wood, and at least 4 tiles from the
-- north edge, where the camera centres on the player.
local LANDING_X, MIN_Y = 5, 4

-- The player stays half a tile inside its area (player.update), so standing on that last
-- half tile of a shared border means crossing it.
function wood.update(dt)
    local x, y = player.position()
    if player.area == "meadow" and x >= 15.5 then
        cross("wood", LANDING_X, math.max(y, MIN_Y))
    elseif player.area == "wood" and x <= 0.5 then
        cross("meadow", 15.4, math.max(y, MIN_Y))
    end
end
