// A recording for the tests of -dumpreplay: the start, then many frames of 20 ms, compressed as
// the recorder leaves it. A listing of it from offset 0 has a line for the start and one for
// each frame.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "support/replay_stream.h"

inline void write_long_recording(const std::string& path, int frames) {
    stream_builder stream;
    stream.i(2);
    for (int frame = 0; frame < frames; ++frame) stream.i(3).d(0.02);
    const std::string raw = stream.bytes();
    gzFile packed = gzopen(path.c_str(), "wb");
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(gzwrite(packed, raw.data(), static_cast<unsigned>(raw.size())), int(raw.size()));
    EXPECT_EQ(gzclose(packed), Z_OK);
}
