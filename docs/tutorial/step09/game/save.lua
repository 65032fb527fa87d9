-- save: the game is saved in save slot 1 when it ends, and a continued game puts the player
-- back where it was. session_data is the saved game: a save slot holds it whole.

save = {}

-- The last part to build: everything else stands when the player is put back.
function save.build()
    local at = session_data.player
    if at then
        player.move_to(at.area, at.x, at.y)
        say("player continues in the " .. at.area)
    end
end

function save.quit()
    local x, y = player.position()
    session_data.player = {area = player.area, x = x, y = y}
    -- The answer is false when the slot could not be written (a full disk, say).
    if save_saveslot(1) then
        say("game saved")
    else
        say("game not saved")
    end
end
