/*
 * Runs the setup window as a wxWidgets application from the game's own main, through wxEntry.
 */
#include "shell/app.h"

#include "shell/setoptions.h"

wxIMPLEMENT_APP_NO_MAIN(starter_app);

bool starter_app::OnInit() {
    starter::setoptions* window = new starter::setoptions;
    window->Show(true);
    return true;
}

int run_setup_dialog(int argc, char** argv) {
    return wxEntry(argc, argv);
}
