#include "shell/playmode.h"

#include "shell/play.h"

namespace playmode {

modes cur_mode = none;
play* explore = nullptr;
play* build = nullptr;
play* story = nullptr;
play* title = nullptr;

namespace {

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

}  // namespace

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
    if (mode == cur_mode) return;
    if (play* old = object_of(cur_mode)) old->close();
    cur_mode = mode;
    if (play* now = object_of(mode)) now->open();
}

}  // namespace playmode
