-- ui_init: runs once per Lua state, before any play mode exists. Registers the font
-- "simple" (which the engine's error screens use too) and the named colours of the other
-- scripts, and the small helpers they share.

-- The font picture holds 16 x 16 cells of 16 pixels, one per character code; glyph sizes
-- are given as texture fractions and scaled back to pixels by pixelsize.
local function simple_font()
    local cell = 1 / 16
    local font = {texture = "data/font/simple.png", pixelsize = 256}
    for code = 32, 126 do
        font["glyph_" .. code] = {
            texcoord_x = (code % 16) * cell,
            texcoord_y = math.floor(code / 16) * cell,
            size_x = cell,
            size_y = cell,
            bearing_x = 0,
            bearing_y = 12 / 256,
            advance = 9 / 256,
        }
    end
    return font
end

ui.register_font("simple", simple_font())

ui.register_color("text", 1, 1, 1, 1)
ui.register_color("title", 1, 0.85, 0.4, 1)
ui.register_color("button", 0.7, 0.85, 1, 1)
ui.register_color("button_over", 1, 1, 0.6, 1)
ui.register_color("button_down", 1, 0.6, 0.3, 1)
ui.register_color("dim", 0.6, 0.6, 0.7, 1)

game_ui = {}

-- Every game line goes through here, so a recording and its playback can be compared line
-- by line in the trace log.
function game_ui.say(text)
    WARN("game: " .. text)
end

local function label(text, color, scale)
    return {type = "text", font = "simple", text = text, color = color, align = "center",
            scale_x = scale or 1, scale_y = scale or 1}
end
game_ui.label = label

-- A text button; pressed() runs when it is clicked or its shortcut key goes down.
function game_ui.button(context, name, text, shortcut, pressed)
    local element = context.add_element(name, 240, 28, {
        type = "button",
        shortcut_key = shortcut,
        up_renderable = label(text, "button"),
        over_renderable = label(text, "button_over"),
        down_renderable = label(text, "button_down"),
    })
    if element then
        element.pressed = function()
            raw_play_sound("data/sound/click.wav")
            pressed()
        end
    end
    return element
end

-- A line of text that never reacts.
function game_ui.text(context, name, text, color, scale)
    local look = label(text, color, scale)
    return context.add_element(name, 600, 24 * (scale or 1), {
        type = "button", up_renderable = look, over_renderable = look, down_renderable = look})
end
