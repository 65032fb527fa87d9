-- memoize: a function that remembers the results of another by its arguments, for pure
-- functions that are costly to compute. Arguments are compared as table keys (tables by
-- identity); nil and NaN arguments are remembered too, and so are several results.

local NIL, NAN, RESULT = {}, {}, {}

local function pack(...)
    return { n = select("#", ...), ... }
end

function memoize(f)
    local cache = {}
    return function(...)
        local node = cache
        for i = 1, select("#", ...) do
            local key = select(i, ...)
            if key == nil then
                key = NIL
            elseif key ~= key then
                key = NAN
            end
            local next_node = node[key]
            if not next_node then
                next_node = {}
                node[key] = next_node
            end
            node = next_node
        end
        local results = node[RESULT]
        if not results then
            results = pack(f(...))
            node[RESULT] = results
        end
        return unpack(results, 1, results.n)
    end
end
