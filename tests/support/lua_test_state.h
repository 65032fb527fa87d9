// A fresh Lua state with the standard libraries for one test, closed afterwards.
// run() executes a chunk and fails the test with Lua's message when it errs.
#pragma once

#include <string>

#include "lua.hpp"

class lua_test_state {
  public:
    lua_test_state();
    ~lua_test_state();
    lua_test_state(const lua_test_state&) = delete;
    lua_test_state& operator=(const lua_test_state&) = delete;

    lua_State* get() const { return L; }
    operator lua_State*() const { return L; }

    // Runs code; true when it ran without error.
    bool run(const std::string& code) const;
    // Pushes the value of a Lua expression (nil when it fails).
    void push(const std::string& expression) const;

  private:
    lua_State* L;
};
