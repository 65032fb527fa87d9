-- explore_ui: the explore mode's overlay: the area's name in a corner and the name of the
-- last thing clicked.

explore_ui = {}

function explore_ui.open(area_name)
    game_ui.text(explore_dt, "where", area_name, "dim")
    explore_dt.hang_desktop(ui.a_ul, ui.f_none, "where")
    game_ui.text(explore_dt, "help", "Arrows walk - click names things - Escape quits", "dim")
    explore_dt.hang_desktop(ui.a_b, ui.f_none, "help")
end

function explore_ui.close()
    for _, name in ipairs({"where", "help", "picked"}) do
        if explore_dt[name] then
            explore_dt.del_element(name)
        end
    end
end

function explore_ui.show_picked(name)
    if explore_dt.picked then
        explore_dt.del_element("picked")
    end
    game_ui.text(explore_dt, "picked", "This is " .. name, "title")
    explore_dt.hang_desktop(ui.a_u, ui.f_none, "picked")
end
