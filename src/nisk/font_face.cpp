/*
 * Adapts a held bitmap font to the text_face interface: measuring and drawing forward to the font,
 * and drawing is always upright.
 */
#include "nisk/font_face.h"

namespace nisk {

double font_face::get_length(const vecco<double, 3>& scale, const std::string& text) const {
    return held->get_length(scale, text);
}

void font_face::render_string(const vecco<double, 3>& pen, const vecco<double, 3>& scale,
                              const std::string& text) const {
    held->render_string(pen, scale, text, false);
}

ref<text_face> find_font_face(const std::string& name) {
    ref<font> found = get_font_ref(name);
    if (!found) return ref<text_face>();
    // Each lookup makes a new face that shares the registry's font by handle.
    return ref<text_face>(new font_face(found));
}

}  // namespace nisk
