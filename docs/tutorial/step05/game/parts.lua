parts = {"meadow", "player", "hut", "sign"}
