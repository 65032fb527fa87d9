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
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", dump.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "23", 1);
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

    SDL_AudioSpec wanted{};
    wanted.freq = 44100;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = mix_callback;
    SDL_AudioSpec obtained{};
    ASSERT_EQ(SDL_OpenAudio(&wanted, &obtained), 0) << SDL_GetError();
    EXPECT_EQ(obtained.format, AUDIO_S16LSB);
    SDL_PauseAudio(0);
    for (int waited = 0; waited < 5000 && !voice->is_done(); waited += 50) SDL_Delay(50);
    SDL_PauseAudio(1);
    local_mixer.stop();
    SDL_CloseAudio();
    SDL_Quit();
    mixer = nullptr;
    music = nullptr;
    ASSERT_TRUE(voice->is_done());

    std::ifstream raw(dump, std::ios::binary);
    std::vector<short> stream;
    short value;
    while (raw.read(reinterpret_cast<char*>(&value), sizeof value)) stream.push_back(value);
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
