// One explore frame (passes 10, 0, 1, 2, 3, 4, 5, 6, 8) of an area with 200, 1,000 and
// 3,000 cube sprites in an 800 x 600 window under Xvfb, with and without shadows; and the
// same frame of 1,000 sprites drawn as cubes or as standing pictures with alpha. Reports
// milliseconds per frame and, as counters, per pass (each pass ends with glFinish so that
// its drawing is counted in it).
#include <GL/glew.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>

#include "lua.hpp"
#include "render/resting_state.h"
#include "render/rstate.h"
#include "render/shadowmap.h"
#include "render/world_passes.h"
#include "script/game_rn.h"
#include "render/render_switches.h"
#include "shell/globals.h"
#include "support/asset_bytes.h"
#include "support/asset_folder.h"
#include "support/gl_window.h"
#include "util/rngen.h"
#include "world/world.h"
#include "render/screen_geometry.h"

namespace {

constexpr int bench_w = 800, bench_h = 600;

bool open_window() {
    static const std::string error = gl_window_open(bench_w, bench_h, 32);
    if (!error.empty()) std::fprintf(stderr, "bench_frame: %s\n", error.c_str());
    return error.empty();
}

const char* const cube_sprite =
    "return {type='physics', shadow_alpha=1, receive_shadows_flag=true, "
    "base={type='cube', radius_x=0.3, radius_y=0.3, radius_z=0.3, "
    "center_z=-0.3, color='a08060', normal_fudge=0.2}}";
// A figure 0.6 wide and 0.9 high, standing at its sprite and turned to the camera.
const char* const picture_sprite =
    "return {type='physics', shadow_alpha=1, receive_shadows_flag=true, "
    "base={type='picture', texture='figure.png', billboard_flag=true, loft=0, "
    "scale_x=0.6/32, scale_y=0.9/48}}";

// A world whose current area holds `count` sprites of one description scattered around the
// camera target.
struct bench_world {
    lua_State* L = luaL_newstate();
    rstate rs;

    bench_world(int count, bool shadows, const char* description = cube_sprite) {
        screen.window_w = screen.view_w = bench_w;
        screen.window_h = screen.view_h = bench_h;
        screen.offset_x = screen.offset_y = 0;
        apply_resting_gl_state(0, 0, bench_w, bench_h);
        shadows_flag = shadows;
        game::init_RN();
        cur_world = new world;
        cur_world->init(L);
        if (cur_world->shadowmap_ref)
            cur_world->shadowmap_ref->set_light_direction(vecco<double, 3>(0.6, 0.2, 0.8));
        ref<area> a = mkref(new area);
        a->init(nullptr, "bench", vecco<int, 2>(64, 64));
        cur_world->open_area(a);
        cur_world->set_cur_area("bench");
        rngen rn;
        rn.seed(11);
        for (int i = 0; i < count; ++i) {
            luaL_dostring(L, description);
            const vecco<double, 3> p(10 + 30 * rn.get(), 10 + 30 * rn.get(), 0);
            ref<sprite> s = generate_sprite(a.get(), "cube" + std::to_string(i), p);
            a->add_sprite(s);
            s->set_renderable(generate_renderable(L));
            lua_pop(L, 1);
        }
        rs.set_camera(25, vecco<double, 3>(25, 25, 0));
    }
    ~bench_world() {
        cur_world->close();
        delete cur_world;
        cur_world = nullptr;
        lua_close(L);
        shadows_flag = false;
    }
};

// Runs explore frames of the world and reports the frame's and each pass's milliseconds.
void run_frames(benchmark::State& state, bench_world& w) {
    std::map<int, double> seconds;
    auto run = [&](int pass) {
        const auto start = std::chrono::steady_clock::now();
        cur_world->render(w.rs, renderpass(pass));
        glFinish();
        seconds[pass] +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    for (auto _ : state) {
        for (int pass : explore_passes_before_lenses) run(pass);
        run(explore_pass_after_lenses);
    }
    const double frames = static_cast<double>(state.iterations());
    double total = 0;
    for (const auto& [pass, s] : seconds) {
        state.counters["pass" + std::to_string(pass) + "_ms"] = 1000 * s / frames;
        total += s;
    }
    state.counters["frame_ms"] = 1000 * total / frames;
}

void bm_explore_frame(benchmark::State& state) {
    if (!open_window()) {
        state.SkipWithError("no GL window");
        return;
    }
    bench_world w(static_cast<int>(state.range(0)), state.range(1) != 0);
    run_frames(state, w);
}

// The same 1,000 sprites as cubes (0) or as pictures (1).
void bm_sprite_kinds(benchmark::State& state) {
    if (!open_window()) {
        state.SkipWithError("no GL window");
        return;
    }
    asset_folder assets;
    std::vector<uint8_t> figure;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool opaque = (x - 16) * (x - 16) * 4 + (y - 24) * (y - 24) < 24 * 24;
            figure.insert(figure.end(), {200, 90, 60, static_cast<uint8_t>(opaque ? 255 : 0)});
        }
    assets.write("figure.png", asset_bytes::png(32, 48, 6, figure));
    const bool pictures = state.range(0) != 0;
    bench_world w(1000, state.range(1) != 0, pictures ? picture_sprite : cube_sprite);
    run_frames(state, w);
}

}  // namespace

BENCHMARK(bm_explore_frame)
    ->ArgsProduct({{200, 1000, 3000}, {0, 1}})
    ->ArgNames({"cubes", "shadows"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(bm_sprite_kinds)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"pictures", "shadows"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_MAIN();
