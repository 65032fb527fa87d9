/*
 * Streams one Ogg Vorbis song at a time, the top of a song stack, from the music fileglob into
 * 44100 Hz stereo 16-bit buffers. The main thread's update moves the mute and fade levels, opens
 * the top song when nothing plays, fades out and closes a song no longer on top, and closes a
 * stream the audio thread has marked stalled. open copies the whole file into `data`, which the
 * decoder reads through the three ov callbacks. fill_buffer, on the audio thread, decodes under
 * mix_mutex, loops between the loop points, resamples when needed and scales by volume, fade and
 * mute.
 */
#include "audio/ridaz_music.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "util/log.h"
#include "util/to_int.h"

ridaz_music* music = nullptr;
fileglob* ridaz_music_fileglob = nullptr;

namespace {

constexpr int mix_rate = 44100;
constexpr double fade_speed = 0.35;  // full fade in 1/0.35 s
constexpr double mute_speed = 3.5;
// Source frames the resampler asks for at a time, and the most output frames one fill may
// ask of it (larger device buffers are filled in pieces).
constexpr int source_chunk = 1024;
constexpr int max_resampled_piece = 4096;

std::string quoted(const std::string& name) {
    return "``" + name + "''";
}

const char* ogg_error_text(int code) {
    switch (code) {
        case OV_EREAD:
            return "A read from media returned an error (OV_EREAD)";
        case OV_ENOTVORBIS:
            return "Bitstream is not vorbis data (OV_ENOTVORBIS)";
        case OV_EVERSION:
            return "Vorbis version mismatch (OV_EVERSION)";
        case OV_EBADHEADER:
            return "Invalid Vorbis bitstrem header (OV_EBADHEADER)";
        case OV_EFAULT:
            return "Internal logic fault; indicates a bug or heap/stack corruption (OV_EFAULT)";
        default:
            return "Unrecognized error code";
    }
}

}  // namespace

ridaz_music::ridaz_music() {
    mutex_ok = pthread_mutex_init(&mix_mutex, nullptr) == 0;
    // Without the lock the two threads cannot share a stream, so the player stays off.
    if (!mutex_ok) log_line('*', "ridaz music init warning: could not initialize mix mutex");
}

ridaz_music::~ridaz_music() {
    free_decoder();
    if (mutex_ok) pthread_mutex_destroy(&mix_mutex);
}

void ridaz_music::init() {
    if (mutex_ok) init_flag = true;
}

void ridaz_music::push_song(const std::string& name, double loop_start, double loop_end) {
    songs.push_back({name, loop_start, loop_end});
    failed_song.clear();
}

int ridaz_music::pop_song() {
    if (songs.empty()) {
        log_line('*', "ridaz music pop song fatal: overpopping song stack");
        return -1;
    }
    songs.pop_back();
    failed_song.clear();
    return 0;
}

void ridaz_music::clear_songs() {
    songs.clear();
    failed_song.clear();
}

ridaz_music::song ridaz_music::get_cur_song() const {
    return songs.empty() ? song{} : songs.back();
}

