// Owns one OpenGL display list into which static geometry is recorded once and replayed
// each frame with glCallList(gl_list). Main thread only; destroy it while the GL context
// exists. Before init every call is a no-op and makes no GL call.
#pragma once

#include "util/ref.h"
#include "util/tracer.h"

#include <cstdint>

class displaylist {
  public:
    TRACER_STRUCT(displaylist);
    int32_t gl_list = -1;

    displaylist() = default;
    displaylist(const displaylist&) = delete;
    displaylist& operator=(const displaylist&) = delete;
    virtual ~displaylist();

    void init();
    void begin_compile();
    void end_compile();
};
