-- debug: readable dumps of script values for log lines, added to Lua's own debug table.

local function key_text(k)
    if type(k) == "string" and k:match("^[%a_][%w_]*$") then
        return k
    end
    return "[" .. (type(k) == "string" and string.format("%q", k) or tostring(k)) .. "]"
end

local function dump(value, depth, max_depth, seen, out)
    if type(value) == "string" then
        out[#out + 1] = string.format("%q", value)
    elseif type(value) ~= "table" then
        out[#out + 1] = tostring(value)
    elseif seen[value] then
        out[#out + 1] = "<cycle>"
    elseif depth >= max_depth then
        out[#out + 1] = "{...}"
    else
        seen[value] = true
        local keys = std.keys(value)
        if #keys == 0 then
            out[#out + 1] = "{}"
        else
            local indent = string.rep("  ", depth + 1)
            out[#out + 1] = "{\n"
            for _, k in ipairs(keys) do
                out[#out + 1] = indent .. key_text(k) .. " = "
                dump(value[k], depth + 1, max_depth, seen, out)
                out[#out + 1] = ",\n"
            end
            out[#out + 1] = string.rep("  ", depth) .. "}"
        end
        seen[value] = nil
    end
end

-- The value as text: tables with their keys sorted, nested up to max_depth levels
-- (default 8), a table inside itself shown as <cycle>.
function debug.dump(value, max_depth)
    local out = {}
    dump(value, 0, max_depth or 8, {}, out)
    return table.concat(out)
end
