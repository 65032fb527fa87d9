// The real SDL audio device on the disk driver, which writes every buffer the callback fills
// into a file: opened as the game opens it (44100 Hz, signed 16-bit stereo, 1024-frame
// buffers), run until a condition holds, and the written stream read back.
#pragma once

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "SDL.h"

// Chooses the disk driver writing to dump; call before SDL_Init.
inline void use_disk_audio(const std::string& dump) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", dump.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "23", 1);
}

inline bool open_game_audio(void (*callback)(void*, Uint8*, int), SDL_AudioSpec* obtained) {
    SDL_AudioSpec wanted{};
    wanted.freq = 44100;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = callback;
    return SDL_OpenAudio(&wanted, obtained) == 0;
}

// Unpauses the device until done() holds, then pauses it. The minute is only a guard
// against a hang: the wait ends as soon as done() holds, however busy the machine is.
inline void run_audio_until(const std::function<bool()>& done) {
    SDL_PauseAudio(0);
    for (int waited = 0; waited < 60000 && !done(); waited += 50) SDL_Delay(50);
    SDL_PauseAudio(1);
}

// The interleaved samples the driver wrote.
inline std::vector<short> read_disk_audio(const std::string& dump) {
    std::ifstream raw(dump, std::ios::binary);
    std::vector<short> stream;
    short value;
    while (raw.read(reinterpret_cast<char*>(&value), sizeof value)) stream.push_back(value);
    return stream;
}
