// The game's open save: the transaction (save_transaction.h) that the world's, the areas'
// and the save slots' files join while it is open. A scope opens it when none is open and
// commits it when that outermost scope ends; inner scopes join it. The frame loop holds a
// scope around each frame, so everything a frame saves lands together, except that a save
// slot, whose answer says whether it landed, puts the frame's save so far in place at once;
// a save outside any frame (a tool, a test) is its own transaction. Main thread only.
#pragma once

#include <string>

class save_transaction;

class save_scope {
  public:
    save_scope();
    ~save_scope();  // the outermost scope commits (discards while an exception unwinds)
    save_scope(const save_scope&) = delete;
    save_scope& operator=(const save_scope&) = delete;

  private:
    int exceptions_at_start;
};

// The open save, for a writer to join; null outside every scope.
save_transaction* open_save();

// Puts the open save in place now, as the outermost scope's end would, and says whether every
// file of it is in place (true when no save is open). Files saved after it in the same scope
// land at that scope's end as a save of their own.
bool commit_open_save();

// Called before a file of a save is read: commits the open save now when it holds `path`
// (or, for a path ending in "/", a file below it), so the load sees what was saved before
// it. A save that a killed run left half renamed was finished at start-up.
void settle_before_load(const std::string& path);
