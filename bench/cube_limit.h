// The fastest drawing of a field of lit, textured cubes this machine's OpenGL offers, as the
// yardstick for the engine's frame: every cube's triangles in one vertex buffer drawn by one
// call, state set once a frame; with shadows, one depth-only draw from the sun into the
// shadow map and one shadow-textured draw. Needs the GL context current.
#pragma once

#include <GL/glew.h>

#include <vector>

#include "render/rstate.h"
#include "render/shadowmap.h"
#include "terrain/mesh.h"
#include "util/rngen.h"

class cube_limit {
  public:
    // `mesh` is one cube about its own origin; `positions` where each copy stands.
    cube_limit(const mesh::object& cube, const std::vector<vecco<double, 3>>& positions,
               GLuint texture, shadowmap* shadows)
        : texture(texture), shadows(shadows) {
        std::vector<float> data;
        data.reserve(positions.size() * cube.triangles.size() * 3 * 8);
        for (const vecco<double, 3>& p : positions)
            for (const mesh::triangle& t : cube.triangles)
                for (int index : t.indices) {
                    const mesh::vertex& v = cube.vertices[index];
                    data.insert(data.end(), {v.pos[0] + float(p[0]), v.pos[1] + float(p[1]),
                                             v.pos[2] + float(p[2]), v.normal[0], v.normal[1],
                                             v.normal[2], v.uv[0], v.uv[1]});
                }
        vertex_count = static_cast<GLsizei>(data.size() / 8);
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    ~cube_limit() { glDeleteBuffers(1, &buffer); }
    cube_limit(const cube_limit&) = delete;
    cube_limit& operator=(const cube_limit&) = delete;

    // One frame under the camera of `rs`: clear, capture the shadow when there is a map, draw.
    void frame(rstate& rs, const float sun_direction[4]) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, stride, nullptr);
        if (shadows && shadows->begin_capture(rs)) {
            glDrawArrays(GL_TRIANGLES, 0, vertex_count);
            shadows->end_capture();
        }
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glNormalPointer(GL_FLOAT, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
        glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(6 * sizeof(float)));
        glPushMatrix();
        glLoadIdentity();
        rs.gl_look();
        glEnable(GL_LIGHT0);
        glLightfv(GL_LIGHT0, GL_POSITION, sun_direction);
        if (shadows) shadows->begin_texture();
        glBindTexture(GL_TEXTURE_2D, texture);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_COLOR_MATERIAL);
        glColor4f(0.63f, 0.5f, 0.38f, 1);
        glDrawArrays(GL_TRIANGLES, 0, vertex_count);
        glColor4f(1, 1, 1, 1);
        glDisable(GL_COLOR_MATERIAL);
        if (shadows) shadows->end_texture();
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_LIGHT0);
        glPopMatrix();
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }

  private:
    static constexpr GLsizei stride = 8 * sizeof(float);
    GLuint texture;
    shadowmap* shadows;
    GLuint buffer = 0;
    GLsizei vertex_count = 0;
};
