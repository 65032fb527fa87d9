-- session_data_newgame: the game in progress at the start of a new game. The play
-- controllers save and restore session_data whole; only the scripts look inside.
session_data = {
    area = "meadow",
    player = {x = 8, y = 8},
    picked = {},
    story_seen = false,
}
