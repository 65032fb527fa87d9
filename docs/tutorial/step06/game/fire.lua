-- fire: a camp fire west of the start whose crackle is heard from its place: quieter
-- farther from the camera, and from its side.

fire = {}

local X, Y = 4.5, 12.5

function fire.build()
    add_sprite("meadow", "fire", X, Y, get_top_terrain_altitude("meadow", X, Y))
    set_renderable("meadow", "fire", {type = "physics", base = {type = "fire",
        num_flames = 60, emit_rate = 30, emit_radius = 0.5, rise_rate = 1.5, init_radius = 0.5,
        billboard_flag = true, base_color = "e06020ff", grey_color = "404040ff"}})
    -- A soundable goes with its sprite: "repeat" plays data/sound/fire.wav again and again.
    set_soundable("meadow", "fire", {type = "repeat", sound_name = "fire", delay = 0.15,
        delay_swing = 1, volume = 0.8, volume_swing = 0.5, rate_swing = 0.3})
    say("fire lit")
end
