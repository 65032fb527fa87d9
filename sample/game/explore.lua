-- explore: the meadow. A hilly terrain whose altitudes come from "world/meadow/ground.altimap"
-- in world.glob, a few crates, a stone, a villager who walks a path to and fro between two
-- points of the meadow, a fluttering flag, a chain fence between two posts, a fishing rod,
-- a sign written on the ground, a bed of flowers that the script recolours, a camp fire, a
-- patch of grass that sways as the player walks through it, a bird circling overhead, a
-- hopping ball, a drifting leaf, a pond that splashes again and again and a house of blocks
-- (house.lua) whose door a click opens; the sprite "player", which the arrow keys (or their
-- layout aliases) walk over the hills by a mover set when the keys change, which stops it at
-- walls, the closed door and steep rises, and the camera that follows it.
-- A click names the thing under the mouse and blinks. Around noon the light grows warm and
-- bright, a glare of heat that swells to midday and fades again. The player's footsteps sound different on the grass, the stone path and the
-- wooden floor; the brook and the fire are heard from their places, fading with distance and
-- leaning to their side. Wading through the pond leaves ripples behind the player. The place
-- the player stands on is named under the portrait, and near the east edge a line of story
-- text tells of the wood (landmarks.lua). East of the meadow lies a second area, a wood
-- (wood.lua): walking over the meadow's east border takes the player into it, and over the
-- wood's west border back, the camera following; a deer routes from the pond into the wood's
-- clearing over the world's gateway graph, crossing the border. Escape saves the game, says
-- so on the view and quits a second later (a save that fails is said, and the game goes on);
-- closing the window saves the game too.
-- Height grows toward negative z: the flat ground is z = 0 and things stand on it at
-- negative z.

include("explore_ui")
include("house")
include("landmarks")
include("wood")
include("outskirts")

explore = {
    pause_flag = false,
    time_factor = 1,
    view_altitude = 18,
    view_angle = 0.3,
    view_center_x = 8, view_center_y = 8, view_center_z = 0,
    tilt_angle = 0,
}

local AREA = "meadow"
-- The area the player is in: the meadow or the wood east of it.
local here = AREA
local SIZE = 24
local SPEED = 6
-- North is -y: the camera stands south of the player, looking north.
local moves = {UP = {0, -1}, DOWN = {0, 1}, LEFT = {-1, 0}, RIGHT = {1, 0}}
-- The villager's walk: to and fro between two tile centres, at path points per second.
local VILLAGER_WAY = {{x = 10.5, y = 5.5}, {x = 14.5, y = 6.5}}
local VILLAGER_SPEED = 1.5
local villager_goal = 1
local stepping = false  -- the player's footsteps are attached
-- The noon glare: a faint warm veil that swells from GLARE_FROM to its most at noon and fades
-- by GLARE_TO; a stronger one washes the view out to a grey fog. The night: a dark blue
-- shade multiplied over the view, deepening from dusk and lifting at dawn, since the
-- daylight alone leaves the night hardly darker than the afternoon. Each veil is laid anew
-- whenever its strength changes by a step. A blink lasts BLINK_TIME s.
local GLARE_FROM, GLARE_TO, GLARE_MOST = 10.5, 13.5, 0.05
local DUSK_FROM, DUSK_TO, DAWN_FROM, DAWN_TO = 17.5, 19.5, 5, 7
local NIGHT_SHADE = {r = 0.4, g = 0.45, b = 0.7}
local VEIL_STEPS = 20
local veil_steps = {}
local BLINK_TIME = 0.5
local blink_left = 0
local crates = {
    {name = "crate", x = 12, y = 10, color = "ffffffff"},
    {name = "old_crate", x = 5, y = 14, color = "c8b090ff"},
}
-- One texture pixel of the sprites is 1/32 of a unit.
local PIXEL = 1 / 32

-- A cube placed at its sprite (the physics kind moves its base to the body), casting and
-- receiving shadows.
local function cube(radius, color, texture)
    return {type = "physics", shadow_alpha = 1, receive_shadows_flag = true, base = {
        type = "cube", radius_x = radius[1], radius_y = radius[2], radius_z = radius[3],
        color = color, texture = texture, cube_texture_mode = texture and "topbottom" or "none"}}
end

-- Two hills, away from the crates and the player's start. A stored altitude map replaces
-- these altitudes; the hills are shaped here only when the archive holds none, and the area
-- is then saved, which in loose-file mode (-transparent) writes the map that the sample
-- packs into world.glob (tools/make-meadow-altimap.sh).
local hills = {{x = 19, y = 18, height = 3.4, spread = 10}, {x = 3, y = 4, height = 2.4, spread = 6}}
local PEAK = hills[1]

local function shape_hills()
    for x = 0, SIZE - 1 do
        for y = 0, SIZE - 1 do
            local altitude = 0
            for _, hill in ipairs(hills) do
                local d2 = (x - hill.x) ^ 2 + (y - hill.y) ^ 2
                altitude = altitude - hill.height * math.exp(-d2 / hill.spread)
            end
            set_terrain_altitude("ground", x, y, altitude)
        end
    end
end

