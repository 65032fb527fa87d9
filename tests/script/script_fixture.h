// Test fixture for the script host: a real Lua state with every standard library, the one
// loader in loose-file mode over a temporary working folder, and the report lines captured
// from std::cout (GoogleTest's own output stays visible; a failed test echoes the lines not
// yet taken). Registration is left to each test, which writes its libraries first.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "lua.hpp"
#include "support/temp_folder.h"

class script_fixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file under the temporary folder, e.g. "game/lib/std.lua".
    void write(const std::string& path, const std::string& text) { folder.write(path, text); }
    // Writes "game/lib/std.lua" with the given text, registers, and drops the log so far.
    void register_with_std(const std::string& std_text);
    // Runs Lua text as a chunk; a compile or run error fails the test.
    void run_lua(const std::string& code);
    double global_number(const char* name);
    // One complete engine-to-script call without arguments or results; false when
    // call_begin found nothing to call.
    bool call_script(const std::string& table, const std::string& func);
    // The report lines written since the last call (or since SetUp).
    std::vector<std::string> take_log();

    temp_folder folder;
    lua_State* L = nullptr;

  private:
    std::filesystem::path old_working_folder;
    std::ostringstream captured_log;
    std::streambuf* standard_output = nullptr;
};

// A message handler that marks what it handled, so tests see that it ran.
inline const char* const marking_std =
    "function get_error(m) return 'handled: ' .. tostring(m) end\n";
