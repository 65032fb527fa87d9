-- The saved game of a new game.
session_data = {}
