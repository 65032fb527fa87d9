// The playback's reader of a recording: it unpacks the recording (gzip's or a plain stream)
// into "<recording>.raw", deleted at close, and reads that copy through a buffer of its own,
// so that looking at what follows a command and stepping back costs no system call. It never
// reads out of the copy's bounds: a read past its end gives 0 and fails the stream, as at the
// recording's end. Its looks (the rest of a run, a command's payload, a frame) leave the stream
// where it was; they tell a command or a frame that the copy's end cuts off from a damaged
// one, which they leave for the playback to reach and name. Main thread only.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

#include "util/file_read_buffer.h"

class playcontroller_replay_reader {
  public:
    playcontroller_replay_reader() = default;
    ~playcontroller_replay_reader();
    playcontroller_replay_reader(const playcontroller_replay_reader&) = delete;
    playcontroller_replay_reader& operator=(const playcontroller_replay_reader&) = delete;

    // Unpacks the recording at `path` and opens the copy past its release number; 0 then, -1
    // after the "*" lines naming why it cannot be played (not read, not this release's). A copy
    // open before is closed only once the new recording could be opened.
    int open(const std::string& path);
    // Closes the copy and deletes it.
    void close();

    // The copy, read by the playback's readers of records; once it fails, nothing more is read.
    std::istream& stream() { return input; }
    // A little-endian int, as fget_int reads it; 0, the stream failed, past the copy's end.
    int read_int();
    // The next int without taking it; 0 at the stream's end.
    int peek_int();

    // What the recorded run did after the commands a script may ask for, which are looked
    // over, not performed (a load costs its bytes, no Lua value): went on to another frame (a
    // command of another kind follows), ended here (the recording ends at a command's
    // boundary), or cannot be told (a command cut short or damaged, whose own reader names it
    // once it is read). `stop_asked` is called every few thousand commands, so a long look is
    // never deaf to a stop: when it answers true the look ends as `stopped`. The stream is left
    // where it was.
    enum class recorded_run { goes_on, ends, unreadable, stopped };
    recorded_run look_ahead(bool (*stop_asked)());
    // For the command whose code was just read: when its payload is cut off, the stream is left
    // failed, as at the recording's end, and true.
    bool payload_cut(int code);
    // For a nested_calls command whose code was just read: the offset where the commands it
    // carries end, when they are whole (each a command of its own kind, none of them nested_calls,
    // the last ending where its length says); 0 when the recording's end cuts them off, the
    // stream then left failed, as at the recording's end; -1 when they are damaged.
    std::int64_t nested_calls_end();
    // The offset of the next byte to read.
    std::int64_t position() const { return stream_buffer.position(); }
    // As payload_cut, for a next_frame whose code was just read, over the whole frame it
    // starts: true when the recording ends inside it.
    bool frame_cut();

    // Bounds of values that the game turns into loops or array sizes.
    static constexpr double max_frame_seconds = 3600.0;
    static constexpr int max_pick_hits = 1 << 20;
    static bool frame_time_in_range(double seconds);
    static bool pick_count_in_range(int hits);

  private:
    // What follows a command's code, up to `left` bytes; the stream is left past it when whole.
    enum class payload { whole, cut, damaged };
    payload skim_payload(int code, std::int64_t& left);
    // Whether the recording ends inside the frame whose time comes next, `left` bytes from here:
    // a frame is whole once its events' end (the poll that found none, after which the frame
    // loop asks nothing more) or the next frame's code is there. A frame that the recording's
    // end meets between two commands before either is whole only in a recording its recorder
    // closed; otherwise it ended a run killed while its frame was written out, or a frame
    // whose events an event that switched the play mode cut short.
    bool recording_ends_in_frame(std::int64_t left);

    std::string raw_path;
    file_read_buffer stream_buffer;
    std::istream input{&stream_buffer};
    std::int64_t stream_bytes = 0;  // the unpacked copy's size
    // The recording was compressed, which the recorder does only at the close of a run whose
    // every frame it wrote out whole, and its gzip stream is whole: a copy of it cut short is
    // read as those bytes would be uncompressed.
    bool closed_by_recorder = false;
};
