-- rn: convenient draws from the engine's current random stream (the global RN), so that a
-- recorded game draws the same values when it is played back.

rn = {}

local function pack(...)
    return { n = select("#", ...), ... }
end

-- A number from lo to hi.
function rn.range(lo, hi)
    return lo + (hi - lo) * RN()
end

-- A whole number from lo to hi, both included, each equally likely.
function rn.int(lo, hi)
    local n = hi - lo + 1
    local i = math.floor(RN() * n)
    if i >= n then
        i = n - 1 -- RN can return exactly 1
    end
    return lo + i
end

-- True with probability p.
function rn.chance(p)
    return RN() < p
end

-- One element of a list, nil for an empty list.
function rn.choose(list)
    if #list == 0 then
        return nil
    end
    return list[rn.int(1, #list)]
end

-- Shuffles a list in place (Fisher-Yates) and returns it.
function rn.shuffle(list)
    for i = #list, 2, -1 do
        local j = rn.int(1, i)
        list[i], list[j] = list[j], list[i]
    end
    return list
end

-- Runs f with a stream of its own seed, so it draws the same values every time, and then
-- returns to the current stream, also when f raises an error.
function rn.with_seed(seed, f, ...)
    RN_push_stream(seed)
    local results = pack(pcall(f, ...))
    RN_pop_stream()
    if not results[1] then
        error(results[2], 0)
    end
    return unpack(results, 2, results.n)
end
