-- story: the story mode; this game has no story scenes yet.

story = {}

function story.open()
end

function story.close()
end

function story.update(dt)
end
