// The game's entry point: everything it does lives in the subsystem libraries; main only
// hands the shell the registration of the game functions, which sit above it.
#include "script_api/game.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
    return game_main(argc, argv, game::register_callbacks);
}
