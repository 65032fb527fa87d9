-- color: colours as tables {r, g, b, a} of numbers from 0 to 1, to and from the hexadecimal
-- text of six or eight digits and the "_r", "_g", "_b", "_a" fields that description
-- tables use.

color = {}

function color.new(r, g, b, a)
    return { r = r, g = g, b = b, a = a or 1 }
end

-- "rrggbb" or "rrggbbaa" (an optional leading "#" is allowed); nil for any other text.
function color.from_hex(text)
    if type(text) ~= "string" then
        return nil
    end
    text = text:gsub("^#", "")
    if not (#text == 6 or #text == 8) or text:find("[^%x]") then
        return nil
    end
    local function channel(i)
        return tonumber(text:sub(i, i + 1), 16) / 255
    end
    return color.new(channel(1), channel(3), channel(5), #text == 8 and channel(7) or 1)
end

local function byte_of(x)
    return math.floor(math.max(0, math.min(1, x)) * 255 + 0.5)
end

-- Six digits, or eight when with_alpha is true; channels are clamped to 0 to 1.
function color.to_hex(c, with_alpha)
    local text = string.format("%02x%02x%02x", byte_of(c.r), byte_of(c.g), byte_of(c.b))
    if with_alpha then
        text = text .. string.format("%02x", byte_of(c.a or 1))
    end
    return text
end

-- The colour from a to b by the fraction t.
function color.lerp(a, b, t)
    local function mix(x, y)
        return x + (y - x) * t
    end
    return color.new(mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a or 1, b.a or 1))
end

-- From hue (0 to 1, wrapping), saturation and value (0 to 1).
function color.from_hsv(h, s, v, a)
    h = (h % 1) * 6
    local i = math.floor(h)
    local f = h - i
    local p, q, t = v * (1 - s), v * (1 - s * f), v * (1 - s * (1 - f))
    local rgb = ({
        { v, t, p }, { q, v, p }, { p, v, t }, { p, q, v }, { t, p, v }, { v, p, q },
    })[i + 1]
    return color.new(rgb[1], rgb[2], rgb[3], a)
end

-- Writes key_r, key_g, key_b and key_a into a description table.
function color.set_fields(t, key, c)
    t[key .. "_r"], t[key .. "_g"], t[key .. "_b"], t[key .. "_a"] = c.r, c.g, c.b, c.a or 1
    return t
end
