#include "shell/broken_pipe_as_error.h"

#include <csignal>

#include "shell/signal_at_default.h"

namespace {

extern "C" void ignore_broken_pipe(int) {}

}  // namespace

void broken_pipe_as_error_install() {
    catch_signal_at_default(SIGPIPE, ignore_broken_pipe, interrupted_calls::restart);
}
