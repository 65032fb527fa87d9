#include "shell/startup.h"

#include "shell/globals.h"
#include "shell/oneshot_tools.h"
#include "shell/user_folder.h"
#include "util/log.h"
#include "util/tracer.h"

#include "SDL.h"

int game_main(int argc, char** argv) {
    folders_open(argc > 0 ? argv[0] : "");
    die_init(user_folder + "trace.txt");
    log_line('-', "ossaway");

    log_line('-', "main: initializing SDL");
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) {
        log_report('*', "main fatal: can't initialize SDL: ", SDL_GetError());
        return -1;
    }
    log_line('-', "main: turning on memleak tracer");
    tracer_enable("all");
    log_line('-', "main: parsing commandline");
    command.init(argc, argv);

    if (command.has_arg("-glob")) {
        int status = glob_tool(command.get_arg("-glob"));
        SDL_Quit();
        tracer_close();
        return status;
    }
    if (command.has_arg("-validate")) return validate_tool();

    // The rest of start-up (options, setup dialog, archives, screen, audio, script,
    // play controller) and the frame loop follow here.
    SDL_Quit();
    tracer_close();
    return 0;
}
