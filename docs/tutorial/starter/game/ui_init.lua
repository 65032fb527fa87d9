-- ui_init: runs once at start-up, before any play mode exists. It registers the font
-- "simple" (the picture data/font/simple.png holds 16 x 16 cells, one per character code)
-- and the helper say(), which writes the game's own lines into the log.

local function simple_font()
    local cell = 1 / 16
    local font = {texture = "data/font/simple.png", pixelsize = 16}
    for code = 32, 127 do
        font["glyph_" .. code] = {
            texcoord_x = (code % 16) * cell, texcoord_y = math.floor(code / 16) * cell,
            size_x = cell, size_y = cell, bearing_x = 0, bearing_y = 12 / 256, advance = 9 / 256,
        }
    end
    return font
end

ui.register_font("simple", simple_font())

-- An information line of the log: "- game: " and the text.
function say(text)
    io.write("- game: ", text, "\n")
    io.flush()
end

-- A line of text drawn with the font, for the "text" look of an element.
function label(text, size)
    size = size or 24
    return {type = "text", font = "simple", text = text, align = "center",
        scale_x = size, scale_y = size, shadow_flag = true}
end

-- A button that shows a text, or nothing, and calls pressed() when it is clicked or its
-- shortcut key is pressed. The element's name is stored in its table, so that the table
-- can be handed to hang() as well as the name.
function add_button(context, name, text, key, pressed)
    local look = text and label(text) or {type = "none"}
    local button = context.add_element(name, 640, 32, {type = "button", shortcut_key = key,
        up_renderable = look, over_renderable = look, down_renderable = look})
    button.name = name
    button.pressed = pressed
    return button
end
