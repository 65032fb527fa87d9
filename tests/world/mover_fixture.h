// Movers for the world tests: an 8 by 8 area with one flat terrain ("meadow") whose altitudes
// a test sets tile by tile, movers built from Lua expressions through the factory, and sprites
// added to the area. Closed quietly afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/lua_test_state.h"
#include "world/area.h"
#include "world/mover_factory.h"

class mover_fixture : public ::testing::Test {
  protected:
    using v3 = vecco<double, 3>;

    lua_test_state L;
    ref<area> a = make_area("a");

    static ref<area> make_area(const std::string& name);
    // Builds a mover from a Lua expression; its log lines go to *log when given. The test
    // fails when the factory changes the Lua stack.
    ref<mover> make(const std::string& description, std::string* log = nullptr);
    // The same as its kind, held by the fixture until the next call; null, with a failure, when
    // the factory made no mover of that kind.
    template <class Kind>
    Kind* make_as(const std::string& description, std::string* log = nullptr) {
        last_made = make(description, log);
        Kind* kind = dynamic_cast<Kind*>(last_made.get());
        EXPECT_NE(kind, nullptr) << description;
        return kind;
    }
    ref<sprite> add(const std::string& name, v3 p = v3());
    // The meadow's altitude at one tile (up is negative).
    void set_altitude(int x, int y, double altitude);
    // Applies the mover to the particle and gives back the log lines written meanwhile.
    static std::string apply_logged(mover& m, particle& body, double dt);

    void SetUp() override;
    void TearDown() override;

  private:
    ref<mover> last_made;
};
