-- explore_ui: the explore mode's overlay: the player's portrait in a box in a corner with
-- the player's, the area's and the place's names beside it, the name of the last thing
-- clicked, an icon bar that slides in from the top, a line of story text told now and then,
-- a "saved" line as the game quits, and an inventory of slots whose items are dragged
-- between them. Lines of story text wait their turn: each stays until it
-- could be read before the next one replaces it.

explore_ui = {}

-- The inventory's slots are SLOT wide, each in a cell CELL wide, so that GAP lies between
-- two slots and round the grid inside the panel; MARGIN keeps the panel and the help line
-- off the window's edges.
local SLOT, CELL, GAP = 36, 40, 4
local SLOT_COLUMNS, SLOT_ROWS = 3, 2
local MARGIN = 8
local names = {}
-- The areas' names as the corner shows them.
local AREA_TITLES = {meadow = "Meadow", wood = "Wood"}
local TELL_SECONDS = 8
-- A clicked thing's name is read at a glance: it goes after this long, or when the player
-- leaves the area the thing is in.
local PICKED_SECONDS = 4
local picked_clock = nil
-- A told line is read for this long after its last letter before a waiting line replaces it;
-- its letters appear one per LETTER_SECONDS.
local READ_SECONDS = 3
local LETTER_SECONDS = 0.04
local tell_clock = nil
local tell_least = 0 -- seconds the shown line stays at least
local waiting_lines = {}
local place_text = ""
-- What a player calls each thing a click can name, by its sprite's name.
local thing_names = {}
local place_anchor = "portrait" -- the place's name hangs under this element

