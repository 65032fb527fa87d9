// Walks the chunks of a RIFF WAVE file held in memory before any decoder sees it. Every
// length a header claims is checked against the bytes held; the result is a fresh copy
// that holds only the format and data chunks with exact lengths, so the decoder never
// sizes an allocation from a number nobody checked. 32-bit float samples, which SDL 1.2
// does not read, become 16-bit integer ones on the way.
#pragma once

#include <string>
#include <vector>

// False with the reason in `problem` (out untouched) when the bytes are not a RIFF WAVE
// file, a chunk claims more bytes than follow it, or the format or data chunk is missing.
bool wav_chunks_rebuild(const std::vector<unsigned char>& file, std::vector<unsigned char>& out,
                        std::string& problem);
