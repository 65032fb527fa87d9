# Sourced by the benchmarks that run a title game of their own. write_game <folder> <update>
# makes <folder> (anew) a game of the title alone, whose update runs <update> (Lua, with `update`
# counting from 1, and `stamp()` adding the time since boot, from /proc/uptime to 10 ms, as a
# line of <folder>/stamps).
write_game() {
  rm -rf "$1"
  mkdir -p "$1/game"
  : > "$1/game/ui_init.lua"
  cat > "$1/game/title_ui.lua" <<LUA
title_ui = {}
function title_ui.open() end
function title_ui.close() end
local update = 0
local function stamp()
    local uptime = io.open('/proc/uptime')
    local now = uptime:read('*n')
    uptime:close()
    local stamps = io.open('stamps', 'a')
    stamps:write(now, '\\n')
    stamps:close()
end
function title_ui.update(dt)
    update = update + 1
$2
end
LUA
}