void ridaz_music::update(double dt) {
    if (!init_flag) return;
    if (!std::isfinite(dt)) dt = 0;
    // The mute level moves toward 0 when muted and toward 1 otherwise; a 0.1 s frame moves it by
    // 0.35.
    const double mute_step = (mute ? -mute_speed : mute_speed) * dt;
    mute_level.store(std::clamp(mute_level.load() + mute_step, 0.0, 1.0));

    // exchange reads and clears the audio thread's flag in one step; it acts only on an open
    // stream.
    if (stalled.exchange(false) && open_flag) {
        log_report('*', "ridaz music fill buffer fatal: stream delivers nothing; closing ",
                   quoted(playing.name));
        failed_song = playing.name;
        close();
        fade_state = 3;
        fade_level.store(0);
        playing = song{};
    }

    const song top = get_cur_song();
    // A song that failed is tried again once the stack has changed, never every frame.
    if (top.name != failed_song) failed_song.clear();
    if (open_flag) {
        // A different top, or an empty stack, fades the current song out; the new top opens on a
        // later update, once the fade has closed the old one.
        if (top.name != playing.name) fade_state = 2;
    } else if (!top.name.empty() && failed_song.empty()) {
        // Fade state 0 fades in, 1 is full level, 2 fades out and 3 is silent; the fade in starts
        // from the current fade level.
        fade_state = 0;
        playing = top;
        if (open(playing) != 0) {
            failed_song = top.name;
            fade_state = 3;
            playing = song{};
        }
    }

    // At 0.35 per second, a 0.5 s frame raises the level by 0.175, so a fade from silence takes
    // about 2.9 s.
    if (fade_state == 0) {
        const double level = fade_level.load() + fade_speed * dt;
        if (level >= 1) fade_state = 1;
        fade_level.store(std::min(level, 1.0));
    } else if (fade_state == 2) {
        const double level = fade_level.load() - fade_speed * dt;
        fade_level.store(std::max(level, 0.0));
        if (level <= 0) {
            fade_state = 3;
            playing = song{};
            close();
        }
    }
}

// One 0.1 s update first, so a stall or a change of song is handled, then any fade under way jumps
// to its end; a fade out ends closed.
void ridaz_music::finish_fade() {
    update(0.1);
    if (fade_state == 0) {
        fade_state = 1;
        fade_level.store(1);
    } else if (fade_state == 2) {
        fade_state = 3;
        fade_level.store(0);
        playing = song{};
        close();
    }
}

int ridaz_music::open(const song& next) {
    if (!init_flag) {
        log_line('*', "ridaz music open fatal: init flag not set");
        return -1;
    }
    // A stream still open is closed first; when a check below fails, the player is left closed.
    if (open_flag && close() != 0) {
        log_line('*', "ridaz_music open fatal: stream already open, and can't close it.");
        return -1;
    }
    // The read position is reset before `data` is replaced, so the decoder's callbacks start at
    // the new file's first byte.
    read_pos = 0;
    if (!ridaz_music_fileglob) {
        log_line('*', "ridaz music open fatal: no fileglob");
        return -1;
    }
    if (!ridaz_music_fileglob->is_open()) {
        log_line('*', "ridaz music open fatal: music fileglob is not open");
        return -1;
    }
    if (!ridaz_music_fileglob->exists(next.name)) {
        log_report('*', "ridaz music open fatal: song ", quoted(next.name),
                   " does not exist in fileglob");
        return -1;
    }
    if (ridaz_music_fileglob->read(data, next.name) != 0) {
        log_report('*', "ridaz music open fatal: error reading glob for song ", quoted(next.name));
        return -1;
    }
    return open_decoder(next);
}

int ridaz_music::open_decoder(const song& next) {
    // The close callback is null: `data` belongs to the player and is not released by ov_clear.
    const ov_callbacks callbacks{ov_callback_read_func, ov_callback_seek_func, nullptr,
                                 ov_callback_tell_func};
    const int code = ov_open_callbacks(this, &vf, nullptr, 0, callbacks);
    if (code < 0) {
        // libvorbisfile clears the decoder itself when the open fails.
        log_report('!', "ridaz music open fatal: ogg error ", code, " on ov_open; opening ",
                   next.name);
        log_continuation(ogg_error_text(code));
        return -1;
    }
    decoder_live = true;
    const vorbis_info* info = ov_seekable(&vf) ? ov_info(&vf, -1) : nullptr;
    if (!ov_seekable(&vf)) {
        log_report('*', "ridaz music open fatal: ogg file isn't seekable; opening ", next.name);
    } else if (!info) {
        log_report('*',
                   "ridaz music open fatal: ogg file has no info (internal to ogg lib?); opening ",
                   next.name);
    } else if (info->channels != 1 && info->channels != 2) {
        log_report('*', "ridaz music open fatal: ogg has ", info->channels,
                   " channels, not 1 or 2; opening ", next.name);
    } else if (info->rate < 1000 || info->rate > 384000) {
        log_report('*', "ridaz music open fatal: ogg rate ", info->rate,
                   " can't be resampled to 44100; opening ", next.name);
    } else {
        if (info->rate != mix_rate)
            log_report('-', "ridaz music open: ogg rate ", info->rate,
                       " resampled to 44100; opening ", next.name);
        if (open_locked(next, static_cast<int>(info->rate), info->channels) == 0) {
            log_line('-', "ridaz_music open: opened music");
            log_continuation("ogg file name " + next.name);
            log_continuation("sample rate " + std::to_string(info->rate));
            log_continuation("audio channels " + std::to_string(info->channels));
            return 0;
        }
    }
    // Also reached when open_locked fails, which leaves open_flag false, so no lock is taken here.
    free_decoder();
    return -1;
}