-- The ground's altitude under a position: grid point (i, j) stands at (i + 0.5, j + 0.5);
-- between points the four around are blended with cosine weights.
local function ground_altitude(x, y)
    local gx, gy = x - 0.5, y - 0.5
    local i, j = math.floor(gx), math.floor(gy)
    local fx, fy = gx - i, gy - j
    local wx, wy = (1 - math.cos(math.pi * fx)) / 2, (1 - math.cos(math.pi * fy)) / 2
    local function at(a, b)
        a = math.max(0, math.min(SIZE - 1, a))
        b = math.max(0, math.min(SIZE - 1, b))
        return get_terrain_altitude("ground", a, b)
    end
    local top = (1 - wx) * at(i, j) + wx * at(i + 1, j)
    local bottom = (1 - wx) * at(i, j + 1) + wx * at(i + 1, j + 1)
    return (1 - wy) * top + wy * bottom
end

-- A picture standing at its sprite and turned toward the camera, casting a shadow.
local function standing(texture, extra)
    local picture = {type = "picture", texture = texture, billboard_flag = true, loft = 0,
        scale_x = PIXEL, scale_y = PIXEL}
    for key, value in pairs(extra or {}) do
        picture[key] = value
    end
    return {type = "physics", shadow_alpha = 1, base = picture}
end

-- The flag flutters by switching between two pictures of its cloth.
local function flag()
    local frame = function(n)
        return {type = "picture", texture = "data/sprite/flag_" .. n .. ".png",
            billboard_flag = true, loft = 0, scale_x = PIXEL * 1.5, scale_y = PIXEL * 1.5}
    end
    return {type = "physics", shadow_alpha = 1, base = {type = "animate", mode = "switcher",
        switcher_time = 0.25, base = frame(1), switcher_renderable = frame(2)}}
end

-- A chain of metal links sagging between two posts 3 units apart along x.
local function fence()
    local links = {}
    for i = 1, 12 do
        local x = i * 0.25
        links[i] = {p_x = x, p_z = 0.3 * (1 - ((x - 1.5) / 1.5) ^ 2)}
    end
    local post = function(x)
        return {type = "transform", transform = {data = {{1, 0, 0, 0}, {0, 1, 0, 0},
            {0, 0, 1, 0}, {x, 0, 0, 1}}}, base = {type = "picture",
            texture = "data/sprite/post.png", billboard_flag = true, loft = 0,
            scale_x = PIXEL, scale_y = PIXEL}}
    end
    return {type = "physics", base = {type = "union", renderables = {post(0), post(3),
        {type = "chain", mode = "static", texture = "data/texture/metal.png", anchor_z = -0.8,
            width = 0.04, height = 0.04, links = links}}}}
end

-- A fishing rod propped at the pond's shore, its line hanging to a float on the water.
local function fishing_rod()
    return standing("data/sprite/rod.png", {scale_x = PIXEL * 1.4, scale_y = PIXEL * 1.4})
end

-- The flowers are drawn from the script's own list, which explore.update recolours.
renderable_lualist = {flowers = {}}
local function plant_flowers()
    local flowers = renderable_lualist.flowers
    for i = 1, 16 do
        flowers[i] = {x = 16 + (i % 4) * 0.7 + (i % 3) * 0.2, y = 16 + math.floor(i / 4) * 0.7,
            c = "ffffffff"}
        flowers[i].z = ground_altitude(flowers[i].x, flowers[i].y) - 0.01
    end
end

-- A camp fire: crossed logs in a ring of stones, and small flames rising from them, turned
-- to the camera, yellow to red, that shrink and fade to smoke as they rise.
local function camp_fire()
    return {type = "physics", base = {type = "union", renderables = {
        {type = "picture", texture = "data/sprite/campfire.png", billboard_flag = true, loft = 0,
            scale_x = PIXEL * 1.2, scale_y = PIXEL * 1.2},
        {type = "fire", num_flames = 300, emit_rate = 260, emit_radius = 0.4, rise_rate = 1.1,
            init_radius = 0.11, init_offset_z = -0.15, billboard_flag = true,
            base_color = "d03008ff", rn_color = "2fa02000", alpha_factor = 0.955,
            radius_factor = 0.97, grey_factor = 0.93, grey_color = "404040ff"},
    }}}
end

-- A patch of grass blades, swaying in the breeze.
local function grass_patch()
    local patches = {}
    for i = 1, 40 do
        patches[i] = {center_x = (i % 8) * 0.3 - 1.2, center_y = math.floor(i / 8) * 0.3 - 0.75,
            length = 0.2, height = 0.5}
    end
    return {type = "physics", base = {type = "multigrass", texture = "data/sprite/grass.png",
        seed = 5, patches = patches}}
end

-- The pond: a pool of water lying on the ground, on which small drops of foam splash up in
-- its middle, well inside the shore, anew whenever the last splash has faded.
local pond_seed = 0
-- The pond's picture (which the brook's stretches) is this many pixels across.
local POND_PIXELS = 128
local function splash()
    pond_seed = pond_seed + 1
    local across = 2 * 1.9 / POND_PIXELS
    return {type = "physics", base = {type = "union", renderables = {
        {type = "picture", texture = "data/sprite/pond.png", loft = -0.01, scale_x = across,
            scale_y = across},
        {type = "water", seed = pond_seed, splash_radius = 0.8, splash_density = 14,
            swatch = "data/swatch/foam.png", drop_radius = 0.035, drop_range = 0.6,
            drop_alpha = 0.8, alpha_time = 1.5, loft = -0.02},
    }}}
