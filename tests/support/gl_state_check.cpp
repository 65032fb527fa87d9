/*
 * Describes the resting OpenGL state as a table of rows, each with a reader of the live context
 * and a function giving the resting value for a view. Capture runs every reader and resting state
 * runs every rest function, both in table order, so the two lists line up row by row and
 * gl_state_equal compares them by index. Matrix rows are compared within 1e-5 and all others
 * exactly. The table is built once and shared by every function here.
 */
#include "support/gl_state_check.h"

#include <cmath>
#include <functional>
#include <sstream>

namespace {

// One piece of state; lookups by name in is_matrix and gl_state_override stop at the first row
// with that name.
struct row {
    const char* name;
    std::function<std::vector<double>()> read;
    // The resting value for a view; matrices are compared with a tolerance.
    std::function<std::vector<double>(const gl_view&)> rest;
    // Selects the 1e-5 tolerance in same(); rows without it must match exactly.
    bool matrix = false;
};

// Reads into a zeroed 16-slot buffer and keeps only the first count values, so count must not
// exceed 16; GL_VIEWPORT with count 4 keeps x, y, w, h.
std::vector<double> ints(GLenum what, int count) {
    GLint values[16] = {};
    glGetIntegerv(what, values);
    return std::vector<double>(values, values + count);
}

std::vector<double> doubles(GLenum what, int count) {
    GLdouble values[16] = {};
    glGetDoublev(what, values);
    return std::vector<double>(values, values + count);
}

// A one-element vector, 1 when enabled and 0 when not, so flags compare like any other number.
std::vector<double> flag(GLenum what) {
    return {glIsEnabled(what) ? 1.0 : 0.0};
}

// One entry per capability, in the order given.
std::vector<double> flags(std::initializer_list<GLenum> whats) {
    std::vector<double> on;
    for (GLenum what : whats) on.push_back(glIsEnabled(what) ? 1.0 : 0.0);
    return on;
}

// Reads a value while another texture unit is active, then makes unit 0 active again
// only if it was active before.
std::vector<double> on_unit(GLenum unit, const std::function<std::vector<double>()>& read) {
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(unit);
    std::vector<double> value = read();
    // Restores the unit saved above, so reading a unit-1 row leaves the active unit as it found
    // it.
    glActiveTexture(static_cast<GLenum>(active));
    return value;
}

// Reads the mode of whichever unit is active, which is why the rows wrap it in on_unit.
std::vector<double> tex_env_mode() {
    GLint mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    return {double(mode)};
}

// The 4 x 4 identity; it reads the same in column-major order, the order glGetDoublev returns
// matrices in.
std::vector<double> identity() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// Perspective of 50 degrees vertical, near 1, far 100, written out independently of the
// code under test.
std::vector<double> resting_projection(const gl_view& v) {
    // f is the cotangent of half the 50-degree field, about 2.1445; aspect falls back to 1 when h
    // is 0, so an empty view divides by nothing. For example, w = 800 and h = 600 give aspect
    // 1.333 and a first element of about 1.608.
    const double f = 1.0 / std::tan(25.0 * M_PI / 180.0);
    const double aspect = v.h > 0 ? double(v.w) / v.h : 1.0;
    const double n = 1.0, fa = 100.0;
    // Column-major; with near 1 and far 100 the depth terms are 101 / -99 ≈ -1.0202 and 200 / -99
    // ≈ -2.0202, and the -1 copies -z into w.
    return {
        f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (fa + n) / (n - fa), -1, 0, 0, 2 * fa * n / (n - fa),
        0};
}

// Turns a fixed value into a rest function that ignores the view; the lambda holds its own copy of
// the value.
auto constant(std::vector<double> value) {
    return [value](const gl_view&) { return value; };
}

// A function-local static built on first call, so capture, resting state and is_matrix all walk
// the same rows in the same order.
const std::vector<row>& table() {
    static const std::vector<row> rows = {
        {"matrix mode", [] { return ints(GL_MATRIX_MODE, 1); }, constant({GL_MODELVIEW})},
        {"modelview matrix", [] { return doubles(GL_MODELVIEW_MATRIX, 16); },
         [](const gl_view&) { return identity(); }, true},
        {"projection matrix", [] { return doubles(GL_PROJECTION_MATRIX, 16); }, resting_projection,
         true},
        {"viewport", [] { return ints(GL_VIEWPORT, 4); },
         [](const gl_view& v) {
             // The resting viewport is exactly the view rectangle.
             return std::vector<double>{double(v.x), double(v.y), double(v.w), double(v.h)};
         }},
        {"depth test", [] { return flag(GL_DEPTH_TEST); }, constant({1})},
        {"depth function", [] { return ints(GL_DEPTH_FUNC, 1); }, constant({GL_LEQUAL})},
        {"depth writes", [] { return ints(GL_DEPTH_WRITEMASK, 1); }, constant({1})},
        {"alpha test", [] { return flag(GL_ALPHA_TEST); }, constant({1})},
        {"alpha function", [] { return ints(GL_ALPHA_TEST_FUNC, 1); }, constant({GL_GREATER})},
        {"alpha reference", [] { return doubles(GL_ALPHA_TEST_REF, 1); }, constant({0})},
        {"face culling", [] { return flag(GL_CULL_FACE); }, constant({1})},
        {"culled face", [] { return ints(GL_CULL_FACE_MODE, 1); }, constant({GL_BACK})},
        {"blending", [] { return flag(GL_BLEND); }, constant({0})},
        {"blend source", [] { return ints(GL_BLEND_SRC, 1); }, constant({GL_SRC_ALPHA})},
        {"blend destination", [] { return ints(GL_BLEND_DST, 1); },
         constant({GL_ONE_MINUS_SRC_ALPHA})},
        {"lighting", [] { return flag(GL_LIGHTING); }, constant({1})},
        {"lights 0-7",
         [] {
             std::vector<double> on;
             // Eight entries, one per light; at rest all of them are off.
             for (int i = 0; i < 8; ++i) on.push_back(glIsEnabled(GL_LIGHT0 + i) ? 1 : 0);
             return on;
         },
         constant(std::vector<double>(8, 0))},
        {"local viewer", [] { return ints(GL_LIGHT_MODEL_LOCAL_VIEWER, 1); }, constant({1})},
        {"colour material", [] { return flag(GL_COLOR_MATERIAL); }, constant({0})},
        {"stencil test", [] { return flag(GL_STENCIL_TEST); }, constant({0})},
        {"colour writes", [] { return ints(GL_COLOR_WRITEMASK, 4); }, constant({1, 1, 1, 1})},
        {"polygon offset", [] { return flag(GL_POLYGON_OFFSET_FILL); }, constant({0})},
        {"active texture unit", [] { return ints(GL_ACTIVE_TEXTURE, 1); }, constant({GL_TEXTURE0})},
        {"texturing unit 0",
         [] { return on_unit(GL_TEXTURE0, [] { return flag(GL_TEXTURE_2D); }); }, constant({0})},
        {"texturing unit 1",
         [] { return on_unit(GL_TEXTURE1, [] { return flag(GL_TEXTURE_2D); }); }, constant({0})},
        {"environment unit 0", [] { return on_unit(GL_TEXTURE0, tex_env_mode); },
         constant({GL_MODULATE})},
        {"environment unit 1", [] { return on_unit(GL_TEXTURE1, tex_env_mode); },
         constant({GL_MODULATE})},
        {"texture generation unit 1",
         [] {
             // All four coordinate-generation switches are read on unit 1 inside one on_unit call.
             return on_unit(GL_TEXTURE1, [] {
                 return flags(
                     {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q});
             });
         },
         constant({0, 0, 0, 0})},
        {"client arrays",
         [] {
             return flags(
                 {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY});
         },
         constant({0, 0, 0, 0})},
        {"shading", [] { return ints(GL_SHADE_MODEL, 1); }, constant({GL_SMOOTH})},
        {"clear colour", [] { return doubles(GL_COLOR_CLEAR_VALUE, 4); }, constant({0, 0, 0, 0})},
        {"clear depth", [] { return doubles(GL_DEPTH_CLEAR_VALUE, 1); }, constant({1})},
        {"clear stencil", [] { return ints(GL_STENCIL_CLEAR_VALUE, 1); }, constant({0})},
        {"matrix stack depths",
         [] {
             // Both stack depths go in one row; 1 means nothing is left pushed on either stack.
             return std::vector<double>{ints(GL_MODELVIEW_STACK_DEPTH, 1)[0],
                                        ints(GL_PROJECTION_STACK_DEPTH, 1)[0]};
         },
         constant({1, 1})},
    };
    return rows;
}

// Formats values for failure messages; {1, 0} gives "(1, 0)".
std::string text(const std::vector<double>& v) {
    std::ostringstream out;
    out << "(";
    for (size_t i = 0; i < v.size(); ++i) out << (i ? ", " : "") << v[i];
    out << ")";
    return out.str();
}

// A linear search by name; a name not in the table counts as no matrix and is compared exactly.
bool is_matrix(const std::string& name) {
    for (const row& r : table())
        if (name == r.name) return r.matrix;
    return false;
}

// Vectors of different lengths never match. Matrix entries 0.999995 and 1.0 differ by 5e-6 and
// match, while in any other row a difference of any size fails.
bool same(const gl_state_item& a, const gl_state_item& b) {
    if (a.value.size() != b.value.size()) return false;
    const double tolerance = is_matrix(a.name) ? 1e-5 : 0.0;
    for (size_t i = 0; i < a.value.size(); ++i)
        if (std::fabs(a.value[i] - b.value[i]) > tolerance) return false;
    return true;
}

}  // namespace

