// A soundable's numbered variants in the real game: a negative count plays variant 1 and uses up
// its draw, which shows in when a repeat sounds next. The game has no sound files, so each sound
// it starts is named by the loader's line; the script says each update's dt, from which the test
// counts the repeat's wait down as the soundable does (each line carries its update's number,
// so that the log never folds two alike).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "driven_game.h"
#include "guide_text.h"
#include "support/glob_bytes.h"
#include "support/temp_folder.h"
#include "util/rngen.h"

using testing::HasSubstr;

namespace {

const int stream_seed = 1;
const std::string variant_line =
    "* loader read fatal: couldn't find ``data/sound/beep_1.wav'' in any glob";

// A sprite whose repeat soundable, built on a stream of its own, plays twice with a count of -2
// and a wait of 1 s swung by up to 95% either way; the game ends after 2.5 s of game time.
void write_game(const temp_folder& dir) {
    glob_bytes::archive data;
    add_start_into_explore(data);
    data.add("game/explore.lua",
             "explore = {}\n"
             "function explore.init() end\n"
             "function explore.open()\n"
             "    open_world() open_area('a', 8, 8) set_cur_area('a')\n"
             "    add_sprite('a', 'bell', 1, 1, 0)\n"
             "    RN_push_stream(" +
                 std::to_string(stream_seed) +
                 ")\n"
                 "    set_soundable('a', 'bell', {type = 'repeat', sound_name = 'beep',\n"
                 "        set_count = -2, init_counter = -1, delay = 1, delay_swing = 1.9,\n"
                 "        max_count = 2})\n"
                 "    RN_pop_stream()\n"
                 "end\n"
                 "function explore.close() end\n"
                 "function explore.mousemotion() end\n"
                 "function explore.keydown() end\n"
                 "function explore.keypressed() end\n"
                 "local update, elapsed = 0, 0\n"
                 "function explore.update(dt)\n"
                 "    update = update + 1\n"
                 "    WARN(string.format('game: update %d dt %.17g', update, dt))\n"
                 "    elapsed = elapsed + dt\n"
                 "    if elapsed > 2.5 then exit() end\n"
                 "end\n");
    write_data_only_game(dir, data);
}

// The repeat's wait after its first sound: the soundable's generator, seeded from the stream,
// gives the variant, the rate's and the volume's swings and then the wait's, in that order.
// `variant_draws` is how many numbers the variant used up.
double wait_after_first_sound(int variant_draws) {
    rngen stream;
    stream.seed(stream_seed);
    rngen own;
    own.seed(static_cast<unsigned long>(stream.get_index(10000000)));
    for (int i = 0; i < variant_draws + 2; ++i) own.get();
    const double delay = 1, delay_swing = 1.9;
    return delay + (own.get() - 0.5) * delay * delay_swing;
}

// Which update after the first sound's plays the next sound, counted from 1, when the wait
// is counted down by `dts` as the soundable does; 0 when none does.
int update_of_next_sound(double wait, const std::vector<double>& dts) {
    double counter = wait;
    for (std::size_t i = 0; i < dts.size(); ++i) {
        counter -= dts[i];
        if (counter < 0) return static_cast<int>(i + 1);
    }
    return 0;
}

}  // namespace

TEST(SoundableVariant, ANegativeCountPlaysVariantOneAndUsesUpItsDraw) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    temp_folder dir;
    write_game(dir);
    std::string output;
    ASSERT_EQ(drive(dir, {}, output), 0) << output;
    EXPECT_EQ(output.find("``data/sound/beep.wav''"), std::string::npos) << output;

    // The dt of each update after the first sound's, and how many of them came before the
    // second sound: a sound starts in the soundable's update, before the script's line.
    std::vector<double> dts;
    int sounds = 0, before_second = -1;
    bool first_sounds_update = false;
    for (const std::string& line : split_lines(output)) {
        if (line == variant_line) {
            if (++sounds == 2) before_second = static_cast<int>(dts.size());
            first_sounds_update = sounds == 1;
        } else if (line.rfind("! game: update ", 0) == 0 && sounds > 0) {
            if (first_sounds_update)
                first_sounds_update = false;
            else
                dts.push_back(std::stod(line.substr(line.find(" dt ") + 4)));
        }
    }
    ASSERT_EQ(sounds, 2) << output;
    const double wait = wait_after_first_sound(1);
    // Had the variant drawn nothing, the wait would differ by more than any update's dt.
    ASSERT_GT(std::abs(wait - wait_after_first_sound(0)), 0.5);
    EXPECT_EQ(before_second + 1, update_of_next_sound(wait, dts))
        << "the wait with the variant's draw is " << wait << " s, without it "
        << wait_after_first_sound(0) << " s\n"
        << output;

    const std::string soundables = folded_section("### Soundables (`set_soundable`)");
    EXPECT_THAT(soundables, HasSubstr("a count below 0 plays variant 1 (\"a_1\" for \"a\") and "
                                      "draws all the same"));
}
