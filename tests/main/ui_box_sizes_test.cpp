// Boxes of zero and negative size in a real game's title UI, read back from a screenshot of
// its window: a box spans from its element's position (x, y) to (x + w, y + h) whatever the
// size, with the corner colours where its quad puts them, and no line is logged about it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "driven_game.h"
#include "guide_text.h"
#include "support/temp_folder.h"
#include "util/picture_decode.h"

using testing::HasSubstr;
using testing::Not;

namespace {

// A black backdrop over the desktop, and on it a row of three 200 x 200 cells from the top-left
// corner, each with a box centred on it (so that a box of either sign covers the middle of its
// cell): an icon that takes its box's natural size (0 x 0), a box -100 x 50 and one 100 x -50.
// The title says when it has drawn them, and ends once the test has its screenshot.
void write_box_game(const temp_folder& dir) {
    dir.write("game/ui_init.lua", "");
    dir.write("game/title_ui.lua", R"(
title_ui = {}
local updates = 0
local corners = {type = 'box', color = 'ffffffff', corner_color0 = 'ff0000ff',
    corner_color1 = '00ff00ff', corner_color2 = '0000ffff'}
function title_ui.open()
    title_dt.add_element('back', 800, 600, {type = 'icon', renderable =
        {type = 'box', color = '000000ff'}})
    title_dt.hang_desktop(ui.a_ul, ui.f_none, 'back')
    local boxes = {{'zero', 0, 0, true}, {'wide', -100, 50}, {'tall', 100, -50}}
    for i, box in ipairs(boxes) do
        local cell = 'cell' .. i
        title_dt.add_element(cell, 200, 200, {type = 'none'})
        if i == 1 then
            title_dt.hang(cell, ui.a_ul, ui.f_none, 'back')
        else
            title_dt.hang(cell, ui.a_r, ui.f_x, 'cell' .. (i - 1))
        end
        title_dt.add_element(box[1], box[2], box[3], {type = 'icon', auto_size = box[4],
            renderable = corners})
        title_dt.hang(box[1], ui.a_c, ui.f_none, cell)
    end
end
function title_ui.close() end
function title_ui.update(dt)
    updates = updates + 1
    if updates == 4 then WARN('game: boxes drawn') end
    local shot = io.open('shot.done')
    if shot then shot:close() exit() end
end
)");
}

TEST(UiBoxSizes, BoxesOfZeroOrNegativeSizeAreDrawnAsTheirQuadWithoutALine) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    if (std::system("command -v import >/dev/null") != 0) GTEST_SKIP() << "import is needed";
    temp_folder dir;
    write_box_game(dir);
    std::string output;
    ASSERT_EQ(drive(dir, {"wait:! game: boxes drawn", "shot:boxes.png", "touch:shot.done"}, output,
                    "-transparent -res 800x600"),
              0)
        << output;
    EXPECT_THAT(output, Not(HasSubstr("renderable box"))) << output;
    const std::string png = dir.read("boxes.png");
    pixel_rows shot;
    std::string problem;
    ASSERT_TRUE(
        decode_picture_pixels(std::vector<unsigned char>(png.begin(), png.end()), shot, problem))
        << problem;
    ASSERT_GE(shot.w, 600);
    ASSERT_GE(shot.h, 200);
    ASSERT_GE(shot.bytes_per_pixel(), 3);
    const auto colour = [&](int x, int y) {
        const unsigned char* p = shot.at(x, y);
        return std::vector<int>{p[0], p[1], p[2]};
    };
    const auto near = [](const std::vector<int>& got, const std::vector<int>& wanted) {
        for (int i = 0; i < 3; ++i)
            if (std::abs(got[i] - wanted[i]) > 16) return false;
        return true;
    };
    const std::vector<int> red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255},
        black{0, 0, 0};
    // The first cell shows nothing of its 0 x 0 box; the -100 x 50 box, at (350, 75), spans
    // left to x 250 and down to y 125; the 100 x -50 box, at (450, 125), spans right to x 550
    // and up to y 75. Corner 0 is at the position, 1 at (x + w, y), 2 at (x + w, y + h).
    const std::vector<std::pair<std::pair<int, int>, std::vector<int>>> pixels = {
        {{100, 100}, black}, {{99, 99}, black},   {{0, 0}, black},    {{199, 199}, black},
        {{349, 75}, red},    {{250, 75}, green},  {{250, 124}, blue}, {{349, 124}, white},
        {{350, 100}, black}, {{249, 100}, black}, {{300, 74}, black}, {{300, 125}, black},
        {{450, 124}, red},   {{549, 124}, green}, {{549, 75}, blue},  {{450, 75}, white},
        {{449, 100}, black}, {{550, 100}, black}, {{500, 74}, black}, {{500, 125}, black},
    };
    for (const auto& [xy, wanted] : pixels)
        EXPECT_TRUE(near(colour(xy.first, xy.second), wanted))
            << xy.first << "," << xy.second << ": "
            << testing::PrintToString(colour(xy.first, xy.second));
    EXPECT_THAT(folded_section("#### `union`, `box`, `grid`"),
                HasSubstr("A box is one quad from its element's position (x, y) to (x + w, y + "
                          "h), whatever the size, with each corner's colour at its corner: an "
                          "element of zero width or height shows nothing of it, and one of "
                          "negative width or height spans to the left of or above its position, "
                          "corner 0 still at the position; no line is logged for either."));
}

}  // namespace
