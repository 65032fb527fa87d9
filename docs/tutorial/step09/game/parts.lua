parts = {"meadow", "player", "hut", "sign", "fire", "wood", "route", "save"}
