-- outskirts: the land around an area. Only the current area is drawn, so past its edges the
-- land would end in sky, as on an island. Thin flat slabs of grass lie beyond every edge, lit
-- as the ground is, and wide enough to fill the view's far corners wherever the camera
-- stands (at the top of the view, a player at an edge sees about 26 tiles past it and 22
-- ahead); on the side where the meadow and the wood meet, the first 12 tiles show the other
-- area's edge and the track running on into it.

outskirts = {}

local SIZE = 24
local DEPTH = 40
local BORDER_DEPTH = 12
-- The drawn ground ends about a tile inside the far edges; the slabs reach under it.
local FAR = SIZE - 1

-- A slab from (x1, y1) to (x2, y2), its top at altitude `top` (a little below the sprite by
-- default), showing its texture once ("topbottom") or repeated every four tiles ("none").
local function slab(x1, y1, x2, y2, texture, color, mode, top)
    local rx, ry = (x2 - x1) / 2, (y2 - y1) / 2
    return {type = "transform", transform = {data = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0},
        {x1 + rx - SIZE / 2, y1 + ry - SIZE / 2, (top or 0.05) + 0.05, 1}}}, base = {type = "cube",
        radius_x = rx, radius_y = ry, radius_z = 0.05, color = color, texture = texture,
        cube_texture_mode = mode}}
end

-- The ground's south edge hangs a skirt down from its last drawn row, drawn pale in the
-- ground's picture; seen from the camera's side it shows between the edge and a slab below
-- it, a seam that widens into a wedge where a hill raises the edge. The south slab's top is
-- raised to the highest point of the edge's two rows, so that it hides the skirt.
local function south_edge_top(area)
    local top = 0.05
    for x = 0, FAR do
        for y = FAR - 1, FAR do
            top = math.min(top, get_top_terrain_altitude(area, x, y))
        end
    end
    return top
end

-- Lays the slabs around the area; its ground has the colour `color`, and `border` names the
-- side ("e" or "w") that shows the other area, with its picture.
function outskirts.lay(area, color, border, border_texture)
    local grass = "data/texture/ground.png"
    local sides = {
        n = slab(-DEPTH, -DEPTH, FAR + DEPTH, 0, grass, color, "none"),
        s = slab(-DEPTH, FAR, FAR + DEPTH, FAR + DEPTH, grass, color, "none", south_edge_top(area)),
        w = slab(-DEPTH, 0, 0, FAR, grass, color, "none"),
        e = slab(FAR, 0, FAR + DEPTH, FAR, grass, color, "none"),
    }
    local east = border == "e"
    local near = east and FAR or -BORDER_DEPTH
    local beyond = east and FAR + BORDER_DEPTH or -DEPTH
    sides[border] = slab(near, 0, near + BORDER_DEPTH, FAR, border_texture, "ffffffff", "topbottom")
    local further = slab(beyond, 0, beyond + DEPTH - BORDER_DEPTH, FAR, grass, color, "none")
    add_sprite(area, "outskirts", SIZE / 2, SIZE / 2, 0)
    set_renderable(area, "outskirts", {type = "physics", receive_shadows_flag = true,
        base = {type = "union", renderables = {sides.n, sides.s, sides.w, sides.e, further}}})
end