end

-- The brook is a strip of water whose look carries its babble: a sound renderable plays
-- brook.wav about every 0.9 s. Such a sound is heard at the volume and pan it was given, so
-- the script gives it those of the brook's place as heard from the player (quieter with
-- distance, leaning to its side, as the soundables are heard) and gives the brook its look
-- again whenever they change by a step.
local BROOK = {x = 2, y = 11}
local brook_heard = nil
local function brook_look(volume, pan)
    return {type = "union", renderables = {
        {type = "physics", base = {type = "picture", texture = "data/sprite/pond.png",
            loft = -0.01, scale_x = 3.4 / POND_PIXELS, scale_y = 1.1 / POND_PIXELS}},
        {type = "sound", base_sample = "data/sound/brook.wav", repeat_flag = true,
            repeat_time = 0.9, repeat_counter = 0.5, volume = volume, pan = pan,
            swing_flag = true, swing_rate_range = 0.15, swing_volume_range = 0.3 * volume},
    }}
end

-- Wading through the pond leaves ripples behind the player: its look carries a ripple
-- renderable, which opens the ground in ring shapes so that the sky shows through them. The
-- ripples spawn only while the body moves fast enough, so the walk keeps the body's velocity
-- in the pond alone (see walk_mover), and the last ripples fade out on their own after it.
-- East of the start, at the end of the stone path.
local POND = {x = 20, y = 8, radius = 1.6}
-- The rod's butt rests on the bank south-west of the pond, its float out on the water.
local ROD = {x = 18.9, y = 9.2}
local wading = false
-- A picture turned to the camera leans back with the line of sight: from this camera the top
-- of the player's 1.5-tile picture stands about a tile north of its feet, inside a wall the
-- player walks along on the camera's side, which then hides all but the feet. Moved toward
-- the eye along the line of sight, the picture keeps its place on the screen but stands in
-- front of the wall; 1.8 tiles bring all of it out from as close as the walk comes (0.1),
-- where half a tile brings back only the legs. Its shadow is cast by a copy left on the
-- ground, since the moved picture would throw its shadow off its feet.
local PLAYER_LOFT = 1.8
local function player_look()
    local picture = {type = "picture", texture = "data/sprite/player.png", billboard_flag = true,
        loft = PLAYER_LOFT, scale_x = PIXEL, scale_y = PIXEL}
    local shadow = {type = "picture", texture = "data/sprite/player.png", billboard_flag = true,
        loft = 0, scale_x = PIXEL, scale_y = PIXEL, shadow_casting_flag = true}
    return {type = "union", renderables = {{type = "physics", base = picture},
        {type = "physics", shadow_alpha = 1, base = shadow}, {type = "ripple",
        texture = "data/shape/rainsplash1_2.png", ripple_z = ground_altitude(POND.x, POND.y) - 0.03,
        ripple_rate = 8, ripple_size = 0.6, ripple_alpha = 1, ripple_alpha_rate = -1.2,
        min_speed = 3}}}
end

-- Tells when the player steps into the pond or out of it.
local function wade(body)
    local in_pond = (body.p_x - POND.x) ^ 2 + (body.p_y - POND.y) ^ 2 < POND.radius ^ 2
    if in_pond ~= wading then
        wading = in_pond
        game_ui.say(in_pond and "into the pond" or "out of the pond")
    end
end

-- The player walks by one mover, made anew only when the keys or the wading change (and while
-- a screen transition runs: see walk): a line along the keys' direction at SPEED (its
-- velocity at once, the facing left alone so that the camera-facing picture stays upright),
-- then collide, which walks that step again holding the player 0.1 inside a tile whose
-- neighbour is a wall, the closed door or a rise or fall of more than 1.125, and sets it on
-- the ground of its tile. Out of the pond a last warp takes the line's velocity away again,
-- so that no ripples spawn there.
local STILL = {type = "warp", velocity_flag = true}
local function walk_mover(dx, dy, wet)
    local movers = {{type = "line", direction_flag = true, x = dx, y = dy, speed = SPEED,
        velocity_attenuation_alpha = 1, disable_turning = true, disable_altitude = true},
        {type = "collide"}}
    if not wet then
        movers[3] = STILL
    end
    return {type = "union", movers = movers}
end

-- The walk the player's mover was made for.
local walk_dx, walk_dy, walk_wet = 0, 0, false

-- The direction the held arrow keys (or their layout aliases) ask for.
local function keys_direction()
    local dx, dy = 0, 0
    for key, step in pairs(moves) do
        if get_key_state(key) then
            dx, dy = dx + step[1], dy + step[2]
        end
    end
    return dx, dy
end

-- Gives the player the mover of the walk the keys ask for, wading or not, when that changed
-- (or always, with anew). The key callbacks call it as the keys change, so that the next game
-- step already walks the new way. While a screen transition runs the mover stands (see walk).
local function steer(anew)
    local dx, dy = 0, 0
    if not is_trans() then
        dx, dy = keys_direction()
    end
    local wet = here == AREA and wading
    if anew or dx ~= walk_dx or dy ~= walk_dy or wet ~= walk_wet then
        walk_dx, walk_dy, walk_wet = dx, dy, wet
        set_mover(here, "player", walk_mover(dx, dy, wet))
    end
