// Builds replay streams by hand, in the records the recording controller writes: the release
// number first, then each command's code and its payload; reads a recorder's stream back into
// its commands and the frames it holds whole. Header only.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "util/filehelp.h"

// The uncompressed stream of a finished recording; "" when it cannot be opened.
inline std::string unpacked(const std::string& path) {
    std::string bytes;
    gzFile in = gzopen(path.c_str(), "rb");
    if (!in) return bytes;
    char piece[4096];
    int got = 0;
    while ((got = gzread(in, piece, sizeof piece)) > 0) bytes.append(piece, got);
    gzclose(in);
    return bytes;
}

struct stream_builder {
    std::ostringstream out;
    stream_builder() { fput_int(out, 2002); }
    stream_builder& i(int v) {
        fput_int(out, v);
        return *this;
    }
    stream_builder& d(double v) {
        fput_double(out, v);
        return *this;
    }
    stream_builder& s(const std::string& v) {
        fput_string(out, v);
        return *this;
    }
    std::string bytes() const { return out.str(); }
};

// The start-up answers of a session (no e-mail, seed 1, no slots, start) and its first frame
// time, up to the count of that frame's events.
inline stream_builder first_frame() {
    stream_builder b;
    b.i(10).s("").i(5).i(1).i(6).i(0).i(2).i(3).d(0.02).i(4);
    return b;
}

// One command of a replay stream: its code and the offset where its code starts.
struct replay_command {
    int code;
    std::size_t offset;
};

// The commands of a recorder's stream, read back by their codes and payloads.
struct replay_commands {
    std::vector<replay_command> commands;
    // Where the last whole command ends; the stream's size when it ends between commands.
    std::size_t end_of_whole = 0;
    // False when the bytes end inside a command, or hold a code this reader does not follow.
    bool whole = true;
};

// Reads the commands after the release number. Only what the recorder writes is followed: an
// event's fields by its type, a slot list's names and flags, a string's length and bytes, a
// loaded value's record by its tags.
inline replay_commands read_replay_commands(const std::string& bytes) {
    replay_commands read;
    std::size_t at = 4;
    bool cut = false;
    const auto take = [&](std::size_t count) {
        if (cut || bytes.size() - at < count) return void(cut = true);
        at += count;
    };
    const auto take_int = [&]() -> int {
        if (cut || bytes.size() - at < 4) {
            cut = true;
            return 0;
        }
        int value = 0;
        for (int b = 3; b >= 0; --b)
            value = value * 256 + static_cast<unsigned char>(bytes[at + b]);
        at += 4;
        return value;
    };
    const auto take_string = [&] { take(static_cast<std::size_t>(std::max(take_int(), 0))); };
    // A Lua value's record: its tag (nil 0, boolean 1, number 3, string 4, table 5) and what
    // the tag holds, a table's pairs one record each.
    const auto take_value = [&](const auto& self) -> void {
        switch (take_int()) {
            case 1:
                take(4);
                break;
            case 3:
                take(8);
                break;
            case 4:
                take_string();
                break;
            case 5:
                for (int pairs = take_int(); pairs > 0 && !cut; --pairs) {
                    self(self);
                    self(self);
                }
                break;
            default:
                break;
        }
    };
    if (bytes.size() < 4) read.whole = false;
    while (read.whole && at < bytes.size()) {
        const std::size_t offset = at;
        const int code = take_int();
        switch (code) {
            case 1:  // load_saveslot: the slot and the value loaded
                take_int();
                take_value(take_value);
                break;
            case 2:  // start
                break;
            case 3:  // next_frame: its time
                take(8);
                break;
            case 4:  // poll_event: 1 and the event, or 0
                if (take_int() == 1) {
                    const int type = take_int();
                    // Keys and motion carry six fields, buttons five, the others none.
                    take(type == 2 || type == 3 || type == 4 ? 24
                         : type == 5 || type == 6            ? 20
                                                             : 0);
                }
                break;
            case 5:
            case 7:
            case 8:
            case 11:
            case 12:  // one int
                take_int();
                break;
            case 13:  // an answered save: the slot and its answer
                take(8);
                break;
            case 9:
            case 10:  // the usage e-mail
                take_string();
                break;
            case 6:  // the slot list: names and their flags
                for (int n = take_int(); n > 0 && !cut; --n) {
                    take_string();
                    take_int();
                }
                break;
            case 14:  // nested calls: their length; the calls follow as commands of their own
                take_int();
                break;
            default:
                read.whole = false;
                break;
        }
        if (cut) read.whole = false;
        if (!read.whole) break;
        read.commands.push_back({code, offset});
        read.end_of_whole = at;
    }
    if (read.commands.empty()) read.end_of_whole = std::min<std::size_t>(bytes.size(), 4);
    return read;
}

// The frames a recording holds whole: each from its time up to its events' end, the poll that
// found no event (an event that switches the play mode would end them sooner; the recordings
// read here hold none).
struct held_frames {
    std::size_t whole = 0;
    // The bytes go on past those frames: into the next one, or start-up's when none is whole.
    bool part = false;
};

inline held_frames frames_held(const std::string& bytes) {
    const replay_commands read = read_replay_commands(bytes);
    held_frames held;
    std::size_t end_of_whole_frames = 0;
    bool in_frame = false;
    for (const replay_command& command : read.commands) {
        if (command.code == 3) in_frame = true;
        const bool events_end =
            command.code == 4 && bytes.compare(command.offset + 4, 4, std::string(4, '\0')) == 0;
        if (in_frame && events_end) {
            ++held.whole;
            end_of_whole_frames = command.offset + 8;
            in_frame = false;
        }
    }
    held.part = bytes.size() > end_of_whole_frames;
    return held;
}
