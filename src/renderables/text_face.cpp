/*
 * Keeps one lookup function pointer; find calls it when one is set, and otherwise returns an empty
 * handle.
 */
#include "renderables/text_face.h"

namespace {

text_face_lookup installed_lookup = nullptr;

}  // namespace

void set_text_face_lookup(text_face_lookup lookup) {
    installed_lookup = lookup;
}

ref<text_face> find_text_face(const std::string& name) {
    return installed_lookup ? installed_lookup(name) : ref<text_face>();
}
