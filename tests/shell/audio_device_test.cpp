// The audio device through SDL's dummy driver: it opens in the game's format and its
// callback runs, mixing the voices the main thread starts.
#include "shell/audio_device.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "SDL.h"
#include "audio/ridaz_mixer.h"
#include "audio/ridaz_music.h"
#include "shell/globals.h"
#include "shell_fixture.h"
#include "util/sample.h"

namespace {

class audio_device_test : public ::testing::Test {
  protected:
    process_values values;
    void SetUp() override {
        keep_shell_globals(values);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO | SDL_INIT_TIMER), 0) << SDL_GetError();
    }
    void TearDown() override {
        SDL_PauseAudio(1);
        if (mixer) mixer->stop();
        SDL_CloseAudio();
        SDL_Quit();
        delete mixer;
        delete music;
        mixer = nullptr;
        music = nullptr;
        values.restore();
    }
};

TEST_F(audio_device_test, OpensAndTheCallbackMixesVoices) {
    ASSERT_EQ(audio_open(true, true, true), 0);
    EXPECT_EQ(mixer_freq, 44100.0);
    EXPECT_TRUE(sfx_flag && music_flag);
    EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_PLAYING);

    ref<sample> tone = mkref(new sample);
    tone->data.assign(4096, 1000);  // a few device buffers long
    ref<ridaz_voice> voice = mixer->allocate_voice();
    ASSERT_TRUE(voice);
    voice->init(tone);
    voice->set_params(1, 1, 0.5);
    voice->ready();
    for (int waited = 0; waited < 60000 && !voice->is_done(); waited += 20) SDL_Delay(20);
    EXPECT_TRUE(voice->is_done());
}

TEST_F(audio_device_test, WithoutSoundEffectsNoVoiceExists) {
    ASSERT_EQ(audio_open(false, false, true), 0);
    EXPECT_FALSE(mixer->allocate_voice());
    EXPECT_FALSE(sfx_flag || music_flag);
}

TEST_F(audio_device_test, NotLiveOpensNoDevice) {
    ASSERT_EQ(audio_open(true, true, false), 0);
    EXPECT_EQ(mixer_freq, 44100.0);
    EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_STOPPED);
    // The callback itself leaves silence silent when nothing plays.
    short buffer[8] = {};
    audio_mix_callback(nullptr, reinterpret_cast<Uint8*>(buffer), sizeof buffer);
    for (short s : buffer) EXPECT_EQ(s, 0);
}

}  // namespace