end

-- Footsteps keep their beat whether or not the walker moves: they sound only while walking.
local function set_stepping(now)
    if now and not stepping then
        set_soundable(here, "player", {type = "step", delay = 0.3})
    elseif stepping and not now then
        clear_soundable(here, "player")
    end
    stepping = now
end

-- The collide mover walks from the body's previous place: a player just made, or just moved
-- into another area, starts its walks from where it stands.
local function forget_previous_place()
    local body = get_sprite_particle(here, "player")
    body.prev_p_x, body.prev_p_y, body.prev_p_z = body.p_x, body.p_y, body.p_z
    set_sprite_particle(here, "player", body)
end

-- Puts the player into the other area at (x, y), which becomes the current area; the mover
-- goes along.
local function move_player(to, x, y)
    set_stepping(false)
    transfer_sprite(here, "player", to, x, y)
    here = to
    set_cur_area(to)
    forget_previous_place()
    steer()
end

-- Takes the player over the border: the camera follows it there at once and the overlay
-- names the area (a line of story text being told goes on).
local function cross(to, x, y)
    move_player(to, x, y)
    set_cur_track("player")
    explore.view_center_x, explore.view_center_y = x, y
    warp_camera()
    explore_ui.change_area(to)
    game_ui.say("area " .. to)
end

-- What a click calls each thing; the trees, the door and the deer are named where they are
-- made.
local THING_NAMES = {crate = "a crate", old_crate = "an old crate", stone = "a grey stone",
    villager = "the villager", flag = "the flag", fence = "a chain fence", rod = "a fishing rod",
    ball = "a beach ball", leaf = "a drifting leaf", pond = "the pond", player = "you"}

local function add_thing(name, x, y, z, renderable, pick)
    add_sprite(AREA, name, x, y, z)
    set_renderable(AREA, name, renderable)
    set_pick(AREA, name, pick)
end

-- Trees round the meadow's edges, broad-leaved and firs, out of the ways the player walks.
local meadow_trees = {{1.5, 1.5, 1}, {21.5, 2.5, 2}, {22.5, 21.5, 1}, {18.5, 22, 2},
    {1.5, 21.5, 2}, {14.5, 22.5, 1}, {6.5, 1, 2}, {2.5, 15.5, 1}}
local function plant_trees()
    for i, tree in ipairs(meadow_trees) do
        local x, y = tree[1], tree[2]
        explore_ui.name_things({["meadow_tree" .. i] = explore_ui.tree_names[tree[3]]})
        add_thing("meadow_tree" .. i, x, y, ground_altitude(x, y),
            standing("data/sprite/tree_" .. tree[3] .. ".png",
                {scale_x = PIXEL * 1.3, scale_y = PIXEL * 1.3}), true)
    end
end

-- A bird circles high over the north of the meadow, a beach ball hops by the sign and a leaf
-- drifts in small circles by the grass, rising and sinking on two waves. Their pictures keep
-- facing the camera: the circles leave their facing alone.
local BIRD_CENTER = {x = 13, y = 5}
local BALL = {x = 10.5, y = 12.5}
local LEAF = {x = 6.5, y = 8.5}
local BALL_HOP = {type = "jump", jump_speed = -5, gravity = 12}
local HOP_EVERY = 2

local function add_flyers()
    -- Out of reach of the mouse: it never hides what a click means to name.
    add_thing("bird", BIRD_CENTER.x + 4, BIRD_CENTER.y, -3,
        standing("data/sprite/bird.png", {scale_x = PIXEL * 1.5, scale_y = PIXEL * 1.5}), false)
    set_mover(AREA, "bird", {type = "orbit", center_x = BIRD_CENTER.x, center_y = BIRD_CENTER.y,
        range_base = 4, altitude_base = -3, theta_rate = -0.5, face_attenuation_alpha = 0})
    game_ui.say("bird orbits")
    add_thing("ball", BALL.x, BALL.y, ground_altitude(BALL.x, BALL.y),
        standing("data/sprite/ball.png"), true)
    local leaf_z = ground_altitude(LEAF.x, LEAF.y) - 1.2
    add_thing("leaf", LEAF.x, LEAF.y + 0.5, leaf_z,
        standing("data/sprite/leaf.png", {scale_x = PIXEL * 1.5, scale_y = PIXEL * 1.5}), true)
    set_mover(AREA, "leaf", {type = "union", movers = {
        {type = "orbit", center_x = LEAF.x, center_y = LEAF.y, range_base = 0.5, theta_rate = 1.2,
            face_attenuation_alpha = 0},
        {type = "hover", base_altitude = leaf_z, layers = {{rate = 1.5, range = 0.25},
            {rate = 4.1, range = 0.06, phase = 1}}},
    }})
    game_ui.say("leaf hovers")
end

-- The ball takes a new hop every few seconds: a jump lands once and then rests. A jump adds
-- its speed to the ball's, and the meadow stands still while the player is in the wood, so
-- the ball hops only while it rests on the ground of a meadow that moves; otherwise hops
-- given while it is still in the air pile up and throw it ever higher.
local hop_clock = HOP_EVERY
local hopped = false
local function ball_resting()
    local body = get_sprite_particle(AREA, "ball")
    return body and math.abs(body.p_z - ground_altitude(body.p_x, body.p_y)) < 0.05
