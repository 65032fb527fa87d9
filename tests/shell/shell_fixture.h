// Test fixture for the shell: a temporary folder that is both the working folder (the
// loader reads it as loose files) and the per-user folder, a Lua state with the standard
// libraries and the game functions registered, and the report lines captured.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lua.hpp"
#include "support/process_values.h"
#include "support/temp_folder.h"

// Has `values` put back every shell global that tests change, so tests that check start
// values pass in any order within one process.
void keep_shell_globals(process_values& values);

class shell_fixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    void write(const std::string& path, const std::string& bytes) { folder.write(path, bytes); }
    std::string read(const std::string& path) { return folder.read(path); }
    bool exists(const std::string& path) { return std::filesystem::exists(folder.path() / path); }
    // Runs Lua text; a compile or run error fails the test.
    void run_lua(const std::string& code);
    // The value of a Lua expression as text through tostring.
    std::string lua_text(const std::string& expression);
    // The report lines written since the last call (or since SetUp).
    std::vector<std::string> take_log();
    bool logged(const std::vector<std::string>& lines, const std::string& line);

    temp_folder folder;
    lua_State* L = nullptr;
    process_values values;  // put back at the end of TearDown

  private:
    std::filesystem::path old_working_folder;
};
