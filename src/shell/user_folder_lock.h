// The claim of one running copy of the game on its per-user folder: an exclusive flock on
// the folder's "lock" file, held while the object lives. The copies of every game share the
// folder (options, save slots, trace.txt), so a second copy must not start while the first
// runs. The operating system drops the lock when the holder dies, however it dies, so a
// crash never leaves the folder claimed. The file itself stays; only the lock on it counts.
// Main thread only.
#pragma once

#include <string>

class user_folder_lock {
  public:
    enum class outcome {
        taken,      // this copy holds the folder
        held,       // another running copy holds it
        unlockable  // the lock file cannot be opened or locked (a read-only folder)
    };

    user_folder_lock() = default;
    ~user_folder_lock();
    user_folder_lock(const user_folder_lock&) = delete;
    user_folder_lock& operator=(const user_folder_lock&) = delete;

    // Tries once, without waiting; `folder` ends with "/".
    outcome take(const std::string& folder);

    static constexpr const char* file_name = "lock";

  private:
    int descriptor = -1;
};
