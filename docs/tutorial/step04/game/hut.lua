-- hut: a block grid of the meadow whose stacks come from its stack map,
-- world/meadow/hut.stackmap (made by tools/make-hut.lua). The description names the block
-- types the map's stacks are made of.

hut = {}

function hut.build()
    add_blockgrid("meadow", "hut", {
        air = {walkthrough_flag = true, invisible_flag = true},
        wall = {texture = "data/texture/crate.png"},
    })
    local wall = blockgrid_get_stack("hut", 11, 2)
    say("hut built, its corner " .. #wall .. " blocks high")
end
