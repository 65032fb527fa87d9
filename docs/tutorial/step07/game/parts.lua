parts = {"meadow", "player", "hut", "sign", "fire", "wood"}
