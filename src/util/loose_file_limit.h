// The largest loose file the file reader reads (fileglob.h). A writer whose files are read
// back through it, the Lua value record of save_table above all, keeps within this bound, so
// that nothing the engine writes is refused when it is read.
#pragma once

#include <cstdint>

constexpr std::uint32_t max_loose_file_bytes = 20000000;
