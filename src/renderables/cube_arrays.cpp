#include "renderables/cube_arrays.h"

#include <GL/glew.h>

#include <map>
#include <string_view>

#include "render/sprite_run.h"

namespace {

// The bytes of a list of corners (bytes, not floats: a NaN corner still orders).
std::string_view bytes_of(const std::vector<float>& corners) {
    return {reinterpret_cast<const char*>(corners.data()), corners.size() * sizeof(float)};
}

// The live buffers by the bytes of their own corners, which never change or move while the
// buffer lives. Entries go with their buffer.
std::map<std::string_view, ref_control_block<cube_arrays>*>& live_arrays() {
    static std::map<std::string_view, ref_control_block<cube_arrays>*> live;
    return live;
}

}  // namespace

ref<cube_arrays> cube_arrays::share(std::vector<float> corners) {
    const auto found = live_arrays().find(bytes_of(corners));
    if (found != live_arrays().end()) {
        // One more share of the first handle's count (a handle made from the bare pointer
        // would start a second count and delete the buffer twice).
        ref<cube_arrays> shared;
        shared.control_block = found->second;
        ++found->second->count;
        return shared;
    }
    ref<cube_arrays> made(new cube_arrays(std::move(corners)));
    glGenBuffers(1, &made->gl_buffer);
    glBindBuffer(GL_ARRAY_BUFFER, made->gl_buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(made->corners.size() * sizeof(float)),
                 made->corners.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    live_arrays()[bytes_of(made->corners)] = made.control_block;
    return made;
}

cube_arrays::~cube_arrays() {
    live_arrays().erase(bytes_of(corners));
    glDeleteBuffers(1, &gl_buffer);
}

const float* cube_arrays::last_normal() const {
    return &corners[corners.size() - sprite_run::corner_floats + 3];
}

const float* cube_arrays::last_uv() const {
    return &corners[corners.size() - sprite_run::corner_floats + 6];
}