int ridaz_music::open_locked(const song& next, int rate, int channels) {
    enum { opened, no_total, no_resampler } result = opened;
    bool end_clamped = false, start_clamped = false;
    SRC_STATE* made = nullptr;
    // A resampler is needed for any rate but 44100 and for mono, and works on the source's channel
    // count; it is made before the lock is taken, so the audio thread never waits on the
    // allocation.
    if (rate != mix_rate || channels != 2) {
        int error = 0;
        // Linear, not sinc: the sinc converters cost the audio thread four times the
        // decoding itself, and songs are band-limited well below either rate's limit.
        made = src_callback_new(resampler_input, SRC_LINEAR, channels, &error, this);
        if (!made) result = no_resampler;
    }
    pthread_mutex_lock(&mix_mutex);
    current_section = 0;
    pos = 0;
    source_rate = rate;
    source_channels = channels;
    if (resampler) src_delete(resampler);
    resampler = made;
    if (resampler) {
        // Room for one chunk of 1024 source frames and one piece of 4096 output frames, times the
        // channel count: 2048 shorts and 8192 floats for stereo.
        source_pcm.assign(static_cast<size_t>(source_chunk) * channels, 0);
        source_samples.assign(source_pcm.size(), 0.0f);
        resampled.assign(static_cast<size_t>(max_resampled_piece) * channels, 0.0f);
    }
    const ogg_int64_t total = ov_pcm_total(&vf, -1);
    // An empty stream could never fill a buffer, so it counts as one without a length.
    if (result == no_resampler) {
    } else if (total <= 0) {
        result = no_total;
    } else {
        pcm_total = static_cast<int>(std::min<ogg_int64_t>(total, INT_MAX));
        // Loop points are seconds, so they count in the song's own frames.
        loop_start_frame = to_int_clamped(next.loop_start * rate, 0);
        loop_end_frame = next.loop_end > 0 ? to_int_clamped(next.loop_end * rate, 0) : pcm_total;
        if (loop_end_frame > pcm_total) {
            end_clamped = true;
            loop_end_frame = pcm_total;
        }
        // A loop end that rounds to no frame at all means the whole stream.
        if (loop_end_frame == 0) loop_end_frame = pcm_total;
        // A start at or past the end falls back to frame 0, so the loop is never empty.
        if (loop_start_frame >= loop_end_frame) {
            start_clamped = true;
            loop_start_frame = 0;
        }
        // Raised last, inside the lock, so the audio thread never sees a stream that is half set
        // up.
        open_flag = true;
    }
    pthread_mutex_unlock(&mix_mutex);
    if (result == no_resampler) {
        log_report('*', "ridaz music open fatal: can't make a resampler for ", next.name);
        return -1;
    }
    if (result == no_total) {
        log_report('*', "ridaz music open fatal: can't get pcm total from ", next.name);
        return -1;
    }
    if (end_clamped)
        log_line('!', "ridaz music open warning: loop end is past end of song, clamping");
    if (start_clamped)
        log_line('!',
                 "ridaz music open warning: loop start is not before loop end, looping from stream "
                 "start");
    return 0;
}

// Takes no lock: it runs after a failed open, with open_flag false, and from the destructor.
void ridaz_music::free_decoder() {
    if (resampler) {
        src_delete(resampler);
        resampler = nullptr;
    }
    if (!decoder_live) return;
    ov_clear(&vf);
    decoder_live = false;
}

