// The read buffer over a file: reads give the file's bytes wherever they fall against its reads
// of the system, and a seek to bytes it holds reads nothing again. What it holds is told apart
// from what it reads anew by changing the file under it: held bytes stay as they were read.
#include "util/file_read_buffer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <istream>
#include <string>

#include "support/temp_folder.h"

namespace {

// Bytes that differ from their neighbours, so that a misplaced read shows.
std::string pattern(std::size_t size, int salt) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + salt) % 251);
    return bytes;
}

// Writes over the file in place, as another program could, without a new file or size.
void overwrite(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

std::string take(file_read_buffer& buffer, std::size_t count) {
    std::string out(count, '\0');
    return buffer.take(out.data(), count) ? out : "(short)";
}

constexpr std::size_t file_bytes = 1 << 20;

TEST(FileReadBuffer, ReadsTheFileWhereverItsPiecesFall) {
    temp_folder folder;
    const std::string first = pattern(file_bytes, 0);
    folder.write("data", first);
    file_read_buffer buffer;
    ASSERT_TRUE(buffer.open(folder.file("data")));
    EXPECT_EQ(buffer.size(), static_cast<std::int64_t>(file_bytes));
    // Pieces of 4 and of 12 bytes cross every boundary between the system's reads.
    for (std::size_t at = 0; at + 12 <= file_bytes; at += 16) {
        ASSERT_EQ(take(buffer, 4), first.substr(at, 4)) << at;
        ASSERT_EQ(take(buffer, 12), first.substr(at + 4, 12)) << at;
    }
    // Past the end nothing is taken and the position stays.
    buffer.seek(file_bytes - 3);
    EXPECT_EQ(take(buffer, 4), "(short)");
    EXPECT_EQ(buffer.position(), static_cast<std::int64_t>(file_bytes - 3));
    EXPECT_EQ(take(buffer, 3), first.substr(file_bytes - 3));
    EXPECT_EQ(take(buffer, 1), "(short)");
    EXPECT_FALSE(file_read_buffer().open(folder.file("none")));
}

TEST(FileReadBuffer, ASeekBackToHeldBytesReadsNothingAgain) {
    const struct {
        const char* name;
        bool hold;         // held from where the look starts
        std::size_t look;  // the bytes read ahead before the seek back
        bool read_again;   // the seek back finds the file's new bytes
    } cases[] = {
        {"a short step back, within a read", false, 8, false},
        {"a look across several reads, held", true, 700000, false},
        {"the same look, not held", false, 700000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        temp_folder folder;
        const std::string first = pattern(file_bytes, 0), second = pattern(file_bytes, 1);
        folder.write("data", first);
        file_read_buffer buffer;
        ASSERT_TRUE(buffer.open(folder.file("data")));
        const std::size_t from = 100;
        buffer.seek(from);
        if (c.hold) buffer.hold_from(from);
        ASSERT_EQ(take(buffer, c.look), first.substr(from, c.look));
        overwrite(folder.file("data"), second);
        buffer.seek(from);
        buffer.release();
        EXPECT_EQ(take(buffer, c.look), (c.read_again ? second : first).substr(from, c.look));
    }
}

// A stream over it: tellg and a seek to the end and back, the way a reader finds the bytes
// left, keep what it holds.
TEST(FileReadBuffer, AStreamsLookAtTheEndAndBackKeepsWhatItHolds) {
    temp_folder folder;
    const std::string first = pattern(file_bytes, 0);
    folder.write("data", first);
    file_read_buffer buffer;
    ASSERT_TRUE(buffer.open(folder.file("data")));
    std::istream in(&buffer);
    std::string piece(64, '\0');
    in.read(piece.data(), 64);
    overwrite(folder.file("data"), pattern(file_bytes, 1));
    const std::streampos here = in.tellg();
    in.seekg(0, std::ios::end);
    EXPECT_EQ(static_cast<std::int64_t>(in.tellg()), static_cast<std::int64_t>(file_bytes));
    in.seekg(here);
    in.read(piece.data(), 64);
    EXPECT_EQ(piece, first.substr(64, 64));
    in.seekg(file_bytes - 10);
    in.read(piece.data(), 64);
    EXPECT_EQ(in.gcount(), 10);
    EXPECT_TRUE(in.eof());
}

}  // namespace
