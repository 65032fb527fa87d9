// A sky that stands still draws the same picture after every update. The game's clouds are
// drawn through its cloud_puff.png, so the order of two overlapping puffs shows; with no wind,
// no cross-fade and a stopped clock nothing else changes. The game holds its world still for
// a screenshot, runs one more update, and holds it still for a second one: the two are alike.
// The game says when each frame is held; no step waits a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "driven_game.h"
#include "support/asset_bytes.h"
#include "support/glob_bytes.h"
#include "support/temp_folder.h"
#include "util/picture_decode.h"

namespace {

// A soft round puff: white, opaque in its middle and fading to nothing at its rim.
std::string soft_puff() {
    const int side = 32;
    std::vector<uint8_t> rgba;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const double dx = (x + 0.5) / side - 0.5, dy = (y + 0.5) / side - 0.5;
            const double fade = 1 - 2 * std::sqrt(dx * dx + dy * dy);
            rgba.insert(rgba.end(), {255, 255, 255, uint8_t(fade > 0 ? 255 * fade : 0)});
        }
    return asset_bytes::png(side, side, 6, rgba);
}

// The sky's pictures: black stars under an opaque blue, and the puff. A base density of 1
// makes most puffs fully opaque, so most share one opacity and overlap.
void write_game(const temp_folder& dir) {
    glob_bytes::archive data;
    add_start_into_explore(data);
    data.add("data/environment/stars.jpg", asset_bytes::jpeg(8, 8, std::vector<uint8_t>(192, 0)));
    data.add("data/environment/sky_color.png", asset_bytes::png(1, 1, 2, {40, 80, 160}));
    data.add("data/environment/sky_alpha.png", asset_bytes::png(1, 1, 2, {255, 255, 255}));
    data.add("data/environment/cloud_puff.png", soft_puff());
    data.add("game/explore.lua", R"(
explore = {pause_flag = false, time_factor = 1, view_altitude = 14, view_angle = 0.3,
    view_center_x = 4, view_center_y = 4, view_center_z = 0, tilt_angle = 0}
function explore.init() end
function explore.open()
    open_world() open_area('a', 8, 8) set_cur_area('a')
    set_sky_wind(0, 0, 0, 0.4, 0, 1)
    set_daytime_rate(0)
    warp_camera()
end
function explore.close() end
function explore.keydown() end
function explore.keypressed() end
local updates, held, shots = 0, 0, 0
-- The world stands still after its third update and again after its fourth.
function explore.update(dt)
    updates = updates + 1
    if updates == 3 or updates == 4 then explore.pause_flag = true held = 0 end
end
-- Called after every update of the mode, held or not. With one update a frame (-goslow), the
-- second call of a hold comes after a frame drawn with the world held.
function explore.mousemotion()
    if not explore.pause_flag then return end
    held = held + 1
    if held == 2 then shots = shots + 1 WARN('game: still ' .. shots) end
    local done = io.open('shot' .. shots .. '.done')
    if held < 2 or not done then return end
    done:close()
    if shots == 2 then exit() end
    explore.pause_flag = false
end
)");
    write_data_only_game(dir, data);
}

pixel_rows read_shot(const temp_folder& dir, const std::string& name) {
    const std::string png = dir.read(name);
    pixel_rows shot;
    std::string problem;
    EXPECT_TRUE(
        decode_picture_pixels(std::vector<unsigned char>(png.begin(), png.end()), shot, problem))
        << name << ": " << problem;
    return shot;
}

}  // namespace

TEST(StillSky, DrawsTheSamePictureAfterAnUpdate) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    if (std::system("command -v import >/dev/null") != 0) GTEST_SKIP() << "import is needed";
    temp_folder dir;
    write_game(dir);
    std::string output;
    ASSERT_EQ(drive(dir,
                    {"wait:! game: still 1", "shot:one.png", "touch:shot1.done",
                     "wait:! game: still 2", "shot:two.png", "touch:shot2.done"},
                    output, "-goslow -res 640x480"),
              0)
        << output;
    const pixel_rows one = read_shot(dir, "one.png"), two = read_shot(dir, "two.png");
    ASSERT_GE(one.w, 640);
    ASSERT_GE(one.h, 480);
    ASSERT_EQ(one.w, two.w);
    ASSERT_EQ(one.h, two.h);
    ASSERT_EQ(one.depth, two.depth);
    // The clouds were drawn, soft: many shades of the puffs over the blue.
    std::set<std::vector<unsigned char>> shades;
    int differing = 0;
    for (int y = 0; y < one.h; ++y)
        for (int x = 0; x < one.w; ++x) {
            const unsigned char* a = one.at(x, y);
            shades.emplace(a, a + 3);
            differing += !std::equal(a, a + one.bytes_per_pixel(), two.at(x, y));
        }
    EXPECT_GT(shades.size(), 50u);
    EXPECT_EQ(differing, 0) << "of " << one.w * one.h << " pixels";
}
