-- std: the message handler that every protected call of the engine uses, and a few table
-- and number helpers the other scripts lean on.

-- The engine passes get_error as message handler to every protected call: the error's text
-- followed by the script stack traceback from where the error was raised.
function get_error(message)
    if type(message) ~= "string" and type(message) ~= "number" then
        message = "(error object is a " .. type(message) .. " value)"
    end
    return debug.traceback(message, 2)
end

std = {}

-- A new table with the same keys and values (one level deep).
function std.copy(t)
    local result = {}
    for k, v in pairs(t) do
        result[k] = v
    end
    return result
end

-- The number of keys of any kind.
function std.count(t)
    local n = 0
    for _ in pairs(t) do
        n = n + 1
    end
    return n
end

-- The keys as a list, sorted by their text so the order is the same on every run.
function std.keys(t)
    local result = {}
    for k in pairs(t) do
        result[#result + 1] = k
    end
    table.sort(result, function(a, b)
        return tostring(a) < tostring(b)
    end)
    return result
end

-- Whether a list holds the value.
function std.contains(list, value)
    for _, v in ipairs(list) do
        if v == value then
            return true
        end
    end
    return false
end

function std.clamp(x, lo, hi)
    if x < lo then
        return lo
    elseif x > hi then
        return hi
    end
    return x
end

-- The nearest whole number, halves away from zero.
function std.round(x)
    if x < 0 then
        return -math.floor(-x + 0.5)
    end
    return math.floor(x + 0.5)
end
