// Voice groups: a group limits how many sounds of one family play at once and how densely
// they start, stopping its oldest voice once per update while it holds too many. Groups live
// in a registry by name and are used on the main thread only. Each entry remembers which
// borrowing of its voice it started, so a voice the mixer has since handed to another
// sound is left alone.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "audio/ridaz_voice.h"
#include "util/ref.h"

class soundable_group {
  public:
    struct entry {
        double start_time;
        ref<ridaz_voice> voice;
        uint32_t owner;  // the voice's generation when it was added
    };

    soundable_group() = default;
    // Releases the entries' handles without stopping their voices.
    virtual ~soundable_group() = default;

    void init(int new_limit, double new_spacing);
    bool can_add() const;
    void add(const ref<ridaz_voice>& voice);
    void update(double dt);

    int limit = 0;
    double spacing = 0;
    double last_start = 0;
    double clock = 0;
    std::vector<entry> entries;
};

using soundable_group_map = std::map<std::string, ref<soundable_group>>;
extern soundable_group_map* soundable_groups;

void init_soundable_groups();
ref<soundable_group> get_soundable_group(const std::string& name);
void update_soundable_groups(double dt);
