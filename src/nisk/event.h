// The toolkit's own form of one input event: elements read these fields, never the SDL
// event. Mouse positions stay in view pixels (relative to the play view's top-left corner);
// the context divides by the UI scale for its own use.
#pragma once

#include "SDL.h"
#include "util/vecco.h"
#include "render/screen_geometry.h"

namespace nisk {

enum event_types : int {
    event_key_up = 0,
    event_key_down = 1,
    event_button_up = 2,
    event_button_down = 3,
    event_motion = 4,
    event_mouse_entered = 5,
    event_none = 6,
};

class event {
  public:
    event() = default;
    virtual ~event() = default;

    // Fills only the fields of the SDL event's kind; other kinds leave the event unchanged.
    void init(const SDL_Event* e);

    int type = event_none;
    int key = 0;
    int unicode = 0;
    int button = 0;
    vecco<double, 3> pos;
};

}  // namespace nisk
