// A positional sound end to end through a real SDL audio device: the disk driver writes every
// buffer the callback mixes into a file, and the balance of its two channels shows the side
// of the source.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "SDL.h"
#include "audio/ridaz_mixer.h"
#include "audio/soundable.h"
#include "disk_audio.h"
#include "support/asset_folder.h"
#include "support/temp_folder.h"

namespace {

void mix_callback(void*, Uint8* stream, int length) {
    mixer->mix_stereo_data(reinterpret_cast<short*>(stream), length / 4);
}

// Plays a long constant sample from a source at x with the listener at the origin, and
// returns the summed magnitude of the left and of the right channel of the written stream.
std::pair<double, double> channel_sums(double x) {
    asset_folder assets;
    assets.write_wav("data/sound/hum.wav", 20000, 8000);
    temp_folder folder;
    const std::string dump = folder.file("dump.raw");
    use_disk_audio(dump);
    EXPECT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ridaz_mixer pool;
    pool.init(20);
    mixer = &pool;

    soundable source;
    source.set_position(vecco<double, 3>(x, 0, 0));
    source.play(sstate(), "hum", 1, 1, 0.5);

    EXPECT_TRUE(open_game_audio(mix_callback, nullptr)) << SDL_GetError();
    run_audio_until([&] { return source.is_voice_done(); });
    pool.stop();
    SDL_CloseAudio();
    SDL_Quit();
    mixer = nullptr;
    EXPECT_TRUE(source.is_voice_done());

    const std::vector<short> stream = read_disk_audio(dump);
    double left = 0, right = 0;
    for (std::size_t i = 0; i + 1 < stream.size(); i += 2) {
        left += std::abs(stream[i]);
        right += std::abs(stream[i + 1]);
    }
    return {left, right};
}

TEST(soundable_scene, the_disk_stream_leans_toward_the_side_of_the_source) {
    struct row {
        double x;
        double left_over_right;  // (1 - pan) / pan
    } rows[] = {
        {0, 1.0},     // at the listener: centred
        {30, 4.0},    // east: pan 0.2, the left channel carries four fifths
        {-30, 0.25},  // west: pan 0.8
        {-90, 0.0},   // far west: the pan clamps at 1, nothing on the left
    };
    for (const row& r : rows) {
        const auto [left, right] = channel_sums(r.x);
        ASSERT_GT(left + right, 0) << r.x;
        if (r.left_over_right == 0) {
            EXPECT_EQ(left, 0) << r.x;
        } else {
            EXPECT_NEAR(left / right, r.left_over_right, 0.03 * r.left_over_right) << r.x;
        }
    }
    // Farther is quieter: 30 units away keeps e^-3 of the sound at the listener.
    const auto [near_left, near_right] = channel_sums(0);
    const auto [far_left, far_right] = channel_sums(30);
    EXPECT_NEAR((far_left + far_right) / (near_left + near_right), std::exp(-3.0), 0.01);
}

}  // namespace
