// The explore mode runs a script's area holding one sprite of every renderable kind for a
// minute of game time in a real window, in fixed frames as fast as the machine goes: no
// OpenGL error in any frame, the Lua stack back where it was after each, the sound kind heard
// through the mixer, and no renderable, sprite or area left alive once the world is gone.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "audio/ridaz_mixer.h"
#include "nisk/font.h"
#include "play_modes_fixture.h"
#include "render/resting_state.h"
#include "render/screen_geometry.h"
#include "renderables/renderable.h"
#include "renderables/sound_outlet.h"
#include "shell/globals.h"
#include "shell/play_explore.h"
#include "support/asset_bytes.h"
#include "support/gl_window.h"
#include "util/tracer.h"
#include "world/world.h"
#include "world/world_sound_outlet.h"

namespace {

constexpr int view = 128;

// One sprite per kind, in a row of rows over the arena; the ripple sprite circles the pond
// fast enough to leave ripples, and the sound sprite plays the step sample of the ground
// under it twice a second.
const char* const arena_script = R"(
renderable_lualist = {[''] = {{x=0, y=0}, {x=0.5, y=0, c='ff0000'}}}
local picture = {type='picture', texture='pic.png', scale_x=1/8, scale_y=1/8}
kinds = {
  {type='cube', radius_x=0.5, radius_y=0.5, radius_z=0.5},
  {type='animate', mode='spinner', base=picture},
  {type='physics', base=picture},
  {type='union', renderables={picture}},
  {type='compile', base=picture},
  picture,
  {type='fire', emit_rate=100, billboard_flag=true},
  {type='transform', base=picture,
   transform={data={{1,0,0,0},{0,1,0,0},{0,0,1,0},{0,0,0,1}}}},
  {type='effect', texcoord_slide_x=0.5, blend_func_src='ONE', blend_func_dst='ONE',
   disable_depth_test=true, base=picture},
  {type='sound', base_sample='tick.wav', repeat_flag=true, repeat_rate=2, pan=0.5,
   terrain_step_flag=true, swing_flag=true, swing_volume_range=0.2},
  {type='pattern', texture='pic.png', scale_x=0.5, scale_y=0.5, points={0, 0, 0}},
  {type='billboard', base=picture},
  {type='chain', mode='static', links={{p_x=0.5}, {p_x=-0.5}}},
  {type='unbound', base=picture},
  {type='water', swatch='pic.png'},
  {type='sway', base=picture},
  {type='ripple', texture='pic.png', min_speed=1},
  {type='sequence', steps={picture, 0.5, {type='cube'}, 0.5}},
  {type='linkage', drives={{name='a', drive_type='spin', base=picture}},
   linkages={{drive0='a', drive1='a', base=picture}}},
  {type='multigrass', texture='pic.png', patches={{length=0.5, height=1}}},
  {type='multicube', texture='pic.png', cubes={{radius_x=0.5, radius_y=0.5, radius_z=0.5}}},
  {type='lualist', texture='pic.png', size_x=0.5, size_y=0.5},
  {type='text', font='pixel', text='AAA', scale_x=0.5, scale_y=0.5},
}
explore = {view_altitude = 14, view_angle = 0.3, view_center_x = 8, view_center_y = 8}
local clock = 0
function explore.init() end
function explore.open()
  open_area('arena', 16, 16)
  set_cur_area('arena')
  add_terrain('arena', 'ground', {texture='pic.png', step_sample='step.wav'})
  for i, kind in ipairs(kinds) do
    local name = kind.type .. i
    add_sprite('arena', name, 2 + 3 * ((i - 1) % 5), 2 + 3 * math.floor((i - 1) / 5), 0)
    set_renderable('arena', name, kind)
  end
end
function explore.close() end
function explore.mousemotion() end
function explore.update(dt)
  clock = clock + dt
  local body = get_sprite_particle('arena', 'ripple17')
  body.p_x, body.p_y = 8 + 2 * math.cos(clock), 8 + 2 * math.sin(clock)
  body.v_x, body.v_y = -2 * math.sin(clock), 2 * math.cos(clock)
  set_sprite_particle('arena', 'ripple17', body)
end
)";

