-- player: the sprite "player", a picture standing on the ground that the arrow keys walk
-- through a mover, with the camera following it.

player = {area = "meadow"}

local SPEED = 5
local moves = {UP = {0, -1}, DOWN = {0, 1}, LEFT = {-1, 0}, RIGHT = {1, 0}}
local walk_dx, walk_dy = 0, 0
-- The arrow keys held down: a held key repeats its key-down, but a walk is told once.
local held = {}

-- One texture pixel of the picture is 1/32 of a tile; loft 0 stands it on its feet.
local look = {type = "physics", shadow_alpha = 1, base = {type = "picture",
    texture = "data/sprite/player.png", billboard_flag = true, loft = 0,
    scale_x = 1 / 32, scale_y = 1 / 32}}

-- The mover of a walk along (dx, dy): a line at SPEED, then collide, which keeps the walker
-- on the ground and out of walls and steep rises. (0, 0) stands still.
local function walk_mover(dx, dy)
    return {type = "union", movers = {
        {type = "line", direction_flag = true, x = dx, y = dy, speed = SPEED,
            velocity_attenuation_alpha = 1, disable_turning = true, disable_altitude = true},
        {type = "collide"}}}
end

-- Gives the player the mover that the held keys ask for, when that changed.
local function steer(anew)
    local dx, dy = 0, 0
    for key, step in pairs(moves) do
        if get_key_state(key) then
            dx, dy = dx + step[1], dy + step[2]
        end
    end
    if anew or dx ~= walk_dx or dy ~= walk_dy then
        walk_dx, walk_dy = dx, dy
        set_mover(player.area, "player", walk_mover(dx, dy))
    end
end

-- collide walks from the body's previous place: a player just placed starts from here.
local function settle()
    local body = get_sprite_particle(player.area, "player")
    body.prev_p_x, body.prev_p_y, body.prev_p_z = body.p_x, body.p_y, body.p_z
    set_sprite_particle(player.area, "player", body)
    steer(true)
end

-- The player's position: x, y.
function player.position()
    local body = get_sprite_particle(player.area, "player")
    return body.p_x, body.p_y
end

function player.build()
    local x, y = 8.5, 12.5
    add_sprite(player.area, "player", x, y, get_top_terrain_altitude(player.area, x, y))
    set_renderable(player.area, "player", look)
    settle()
end

-- Puts the player into the area at (x, y); that area becomes the current one.
function player.move_to(area, x, y)
    if area ~= player.area then
        transfer_sprite(player.area, "player", area, x, y)
        player.area = area
        set_cur_area(area)
    else
        local body = get_sprite_particle(area, "player")
        body.p_x, body.p_y = x, y
        set_sprite_particle(area, "player", body)
    end
    settle()
    set_cur_track("player")
    warp_camera()
end

function player.open()
    set_cur_track("player")
end

-- The player stays half a tile inside its area.
function player.update(dt)
    local body = get_sprite_particle(player.area, "player")
    local x = math.max(0.5, math.min(15.5, body.p_x))
    local y = math.max(0.5, math.min(15.5, body.p_y))
    if x ~= body.p_x or y ~= body.p_y then
        body.p_x, body.p_y = x, y
        set_sprite_particle(player.area, "player", body)
    end
end

function player.keydown(key)
    if moves[key] and not held[key] then
        held[key] = true
        say("player walks " .. key)
    end
    steer()
end

function player.keypressed(key)
    if moves[key] then
        held[key] = nil
        say("player stops")
    end
    steer()
end
