// Shared by the soundable tests: a running pool of twenty voices as the global mixer, the
// loader over a folder holding short constant WAVs under data/sound/, the voice groups, a
// real Lua state for description tables, and the report lines captured from std::cout.
#pragma once

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "audio/ridaz_mixer.h"
#include "audio/soundable.h"
#include "audio/soundable_group.h"
#include "audio/soundable_step.h"
#include "support/asset_folder.h"
#include "support/lua_test_state.h"
#include "support/process_values.h"
#include "voice_fixture.h"

class soundable_test : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"a", "b", "a_1", "a_2", "a_3", "step/grass", "step/grass2"})
            assets.write_wav(std::string("data/sound/") + name + ".wav", 100, 1000);
        pool.init(20);
        values.set(mixer, &pool);
        init_soundable_groups();
        soundable_step::profiles().clear();
        standard_output = std::cout.rdbuf(captured.rdbuf());
    }
    void TearDown() override {
        std::cout.rdbuf(standard_output);
        soundable_step::profiles().clear();
        pool.stop();
    }

    // Builds a soundable from a Lua table expression; the Lua stack must come back as it was.
    ref<soundable> make(const std::string& table) {
        lua.push(table);
        ref<soundable> made = generate_soundable(lua);
        EXPECT_EQ(lua_gettop(lua), 1) << table;
        lua_settop(lua, 0);
        return made;
    }
    // One device buffer of every ready voice.
    std::vector<short> mix() {
        std::vector<short> out(2 * block_frames);
        pool.mix_stereo_data(out.data(), block_frames);
        return out;
    }
    // True when the soundable started a sound since the last call.
    bool started(const soundable& s) {
        const bool changed = s.voice.get() != last_voice || s.voice_owner != last_owner;
        last_voice = s.voice.get();
        last_owner = s.voice_owner;
        return changed && s.voice;
    }
    // The updates (counted from 1) at which a soundable started a sound.
    std::vector<int> start_updates(soundable& s, int updates, double dt) {
        std::vector<int> at;
        for (int i = 1; i <= updates; ++i) {
            s.update(listener, dt);
            if (started(s)) at.push_back(i);
            mix();  // the short samples end, so the pool never runs dry
        }
        return at;
    }
    std::vector<std::string> take_log() {
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(captured, line)) lines.push_back(line);
        captured.clear();
        captured.str("");
        return lines;
    }

    asset_folder assets;
    ridaz_mixer pool;
    process_values values;  // after the pool: the global mixer is put back before it goes
    lua_test_state lua;
    sstate listener;
    std::stringstream captured;
    std::streambuf* standard_output = nullptr;
    const ridaz_voice* last_voice = nullptr;
    uint32_t last_owner = 0;
};