class every_kind_run : public play_modes_fixture {
  protected:
    void SetUp() override {
        play_modes_fixture::SetUp();
        const std::string error = gl_window_open(view, view, 32);
        ASSERT_TRUE(error.empty()) << error;
        glViewport(0, 0, view, view);
        apply_resting_gl_state(0, 0, view, view);
        screen.window_w = screen.view_w = screen.ui_w = view;
        screen.window_h = screen.view_h = screen.ui_h = view;
        write("pic.png", asset_bytes::png(8, 8, 6, std::vector<uint8_t>(8 * 8 * 4, 200)));
        for (const char* name : {"tick.wav", "step.wav"})
            write(name, asset_bytes::wav(1, 44100, 16,
                                         asset_bytes::s16(std::vector<int16_t>(400, 2000))));
        write("game/explore.lua", arena_script);
        run_lua(
            "__font = {texture='pic.png', pixelsize=1, glyph_65={bearing_x=0, bearing_y=1, "
            "size_x=1, size_y=1, advance=1}}");
        lua_getglobal(L, "__font");
        nisk::register_font("pixel", L);
        lua_pop(L, 1);
        pool.init(20);
        mixer = &pool;
        install_world_sound_outlet();
        cur_world = new world;
        cur_world->init(L);
    }
    void TearDown() override {
        set_sound_outlet(nullptr);
        pool.stop();
        mixer = nullptr;
        nisk::clear_fonts();
        play_modes_fixture::TearDown();
        gl_window_close();
    }

    ridaz_mixer pool;
};

TEST_F(every_kind_run, AMinuteOfEveryKindLeavesNoErrorNoStackAndNoObject) {
    // Every kind carries its own traced name besides the base's.
    std::vector<std::string> traced{"renderable", "sprite", "area"};
    for (const std::string& word : renderable_type_words())
        if (word != "none") traced.push_back("renderable_" + word);
    for (const std::string& name : traced) tracer_enable(name);

    {
        play_explore mode;
        mode.init(L);
        mode.open();
        mode.warp_camera();
        // One sprite of each of the kinds the factory knows.
        std::set<std::string> kinds;
        for (const ref<sprite>& s : cur_world->cur_area->sprites)
            if (s->renderable_ref)
                kinds.insert(s->name.substr(0, s->name.find_first_of("0123456789")));
        std::set<std::string> words;
        for (const std::string& word : renderable_type_words())
            if (word != "none") words.insert(word);
        EXPECT_EQ(kinds, words);
        EXPECT_EQ(words.size(), 23u);
        take_log();

        const int top = lua_gettop(L);
        std::vector<short> buffer(2 * 1024);
        int frames_heard = 0;
        constexpr double dt = 1.0 / 30;
        for (int frame = 0; frame < 60 * 30; ++frame) {
            mode.update(dt);
            mode.render();
            ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "frame " << frame;
            ASSERT_EQ(lua_gettop(L), top) << "frame " << frame;
            if (pool.count_voices_used() > 0) ++frames_heard;
            // The audio thread's share: the short ticks end within the block.
            std::fill(buffer.begin(), buffer.end(), 0);
            pool.mix_stereo_data(buffer.data(), 1024);
        }
        // Two plays a second over the minute, less the first half second.
        EXPECT_GE(frames_heard, 115);
        for (const std::string& line : take_log())
            EXPECT_EQ(line.rfind("* ", 0), std::string::npos) << line;
        // The count is live: every kind and the children of the composites are alive now.
        EXPECT_GT(tracer_count("renderable"), 23);
        mode.close();
    }
    cur_world->close();
    delete cur_world;
    cur_world = nullptr;
    for (const std::string& name : traced) EXPECT_LE(tracer_count(name), 0) << name;
}

}  // namespace
