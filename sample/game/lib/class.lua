-- class: classes with single inheritance on metatables.
--
--   Point = class()
--   function Point:init(x, y) self.x, self.y = x, y end
--   Point3 = class(Point)
--   local p = Point3(1, 2)     -- or Point3.new(1, 2); runs the nearest init
--   is_instance(p, Point)      -- true

function class(parent)
    local c = {}
    c.__index = c
    c.super = parent
    function c.new(...)
        local object = setmetatable({}, c)
        if object.init then
            object:init(...)
        end
        return object
    end
    setmetatable(c, {
        __index = parent,
        __call = function(_, ...)
            return c.new(...)
        end,
    })
    return c
end

-- Whether the object was made by the class or by one derived from it.
function is_instance(object, klass)
    if type(object) ~= "table" then
        return false
    end
    local c = getmetatable(object)
    while c do
        if c == klass then
            return true
        end
        c = type(c) == "table" and rawget(c, "super") or nil
    end
    return false
end