end

local function hop_ball(dt)
    hop_clock = hop_clock + dt
    if hop_clock < HOP_EVERY or here ~= AREA or not ball_resting() then
        return
    end
    hop_clock = 0
    set_mover(AREA, "ball", BALL_HOP)
    if not hopped then
        hopped = true
        game_ui.say("ball jumps")
    end
end

-- The stone path and the hut's floor: terrains that lie just above the ground on their own
-- tiles, so that they are drawn there and name the footsteps, just under it on a ring of
-- tiles round them, and far below it everywhere else. An opaque terrain beside tiles where
-- it lies under another is drawn halfway down to its point there, so a patch two or three
-- tiles wide would sink whole under the grass. A see-through one is drawn at its own
-- altitudes, and at full opacity it looks as solid as the ground. The ring keeps the
-- patch's drawn edges level with its tiles instead of sloping down to the far points.
local patches = {
    {name = "path", texture = "data/texture/stone.png", color = "e8e8f0", sample = "stone",
        x1 = 9, x2 = 15, y1 = 8, y2 = 9},
    {name = "floor", texture = "data/texture/bark.png", color = "f0d0b0", sample = "wood",
        x1 = 15, x2 = 18, y1 = 11, y2 = 13},
}
local PATCH_LIFT, PATCH_RING_DEPTH = 0.05, 0.01

local function lay_patches()
    for _, patch in ipairs(patches) do
        add_terrain(AREA, patch.name, {
            texture = patch.texture, init_altitude = 5, step_sample = patch.sample,
            min_altitude = -2, min_color = patch.color, max_altitude = 0, max_color = patch.color,
            transparent_flag = true, transparent_alpha = 1,
        })
        for x = patch.x1 - 1, patch.x2 + 1 do
            for y = patch.y1 - 1, patch.y2 + 1 do
                local on = x >= patch.x1 and x <= patch.x2 and y >= patch.y1 and y <= patch.y2
                local ground = get_terrain_altitude("ground", x, y)
                set_terrain_altitude(patch.name, x, y,
                    on and ground - PATCH_LIFT or ground + PATCH_RING_DEPTH)
            end
        end
    end
end

-- Footstep profiles live for the whole run, across new games: they are added once.
local function add_step_profiles()
    if STEP_PROFILES_ADDED then
        return
    end
    add_step_soundable_profile_layer("grass", "grass", 1, 0.15, 0.9, 0.3)
    add_step_soundable_profile_layer("stone", "stone", 1, 0.1, 1, 0.2)
    add_step_soundable_profile_layer("wood", "wood", 1, 0.1, 1, 0.2)
    STEP_PROFILES_ADDED = true
end

-- The fire crackles from its place through a soundable, which follows the listener.
local fire_sound = {type = "repeat", sound_name = "fire", delay = 0.12, delay_swing = 1.2,
    volume = 0.7, volume_swing = 0.8, rate_swing = 0.5}

local function build_area()
    explore_ui.name_things(THING_NAMES)
    -- The gateway graph joining the meadow and the wood, from world/gateways.dat.
    open_world()
    open_area(AREA, SIZE, SIZE)
    set_cur_area(AREA)
    add_terrain(AREA, "ground", {
        texture = "data/texture/ground.png", step_sample = "grass",
        min_altitude = -2, min_color = "fff8c0",
        max_altitude = 0, max_color = "90d060",
    })
    local shaped = false
    if get_terrain_altitude("ground", PEAK.x, PEAK.y) == 0 then
        shape_hills()
        shaped = true
    end
    -- The places lie on the hills, so they are drawn after them. The wood's share of the
    -- gateway graph joins the meadow's east side, so the wood is saved after the meadow.
    local drawn = landmarks.build(AREA, SIZE)
    local wood_drawn = wood.build(AREA, SIZE, standing)
    set_cur_area(AREA)
    if drawn or shaped then
        area_save(AREA)
    end
    if wood_drawn then
        area_save("wood")
        world_save()
    end
    lay_patches()
    last_terrain_added(AREA)
    add_step_profiles()
    for _, crate in ipairs(crates) do
        add_thing(crate.name, crate.x, crate.y, ground_altitude(crate.x, crate.y) - 0.5,
            cube({0.5, 0.5, 0.5}, crate.color, "data/texture/crate.png"), true)
    end
    add_thing("stone", 15, 4, ground_altitude(15, 4), standing("data/sprite/stone.png"), true)
    add_thing("villager", 11, 5, ground_altitude(11, 5), standing("data/sprite/villager.png"),
        true)
    villager_goal = 1
    -- Walkers keep their facing: their pictures face the camera, and a body turned toward
    -- its step would tip the picture over in its frame.
    set_mover(AREA, "villager", {type = "path", speed = VILLAGER_SPEED,
        x = VILLAGER_WAY[1].x, y = VILLAGER_WAY[1].y, disable_turning = true})
    add_thing("flag", 4, 4, ground_altitude(4, 4), flag(), true)
    add_thing("fence", 3, 18, ground_altitude(3, 18), fence(), true)
    add_thing("rod", ROD.x, ROD.y, ground_altitude(ROD.x, ROD.y), fishing_rod(), true)
    -- Writing reads along -y; turned a quarter turn it reads from left to right on screen.
    add_thing("sign", 8, 12, ground_altitude(8, 12), {type = "physics", ignore_rotation_flag = true,
        fixed_face_angle = math.pi / 2, fixed_face_factor = 0, base = {type = "text",
            font = "simple", text = "MEADOW", scale_x = 0.64, scale_y = 0.64, offset_z = -0.01}},
        false)
    plant_flowers()
    -- The quads are drawn where the list puts them; the sprite stands in the bed's middle so
    -- that the bed is drawn while that is in view.
    add_thing("flowers", 17, 17, ground_altitude(17, 17), {type = "lualist", list_name = "flowers",
        texture = "data/sprite/flower.png", size_x = 0.15, size_y = 0.15}, false)
    add_thing("fire", 14, 14, ground_altitude(14, 14), camp_fire(), false)
    set_soundable(AREA, "fire", fire_sound)
    add_thing("brook", BROOK.x, BROOK.y, ground_altitude(BROOK.x, BROOK.y) - 0.05,
        brook_look(0, 0.5), false)
    brook_heard = nil
    add_thing("grass", 6, 7, ground_altitude(6, 7), grass_patch(), false)
    -- The grass's push also drives a sway simulation, which tells when the patch swings.
    add_simulation(AREA, "grass", {type = "sway", sprite_name = "grass", seed = 5})
    add_thing("pond", POND.x, POND.y, ground_altitude(POND.x, POND.y), splash(), true)
    outskirts.lay(AREA, "90d060ff", "e", "data/texture/border_east.jpg")
    plant_trees()
    add_flyers()
    house.build(AREA, cube)
    wood.send_deer(standing("data/sprite/deer.png"))
    local start = session_data and session_data.player or {x = 8, y = 8}
    wading = false
    here = AREA
    add_thing("player", start.x, start.y, ground_altitude(start.x, start.y), player_look(), true)
    forget_previous_place()
    steer(true)
    if start.area == "wood" then
        move_player("wood", start.x, start.y)
    end
