-- explore: the meadow. A hilly terrain whose altitudes come from "world/meadow/ground.altimap"
-- in world.glob, a few crates and a stone, and the sprite "player" that the arrow keys (or
-- their layout aliases) move over the hills; the camera follows it. A click names the sprite
-- under the mouse and blinks. Around noon a heat haze wobbles over the meadow. Escape ends
-- the program. Height grows toward negative z: the flat ground
-- is z = 0 and things stand on it at negative z.

include("explore_ui")

explore = {
    pause_flag = false,
    time_factor = 1,
    view_altitude = 18,
    view_angle = 0.3,
    view_center_x = 8, view_center_y = 8, view_center_z = 0,
    tilt_angle = 0,
}

local AREA = "meadow"
local SIZE = 24
local SPEED = 6
-- North is -y: the camera stands south of the player, looking north.
local moves = {UP = {0, -1}, DOWN = {0, 1}, LEFT = {-1, 0}, RIGHT = {1, 0}}
-- The haze shows between these hours; a blink lasts this many seconds.
local HAZE_FROM, HAZE_TO = 11.5, 12.5
local BLINK_TIME = 0.5
local blink_left = 0
local things = {
    {name = "crate", x = 12, y = 10, color = "ffffffff", texture = "data/texture/crate.png"},
    {name = "old_crate", x = 5, y = 14, color = "c8b090ff", texture = "data/texture/crate.png"},
    {name = "stone", x = 15, y = 4, color = "8888a0ff"},
}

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
local hills = {{x = 19, y = 18, height = 1.8, spread = 10}, {x = 3, y = 4, height = 1.4, spread = 6}}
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

local function build_area()
    open_area(AREA, SIZE, SIZE)
    set_cur_area(AREA)
    add_terrain(AREA, "ground", {
        texture = "data/texture/ground.png",
        min_altitude = -2, min_color = "fff8d0",
        max_altitude = 0, max_color = "a8e070",
    })
    if get_terrain_altitude("ground", PEAK.x, PEAK.y) == 0 then
        shape_hills()
        area_save(AREA)
    end
    last_terrain_added(AREA)
    for _, thing in ipairs(things) do
        add_sprite(AREA, thing.name, thing.x, thing.y, ground_altitude(thing.x, thing.y) - 0.5)
        set_renderable(AREA, thing.name, cube({0.5, 0.5, 0.5}, thing.color, thing.texture))
        set_pick(AREA, thing.name, true)
    end
    local start = session_data and session_data.player or {x = 8, y = 8}
    add_sprite(AREA, "player", start.x, start.y, ground_altitude(start.x, start.y) - 0.4)
    set_renderable(AREA, "player", cube({0.3, 0.3, 0.4}, "e04030ff"))
    set_pick(AREA, "player", true)
end

function explore.init()
    game_ui.say("explore init")
end

function explore.open()
    game_ui.say("explore open")
    if not is_area_open(AREA) then
        build_area()
    end
    set_cur_track("player")
    warp_camera()
    explore_ui.open(AREA)
    clear_songs()
end

function explore.close()
    game_ui.say("explore close")
    explore_ui.close()
end

local function player_position()
    local body = get_sprite_particle(AREA, "player")
    return body, body and body.p_x or 0, body and body.p_y or 0
end

-- The haze at noon and the end of a blink.
local function update_lenses(dt)
    local hour = get_daytime_hour() or 0
    local noon = hour >= HAZE_FROM and hour < HAZE_TO
    if noon and not has_lenseffect("haze") then
        add_lenseffect("haze", {type = "wavy"})
    elseif not noon and has_lenseffect("haze") then
        del_lenseffect("haze")
    end
    if blink_left > 0 then
        blink_left = blink_left - dt
        if blink_left <= 0 then
            del_lenseffect("blink")
        end
    end
end

function explore.update(dt)
    update_lenses(dt)
    local dx, dy = 0, 0
    for key, step in pairs(moves) do
        if get_key_state(key) then
            dx, dy = dx + step[1], dy + step[2]
        end
    end
    local body, x, y = player_position()
    if not body then
        return
    end
    if dx ~= 0 or dy ~= 0 then
        body.p_x = math.max(0.5, math.min(SIZE - 0.5, x + dx * SPEED * dt))
        body.p_y = math.max(0.5, math.min(SIZE - 0.5, y + dy * SPEED * dt))
        body.p_z = ground_altitude(body.p_x, body.p_y) - 0.4
        set_sprite_particle(AREA, "player", body)
        if session_data then
            session_data.player = {x = body.p_x, y = body.p_y}
        end
    end
    explore.view_center_x, explore.view_center_y = body.p_x, body.p_y
    explore_ui.update(dt)
end

function explore.keydown(name)
    if name == "ESCAPE" then
        game_ui.say("explore quit")
        if session_slot then
            save_saveslot(session_slot)
        end
        exit()
    elseif moves[name] then
        local _, x, y = player_position()
        game_ui.say(string.format("walk %s from %.2f %.2f", name, x, y))
    end
end

function explore.keypressed(name)
    if moves[name] then
        local _, x, y = player_position()
        game_ui.say(string.format("stop %s at %.2f %.2f", name, x, y))
    end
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
