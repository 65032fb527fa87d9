// Songs as the music player opens and plays them: the Ogg container, the Vorbis headers, the
// rate and channel checks, and a few device buffers of decoding, looping and resampling.
#include "audio/ridaz_music.h"
#include "audio/ogg_fixture.h"
#include "harness.h"

namespace {

std::string encoded(int frames, int channels, int rate) {
    const std::string path = fuzz::scratch_file("seed.ogg");
    if (!make_ogg(path, frames, channels, rate)) return std::string();
    return fuzz::read_file(path);
}

std::vector<std::string> seeds() {
    return {encoded(4410, 2, 44100), encoded(2205, 1, 22050), encoded(800, 2, 8000)};
}

}  // namespace

FUZZ_SEEDS(seeds)

// libvorbisfile clears its decoder itself when an open fails, yet on some damaged headers the
// Vorbis library keeps a few bytes it allocated; nothing the player holds can free them.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libvorbisfile.so\nleak:libvorbis.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fileglob music;
    if (!music.is_open()) music.open("music.glob", true);  // loose files of the scratch folder
    ridaz_music_fileglob = &music;
    fuzz::write_file(fuzz::scratch_file("input.ogg"), data, size);
    ridaz_music player;
    player.init();
    if (player.open({"input.ogg", 0.01, 0.05}) == 0) {
        std::vector<short> buffer(2 * 4096);
        for (int i = 0; i < 4; ++i) player.fill_buffer(buffer.data(), 4096);
        player.close();
    }
    ridaz_music_fileglob = nullptr;
    return 0;
}
