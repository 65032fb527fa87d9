#include "shell/setup_app.h"

#include <csignal>

#include "shell/setup_dialog.h"

wxIMPLEMENT_APP_NO_MAIN(starter_app);

namespace {

volatile std::sig_atomic_t stop_requested = 0;

extern "C" void note_stop_request(int) {
    stop_requested = 1;
}

}  // namespace

bool starter_app::OnInit() {
    // SDL's own handlers only queue a quit event that nothing reads while the dialog runs.
    // A handler may only set a flag; the toolkit's loop looks at it ten times a second and
    // closes the window there, as its close box would.
    stop_requested = 0;
    struct sigaction on_stop {};
    on_stop.sa_handler = note_stop_request;
    sigemptyset(&on_stop.sa_mask);
    sigaction(SIGINT, &on_stop, nullptr);
    sigaction(SIGTERM, &on_stop, nullptr);
    stop_poll.SetOwner(this);
    Bind(wxEVT_TIMER, [](wxTimerEvent&) {
        if (!stop_requested) return;
        stop_requested = 0;
        if (wxWindow* window = wxTheApp->GetTopWindow()) window->Close(true);
    });
    stop_poll.Start(100);

    starter::setoptions* window = new starter::setoptions;
    window->Show(true);
    return true;
}

int run_setup_dialog(int argc, char** argv) {
    // The dialog's handlers must not outlive it: put SDL's back afterwards.
    struct sigaction old_int {
    }, old_term{};
    sigaction(SIGINT, nullptr, &old_int);
    sigaction(SIGTERM, nullptr, &old_term);
    const int result = wxEntry(argc, argv);
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGTERM, &old_term, nullptr);
    return result;
}
