-- ui_init: runs once at start-up, before any play mode exists. It registers the font
-- "simple" (the picture data/font/simple.png holds 16 x 16 cells, one per character code),
-- the helper say(), which writes the game's own lines into the log, and the helpers that
-- make buttons and the mouse pointer.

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

-- The player's own mouse pointer is hidden over the game window (unless the options file
-- sets hw_mouse_flag), so each screen draws one: call show_pointer(context) in every update
-- of the mode. A move element that chases the mouse, far in front of every other element,
-- carries the arrow, character 127 of the font, whose tip is 1/16 of the glyph in from its
-- top-left corner. The arrow is hung an update after the move element was added, once the
-- move element has taken the mouse's place, so that it never shows in the corner.
function show_pointer(context)
    if not context.pointer then
        context.add_element("pointer", 1, 1, {type = "move", chase_mouse_flag = true,
            z_offset = 100})
        context.hang_desktop(ui.a_ul, ui.f_none, "pointer")
    elseif not context.pointer_arrow then
        local size = 24
        context.add_element("pointer_arrow", 1, 1, {type = "icon", renderable = {
            type = "text", font = "simple", text = string.char(127), scale_x = size,
            scale_y = size, shadow_flag = true, offset_x = -size / 16,
            offset_y = size * 3 / 4 - size / 16 - 1}})
        context.hang("pointer_arrow", ui.a_ul, ui.f_none, "pointer")
    end
end
