-- explore_ui: the explore mode's screen elements; none yet.

explore_ui = {}
