/*
 * Keeps the four mode objects and the current mode as namespace globals. Every lookup from a mode
 * to its object goes through object_of, so set_mode, cur_play and init agree on each slot. After
 * close every slot is null, and the next init rebuilds all four.
 */
#include "shell/playmode.h"

#include "shell/play.h"
#include "shell/play_explore.h"
#include "shell/play_story.h"
#include "shell/play_title.h"

namespace playmode {

modes cur_mode = none;
play* explore = nullptr;
play* build = nullptr;
play* story = nullptr;
play* title = nullptr;

namespace {

// Gives null for none and for any value outside the four modes, so callers test the pointer before
// opening or closing it.
play* object_of(modes mode) {
    switch (mode) {
        case explore_mode:
            return explore;
        case build_mode:
            return build;
        case title_mode:
            return title;
        case story_mode:
            return story;
        default:
            return nullptr;
    }
}

// The old object goes first: its UI context must give up its name before the new one
// registers the same name.
template <class Mode>
void remake(play*& slot, lua_State* L) {
    delete slot;
    slot = nullptr;
    slot = new Mode;
    slot->init(L);
}

void delete_mode(play*& slot) {
    delete slot;
    slot = nullptr;
}

}  // namespace

play_explore* explore_play() {
    return dynamic_cast<play_explore*>(explore);
}

play_story* story_play() {
    return dynamic_cast<play_story*>(story);
}

play_title* title_play() {
    return dynamic_cast<play_title*>(title);
}

modes mode_type(const std::string& name) {
    if (name == "explore") return explore_mode;
    if (name == "build") return build_mode;
    if (name == "title") return title_mode;
    if (name == "story") return story_mode;
    return none;
}

play* cur_play() {
    return object_of(cur_mode);
}

void set_mode(modes mode) {
    // Without this, a repeated switch to the current mode would close and reopen it.
    if (mode == cur_mode) return;
    if (play* old = object_of(cur_mode)) old->close();
    cur_mode = mode;
    if (play* now = object_of(mode)) now->open();
}

void init(lua_State* L) {
    remake<play_explore>(explore, L);
    remake<play>(build, L);
    remake<play_story>(story, L);
    // Made only into an empty slot, so the title object survives resets; close empties the slot,
    // and the next init makes a new one.
    if (!title) {
        title = new play_title;
        title->init(L);
    }
    // When the title mode is already current, it stays open as it was, with no close and reopen
    // around the reset.
    if (cur_mode == title_mode) return;
    if (play* now = object_of(cur_mode)) now->close();
    cur_mode = title_mode;
    title->open();
}

void close() {
    cur_mode = none;
    delete_mode(explore);
    delete_mode(build);
    delete_mode(title);
    delete_mode(story);
}

}  // namespace playmode
