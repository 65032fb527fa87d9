// Lends the registered bitmap fonts to the scene's text renderables, which sit in a layer
// below the toolkit: the face holds its font by handle. register_font installs the lookup.
#pragma once

#include <string>

#include "nisk/font.h"
#include "renderables/text_face.h"

namespace nisk {

class font_face : public text_face {
  public:
    explicit font_face(ref<font> held) : held(held) {}
    double get_length(const vecco<double, 3>& scale, const std::string& text) const override;
    void render_string(const vecco<double, 3>& pen, const vecco<double, 3>& scale,
                       const std::string& text) const override;

  private:
    ref<font> held;
};

// The registered font of that name as a face, or an empty handle.
ref<text_face> find_font_face(const std::string& name);

}  // namespace nisk
