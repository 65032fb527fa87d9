parts = {"meadow"}
