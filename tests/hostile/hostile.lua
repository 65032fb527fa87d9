-- The hostile script: a seeded stream of calls to every game function, every function of
-- the UI tables and every kind's description, each with arguments a careless or malicious
-- script could pass. The driver (hostile_main.cpp) sets `hostile_functions` (the engine's
-- own list of registered game functions) and `hostile_kinds` (each family's "type" words
-- from its factory table) before this file runs, then calls hostile.prepare(i) and
-- hostile.run() for every call and checks the engine around them. The mode scripts that the
-- engine includes (explore, story, title_ui) hand their callbacks to hostile.callback.

hostile = {}
local H = hostile
H.finalizer_calls = 0

-- Park and Miller's generator: exact in doubles, the same stream on every machine.
local state = 1
function H.seed(seed)
    state = seed % 2147483646 + 1
end
local function random()
    state = state * 48271 % 2147483647
    return state / 2147483647
end
local function below(n)  -- 1 .. n
    return math.floor(random() * n) + 1
end
local function pick(list)
    return list[below(#list)]
end
local function chance(p)
    return random() < p
end

-- Labels of the values made here, so a call's text names what it passed.
local labels = setmetatable({}, {__mode = "k"})
local function labelled(label, value)
    labels[value] = label
    return value
end

local numbers = {
    0, -0.0, 1, -1, 0.5, 2, 3, 7, 8, 16, 64, 255, 256, 1000, 4096, 4097, 65536, 1e6, 1e9,
    2 ^ 31, -2 ^ 31, 2 ^ 31 - 1, 2 ^ 32, 2 ^ 53, 2 ^ 63, -2 ^ 63, 1e300, -1e300, 1e-300,
    4.9e-324, 1 / 0, -1 / 0, 0 / 0,
}
local function number()
    if chance(0.6) then
        return below(40) - 10 + (chance(0.3) and random() or 0)
    end
    return pick(numbers)
end

local long_texts = {
    labelled("text of 70000 x", string.rep("x", 70000)),
    labelled("text of 300000 'ab/'", string.rep("ab/", 100000)),
    labelled("text of 2^20 z", string.rep("z", 2 ^ 20)),
    labelled("text of 5000 '../'", string.rep("../", 5000)),
}
local names = {"", "a", "b", "s", "t", "player", "meadow", "explore", "title", "story", "build"}
local texts = {
    "..", "../..", "../../../../etc/passwd", "/", "/tmp/hostile", "a/../b", "a\0b", "%s%s%n",
    "\255\254\0", "nil", "none", "pic.png", "tick.wav", "pixel", "ESCAPE", "UP", "ui_init",
    "std", "game/explore", "world", ".", "a/", string.rep("a", 300), string.rep("/", 100),
    "000", "1e309", "0x10",
}
local function text()
    local roll = random()
    if roll < 0.45 then return pick(names) end
    if roll < 0.9 then return pick(texts) end
    return pick(long_texts)
end

local value  -- any hostile value; defined below
local family_names = {}
for family in pairs(hostile_kinds) do table.insert(family_names, family) end
table.sort(family_names)

-- The keys each family and word was seen to read, learnt from the descriptions' own
-- __index, so kinds added later are covered without a list here.
local learnt = {}
local function keys_of(kind)
    local keys = learnt[kind]
    if not keys then
        keys = {list = {}, seen = {}}
        learnt[kind] = keys
    end
    return keys
end
local function learn(kind, key)
    local keys = keys_of(kind)
    if type(key) == "string" and not keys.seen[key] and #keys.list < 200 then
        keys.seen[key] = true
        table.insert(keys.list, key)
    end
end

H.depth = 0  -- calls into the game from inside a call
local nested_call

-- Functions a script may hand over: each raises, calls back into the game, yields across
-- the engine, or answers with hostile values.
local function make_function()
    local roll = below(12)
    if roll == 1 then
        return labelled("raising function", function() error("hostile raise") end)
    elseif roll == 2 then
        return labelled("function raising a table", function() error({}) end)
    elseif roll == 3 or roll >= 10 then
        return labelled("calling function", function(...) return nested_call() end)
    elseif roll == 4 then
        return labelled("yielding function", function() return coroutine.yield(1) end)
    elseif roll == 5 and chance(0.2) then
        return labelled("world closing function", function()
            if chance(0.5) then close_world() else clean_areas() end
        end)
    end
    return labelled("answering function", function() return value(2), value(2) end)
end

local kept_threads = {}
local function make_thread()
    if chance(0.5) then
        local dead = coroutine.create(function() end)
        coroutine.resume(dead)
        return labelled("dead coroutine", dead)
    end
    local co = coroutine.create(function(...)
        nested_call()
        coroutine.yield(...)
        return nested_call()
    end)
    kept_threads[below(8)] = co
    return labelled("coroutine", co)
end

-- A metatable whose __index answers every key a reader asks for: hostile values, the
-- table itself, an error or a call into the game. Records what the kind reads.
local function hostile_meta(kind)
    return {
        __index = function(t, key)
            learn(kind, key)
            local roll = random()
            if roll < 0.03 then error("hostile __index") end
            if roll < 0.05 then nested_call() end
            if roll < 0.08 then return t end
            return value(2)
        end,
    }
end

local function description(depth, family, word)
    family = family or pick(family_names)
    word = word or pick(hostile_kinds[family])
    local kind = family .. ":" .. word
    local t = {type = chance(0.95) and word or value(1)}
    labels[t] = "description " .. kind
    local keys = keys_of(kind).list
    for _ = 1, #keys > 0 and below(#keys) or 0 do
        local key = pick(keys)
        if chance(0.3) and depth < 3 then
            t[key] = description(depth + 1, chance(0.5) and family or nil)
        else
            t[key] = value(depth + 1)
        end
    end
    if chance(0.5) then setmetatable(t, hostile_meta(kind)) end
    return t
end

local shared_list = {}
for i = 1, 100000 do shared_list[i] = i % 7 end
labelled("list of 100000 numbers", shared_list)

local function table_value(depth)
    local roll = below(9)
    if roll == 1 then return {} end
    if roll == 2 then
        local t = {}
        for i = 1, below(8) do t[i] = value(depth + 1) end
        return t
    end
    if roll == 3 or depth > 3 then
        local t = {}
        t[1], t.base, t.movers, t.renderables = t, t, {t, t}, {t, t}
        return labelled("table holding itself", t)
    end
    if roll == 4 then
        -- One level deeper, as every value made inside it: a description holds values that
        -- may hold descriptions again, and only the depth keeps that chain finite.
        local t = description(depth + 1)
        for _ = 1, below(200) do t = {type = rawget(t, "type"), base = t, t, t} end
        return labelled("deep table", t)
    end
    if roll == 5 then return shared_list end
    if roll == 6 then
        local t = {}
        for _ = 1, below(6) do t[text()] = value(depth + 1) end
        return setmetatable(t, hostile_meta("table"))
    end
    return description(depth)
end

local function userdata_value()
    local u = newproxy(true)
    local meta = getmetatable(u)
    meta.__index = function() error("hostile userdata") end
    -- A full collection may finalize hundreds of these at once: a few call the game, so the
    -- call that triggered the collection is not timed as hundreds of calls.
    meta.__gc = function()
        if H.depth == 0 and H.finalizer_calls < 3 and chance(0.5) then
            H.finalizer_calls = H.finalizer_calls + 1
            nested_call()
        end
    end
    return labelled("userdata", u)
end

value = function(depth)
    depth = depth or 0
    local roll = random()
    if roll < 0.10 then return nil end
    if roll < 0.14 then return chance(0.5) end
    if roll < 0.42 then return number() end
    if roll < 0.68 then return text() end
    if roll < 0.86 then return table_value(depth) end
    if roll < 0.94 then return make_function() end
    if roll < 0.98 then return make_thread() end
    return userdata_value()
end

-- Where the descriptions go, so most of them reach their factory; the others still get
-- descriptions of any family.
local family_of = {
    set_mover = "mover", set_renderable = "renderable", set_soundable = "soundable",
    add_simulation = "simulation", set_trans = "trans", add_lenseffect = "lenseffect",
    add_story_lenseffect = "lenseffect", add_element = "ui_element",
}

-- Everything there is to call: the game functions, the functions of `ui`, of each
-- context's table and of the element tables that add_element handed back.
local elements = {}
local function sorted_functions(prefix, t, into)
    if type(t) ~= "table" then return end
    local found = {}
    for key, f in pairs(t) do
        if type(key) == "string" and type(f) == "function" then table.insert(found, key) end
    end
    table.sort(found)
    for _, key in ipairs(found) do
        table.insert(into, {name = prefix .. key, word = key, f = t[key]})
    end
end
local function callables()
    local list = {}
    for _, name in ipairs(hostile_functions) do
        local f = rawget(_G, name)
        if type(f) == "function" then table.insert(list, {name = name, word = name, f = f}) end
    end
    local base = #list
    sorted_functions("ui.", rawget(_G, "ui"), list)
    for _, context in ipairs({"title_dt", "story_dt", "explore_dt"}) do
        sorted_functions(context .. ".", rawget(_G, context), list)
    end
    for i, element in pairs(elements) do sorted_functions("element" .. i .. ".", element, list) end
    return list, base
end

local function element_callbacks(t)
    for _, key in ipairs({"pressed", "clicked", "clickdown", "clickup", "drag", "drop",
                          "key_escape", "enter", "more", "done", "sound"}) do
        if chance(0.5) then rawset(t, key, make_function()) end
    end
end

-- Most functions name an area first and a sprite or other thing second.
local areas = {"a", "b"}
local things = {"s", "t", "player"}

local function arguments(entry)
    local args, count = {}, below(7) - 1
    for i = 1, count do
        local roll = random()
        if roll < 0.3 then
            args[i] = i == 1 and pick(areas) or i == 2 and pick(things) or number()
        else
            args[i] = value(0)
        end
    end
    local family = family_of[entry.word]
    if family and chance(0.7) then
        count = math.max(count, below(5))
        args[count] = description(0, family)
    end
    return args, count
end

-- The text of a value for the call's line: bounded, and written as Lua where it can be.
local function show(v, depth)
    local kind = type(v)
    if labels[v] then return "<" .. labels[v] .. ">" end
    if kind == "number" then
        if v ~= v then return "0/0" end
        if v == 1 / 0 then return "1/0" end
        if v == -1 / 0 then return "-1/0" end
        return string.format("%.17g", v)
    end
    if kind == "string" then
        if #v > 60 then return string.format("<text of %d bytes>", #v) end
        return string.format("%q", v)
    end
    if kind ~= "table" then return tostring(v) end
    if depth > 1 then return "{...}" end
    local parts, n = {}, 0
    for key, item in pairs(v) do
        n = n + 1
        if n > 8 then table.insert(parts, "...") break end
        table.insert(parts, "[" .. show(key, depth + 1) .. "]=" .. show(item, depth + 1))
    end
    return "{" .. table.concat(parts, ", ") .. "}" .. (getmetatable(v) and "<meta>" or "")
end

-- Calls that build the world the hostile calls then work on, so that they get past the
-- lookups of areas and sprites.
local function groundwork()
    local roll = below(9)
    local area, thing = pick(areas), pick(things)
    if roll == 1 then return "open_world", {} end
    if roll == 2 then return "open_area", {area, below(24), below(24)} end
    if roll == 3 then return "set_cur_area", {area} end
    if roll == 4 then return "add_sprite", {area, thing, below(16), below(16), 0} end
    if roll == 5 then return "add_terrain", {area, "ground", {texture = "pic.png"}} end
    if roll == 6 then return "set_playmode", {pick({"explore", "explore", "story", "title"})} end
    if roll == 7 then return "set_mover", {area, thing, description(0, "mover")} end
    if roll == 8 then return "set_soundable", {area, thing, description(0, "soundable")} end
    return "set_renderable", {area, thing, description(0, "renderable")}
end

local prepared
function H.prepare(i)
    H.depth = 3  -- nothing calls into the game while the call is made up
    local list = callables()
    local entry = pick(list)
    local args, count = arguments(entry)
    if chance(0.15) then
        local name
        name, args = groundwork()
        entry, count = {name = name, word = name, f = rawget(_G, name) or print}, #args
    end
    local how = pick({"call", "call", "call", "call", "coroutine", "xpcall"})
    prepared = {entry = entry, args = args, count = count, how = how}
    local shown = {}
    for a = 1, count do shown[a] = show(args[a], 0) end
    return string.format("#%d %s %s(%s)", i, how, entry.name, table.concat(shown, ", "))
end

local function keep_element(result)
    if type(result) == "table" then
        element_callbacks(result)
        elements[below(8)] = result
    end
end

local function perform(call)
    local f, args, count = call.entry.f, call.args, call.count
    if call.how == "coroutine" then
        local co = coroutine.create(function() return f(unpack(args, 1, count)) end)
        kept_threads[below(8)] = co
        return coroutine.resume(co)
    elseif call.how == "xpcall" then
        return xpcall(function() return f(unpack(args, 1, count)) end, function(m) return m end)
    end
    return pcall(f, unpack(args, 1, count))
end

function H.run()
    local call = prepared
    prepared = nil
    H.depth = 0
    H.finalizer_calls = 0
    local ok, result = perform(call)
    if ok and call.entry.word == "add_element" then keep_element(result) end
    -- Now and then forget what was kept, so the collector takes coroutines and tables that
    -- the engine may still hold.
    if chance(0.01) then
        kept_threads = {}
        elements = {}
        collectgarbage("collect")
    end
end

-- A call into the game from inside another call or a callback; at most three deep.
nested_call = function()
    if H.depth >= 3 then return end
    H.depth = H.depth + 1
    local list = callables()
    local entry = pick(list)
    local args, count = arguments(entry)
    pcall(entry.f, unpack(args, 1, count))
    H.depth = H.depth - 1
end

-- The fields the explore mode reads every frame.
local view_fields = {"pause_flag", "time_factor", "view_altitude", "view_angle",
                     "view_center_x", "view_center_y", "view_center_z", "tilt_angle"}

-- The modes' callbacks: mostly quiet, sometimes a call into the game, an error or values.
function H.callback(name, ...)
    local roll = random()
    local explore = rawget(_G, "explore")
    if type(explore) == "table" and chance(0.05) then explore[pick(view_fields)] = value(2) end
    if roll < 0.02 then error("hostile callback " .. name) end
    if roll < 0.15 then
        local depth = H.depth
        nested_call()
        H.depth = depth
    end
    if roll > 0.98 then return value(2) end
end

function H.mode_table(table_name, functions)
    local t = {}
    for _, f in ipairs(functions) do
        t[f] = function(...) return H.callback(table_name .. "." .. f, ...) end
    end
    return t
end
