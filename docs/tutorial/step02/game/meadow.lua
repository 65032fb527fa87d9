-- meadow: an area of 16 x 16 tiles with two round hills.

meadow = {SIZE = 16}

-- Up is negative z: a hill's altitudes are below zero.
local hills = {{x = 5, y = 5, height = 3, spread = 8}, {x = 11, y = 10, height = 1.5, spread = 5}}

local function hill_altitude(x, y)
    local altitude = 0
    for _, hill in ipairs(hills) do
        local d2 = (x - hill.x) ^ 2 + (y - hill.y) ^ 2
        altitude = altitude - hill.height * math.exp(-d2 / hill.spread)
    end
    return altitude
end

function meadow.build()
    open_area("meadow", meadow.SIZE, meadow.SIZE)
    set_cur_area("meadow")
    -- The ground's colour runs from min_color at min_altitude (the hill tops) to max_color
    -- at max_altitude (the plain), multiplied into the texture's.
    add_terrain("meadow", "ground", {texture = "data/texture/ground.png",
        min_altitude = -3, min_color = "fff0c0", max_altitude = 0, max_color = "808878"})
    for x = 0, meadow.SIZE - 1 do
        for y = 0, meadow.SIZE - 1 do
            set_terrain_altitude("ground", x, y, hill_altitude(x, y))
        end
    end
    -- After the area's last terrain: the area works out what is seen and walked on.
    last_terrain_added("meadow")
    -- Mid-morning: a low sun shades the hills' sides (at noon it stands straight above).
    set_game_elapsed(9.5 * 3600)
    say("meadow built")
end
