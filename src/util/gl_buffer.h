// Owns one OpenGL buffer object, filled once with vertices or indices and drawn from every
// frame, so that the driver holds the only copy of what a display list would have recorded
// call by call. Main thread only; destroy it while the GL context exists. Until the first fill
// it holds no GL name, and destroying it makes no GL call.
#pragma once

#include <cstddef>
#include <cstdint>

class gl_buffer {
  public:
    std::uint32_t gl_name = 0;  // 0 until the first fill

    gl_buffer() = default;
    gl_buffer(const gl_buffer&) = delete;
    gl_buffer& operator=(const gl_buffer&) = delete;
    virtual ~gl_buffer();

    // Replaces the contents with a copy of bytes bytes at data, through target
    // (GL_ARRAY_BUFFER or GL_ELEMENT_ARRAY_BUFFER), which is left unbound.
    void fill(unsigned target, const void* data, std::size_t bytes);
};
