// The setup dialog's application object and start-up's entry to it. wxWidgets makes the one
// starter_app when run_setup_dialog enters the toolkit; its loop ends when the dialog's
// window has been destroyed. SDL's video subsystem must be up (the dialog lists its modes).
// Ctrl-C and SIGTERM close the dialog like its close box, which ends the program.
#pragma once

#include <wx/wx.h>

class starter_app : public wxApp {
  public:
    bool OnInit() override;

  private:
    // Looks for a Ctrl-C or SIGTERM noted by the signal handler.
    wxTimer stop_poll;
};

// Runs the dialog to its end through wxEntry; afterwards quit_flag says whether the player
// closed the window instead of pressing Play.
int run_setup_dialog(int argc, char** argv);
