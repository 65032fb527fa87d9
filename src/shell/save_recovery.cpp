#include "shell/save_recovery.h"

#include "util/ofstream_atomic.h"
#include "util/save_transaction.h"

void recover_interrupted_saves(const std::string& user_folder) {
    save_record_path = user_folder + "save_commit.dat";
    // Finished first: the parts that the record names are no leftovers.
    finish_interrupted_save();
    ofstream_atomic::remove_stale_parts(user_folder);
    ofstream_atomic::remove_stale_parts("world", true);
}