local function add(name, w, h, description)
    names[#names + 1] = name
    return explore_dt.add_element(name, w, h, description)
end

local function box(color, corner2)
    return {type = "box", color = color, corner_color2 = corner2}
end

local function icon(texture)
    return {type = "icon", icon_texture = texture}
end

-- The bar: a panel out of sight above the view that slides in; its icons say their names.
local function icon_bar()
    add("bar", 104, 48, {type = "icon", renderable = box("20284080", "40507080"),
                         z_offset = 0})
    add("bar_slide", 104, 48, {type = "slide", out_offset_y = -120, base_offset_y = 30})
    explore_dt.hang_desktop(ui.a_u, ui.f_none, "bar_slide")
    explore_dt.hang("bar", ui.a_c, ui.f_none, "bar_slide")
    for i, thing in ipairs({{"crate", "data/texture/crate.png"},
                            {"ground", "data/texture/ground.png"}}) do
        local name = "bar_" .. thing[1]
        local element = add(name, 32, 32, {type = "icon", clickable = true,
                                           renderable = icon(thing[2])})
        if element then
            element.clicked = function()
                game_ui.say("bar " .. thing[1])
            end
        end
        explore_dt.hang(name, i == 1 and ui.a_l or ui.a_r, ui.f_none, "bar")
    end
end

-- The portrait: the player's picture at its own size in a box in the top left corner, with
-- the player's name beside its top and the area's name under that. The picture itself, not
-- a view of the sprite: the camera's view of the sprite leans with the line of sight, which
-- tilts it in the box and cuts its head off.
local function portrait(area_name)
    add("portrait", 72, 72, {type = "icon", renderable = {type = "union", renderables = {
        box("303850c0", "101420e0"),
        {type = "icon", icon_texture = "data/sprite/player.png", fixed_size_flag = true},
    }}})
    explore_dt.hang_desktop(ui.a_ul, ui.f_none, "portrait")
    local beside = "portrait"
    local name = session_data and session_data.player_name or ""
    if name ~= "" then
        game_ui.text(explore_dt, "player_name", name, "title")
        names[#names + 1] = "player_name"
        explore_dt.hang("player_name", ui.a_ur, ui.f_x, "portrait")
        beside = "player_name"
    end
    game_ui.text(explore_dt, "where", AREA_TITLES[area_name] or area_name, "dim")
    names[#names + 1] = "where"
    if beside == "portrait" then
        explore_dt.hang("where", ui.a_ur, ui.f_x, "portrait")
    else
        explore_dt.hang("where", ui.a_bl, ui.f_y, beside)
    end
    place_anchor = "where"
end

-- Which slot holds the mouse, by the slots' laid-out rectangles.
-- The inventory's pictures by item: a crate's side and the stone as it lies in the meadow.
local ITEM_ICONS = {
    crate = {type = "icon", icon_texture = "data/texture/crate.png"},
    stone = {type = "icon", icon_texture = "data/sprite/stone.png", fixed_size_flag = true},
}

local function slot_under_mouse()
    local mouse = explore_dt.get_properties()
    for i = 1, SLOT_COLUMNS * SLOT_ROWS do
        local p = explore_dt.get_properties("slot" .. i)
        if p and mouse.mousepos_x >= p.x and mouse.mousepos_x < p.x + p.w and
            mouse.mousepos_y >= p.y and mouse.mousepos_y < p.y + p.h then
            return i
        end
    end
    return nil
end

-- The inventory: a grid of slots on a panel in the bottom right corner; items are dragged
-- from slot to slot and stay where they are dropped (a drop outside every slot puts them
-- back). Hanging has no offsets: elements that draw nothing, a size larger than what hangs
-- in their middle, make the margin round the panel and the gaps between the slots.
local function inventory()
    local grid_w, grid_h = CELL * SLOT_COLUMNS, CELL * SLOT_ROWS
    local panel_w, panel_h = grid_w + GAP, grid_h + GAP
    add("inventory_margin", panel_w + 2 * MARGIN, panel_h + 2 * MARGIN, {type = "none"})
    explore_dt.hang_desktop(ui.a_br, ui.f_none, "inventory_margin")
    add("inventory", panel_w, panel_h, {type = "icon", renderable = box("202020a0")})
    explore_dt.hang("inventory", ui.a_c, ui.f_none, "inventory_margin")
    add("inventory_grid", grid_w, grid_h, {type = "none"})
    explore_dt.hang("inventory_grid", ui.a_c, ui.f_none, "inventory")
    for i = 1, SLOT_COLUMNS * SLOT_ROWS do
        local cell = "cell" .. i
        add(cell, CELL, CELL, {type = "none"})
        local column, row = (i - 1) % SLOT_COLUMNS, math.floor((i - 1) / SLOT_COLUMNS)
        if column == 0 and row == 0 then
            explore_dt.hang(cell, ui.a_ul, ui.f_none, "inventory_grid")
        elseif column == 0 then
            explore_dt.hang(cell, ui.a_bl, ui.f_y, "cell" .. (i - SLOT_COLUMNS))
        else
            explore_dt.hang(cell, ui.a_r, ui.f_x, "cell" .. (i - 1))
        end
        add("slot" .. i, SLOT, SLOT, {type = "icon", renderable = box("50505080", "30303080")})
        explore_dt.hang("slot" .. i, ui.a_c, ui.f_none, cell)
    end
    local items = (session_data and session_data.items) or {crate = 1, stone = 2}
    for item, slot in pairs(items) do
        local element = add("item_" .. item, 32, 32, {type = "icon", draggable = true,
            renderable = ITEM_ICONS[item] or ITEM_ICONS.crate})
        explore_dt.hang("item_" .. item, ui.a_c, ui.f_none, "slot" .. slot)
        if element then
            element.drop = function()
                local target = slot_under_mouse()
                if target then
                    items[item] = target
                    explore_dt.hang("item_" .. item, ui.a_c, ui.f_none, "slot" .. target)
                    game_ui.say("item " .. item .. " to slot " .. target)
                end
            end
        end
    end
    if session_data then
        session_data.items = items
    end
end

-- The trees' names by their pictures' numbers: tree_1 is broad-leaved, tree_2 a fir.
explore_ui.tree_names = {"an oak", "a fir"}

-- Gives things the names a click shows for them: {sprite name = "a crate", ...}.
function explore_ui.name_things(list)
    for sprite, name in pairs(list) do
        thing_names[sprite] = name
    end
end

local function hide_picked()
    picked_clock = nil
    if explore_dt.picked then
        explore_dt.del_element("picked")
        game_ui.say("name hidden")
    end
end

function explore_ui.open(area_name)
    names = {}
    waiting_lines = {}
    place_text = ""
    -- The help line stands in the bottom left corner, MARGIN off both edges (diagonally
    -- beside a corner that draws nothing), clear of the inventory in the other corner.
    add("help_corner", MARGIN, MARGIN, {type = "none"})
    explore_dt.hang_desktop(ui.a_bl, ui.f_none, "help_corner")
    game_ui.text(explore_dt, "help", "Arrows walk - click names things - T waits an hour - Escape quits", "dim")
    names[#names + 1] = "help"
    explore_dt.hang("help", ui.a_ur, ui.f_xy, "help_corner")
    icon_bar()
    portrait(area_name)
    inventory()
end

-- The player crossed into another area: the corner names it, and a thing clicked in the
-- area left behind is no longer named; a line of story text being told goes on.
function explore_ui.change_area(area_name)
    hide_picked()
    for _, name in ipairs({"portrait", "player_name", "where", "place"}) do
        if explore_dt[name] then
            explore_dt.del_element(name)
        end
    end
    portrait(area_name)
    explore_ui.show_place(place_text)
end

-- The line about a save, in the middle of the view; one that has `seconds` goes again after
-- them (a failed save, after which the game goes on), one without stays until the game quits.
local saved_left = nil
function explore_ui.show_saved(text, seconds)
    if explore_dt.saved then
        explore_dt.del_element("saved")
    end
    game_ui.text(explore_dt, "saved", text, "title", 1.5)
    names[#names + 1] = "saved"
    explore_dt.hang_desktop(ui.a_c, ui.f_none, "saved")
    saved_left = seconds
end

local function fade_saved(dt)
    if saved_left then
        saved_left = saved_left - dt
        if saved_left <= 0 then
            saved_left = nil
            explore_dt.del_element("saved")
        end
    end
end

function explore_ui.close()
    names[#names + 1] = "picked"
    names[#names + 1] = "place"
    names[#names + 1] = "told"
    tell_clock = nil
    picked_clock = nil
    waiting_lines = {}
    saved_left = nil
    for _, name in ipairs(names) do
        if explore_dt[name] then
            explore_dt.del_element(name)
        end
    end
    names = {}
end

-- Shows a line of story text in the box above the help line, from its left end, saying how
-- long the line it replaces was up.
local function show_told(text)
    if explore_dt.told then
        explore_dt.del_element("told")
    end
    if tell_clock then
        game_ui.say(string.format("told line replaced after %.1f s", tell_clock))
    end
    explore_dt.add_element("told", 620, 56, {
        type = "textbox", font = "simple", line_height = 24, page_lines = 2,
        default_delay = LETTER_SECONDS * 10, text_scale_x = 16, text_scale_y = 16,
        text_color = "ffffffff", init_parse = text,
    })
    explore_dt.hang("told", ui.a_ul, ui.f_y, "help")
    tell_clock = 0
    tell_least = #text:gsub("<[^>]*>", "") * LETTER_SECONDS + READ_SECONDS
end

function explore_ui.update(dt)
    fade_saved(dt)
    if picked_clock then
        picked_clock = picked_clock + dt
        if picked_clock >= PICKED_SECONDS then
            hide_picked()
        end
    end
    if tell_clock then
        tell_clock = tell_clock + dt
        if tell_clock > TELL_SECONDS and #waiting_lines == 0 then
            tell_clock = nil
            explore_dt.del_element("told")
        end
    end
    if #waiting_lines > 0 and (not tell_clock or tell_clock >= tell_least) then
        show_told(table.remove(waiting_lines, 1))
    end
end

function explore_ui.show_picked(name)
    hide_picked()
    local line = "This is " .. (thing_names[name] or name)
    game_ui.say("shown " .. line)
    game_ui.text(explore_dt, "picked", line, "title")
    explore_dt.hang_desktop(ui.a_u, ui.f_none, "picked")
    picked_clock = 0
end

-- The name of the place under the player, small and dim under the area's name ("" for none).
function explore_ui.show_place(text)
    place_text = text
    if explore_dt.place then
        explore_dt.del_element("place")
    end
    if text ~= "" then
        game_ui.text(explore_dt, "place", text, "dim", 0.75)
        explore_dt.hang("place", ui.a_bl, ui.f_y, place_anchor)
    end
end

-- A line of story text revealed letter by letter above the help line, gone after a while;
-- while another is being told, it waits until that one could be read.
function explore_ui.tell(text)
    waiting_lines[#waiting_lines + 1] = text
end