// Needs a current GL context; each read goes to the live context in table order.
gl_state gl_state_capture() {
    gl_state state;
    for (const row& r : table()) state.push_back({r.name, r.read()});
    return state;
}

gl_state gl_resting_state(const gl_view& view) {
    gl_state state;
    for (const row& r : table()) state.push_back({r.name, r.rest(view)});
    return state;
}

// Replaces the first row with that name and stops; an unknown name records a non-fatal gtest
// failure and leaves the state unchanged.
void gl_state_override(gl_state& state, const std::string& name, std::vector<double> value) {
    for (gl_state_item& item : state)
        if (item.name == name) {
            item.value = std::move(value);
            return;
        }
    ADD_FAILURE() << "no GL state row named " << name;
}

::testing::AssertionResult gl_state_equal(const gl_state& expected, const gl_state& live) {
    std::ostringstream differences;
    // Rows are paired by index, which relies on both states coming from the same table order; a
    // size mismatch fails before any row is compared.
    if (expected.size() != live.size()) return ::testing::AssertionFailure() << "row counts differ";
    for (size_t i = 0; i < expected.size(); ++i)
        if (!same(expected[i], live[i]))
            differences << "\n  " << expected[i].name << ": expected " << text(expected[i].value)
                        << ", live " << text(live[i].value);
    // Every differing row is collected before failing, so one message shows them all.
    if (differences.str().empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "GL state differs:" << differences.str();
}

::testing::AssertionResult gl_state_rests(const gl_view& view) {
    // The resting state for the view is built first, and the live state is captured after it.
    return gl_state_equal(gl_resting_state(view), gl_state_capture());
}
