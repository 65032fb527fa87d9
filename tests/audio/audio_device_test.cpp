// End to end through a real SDL audio device: the disk driver writes every buffer the
// callback mixes into a file, where the test looks for the sound it played.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "SDL.h"
#include "audio/ridaz_mixer.h"
#include "audio/ridaz_music.h"
#include "support/temp_folder.h"
#include "disk_audio.h"
#include "voice_fixture.h"

namespace {

// The shell's device callback: music first (it overwrites), then the voices (they add).
void mix_callback(void*, Uint8* stream, int length) {
    short* buffer = reinterpret_cast<short*>(stream);
    const int frames = length / 4;
    music->fill_buffer(buffer, frames);
    mixer->mix_stereo_data(buffer, frames);
}

int16_t pattern(int k) {
    return static_cast<int16_t>((k * 37) % 20000 - 10000);
}

TEST(AudioDevice, DiskDriverRecordsTheMixedSample) {
    temp_folder folder;
    const std::string dump = folder.file("dump.raw");
    use_disk_audio(dump);
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();

    ridaz_mixer local_mixer;
    ridaz_music local_music;
    local_mixer.init(20);
    mixer = &local_mixer;
    music = &local_music;
    ref<ridaz_voice> voice = local_mixer.allocate_voice();
    voice->init(make_sample(generated(30000, pattern)));
    voice->set_params(1, 1, 0.5);
    voice->ready();

    SDL_AudioSpec obtained{};
    ASSERT_TRUE(open_game_audio(mix_callback, &obtained)) << SDL_GetError();
    EXPECT_EQ(obtained.format, AUDIO_S16LSB);
    run_audio_until([&] { return voice->is_done(); });
    local_mixer.stop();
    SDL_CloseAudio();
    SDL_Quit();
    mixer = nullptr;
    music = nullptr;
    ASSERT_TRUE(voice->is_done());

    const std::vector<short> stream = read_disk_audio(dump);
    ASSERT_GE(stream.size(), 2u * 30000);

    // Past the fade-in every frame is the sample itself on both channels: find where the
    // pattern's frame 1000 landed and check 20,000 frames from there.
    size_t at = 0;
    while (at + 1 < stream.size() && stream[at] != pattern(1000)) at += 2;
    ASSERT_LT(at + 2 * 20000, stream.size());
    for (int i = 0; i < 20000; ++i) {
        ASSERT_EQ(stream[at + 2 * i], pattern(1000 + i)) << i;
        ASSERT_EQ(stream[at + 2 * i + 1], pattern(1000 + i)) << i;
    }
}

}  // namespace
