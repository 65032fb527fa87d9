#include "shell/show_in_folder.h"

#include <sys/wait.h>
#include <unistd.h>

bool launch_detached(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    // Built before forking: the child only calls async-signal-safe functions.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Fork twice so the program is adopted by init and never left as a zombie of ours.
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        if (fork() == 0) {
            execvp(args[0], args.data());
            _exit(127);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return true;
}

void show_in_folder(const std::string& folder) {
    launch_detached({"xdg-open", folder.empty() ? "." : folder});
}
