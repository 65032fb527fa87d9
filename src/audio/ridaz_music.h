// The music player: one Ogg Vorbis song at a time, read whole from the music archive and
// decoded from memory into the device buffer on the audio thread (fill_buffer, under
// mix_mutex). Stereo songs at 44100 Hz are decoded straight into the buffer; mono songs and
// other rates go through a streaming resampler and play mono on both channels. Everything else runs
// on the main thread: the song stack, fades, mute and the opening and closing of streams. Volume,
// fade and mute levels cross threads as atomics.
#pragma once

#include <pthread.h>
#include <samplerate.h>
#include <vorbis/vorbisfile.h>

#include <atomic>
#include <string>
#include <vector>

#include "util/fileglob.h"

class ridaz_music {
  public:
    struct song {
        std::string name;  // entry of the music archive; empty means no song
        double loop_start = 0;
        double loop_end = 0;  // 0 or less: the end of the stream
    };

    ridaz_music();
    virtual ~ridaz_music();
    ridaz_music(const ridaz_music&) = delete;
    ridaz_music& operator=(const ridaz_music&) = delete;

    // Enables the player; refused when the lock could not be made.
    void init();
    void push_song(const std::string& name, double loop_start, double loop_end);
    int pop_song();
    void clear_songs();
    song get_cur_song() const;
    int song_stack_size() const { return static_cast<int>(songs.size()); }
    void set_mute(bool on) { mute = on; }
    // Once per frame: mute ramp, song changes with fades, opening of the next song.
    void update(double dt);
    void finish_fade();
    int open(const song& next);
    int close();

    // Audio thread: writes `frames` stereo frames of music over the buffer and returns
    // frames, or leaves it untouched and returns 0 when nothing plays.
    int fill_buffer(short* buffer, int frames);
    void fill_buffer_hq(short* buffer, int frames);

    // The decoder's view of `data`; every position stays inside the song's bytes.
    static size_t ov_callback_read_func(void* buffer, size_t size, size_t count, void* source);
    static int ov_callback_seek_func(void* source, ogg_int64_t offset, int whence);
    static long ov_callback_tell_func(void* source);

    std::atomic<double> volume{0.5};
    byte_vector data;
    size_t read_pos = 0;
    bool init_flag = false;
    bool open_flag = false;
    int pos = 0;
    int pcm_total = 0;
    int loop_start_frame = 0;
    int loop_end_frame = 0;
    std::atomic<double> mute_level{1.0};
    bool mute = false;
    int current_section = 0;
    std::vector<song> songs;
    int fade_state = 3;  // 0 fading in, 1 playing, 2 fading out, 3 silent
    std::atomic<double> fade_level{0};
    song playing;

  private:
    int open_decoder(const song& next);
    int open_locked(const song& next, int rate, int channels);
    void free_decoder();
    int decode_pass(char* out, int bytes);
    // Audio thread: `frames` frames of the song at its own rate and channel count, looping
    // between the loop points (silence after a stall).
    void read_source(short* out, int frames);
    static long resampler_input(void* self, float** data);

    OggVorbis_File vf{};
    bool decoder_live = false;  // vf holds an opened decoder that must be cleared
    int source_rate = 44100;    // of the open song; loop frames count at this rate
    int source_channels = 2;
    // Null for stereo songs at 44100 Hz; otherwise fed by resampler_input from the
    // buffers below, which are sized when the song opens so the audio thread never allocates.
    SRC_STATE* resampler = nullptr;
    std::vector<short> source_pcm;
    std::vector<float> source_samples;
    std::vector<float> resampled;
    pthread_mutex_t mix_mutex;
    bool mutex_ok = false;
    // The song that last failed to open (or stalled); not retried until the stack changes.
    std::string failed_song;
    // Set by the audio thread when a stream delivers nothing even from its loop start.
    std::atomic<bool> stalled{false};
    // Warnings of one fill, kept under the lock and reported after it is released.
    struct pass_note {
        bool happened = false;
        int bytes = 0, loop_end = 0, expires = 0;
    };
    pass_note short_pass;
    bool seek_failed = false;
};

// The game's one music player: made by the audio set-up, never deleted; read by the audio
// callback.
extern ridaz_music* music;
extern fileglob* ridaz_music_fileglob;
