// Textures of the leaf kinds: loaded by name through the global loader (absent in tools and
// tests that run without one), and the test every kind makes before it binds one.
#pragma once

#include <string>

#include "util/loader.h"
#include "util/ref.h"
#include "util/texture.h"

// True when the handle holds an uploaded texture; a kind without one draws nothing.
inline bool holds_texture(const ref<::texture>& t) {
    return t && t->gl_name != -1;
}

// The loader's texture of that name with nearest filtering; empty when there is no loader.
inline ref<::texture> load_kind_texture(const std::string& name) {
    return loader ? loader->load_texture(name, true) : ref<::texture>();
}
