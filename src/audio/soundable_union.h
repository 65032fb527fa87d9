// Several soundables run together from one source; finished when every child is.
#pragma once

#include <vector>

#include "audio/soundable.h"

class soundable_union : public soundable {
  public:
    std::vector<ref<soundable>> children;

    void lua_init(lua_State* L) override;
    void update(const sstate& listener, double dt) override;
    bool is_finished() override;
};
