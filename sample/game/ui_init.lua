-- ui_init: runs once per Lua state, before any play mode exists. Registers the font
-- "simple" (which the engine's error screens use too) and the named colours of the other
-- scripts, and the small helpers they share.

-- The font picture holds 16 x 16 cells of 16 pixels, one per character code; glyph sizes
-- are given as texture fractions. pixelsize 16 makes a cell one unit high, so a text drawn
-- at scale 24 is 24 pixels high: the engine's error screens draw at 32 and 24.
local function simple_font()
    local cell = 1 / 16
    local font = {texture = "data/font/simple.png", pixelsize = 16}
    for code = 32, 127 do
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

-- Text of the sample's own screens is drawn at the picture's own 16 pixels.
local text_pixels = 16
-- Code 127 of the font picture is the mouse pointer, its tip at the glyph's top-left.
local pointer_glyph = string.char(127)

ui.register_font("simple", simple_font())

-- The named colours: registered for the text boxes' <c name> tags, and handed to text
-- renderables as their component fields, since those read hex text or fields, not names.
local colors = {
    text = {1, 1, 1, 1},
    title = {1, 0.85, 0.4, 1},
    button = {0.7, 0.85, 1, 1},
    button_over = {1, 1, 0.6, 1},
    button_down = {1, 0.6, 0.3, 1},
    dim = {0.92, 0.94, 1, 1},
}
for name, c in pairs(colors) do
    ui.register_color(name, c[1], c[2], c[3], c[4])
end

-- A text renderable's description with the named colour set in its fields.
local function colored(look, name)
    local c = colors[name]
    look.color_r, look.color_g, look.color_b, look.color_a = c[1], c[2], c[3], c[4]
    return look
end

game_ui = {}

-- Every game line goes through here, so a recording and its playback can be compared line
-- by line in the output. They are normal events: written in the form of the log's info
-- lines, not as warnings, and flushed at once so that a watcher of the output sees them.
function game_ui.say(text)
    io.write("- game: ", text, "\n")
    io.flush()
end

-- Labels carry a dark shadow so that they read over sky, clouds and grass alike, and sit a
-- little above their element's bottom edge so that descenders stay inside it.
local function label(text, color, scale)
    local pixels = text_pixels * (scale or 1)
    return colored({type = "text", font = "simple", text = text, align = "center",
                    scale_x = pixels, scale_y = pixels, offset_y = -pixels / 4,
                    shadow_flag = true}, color)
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

-- The system cursor is hidden over the game window, so each screen draws its own pointer:
-- a glyph added again at the mouse whenever the mouse has moved. Call it every update.
function game_ui.pointer(context)
    local at = context.get_properties()
    if not at then
        return
    end
    local x, y = at.mousepos_x, at.mousepos_y
    if context.pointer and context.pointer_x == x and context.pointer_y == y then
        return
    end
    if context.pointer then
        context.del_element("pointer")
    end
    local size = 24
    -- The tip sits one sixteenth of a glyph in from the glyph's top-left corner, and the
    -- glyph's top lies three quarters of its size above the baseline.
    local look = colored({type = "text", font = "simple", text = pointer_glyph,
                          scale_x = size, scale_y = size, shadow_flag = true,
                          offset_x = x - size / 16,
                          offset_y = y - 1 + size * 0.75 - size / 16}, "text")
    context.add_element("pointer", 1, 1, {type = "button", up_renderable = look,
                                          over_renderable = look, down_renderable = look})
    context.hang_desktop(ui.a_ul, ui.f_none, "pointer")
    context.pointer_x, context.pointer_y = x, y
end

-- A glyph of the simple font advances 9/16 of its size: 9 pixels at the sample's 16.
local advance_pixels = 9

-- A line of text that never reacts, in an element just wide enough for it, so that a label
-- hung beside another element stands right beside it.
function game_ui.text(context, name, text, color, scale)
    local look = label(text, color, scale)
    local width = math.ceil(#text * advance_pixels * (scale or 1)) + 8
    return context.add_element(name, width, 24 * (scale or 1), {
        type = "button", up_renderable = look, over_renderable = look, down_renderable = look})
end
