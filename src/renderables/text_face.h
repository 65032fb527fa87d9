// The text kind writes with the UI toolkit's bitmap fonts, which live in a layer above the
// renderables: the toolkit lends each font as a text_face found by name through the lookup
// it installs when it registers fonts. A face is held by handle and holds its font the same
// way, so a font registered again under its name never leaves a text renderable dangling.
#pragma once

#include <string>

#include "util/ref.h"
#include "util/vecco.h"

class text_face {
  public:
    virtual ~text_face() = default;
    // Width of the string at this scale, in the units render_string draws in.
    virtual double get_length(const vecco<double, 3>& scale, const std::string& text) const = 0;
    // Draws the string from the pen on its baseline; the caller sets colour and blending.
    virtual void render_string(const vecco<double, 3>& pen, const vecco<double, 3>& scale,
                               const std::string& text) const = 0;
};

using text_face_lookup = ref<text_face> (*)(const std::string& name);

// Installs the lookup (null removes it); main thread only.
void set_text_face_lookup(text_face_lookup lookup);
// The face of that name, or an empty handle when it is unknown or no lookup is installed.
ref<text_face> find_text_face(const std::string& name);
