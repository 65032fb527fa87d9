// The life of the process in its fixed order. Start-up grows here step by step; main()
// only calls game_main.
#pragma once

// Runs start-up, the game and shut-down; the result is the process exit code.
int game_main(int argc, char** argv);
