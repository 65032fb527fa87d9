// One explore frame (passes 10, 0, 1, 2, 3, 4, 5, 6, 8) of an area with 1,000, 3,000 and
// 10,000 lit, textured cube sprites in an 800 x 600 window under Xvfb, with and without
// shadows, beside the limit program's frame of the same cubes (bench/cube_limit.h); and the
// frame of 1,000 sprites drawn as cubes or as standing pictures with alpha. Reports
// milliseconds per frame (the frame_ms counter: whole frames, one glFinish each, as the
// limit's) and, as counters, per pass (from other frames in which each pass ends with
// glFinish so that its drawing is counted in it); at the end a table of the engine's frame
// against the limit. Use the frame_ms counters, not the iteration times, which mix both
// kinds of frame. With OSSAWAY_EXPLORE_PRIMITIVES=N in the environment it also runs the limit
// program drawing N primitives a frame (bm_limit_explore_scene, for bench_explore_fps.sh).
#include <GL/glew.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "cube_limit.h"
#include "lua.hpp"
#include "render/driver_memory.h"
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
#include "terrain/mesh.h"
#include "util/rngen.h"
#include "world/world.h"
#include "render/screen_geometry.h"

namespace {

constexpr int bench_w = 800, bench_h = 600;

bool open_window() {
    keep_driver_memory();  // as the game's screen does
    static const std::string error = gl_window_open(bench_w, bench_h, 32);
    if (!error.empty()) std::fprintf(stderr, "bench_frame: %s\n", error.c_str());
    return error.empty();
}

const char* const cube_sprite =
    "return {type='physics', shadow_alpha=1, receive_shadows_flag=true, "
    "base={type='cube', texture='cube.png', radius_x=0.3, radius_y=0.3, radius_z=0.3, "
    "center_z=-0.3, color='a08060', normal_fudge=0.2}}";
// A figure 0.6 wide and 0.9 high, standing at its sprite and turned to the camera.
const char* const picture_sprite =
    "return {type='physics', shadow_alpha=1, receive_shadows_flag=true, "
    "base={type='picture', texture='figure.png', billboard_flag=true, loft=0, "
    "scale_x=0.6/32, scale_y=0.9/48}}";

// The cubes' texture: an 8 x 8 checker of two browns.
std::vector<uint8_t> cube_texels() {
    std::vector<uint8_t> texels;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint8_t v = ((x + y) % 2) ? 255 : 200;
            texels.insert(texels.end(), {v, v, v, 255});
        }
    return texels;
}

// Where the sprites stand: scattered around the camera target, the same for both programs.
std::vector<vecco<double, 3>> cube_positions(int count) {
    rngen rn;
    rn.seed(11);
    std::vector<vecco<double, 3>> positions;
    for (int i = 0; i < count; ++i) {
        const double x = 10 + 30 * rn.get();
        positions.emplace_back(x, 10 + 30 * rn.get(), 0);
    }
    return positions;
}

void set_bench_screen(bool shadows) {
    screen.window_w = screen.view_w = bench_w;
    screen.window_h = screen.view_h = bench_h;
    screen.offset_x = screen.offset_y = 0;
    apply_resting_gl_state(0, 0, bench_w, bench_h);
    shadows_flag = shadows;
}

const vecco<double, 3> sun_travel(0.6, 0.2, 0.8);

// A world whose current area holds `count` sprites of one description scattered around the
// camera target.
struct bench_world {
    asset_folder assets;
    lua_State* L = luaL_newstate();
    rstate rs;