int ridaz_music::close() {
    if (!init_flag) {
        log_line('*', "ridaz music close fatal: init flag not set");
        return -1;
    }
    if (!open_flag) {
        log_line('*', "ridaz music close fatal: stream not open");
        return -1;
    }
    pthread_mutex_lock(&mix_mutex);
    // Under the lock the stream is marked closed and its decoder and resampler freed together, so
    // a fill sees all of it or none.
    open_flag = false;
    const int cleared = decoder_live ? ov_clear(&vf) : 0;
    decoder_live = false;
    if (resampler) src_delete(resampler);
    resampler = nullptr;
    pthread_mutex_unlock(&mix_mutex);
    if (cleared != 0) log_line('!', "ridaz music close warning: ov clear failed");
    return 0;
}

int ridaz_music::fill_buffer(short* buffer, int frames) {
    if (!mutex_ok || !buffer || frames <= 0) return 0;
    pthread_mutex_lock(&mix_mutex);
    // Closed or at zero volume, the buffer is left as it was and 0 returned; nothing is decoded
    // then, so the song's position stands still.
    if (!open_flag || volume.load() == 0) {
        pthread_mutex_unlock(&mix_mutex);
        return 0;
    }
    short_pass = {};
    seek_failed = false;
    fill_buffer_hq(buffer, frames);
    const pass_note note = short_pass;
    const bool seek_warning = seek_failed;
    pthread_mutex_unlock(&mix_mutex);
    // Reports wait until the lock is released: no other lock is taken while it is held.
    if (note.happened) {
        log_report(
            '!',
            "ridaz music fill buffer hq: bad loop point? seeking to stream start; total read is ",
            note.bytes);
        log_continuation("loop end " + std::to_string(note.loop_end) + " but stream expires at " +
                         std::to_string(note.expires));
    }
    if (seek_warning)
        log_line('!', "ridaz music fill buffer warning: error seeking to start of stream");
    return frames;
}

int ridaz_music::decode_pass(char* out, int bytes) {
    int counted = 0;
    while (counted < bytes) {
        // Little-endian, 16-bit signed samples; ov_read may return less than asked, so it is
        // called until the bytes are in, the stream ends (0) or an error comes (below 0).
        const long got = ov_read(&vf, out + counted, bytes - counted, 0, 2, 1, &current_section);
        if (got <= 0) break;
        counted += static_cast<int>(got);
    }
    return counted;
}

void ridaz_music::read_source(short* out, int frames) {
    const int bytes_per_frame = 2 * source_channels;
    int written = 0;
    bool just_sought = false;
    while (written < frames) {
        // A pass never reads past the loop end: with the loop end at 1000, pos 900 and 1024 frames
        // wanted, it asks for 100, then seeks back to the loop start for the rest.
        const int want = std::max(0, std::min(frames - written, loop_end_frame - pos));
        const int counted = decode_pass(reinterpret_cast<char*>(out + source_channels * written),
                                        want * bytes_per_frame);
        const int got = counted / bytes_per_frame;
        // Nothing even right after the seek to the loop start: the stream is stuck, and
        // repeating would spin under the lock. The rest stays silent; the main thread closes it.
        if (got == 0 && just_sought) {
            std::fill(out + source_channels * written, out + source_channels * frames, short{0});
            stalled.store(true);
            break;
        }
        // A pass that comes up short means the stream ended before the loop end; it is noted for
        // the log and also seeks back to the loop start.
        const bool short_read = counted != want * bytes_per_frame;
        if (short_read) short_pass = {true, counted, loop_end_frame, pos + got};
        pos += got;
        just_sought = pos >= loop_end_frame || short_read;
        if (just_sought) {
            pos = loop_start_frame;
            if (ov_pcm_seek(&vf, loop_start_frame) != 0) seek_failed = true;
        }
        written += got;
    }
}