end

-- At the end of its path the villager turns round: a path mover rests on its last point, so
-- each leg is a new mover from where the villager stands.
local function turn_villager()
    local body = get_sprite_particle(AREA, "villager")
    local goal = VILLAGER_WAY[villager_goal]
    if not body or math.abs(body.p_x - goal.x) + math.abs(body.p_y - goal.y) > 1e-6 then
        return
    end
    villager_goal = 3 - villager_goal
    goal = VILLAGER_WAY[villager_goal]
    set_mover(AREA, "villager", {type = "path", speed = VILLAGER_SPEED, x = goal.x, y = goal.y,
        disable_turning = true})
    game_ui.say(string.format("villager walks to %.1f %.1f", goal.x, goal.y))
end

-- The flowers shade from white to gold and back, each a little later than the one before.
local flower_clock = 0
local function recolour_flowers(dt)
    flower_clock = flower_clock + dt
    for i, flower in ipairs(renderable_lualist.flowers) do
        local t = 0.5 + 0.5 * math.sin(flower_clock + i * 0.4)
        flower.c = string.format("ff%02x%02xff", 255 - math.floor(40 * t), 255 - math.floor(200 * t))
    end
end

-- Keys held down repeat their key-down; a walk is told once, when it starts, and once more
-- if it makes no headway for a moment: the player stands against a wall or the area's edge.
local walking = {}
local BLOCKED_AFTER = 0.25

local function tell_blocked_walks(dt, x, y)
    for name, walk in pairs(walking) do
        if math.abs(x - walk.x) + math.abs(y - walk.y) > 0.001 then
            walk.x, walk.y, walk.still = x, y, 0
        elseif not walk.told then
            walk.still = walk.still + dt
            if walk.still >= BLOCKED_AFTER then
                walk.told = true
                game_ui.say(string.format("walk %s blocked at %.2f %.2f", name, x, y))
            end
        end
    end
end

-- The view is told settled once the camera has stood still for a moment after the explore
-- mode opened or a walk ended, with no walk held and no screen transition running: from
-- then on what the view shows keeps its place, so a click lands where it was aimed.
local SETTLED_AFTER = 0.25
local view = {x = nil, y = nil, still = 0, pending = true}

local function tell_settled_view(dt)
    local cx, cy = get_camera_center()
    if view.x and math.abs(cx - view.x) + math.abs(cy - view.y) > 0.0005 then
        view.still = 0
    else
        view.still = view.still + dt
    end
    view.x, view.y = cx, cy
    if view.pending and next(walking) == nil and not is_trans() and view.still >= SETTLED_AFTER then
        view.pending = false
        game_ui.say("view settles")
    end
end

function explore.init()
    game_ui.say("explore init")
end

function explore.open()
    game_ui.say("explore open")
    view.pending = true
    if not is_area_open(AREA) then
        build_area()
        stepping = false
        -- A new game starts mid-morning: at noon the sun stands straight above and every
        -- shadow hides under its own thing; a lower sun throws them where they can be seen
        -- (the clock reaches the noon haze a few minutes later). A continued game takes up
        -- the hour it was saved at; a slot saved before the clock was kept has none and
        -- starts mid-morning too, so that its recordings play as they were made.
        set_game_elapsed(session_data and session_data.elapsed or 9.5 * 3600)
    end
    set_cur_track("player")
    warp_camera()
    veil_steps = {} -- the veils are laid again as the view opens
    explore_ui.open(here)
    clear_songs()
