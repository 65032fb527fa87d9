parts = {"meadow", "player", "hut"}
