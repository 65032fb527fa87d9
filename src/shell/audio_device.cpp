/*
 * Creates the mixer and the music player whether or not each is enabled, initialising only the
 * enabled ones. For a live run it then opens SDL's audio device, so that audio_mix_callback fills
 * every buffer from both.
 */
#include "shell/audio_device.h"

#include "audio/ridaz_mixer.h"
#include "audio/ridaz_music.h"
#include "audio/soundable_group.h"
#include "shell/globals.h"
#include "util/log.h"

int audio_open(bool use_sfx, bool use_music, bool live) {
    log_report('-', "audio open: use sfx? ", use_sfx, ", use music? ", use_music, ", live? ", live);
    mixer = new ridaz_mixer;
    if (use_sfx) mixer->init(20);
    music = new ridaz_music;
    if (use_music) music->init();
    sfx_flag = use_sfx;
    music_flag = use_music;
    init_soundable_groups();
    // Without a device the mixer rate is still the device rate, so a dump is mixed as a live run
    // would be.
    if (!live) {
        mixer_freq = audio_device_rate;
        return 0;
    }

    // No obtained spec: SDL then converts to whatever the hardware takes, so the callback
    // always sees this format and never plays a different one as noise.
    SDL_AudioSpec wanted{};
    wanted.freq = audio_device_rate;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = 2;
    wanted.samples = audio_device_frames;
    wanted.callback = audio_mix_callback;
    wanted.userdata = nullptr;
    if (SDL_OpenAudio(&wanted, nullptr) < 0) {
        log_line('*', "audio open fatal: SDL_OpenAudio failed:");
        log_continuation(SDL_GetError());
        return -1;
    }
    char driver[1024] = "";
    SDL_AudioDriverName(driver, sizeof driver);
    log_report('-', "audio driver: ", driver);
    log_report('-', "audio freq: ", wanted.freq);
    log_report('-', "audio format: ", static_cast<int>(wanted.format));
    log_report('-', "audio channels: ", static_cast<int>(wanted.channels));
    log_report('-', "audio samples: ", static_cast<int>(wanted.samples));
    mixer_freq = audio_device_rate;
    // Unpausing comes last, so callbacks start only once mixer, music and the groups are ready.
    SDL_PauseAudio(0);
    return 0;
}

void audio_mix_callback(void*, Uint8* stream, int length) {
    short* buffer = reinterpret_cast<short*>(stream);
    // A frame is two 16-bit samples, left and right, so four bytes: a 4096-byte buffer is 1024
    // frames.
    const int frames = length / 4;
    music->fill_buffer(buffer, frames);
    mixer->mix_stereo_data(buffer, frames);
}
