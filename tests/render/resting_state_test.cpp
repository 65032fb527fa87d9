/*
 * Checks that apply_resting_gl_state leaves the GL context exactly as gl_state_rests expects for
 * the given viewport, and that a failed check names the setting that differs.
 */
#include "render/resting_state.h"

#include "support/gl_state_check.h"
#include "support/gl_window.h"

using resting_state = gl_window;

TEST_F(resting_state, AppliedStateMatchesTheTable) {
    apply_resting_gl_state(8, 4, 100, 80);
    EXPECT_TRUE(gl_state_rests({8, 4, 100, 80}));
    // Applying a second time with the window's full size must replace the earlier viewport of 8,
    // 4, 100, 80.
    apply_resting_gl_state(0, 0, width, height);
    EXPECT_TRUE(gl_state_rests({0, 0, width, height}));
}

// Each row changes one setting, and the check must then fail with that row's name in its message.
// The restore must bring the state back to rest before the next row.
TEST_F(resting_state, EachChangedRowIsNamed) {
    const struct {
        const char* row;
        void (*change)();
        void (*restore)();
    } cases[] = {
        {"depth writes", [] { glDepthMask(GL_FALSE); }, [] { glDepthMask(GL_TRUE); }},
        {"texturing unit 1",
         [] {
             // Switching back to unit 0 after enabling keeps the change confined to unit 1's
             // texturing.
             glActiveTexture(GL_TEXTURE1);
             glEnable(GL_TEXTURE_2D);
             glActiveTexture(GL_TEXTURE0);
         },
         [] {
             glActiveTexture(GL_TEXTURE1);
             glDisable(GL_TEXTURE_2D);
             glActiveTexture(GL_TEXTURE0);
         }},
        {"modelview matrix", [] { glTranslated(1, 0, 0); }, [] { glLoadIdentity(); }},
        {"lights 0-7", [] { glEnable(GL_LIGHT3); }, [] { glDisable(GL_LIGHT3); }},
    };
    // The state is applied only once, so every row relies on the previous row's restore having
    // returned everything to rest.
    apply_resting_gl_state(0, 0, width, height);
    for (const auto& c : cases) {
        c.change();
        ::testing::AssertionResult result = gl_state_rests({0, 0, width, height});
        EXPECT_FALSE(result) << c.row;
        EXPECT_NE(std::string(result.message()).find(c.row), std::string::npos) << result.message();
        c.restore();
        EXPECT_TRUE(gl_state_rests({0, 0, width, height})) << c.row;
    }
}