end

local function player_position()
    local body = get_sprite_particle(here, "player")
    return body, body and body.p_x or 0, body and body.p_y or 0
end

-- The glare's strength at an hour, 0 to 1: a bell over its hours, highest at noon.
local function glare_at(hour)
    if hour <= GLARE_FROM or hour >= GLARE_TO then
        return 0
    end
    return math.sin(math.pi * (hour - GLARE_FROM) / (GLARE_TO - GLARE_FROM)) ^ 2
end

-- The night's depth at an hour, 0 to 1: rising through the dusk, falling through the dawn.
local function night_at(hour)
    local function ramp(from, to)
        return math.max(0, math.min(1, (hour - from) / (to - from)))
    end
    return math.max(ramp(DUSK_FROM, DUSK_TO), 1 - ramp(DAWN_FROM, DAWN_TO))
end

local veils = {
    glare = {at = glare_at, look = function(f)
        return {type = "alphatint", mask_r = 1, mask_g = 0.93, mask_b = 0.75,
            mask_a = GLARE_MOST * f}
    end},
    night = {at = night_at, look = function(f)
        return {type = "alphatint", tint_r = 1 - (1 - NIGHT_SHADE.r) * f,
            tint_g = 1 - (1 - NIGHT_SHADE.g) * f, tint_b = 1 - (1 - NIGHT_SHADE.b) * f}
    end},
}

-- The glare and the night, and the end of a blink.
local function update_lenses(dt)
    local hour = get_daytime_hour() or 0
    for name, veil in pairs(veils) do
        local step = math.floor(VEIL_STEPS * veil.at(hour) + 0.5)
        if step ~= veil_steps[name] then
            veil_steps[name] = step
            if step == 0 then
                if has_lenseffect(name) then
                    del_lenseffect(name)
                end
            else
                add_lenseffect(name, veil.look(step / VEIL_STEPS))
            end
        end
    end
    if blink_left > 0 then
        blink_left = blink_left - dt
        if blink_left <= 0 then
            del_lenseffect("blink")
        end
    end
end

-- The game step walks the player by its mover. A screen transition may hold the area still,
-- movers and all, so while one runs the keys move the player from where it stands and the
-- standing mover is attached again, which walks that movement through its collide at once.
-- Returns the body and the direction walked.
local function walk(dt)
    local body = get_sprite_particle(here, "player")
    if not body then
        return nil
    end
    local dx, dy = walk_dx, walk_dy
    if is_trans() then
        dx, dy = keys_direction()
        body.prev_p_x, body.prev_p_y, body.prev_p_z = body.p_x, body.p_y, body.p_z
        body.p_x, body.p_y = body.p_x + dx * SPEED * dt, body.p_y + dy * SPEED * dt
        set_sprite_particle(here, "player", body)
        steer(true)
        body = get_sprite_particle(here, "player")
    end
    -- Past the meadow's east border or the wood's west border the player crosses into the
    -- other area; on the meadow the pond's edge may change the mover.
    if body.p_x > SIZE - 0.5 and here == AREA then
        cross("wood", 0.5, body.p_y)
    elseif body.p_x < 0.5 and here == "wood" then
        cross(AREA, SIZE - 0.5, body.p_y)
    else
        if here == AREA then
            wade(body)
        end
        steer()
    end
    -- The player stays 0.5 inside the area's edges. On the meadow the height follows the
    -- blended surface between grid points, so the player glides up the hills instead of
    -- climbing them tile by tile; on blocks and patches it keeps the tile's.
    body = get_sprite_particle(here, "player")
    local x = math.max(0.5, math.min(SIZE - 0.5, body.p_x))
    local y = math.max(0.5, math.min(SIZE - 0.5, body.p_y))
    body.p_x, body.p_y = x, y
    if math.abs(body.p_z - get_terrain_altitude("ground", math.floor(x), math.floor(y))) < 1e-3 then
        body.p_z = ground_altitude(x, y)
    end
    set_sprite_particle(here, "player", body)
    return body, dx, dy
end

-- The brook's volume and pan as heard from (x, y), in steps of a twentieth.
local function hear_brook(x, y)
    local d = math.sqrt((BROOK.x - x) ^ 2 + (BROOK.y - y) ^ 2)
    local volume = math.floor(0.6 / math.exp(0.1 * d) * 20 + 0.5) / 20
    local pan = 0.5 + math.max(-0.5, math.min(0.5, -(BROOK.x - x) / 100))
    pan = math.floor(pan * 20 + 0.5) / 20
    local heard = volume .. " " .. pan
    if heard ~= brook_heard then
        brook_heard = heard
        set_renderable(AREA, "brook", brook_look(volume, pan))
    end
end