    bench_world(int count, bool shadows, const char* description = cube_sprite) {
        assets.write("cube.png", asset_bytes::png(8, 8, 6, cube_texels()));
        std::vector<uint8_t> figure;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 32; ++x) {
                const bool opaque = (x - 16) * (x - 16) * 4 + (y - 24) * (y - 24) < 24 * 24;
                figure.insert(figure.end(), {200, 90, 60, uint8_t(opaque ? 255 : 0)});
            }
        assets.write("figure.png", asset_bytes::png(32, 48, 6, figure));
        set_bench_screen(shadows);
        game::init_RN();
        cur_world = new world;
        cur_world->init(L);
        if (cur_world->shadowmap_ref) cur_world->shadowmap_ref->set_light_direction(sun_travel);
        ref<area> a = mkref(new area);
        a->init(nullptr, "bench", vecco<int, 2>(64, 64));
        cur_world->open_area(a);
        cur_world->set_cur_area("bench");
        const std::vector<vecco<double, 3>> positions = cube_positions(count);
        for (int i = 0; i < count; ++i) {
            luaL_dostring(L, description);
            const vecco<double, 3>& p = positions[size_t(i)];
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
// Frames alternate: one timed whole with a single glFinish at its end, as the limit
// program's frame is timed, for the frame time; one with a glFinish after each pass, so
// that each pass's drawing is counted in it, for the passes' times.
double run_frames(benchmark::State& state, bench_world& w) {
    std::map<int, double> seconds;
    double frame_seconds = 0;
    int64_t whole_frames = 0, pass_frames = 0;
    auto seconds_since = [](std::chrono::steady_clock::time_point start) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    auto run = [&](int pass, bool timed) {
        const auto start = std::chrono::steady_clock::now();
        cur_world->render(w.rs, renderpass(pass));
        if (!timed) return;
        glFinish();
        seconds[pass] += seconds_since(start);
    };
    auto frame = [&](bool by_pass) {
        const auto start = std::chrono::steady_clock::now();
        for (int pass : explore_passes_before_lenses) run(pass, by_pass);
        run(explore_pass_after_lenses, by_pass);
        if (by_pass) {
            ++pass_frames;
            return;
        }
        glFinish();
        frame_seconds += seconds_since(start);
        ++whole_frames;
    };
    // One frame untimed: the first call of each display list and shader variant is dear.
    frame(false);
    frame_seconds = 0;
    whole_frames = 0;
    for (auto _ : state) frame(whole_frames > pass_frames);
    for (const auto& [pass, s] : seconds)
        state.counters["pass" + std::to_string(pass) + "_ms"] =
            1000 * s / static_cast<double>(std::max<int64_t>(1, pass_frames));
    const double ms =
        1000 * frame_seconds / static_cast<double>(std::max<int64_t>(1, whole_frames));
    state.counters["frame_ms"] = ms;
    return ms;
}

// Milliseconds per frame by (cubes, shadows), one entry per repetition: the engine's and the
// limit's, for the table of medians.
std::map<std::pair<int, int>, std::pair<std::vector<double>, std::vector<double>>> frame_table;

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

void bm_explore_frame(benchmark::State& state) {
    if (!open_window()) {
        state.SkipWithError("no GL window");
        return;
    }
    const int cubes = static_cast<int>(state.range(0)), shadows = static_cast<int>(state.range(1));
    bench_world w(cubes, shadows != 0);
    frame_table[{cubes, shadows}].first.push_back(run_frames(state, w));
}

// The limit program's milliseconds per frame of `cubes` cubes under the bench camera, sun
// and shadow map size, timed over the benchmark's iterations.
double limit_frame_ms(benchmark::State& state, int cubes, bool shadows) {
    set_bench_screen(shadows);
    mesh::object cube;
    rngen generator;
    generator.seed(10);
    mesh::make_cube(cube, vecco<double, 3>(0.3, 0.3, 0.3), vecco<double, 3>(0, 0, -0.3), generator,
                    0, mesh::cube_texture_none);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    const std::vector<uint8_t> texels = cube_texels();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    std::unique_ptr<shadowmap> map;
    if (shadows) {
        map = std::make_unique<shadowmap>();
        map->init(vecco<int, 2>(256, 256));
        map->set_light_direction(sun_travel);
    }
    rstate rs;
    rs.set_camera(25, vecco<double, 3>(25, 25, 0));
    // Light 0 shines from where the sun's light comes.
    const float sun[4] = {-float(sun_travel[0]), -float(sun_travel[1]), -float(sun_travel[2]), 0};
    double seconds = 0;
    {
        cube_limit limit(cube, cube_positions(cubes), texture, map.get());
        limit.frame(rs, sun);
        glFinish();
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            limit.frame(rs, sun);
            glFinish();
            seconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    }
    glDeleteTextures(1, &texture);
    shadows_flag = false;
    return 1000 * seconds / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}

// The limit program's frame of the same cubes as the engine's frame.
void bm_limit_frame(benchmark::State& state) {
    if (!open_window()) {
        state.SkipWithError("no GL window");
        return;
    }
    const int cubes = static_cast<int>(state.range(0)), shadows = static_cast<int>(state.range(1));
    const double ms = limit_frame_ms(state, cubes, shadows != 0);
    state.counters["frame_ms"] = ms;
    frame_table[{cubes, shadows}].second.push_back(ms);
}

// Fragment shader invocations (pixels drawn, overdraw counted) of one limit frame of
// `cubes` shadowed cubes, to set the fill work beside the explore frame's.
double limit_fragments(int cubes) {
    set_bench_screen(true);
    mesh::object cube;
    rngen generator;
    generator.seed(10);
    mesh::make_cube(cube, vecco<double, 3>(0.3, 0.3, 0.3), vecco<double, 3>(0, 0, -0.3), generator,
                    0, mesh::cube_texture_none);
    shadowmap map;
    map.init(vecco<int, 2>(256, 256));
    map.set_light_direction(sun_travel);
    rstate rs;
    rs.set_camera(25, vecco<double, 3>(25, 25, 0));
    const float sun[4] = {-float(sun_travel[0]), -float(sun_travel[1]), -float(sun_travel[2]), 0};
    GLuint query = 0;
    GLuint64 fragments = 0;
    {
        cube_limit limit(cube, cube_positions(cubes), 0, &map);
        glGenQueries(1, &query);
        glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, query);
        limit.frame(rs, sun);
        glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
        glGetQueryObjectui64v(query, GL_QUERY_RESULT, &fragments);
        glDeleteQueries(1, &query);
    }
    shadows_flag = false;
    return static_cast<double>(fragments);
}

// The limit program drawing as many primitives per frame as the sample game's explore frame
// (bench_explore_fps.sh counts them and passes the count): shadowed cubes, each drawn twice
// (capture and scene) as 12 triangles. Registered only when the count is given.
void bm_limit_explore_scene(benchmark::State& state, int primitives) {
    if (!open_window()) {
        state.SkipWithError("no GL window");
        return;
    }
    const int cubes = std::max(1, (primitives + 12) / 24);
    const double ms = limit_frame_ms(state, cubes, true);
    state.counters["frame_ms"] = ms;
    state.counters["fragments"] = limit_fragments(cubes);
    state.counters["primitives"] = 24.0 * cubes;
    state.counters["ns_per_primitive"] = 1e6 * ms / (24.0 * cubes);
}

// The same 1,000 sprites as cubes (0) or as pictures (1).
void bm_sprite_kinds(benchmark::State& state) {
    if (!open_window()) {
        state.SkipWithError("no GL window");
        return;
    }
    const bool pictures = state.range(0) != 0;
    bench_world w(1000, state.range(1) != 0, pictures ? picture_sprite : cube_sprite);
    run_frames(state, w);
}

}  // namespace

BENCHMARK(bm_explore_frame)
    ->ArgsProduct({{1000, 3000, 10000}, {0, 1}})
    ->ArgNames({"cubes", "shadows"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(bm_limit_frame)
    ->ArgsProduct({{1000, 3000, 10000}, {0, 1}})
    ->ArgNames({"cubes", "shadows"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(bm_sprite_kinds)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"pictures", "shadows"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
int main(int argc, char** argv) {
    if (const char* primitives = std::getenv("OSSAWAY_EXPLORE_PRIMITIVES")) {
        const int count = std::atoi(primitives);
        if (count > 0 && count <= 10000000)
            benchmark::RegisterBenchmark("bm_limit_explore_scene", bm_limit_explore_scene, count)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (frame_table.empty()) return 0;
    // Medians of the repetitions.
    std::printf("\n%8s %8s %12s %12s %7s\n", "cubes", "shadows", "engine ms", "limit ms", "ratio");
    for (const auto& [key, runs] : frame_table) {
        const double engine = median(runs.first), limit = median(runs.second);
        std::printf("%8d %8s %12.2f %12.2f %7.2f\n", key.first, key.second ? "on" : "off", engine,
                    limit, limit > 0 ? engine / limit : 0.0);
    }
    return 0;
}
