-- explore: the meadow. Ground of stone cubes, a few crates and a stone, and the sprite
-- "player" that the arrow keys (or their layout aliases) move; the camera follows it.
-- A click names the sprite under the mouse. Escape ends the program. Height grows toward
-- negative z: the ground's surface is z = 0 and things stand on it at negative z.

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

local function build_area()
    open_area(AREA, SIZE, SIZE)
    set_cur_area(AREA)
    -- The ground: one flat cube per 4 x 4 tiles, not pickable.
    for i = 0, SIZE / 4 - 1 do
        for j = 0, SIZE / 4 - 1 do
            local name = "ground_" .. i .. "_" .. j
            add_sprite(AREA, name, i * 4 + 2, j * 4 + 2, 0.5)
            set_renderable(AREA, name, cube({2, 2, 0.5}, "ffffffff", "data/texture/ground.png"))
        end
    end
    for _, thing in ipairs(things) do
        add_sprite(AREA, thing.name, thing.x, thing.y, -0.5)
        set_renderable(AREA, thing.name, cube({0.5, 0.5, 0.5}, thing.color, thing.texture))
        set_pick(AREA, thing.name, true)
    end
    local start = session_data and session_data.player or {x = 8, y = 8}
    add_sprite(AREA, "player", start.x, start.y, -0.4)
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

function explore.update(dt)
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
        explore_ui.show_picked(name)
        if session_data then
            session_data.picked[#session_data.picked + 1] = name
        end
    end
end