-- Walking through the grass pushes it along the walk; the sway simulation driven by that push
-- tells the game when the patch swings and when it has settled again.
local GRASS_X, GRASS_Y, GRASS_REACH = 6, 7, 1.5
local SWAYING_SPEED, SETTLED_SPEED = 0.05, 0.01
local grass_swaying = false
local function brush_grass(x, y, dx, dy)
    if (dx ~= 0 or dy ~= 0) and (x - GRASS_X) ^ 2 + (y - GRASS_Y) ^ 2 < GRASS_REACH ^ 2 then
        local grass = get_sprite_particle(AREA, "grass")
        if grass then
            grass.sway_f_x, grass.sway_f_y = dx * 3, dy * 3
            set_sprite_particle(AREA, "grass", grass)
        end
    end
    local state = get_simulation_state(AREA, "grass")
    if not state then
        return
    end
    if not grass_swaying and state.velocity > SWAYING_SPEED then
        grass_swaying = true
        game_ui.say("grass sways")
    elseif grass_swaying and state.velocity < SETTLED_SPEED then
        grass_swaying = false
        game_ui.say("grass settles")
    end
end

-- Escape saves the game in its slot and says so on the view, and the game quits a moment
-- later (in game time, so that a replay quits on the same step), once the line was seen. A
-- save that fails (a full disk, a folder that cannot be written) is said instead, and the
-- game goes on, so that the player can make room and press Escape again.
local QUIT_DELAY = 1
local FAILED_SAVE_SECONDS = 4
local quit_left = nil

-- The line that tells how the save went, and whether the game is kept (or has no slot).
local function save_game()
    -- The world's clock goes into the slot with the rest of the game, so that a continued
    -- game's light and hour are the saved ones.
    if session_data then
        session_data.elapsed = get_game_elapsed()
    end
    if not session_slot then
        return "Game not saved", true
    end
    if save_saveslot(session_slot) then
        return "Game saved in slot " .. session_slot, true
    end
    return "Save failed: slot " .. session_slot .. " was not saved", false
end

local function quit_after_saving()
    if quit_left then
        return
    end
    game_ui.say("explore quit")
    local line, kept = save_game()
    game_ui.say(line)
    if kept then
        explore_ui.show_saved(line)
        quit_left = QUIT_DELAY
    else
        explore_ui.show_saved(line, FAILED_SAVE_SECONDS)
    end
end

local function count_down_quit(dt)
    if quit_left then
        quit_left = quit_left - dt
        if quit_left <= 0 then
            exit()
        end
    end
end

-- The mode closes at every change of mode and when the game ends, Escape or not: closing the
-- window (its close box, a logout, SIGTERM, SIGINT, SIGHUP) ends the game with no Escape.
-- Saving here keeps the game in both cases, since session_data always holds the game in play;
-- only a quit that has just saved it needs no second save.
function explore.close()
    game_ui.say("explore close")
    if session_slot and not quit_left then
        game_ui.say((save_game()))
    end
    explore_ui.close()
end

local pond_clock = 0
function explore.update(dt)
    game_ui.pointer(explore_dt)
    count_down_quit(dt)
    update_lenses(dt)
    recolour_flowers(dt)
    hop_ball(dt)
    pond_clock = pond_clock + dt
    if pond_clock > 3 then
        pond_clock = 0
        set_renderable(AREA, "pond", splash())
    end
    turn_villager()
    wood.update_deer()
    local body, dx, dy = walk(dt)
    if not body then
        return
    end
    set_stepping(dx ~= 0 or dy ~= 0)
    if (dx ~= 0 or dy ~= 0) and session_data then
        session_data.player = {x = body.p_x, y = body.p_y, area = here}
    end
    if here == AREA then
        hear_brook(body.p_x, body.p_y)
        brush_grass(body.p_x, body.p_y, dx, dy)
    end
    explore.view_center_x, explore.view_center_y = body.p_x, body.p_y
    tell_blocked_walks(dt, body.p_x, body.p_y)
    tell_settled_view(dt)
    landmarks.update(here, body)
    explore_ui.update(dt)
end

function explore.keydown(name)
    if name == "ESCAPE" then
        quit_after_saving()
    elseif moves[name] and not walking[name] then
        local _, x, y = player_position()
        walking[name] = {x = x, y = y, still = 0}
        game_ui.say(string.format("walk %s from %.2f %.2f", name, x, y))
    end
    -- Any key may be a layout alias of an arrow, which the key states count as that arrow.
    steer()
end

-- T lets an hour pass, so that a player sees the day turn without waiting for it: a whole
-- day of the clock lasts 40 minutes of game time.
local WAIT_KEY = "t"

function explore.keypressed(name)
    if name == WAIT_KEY and not is_trans() then
        advance_daytime_hour(1)
        game_ui.say(string.format("an hour passes: %.1f h", get_daytime_hour() or 0))
    end
    if moves[name] then
        walking[name] = nil
        view.pending = true
        local _, x, y = player_position()
        game_ui.say(string.format("stop %s at %.2f %.2f", name, x, y))
    end
    steer()
end

function explore.mousemotion(x, y, z)
end

function explore.mousebutton(button, pressed)
    if button ~= 1 or not pressed then
        return
    end
    local name = pick_sprite()
    if name and name ~= "" then
        game_ui.say("picked " .. name)
        if name == "door" then
            house.open_door(AREA)
        end
        play_sound("data/sound/pick.wav", 1, 0.5, 0.5)
        -- Shut for a moment, then open as the level decays.
        add_lenseffect("blink", {type = "blink", init_black_counter = 0.15, offset = -10})
        blink_left = BLINK_TIME
        explore_ui.show_picked(name)
        if session_data then
            session_data.picked[#session_data.picked + 1] = name
        end
    end
end
