parts = {"meadow", "player"}
