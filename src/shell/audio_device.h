// The sound objects and the audio device: the mixer and the music player (always made,
// never deleted), the voice groups, and the device at 44100 Hz, signed 16-bit, stereo,
// 1024 frames, whose callback runs on SDL's audio thread and touches only music and mixer.
#pragma once

#include "SDL.h"

constexpr int audio_device_rate = 44100;
constexpr int audio_device_frames = 1024;

// 0, or -1 after a report when the device cannot be opened (the game goes on silent).
// Without `live` the device is not opened (audio dumping).
int audio_open(bool use_sfx, bool use_music, bool live);

// Audio thread: music first (it writes over the buffer), then the voices (they add).
void audio_mix_callback(void* userdata, Uint8* stream, int length);