long ridaz_music::resampler_input(void* self, float** data) {
    ridaz_music* player = static_cast<ridaz_music*>(self);
    // libsamplerate's callback: it always hands over a full chunk, silence included after a stall,
    // as floats made from the 16-bit samples.
    player->read_source(player->source_pcm.data(), source_chunk);
    src_short_to_float_array(player->source_pcm.data(), player->source_samples.data(),
                             static_cast<int>(player->source_pcm.size()));
    *data = player->source_samples.data();
    return source_chunk;
}

void ridaz_music::fill_buffer_hq(short* buffer, int frames) {
    if (!resampler) {
        // Already 44100 Hz stereo, so the decoder writes straight into the device buffer.
        read_source(buffer, frames);
    } else {
        // A 22050 Hz song gives a ratio of 2, two output frames for each source frame.
        const double ratio = double(mix_rate) / source_rate;
        for (int done = 0; done < frames;) {
            const int piece = std::min(frames - done, max_resampled_piece);
            const long got =
                std::max(0L, src_callback_read(resampler, ratio, piece, resampled.data()));
            for (long f = 0; f < got; ++f) {
                // For mono both sides read index 0, since the last channel is the first; stereo
                // reads 0 and 1.
                const float left = resampled[static_cast<size_t>(f) * source_channels];
                const float right =
                    resampled[static_cast<size_t>(f) * source_channels + source_channels - 1];
                const float clamped_left = std::clamp(left, -1.0f, 1.0f);
                const float clamped_right = std::clamp(right, -1.0f, 1.0f);
                buffer[2 * (done + f)] = static_cast<short>(std::lrint(clamped_left * 32767.0f));
                buffer[2 * (done + f) + 1] =
                    static_cast<short>(std::lrint(clamped_right * 32767.0f));
            }
            // The resampler gave up (a stalled stream): the rest of the buffer is silence.
            if (got < piece) {
                std::fill(buffer + 2 * (done + got), buffer + 2 * frames, short{0});
                break;
            }
            done += piece;
        }
    }

    const double g = volume.load() * fade_level.load() * mute_level.load();
    // The gain is 16.16 fixed point: g 0.5 gives 32768, and a sample of 1000 becomes 1000 x 32768
    // >> 16 = 500; NaN or a negative g gives 0, anything above 1 gives 65536, and 32767 x 65536
    // still fits an int.
    const int gain = !(g >= 0) ? 0 : g > 1 ? 65536 : static_cast<int>(g * 65536);
    for (int i = 0; i < 2 * frames; ++i) buffer[i] = static_cast<short>((buffer[i] * gain) >> 16);
}

size_t ridaz_music::ov_callback_read_func(void* buffer, size_t size, size_t count, void* source) {
    ridaz_music* self = static_cast<ridaz_music*>(source);
    const size_t total = self->data.size();
    if (self->read_pos >= total || size == 0) return 0;
    const size_t left = total - self->read_pos;
    // Compared by division, so size x count is formed only when it fits in what is left: size 1,
    // count 4096 and 100 bytes left copy 100.
    const size_t want = count > left / size ? left : size * count;
    std::memcpy(buffer, self->data.data() + self->read_pos, want);
    self->read_pos += want;
    return want;
}

int ridaz_music::ov_callback_seek_func(void* source, ogg_int64_t offset, int whence) {
    ridaz_music* self = static_cast<ridaz_music*>(source);
    const ogg_int64_t total = static_cast<ogg_int64_t>(self->data.size());
    ogg_int64_t base;
    // A position from 0 to the data's size is accepted; with 1000 bytes at read_pos 400, a
    // SEEK_CUR of 700 is refused.
    switch (whence) {
        case SEEK_SET:
            base = 0;
            break;
        case SEEK_CUR:
            base = static_cast<ogg_int64_t>(self->read_pos);
            break;
        case SEEK_END:
            base = total;
            break;
        default:
            return -1;
    }
    // Compared without forming base + offset, which could overflow.
    if (offset < -base || offset > total - base) return -1;
    self->read_pos = static_cast<size_t>(base + offset);
    return 0;
}

long ridaz_music::ov_callback_tell_func(void* source) {
    return static_cast<long>(static_cast<ridaz_music*>(source)->read_pos);
}
