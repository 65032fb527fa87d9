-- outskirts: the land around an area. Only the current area is drawn, so past its edges the
-- land would end in sky, as on an island. Thin flat slabs of grass lie beyond every edge, 12
-- tiles wide and lit as the ground is; on the side where the meadow and the wood meet, the
-- slab shows the other area's edge and the track running on into it.

outskirts = {}

local SIZE = 24
local DEPTH = 12
-- The drawn ground ends about a tile inside the far edges; the slabs reach under it.
local FAR = SIZE - 1

-- A slab from (x1, y1) to (x2, y2), its top a little below the sprite, showing its texture
-- once ("topbottom") or repeated every two tiles ("none").
local function slab(x1, y1, x2, y2, texture, color, mode)
    local rx, ry = (x2 - x1) / 2, (y2 - y1) / 2
    return {type = "transform", transform = {data = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0},
        {x1 + rx - SIZE / 2, y1 + ry - SIZE / 2, 0.1, 1}}}, base = {type = "cube",
        radius_x = rx, radius_y = ry, radius_z = 0.05, color = color, texture = texture,
        cube_texture_mode = mode}}
end

-- Lays the slabs around the area; its ground has the colour `color`, and `border` names the
-- side ("e" or "w") that shows the other area, with its picture.
function outskirts.lay(area, color, border, border_texture)
    local grass = "data/texture/ground.png"
    local sides = {
        n = slab(-DEPTH, -DEPTH, FAR + DEPTH, 0, grass, color, "none"),
        s = slab(-DEPTH, FAR, FAR + DEPTH, FAR + DEPTH, grass, color, "none"),
        w = slab(-DEPTH, 0, 0, FAR, grass, color, "none"),
        e = slab(FAR, 0, FAR + DEPTH, FAR, grass, color, "none"),
    }
    local x1 = border == "e" and FAR or -DEPTH
    sides[border] = slab(x1, 0, x1 + DEPTH, FAR, border_texture, "ffffffff", "topbottom")
    add_sprite(area, "outskirts", SIZE / 2, SIZE / 2, 0)
    set_renderable(area, "outskirts", {type = "physics", receive_shadows_flag = true,
        base = {type = "union", renderables = {sides.n, sides.s, sides.w, sides.e}}})
end
