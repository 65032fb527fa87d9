// Builds replay streams by hand, in the records the recording controller writes: the release
// number first, then each command's code and its payload. Header only.
#pragma once

#include <sstream>
#include <string>

#include "util/filehelp.h"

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
