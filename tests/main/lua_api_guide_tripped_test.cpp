// What the Lua guide and the README say where two more games tripped, checked against the
// engine in a real Lua state: when a queued UI change takes effect, the properties of an
// element that is not there, an icon look without a picture, the cube's texture modes, the
// garden that grows by the game clock, the library that keeps a script error's traceback, the
// script loaders' failure lines, and where a recording cut short, or one of a run a data
// failure ended, plays back to.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

#include "guide_game_fixture.h"
#include "guide_text.h"
#include "nisk/context.h"
#include "nisk/script_api.h"
#include "shell/globals.h"
#include "shell/options.h"
#include "shell/playcontroller_playback.h"
#include "shell/playcontroller_record.h"
#include "support/gl_window.h"
#include "support/glob_bytes.h"
#include "support/replay_stream.h"
#include "terrain/mesh.h"
#include "util/loader.h"
#include "util/log.h"
#include "util/rngen.h"
#include "world/sprite.h"
#include "world/world.h"

using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

// A UI context "title_dt" on the fixture's Lua state.
class guide_tripped_ui : public guide_game_fixture {
  protected:
    void SetUp() override {
        guide_game_fixture::SetUp();
        nisk::script_register_callbacks(L, "ui");
        ui = std::make_unique<nisk::context>();
        ui->init(L, "title_dt", vecco<double, 3>(800, 600, 0));
    }
    // The context lets go of its Lua table, so it goes before the Lua state.
    void TearDown() override {
        ui.reset();
        guide_game_fixture::TearDown();
    }
    std::unique_ptr<nisk::context> ui;
};

// The queue is worked through in order: a hang finds its element and its target only when
// both adds were applied before it; otherwise it is dropped with its line. A control or a
// delete of an element not there yet is dropped quietly.
TEST_F(guide_tripped_ui, AHangTakesEffectOnlyAfterTheAddsOfBothElements) {
    const struct {
        const char* queue;    // in the order queued, before one update
        const char* line;     // the line the update logs, "" for none
        const char* written;  // the line as the guide writes it
        bool hung;            // whether "child" then hangs on "target"
    } cases[] = {
        // the target is added after the hang
        {"add('child') title_dt.hang('child', ui.a_c, ui.f_none, 'target') add('target')",
         "! context process insertions fatal: unknown element ``target'', insertion 3",
         "! context process insertions fatal: unknown element ``TARGET'', insertion 3", false},
        // the element hung is added after the hang
        {"add('target') title_dt.hang('child', ui.a_c, ui.f_none, 'target') add('child')",
         "! context process insertions fatal: unknown parent element ``child''",
         "! context process insertions fatal: unknown parent element ``NAME''", false},
        // hung on the desktop before its add
        {"title_dt.hang_desktop(ui.a_c, ui.f_none, 'child') add('child') add('target')",
         "! context process insertions fatal: unknown element ``child'', insertion 4",
         "! context process insertions fatal: unknown element ``NAME'', insertion 4", false},
        // both added ahead of the hang: the guide's order
        {"add('target') add('child') title_dt.hang('child', ui.a_c, ui.f_none, 'target')", "", "",
         true},
        // a control and a delete before the add: nothing said
        {"title_dt.control('child', {alpha = 1}) title_dt.del_element('child') add('child')"
         " add('target') title_dt.hang('child', ui.a_c, ui.f_none, 'target')",
         "", "", true},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.queue);
        run_lua(
            "function add(name) local e = title_dt.add_element(name, 10, 10, {type = 'icon',"
            " renderable = {type = 'none'}}) e.name = name end");
        EXPECT_THAT(lines_of(each.queue), IsEmpty());
        ui->update(0);
        EXPECT_THAT(take_log(), ElementsAreArray(*each.line ? std::vector<std::string>{each.line}
                                                            : std::vector<std::string>{}));
        const ref<nisk::element> target = ui->find_element("target");
        const ref<nisk::element> child = ui->find_element("child");
        ASSERT_TRUE(target && child);
        EXPECT_EQ(target->contains(child.get()), each.hung);
        // The next update does not try a dropped hang again.
        ui->update(0);
        EXPECT_EQ(target->contains(child.get()), each.hung);
        run_lua("title_dt.del_element('child') title_dt.del_element('target')");
        ui->update(0);
        take_log();
        if (*each.written) {
            EXPECT_THAT(folded_section("## The UI table `ui`"), HasSubstr(each.written));
        }
    }
    const std::string uis = folded_section("## The UI table `ui`");
    EXPECT_THAT(uis, HasSubstr("queue each add before the hangs that name it"));
    EXPECT_THAT(uis, HasSubstr("A delete or a control queued before the element's add is dropped "
                               "without a line"));
}

// get_properties finds an element queued to be added, and not one queued to be deleted;
// of an element that neither exists nor waits to be added it logs its line and returns
// nothing, through each of the three ways to ask.
TEST_F(guide_tripped_ui, PropertiesOfAnElementThatIsNotThereAreALineAndNothing) {
    run_lua(
        "local e = title_dt.add_element('gone', 10, 10, {type = 'icon', renderable = {type ="
        " 'none'}}) e.name = 'gone' gone = e");
    ui->update(0);
    run_lua("gone.del() title_dt.add_element('new', 10, 10, {type = 'icon'})");
    const std::string missing = "* script get element fatal: couldn't find element ``";
    const struct {
        const char* call;
        int results;
        std::vector<std::string> lines;
    } cases[] = {
        // never added, through ui, the context's table and an element's table
        {"ui.get_properties('title_dt', 'ghost')", 0, {missing + "ghost''"}},
        {"title_dt.get_properties('ghost')", 0, {missing + "ghost''"}},
        {"gone.get_properties()", 0, {missing + "gone''"}},
        // queued to be added: found as it will be
        {"title_dt.get_properties('new')", 1, {}},
        // an unknown context
        {"ui.get_properties('nowhere', 'ghost')",
         0,
         {"* get context fatal: couldn't find context nowhere",
          "* script get element fatal: context ``nowhere'' not found"}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.call);
        EXPECT_THAT(lines_of(std::string("n = select('#', ") + each.call + ")"),
                    ElementsAreArray(each.lines));
        EXPECT_EQ(text_of("n"), std::to_string(each.results));
    }
    const std::string said =
        "\"* script get element fatal: couldn't find element ``NAME''\" and nothing";
    const std::string ui_table = "## The UI table `ui`";
    for (const char* row : {"| `ui.get_properties` |", "| `get_properties` | ([element reference])",
                            "| `get_properties` | () |"})
        EXPECT_THAT(row_of(ui_table, row), HasSubstr(said)) << row;
    EXPECT_THAT(row_of(ui_table, "| `ui.get_properties` |"),
                HasSubstr("\"* get context fatal: couldn't find context NAME\", then \"* script "
                          "get element fatal: context ``NAME'' not found\""));
}

// An icon look without a picture logs the lines the guide shows: four with loose files, where
// both archives refuse the empty name, the loader's two from the archives.
TEST_F(guide_tripped_ui, AnIconLookWithoutAPictureLogsTheGuidesLines) {
    const std::string icon = section(guide(), "#### `icon`");
    std::vector<std::string> shown;
    std::istringstream text(icon);
    for (std::string line; std::getline(text, line);)
        if (line.rfind("    * ", 0) == 0) shown.push_back(line.substr(4));
    ASSERT_EQ(shown.size(), 4u);
    folder.write("archives/data.glob", glob_bytes::archive().finish());
    folder.write("archives/world.glob", glob_bytes::archive().finish());
    const struct {
        bool transparent;
        std::vector<std::string> lines;
    } cases[] = {
        {true, shown},
        {false, {shown[2], shown[3]}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.transparent);
        loader_t archives;
        archives.init(each.transparent);
        ASSERT_EQ(archives.add_glob("archives/data.glob"), 0);
        ASSERT_EQ(archives.add_glob("archives/world.glob"), 0);
        process_values row;
        row.set(loader, &archives);
        // The game's log folds a report repeated line after line.
        row.set(log_fold_flag, true);
        take_log();
        // A further line flushes the count of the repeated one.
        EXPECT_THAT(lines_of("title_dt.add_element('pic', 10, 10, {type = 'icon', renderable ="
                             " {type = 'icon'}}) WARN('after')"),
                    testing::ElementsAreArray([&] {
                        std::vector<std::string> lines = each.lines;
                        lines.push_back("! after");
                        return lines;
                    }()));
        run_lua("title_dt.del_element('pic')");
        ui->update(0);
    }
    EXPECT_THAT(folded_section("#### `icon`"),
                HasSubstr("From the archives only the last two come"));
}

using guide_tripped = guide_game_fixture;

// The texture modes the guide names are the engine's, and each face shows the part of the
// picture the guide's table gives.
TEST_F(guide_tripped, TheCubesTextureModesAreTheGuidesTable) {
    const std::string cube = section(guide(), "#### `cube`");
    // The mode table runs from its heading row to the blank line after it.
    const size_t table = cube.find("| mode | the faces' texture coordinates |");
    ASSERT_NE(table, std::string::npos);
    const std::string modes = cube.substr(table, cube.find("\n\n", table) - table);
    std::set<std::string> listed;
    static const std::regex mode_row("\\n\\| \"(\\w+)\" \\|");
    for (std::sregex_iterator it(modes.begin(), modes.end(), mode_row), end; it != end; ++it)
        listed.insert((*it)[1].str());
    std::set<std::string> engine;
    for (int mode = 0; mode < 7; ++mode)
        engine.insert(
            mesh::get_cube_texture_mode_name(static_cast<mesh::cube_texture_modes>(mode)));
    EXPECT_EQ(listed, engine);

    // Faces in the mesh's order: left, right, back, front, top, bottom; each row the least
    // and greatest u and v of a box of half extents (1, 2, 3).
    struct window {
        float u0, u1, v0, v1;
    };
    const struct {
        mesh::cube_texture_modes mode;
        window faces[6];
    } cases[] = {
        // a quarter of the picture per tile along each face
        {mesh::cube_texture_none,
         {{0, 1, 0, 1.5f},
          {0, 1, 0, 1.5f},
          {0, 0.5f, 0, 1.5f},
          {0, 0.5f, 0, 1.5f},
          {0, 0.5f, 0, 1},
          {0, 0.5f, 0, 1}}},
        // the upper half once across the back and front, the front's shifted
        {mesh::cube_texture_frontback,
         {{0, 1, 0, 1.5f},
          {0, 1, 0, 1.5f},
          {0, 1, 0, 0.5f},
          {0.5f, 1.5f, 0, 0.5f},
          {0, 0.5f, 0, 1},
          {0, 0.5f, 0, 1}}},
        // the right half on the left face, the left half on the right; edges elsewhere
        {mesh::cube_texture_leftright,
         {{0.5f, 1, 0, 1},
          {0, 0.5f, 0, 1},
          {0, 0, 0, 1},
          {0, 0, 0, 1},
          {0, 0.5f, 0, 0},
          {1, 1.5f, 0, 0}}},
        // the upper half on the top, the lower on the bottom; edges elsewhere
        {mesh::cube_texture_topbottom,
         {{0, 1, 0, 0},
          {0, 1, 0, 0},
          {0, 0, 0, 1},
          {0, 0, 0, 1},
          {0, 1, 0, 0.5f},
          {0, 1, 0.5f, 1}}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(mesh::get_cube_texture_mode_name(each.mode));
        mesh::object box;
        rngen generator;
        mesh::make_cube(box, {1, 2, 3}, {0, 0, 0}, generator, 0, each.mode);
        ASSERT_EQ(box.vertices.size(), 24u);
        for (int face = 0; face < 6; ++face) {
            window got{1e9f, -1e9f, 1e9f, -1e9f};
            for (int corner = 0; corner < 4; ++corner) {
                const mesh::vertex& v = box.vertices[static_cast<size_t>(4 * face + corner)];
                got = {std::min(got.u0, v.uv[0]), std::max(got.u1, v.uv[0]),
                       std::min(got.v0, v.uv[1]), std::max(got.v1, v.uv[1])};
                // v runs down the side faces from their top edge (z grows downward), and
                // down the top and bottom from their north edge.
                const float down = face < 4 ? v.pos[2] : v.pos[1];
                if (each.faces[face].v1 > each.faces[face].v0) {
                    EXPECT_EQ(v.uv[1], down < 0 ? each.faces[face].v0 : each.faces[face].v1)
                        << "face " << face;
                }
            }
            const window& want = each.faces[face];
            EXPECT_EQ(got.u0, want.u0) << "face " << face;
            EXPECT_EQ(got.u1, want.u1) << "face " << face;
            EXPECT_EQ(got.v0, want.v0) << "face " << face;
            EXPECT_EQ(got.v1, want.v1) << "face " << face;
        }
    }
    // The random modes: "none" shifted by up to 100, along u, v or both.
    const struct {
        mesh::cube_texture_modes mode;
        bool along_u, along_v;
    } random_cases[] = {
        {mesh::cube_texture_random, true, true},
        {mesh::cube_texture_random_x, true, false},
        {mesh::cube_texture_random_y, false, true},
    };
    mesh::object plain;
    rngen unused;
    mesh::make_cube(plain, {1, 2, 3}, {0, 0, 0}, unused, 0, mesh::cube_texture_none);
    for (const auto& each : random_cases) {
        SCOPED_TRACE(mesh::get_cube_texture_mode_name(each.mode));
        mesh::object box;
        rngen generator;
        generator.seed(10);
        mesh::make_cube(box, {1, 2, 3}, {0, 0, 0}, generator, 0, each.mode);
        for (int face = 0; face < 6; ++face) {
            const float du = box.vertices[4 * face].uv[0] - plain.vertices[4 * face].uv[0];
            const float dv = box.vertices[4 * face].uv[1] - plain.vertices[4 * face].uv[1];
            for (int corner = 1; corner < 4; ++corner) {
                const size_t i = static_cast<size_t>(4 * face + corner);
                EXPECT_NEAR(box.vertices[i].uv[0] - plain.vertices[i].uv[0], du, 1e-3);
                EXPECT_NEAR(box.vertices[i].uv[1] - plain.vertices[i].uv[1], dv, 1e-3);
            }
            EXPECT_EQ(du != 0, each.along_u) << "face " << face;
            EXPECT_EQ(dv != 0, each.along_v) << "face " << face;
            EXPECT_TRUE(du >= 0 && du <= 100 && dv >= 0 && dv <= 100) << "face " << face;
        }
    }
    take_log();
    EXPECT_EQ(mesh::get_cube_texture_mode("TOPBOTTOM"), mesh::cube_texture_none);
    EXPECT_THAT(take_log(), ElementsAreArray({"! mesh get cube texture mode warning: unknown "
                                              "mode ``TOPBOTTOM''"}));
    EXPECT_THAT(folded_section("#### `cube`"),
                HasSubstr("Any other word logs \"! mesh get cube texture mode warning: unknown "
                          "mode ``WORD''\" and gives \"none\""));
}

// The guide's garden grows a stage a game day, and makes a new look only at a new stage.
TEST_F(guide_tripped, TheGardenGrowsByTheGameClock) {
    const std::string recipe = example_after("#### Growing things by the game clock");
    ASSERT_THAT(recipe, HasSubstr("function garden.update()"));
    // A cube's look is built into GL lists: a GL context for this test only.
    struct gl_context {
        const std::string error = gl_window_open(64, 64, 32);
        ~gl_context() { gl_window_close(); }
    } gl;
    ASSERT_EQ(gl.error, "");
    run_lua("open_world() open_area('yard', 8, 8) set_cur_area('yard')");
    run_lua(recipe);
    run_lua("garden.plant('yard', 'rose', 2.5, 2.5)");
    const auto height = [&] {
        return text_of(
            "(function() local b = get_sprite_bounding_box('yard', 'rose')"
            " return b.brc_z - b.ulc_z end)()");
    };
    const struct {
        double hours;  // the clock moved on before the update
        const char* height;
    } days[] = {
        {0, "0.2"},   // planted now
        {12, "0.2"},  // half a day
        {12, "0.5"},  // a day
        {24, "1"},    // two days
        {48, "1"},    // no stage past the third
    };
    const auto look = [&] {
        return cur_world->find_area("yard")->find_sprite("rose")->renderable_ref.get();
    };
    for (const auto& each : days) {
        const renderable* before = look();
        const std::string stage = text_of("garden.plants.rose.stage");
        run_lua("advance_daytime_hour(" + std::to_string(each.hours) + ") garden.update()");
        EXPECT_EQ(height(), each.height) << text_of("get_game_elapsed()");
        // A new look only at a new stage.
        EXPECT_EQ(look() != before, text_of("garden.plants.rose.stage") != stage);
    }
    const std::string simulations = folded_section("### Simulations (`add_simulation`)");
    EXPECT_THAT(simulations, HasSubstr("These two, `sway` and `none`, are the only kinds: no "
                                       "simulation grows or changes anything over time"));
}

// The message handler get_error comes from the library std, not debug: a game that swaps the
// sample's std.lua for helpers of its own, keeping the other eight, logs a script error
// without its traceback; the guide's one-line get_error brings the traceback back.
TEST_F(guide_tripped, WithoutStdsGetErrorAScriptErrorIsLoggedWithoutItsTraceback) {
    const std::filesystem::path libraries = OSSAWAY_SOURCE_DIR "/sample/game/lib";
    for (const auto& library : std::filesystem::directory_iterator(libraries))
        write("game/lib/" + library.path().filename().string(), read_file(library.path()));
    const std::string sample_std = read_file(libraries / "std.lua");
    const std::string handler = "function get_error(message)";
    const size_t start = sample_std.find(handler), end = sample_std.find("\nend\n", start);
    ASSERT_NE(end, std::string::npos);
    const std::vector<std::string> traced = lines_the_log_section_shows();
    const auto traceback = std::find(traced.begin(), traced.end(), "--- stack traceback:");
    ASSERT_NE(traceback, traced.end());
    const struct {
        const char* name;
        std::string std_text;
        bool traced;
    } cases[] = {
        {"the sample's std", sample_std, true},
        {"its helpers alone", sample_std.substr(0, start) + sample_std.substr(end + 5), false},
        {"the guide's get_error",
         "function get_error(message) return debug.traceback(message, 2) end\n", true},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        run_lua("get_error = nil");  // as a game starts
        register_with_std(each.std_text);
        EXPECT_EQ(lines_of_the_log_sections_script(),
                  each.traced ? traced : std::vector<std::string>(traced.begin(), traceback));
    }
    EXPECT_THAT(row_of("## What a game must supply", "| `game/lib/std.lua`"),
                HasSubstr("the global `get_error`, the message handler of every script error, is "
                          "defined by the sample's `std` library: a game whose `std.lua` lacks it "
                          "logs each script error with its message alone, without the \"--- stack "
                          "traceback:\" lines that say where it came from (see \"The log\"), so a "
                          "game that writes its own `std.lua` defines `get_error` there (`return "
                          "debug.traceback(message, 2)` gives the traceback)"));
    EXPECT_THAT(row_of("## Files and folders read by fixed name", "| `game/lib/std.lua`"),
                HasSubstr("the script libraries; `std` defines the global `get_error`"));
    EXPECT_THAT(row_of("## Callbacks the engine calls", "| (global) | `get_error` |"),
                HasSubstr("(the script library `std` defines it, with a traceback; without it the "
                          "error's message is logged alone)"));
    const std::string tutorial = folded_tutorial();
    EXPECT_THAT(tutorial, HasSubstr("`std` defines the message handler `get_error` that formats "
                                    "script errors in the log: without it, a script error is "
                                    "logged without the traceback that says where it came from"));
}

// An unsafe script name is refused before anything is read, and each script loader's other
// failures log the lines of its row.
TEST_F(guide_tripped, TheScriptLoadersLogTheirRowsFailureLines) {
    write("game/lib/broken.lua", "error('broke', 0)\n");
    const std::string long_name(4097, 'a');
    const struct {
        std::string call;
        std::vector<std::string> lines;
        const char* row;                 // the function whose row gives the lines
        std::vector<std::string> shown;  // as the row writes them
    } cases[] = {
        {"lib('')",
         {"* script lib fatal: refused unsafe script name ``''"},
         "lib",
         {R"("* script lib fatal: refused unsafe script name ``" + name + "''")"}},
        {"include('../secret')",
         {"* script include fatal: refused unsafe script name ``../secret''"},
         "include",
         {R"("* script include fatal: refused unsafe script name ``" + name + "''")"}},
        {"dofile('/etc/passwd')",
         {"* script dofile fatal: refused unsafe script name ``/etc/passwd''"},
         "dofile",
         {R"("* script dofile fatal: refused unsafe script name ``" + name + "''")"}},
        {"lib('a\\0b')",
         {"* script lib fatal: refused unsafe script name ``a\\x00b''"},
         "lib",
         {"a NUL byte"}},
        {"include('" + long_name + "')",
         {"* script include fatal: refused unsafe script name ``" + long_name + "''"},
         "lib",
         {"longer than 4096 bytes"}},
        {"include('missing')",
         {"* loader read fatal: couldn't find ``game/missing.lua'' in any glob",
          "! script include fatal: couldn't include ``game/missing.lua''"},
         "lib",
         {R"("* loader read fatal: couldn't find ``" + path + "'' in any glob")",
          R"("! script include fatal: couldn't include ``" + path + "''")"}},
        // Not counted as run: the second runs it again. (The error text is the fixture's
        // get_error's.)
        {"lib('broken') lib('broken')",
         {"! game script include warning: couldn't dofile ``game/lib/broken.lua''",
          "! --- handled: broke",
          "! game script include warning: couldn't dofile ``game/lib/broken.lua''",
          "! --- handled: broke"},
         "lib",
         {R"("! game script include warning: couldn't dofile ``" + path + "''" followed by "! --- " + Lua's error text)",
          "the next `lib` of it runs it again"}},
        {"local kept = LIB LIB = 0 include('x') LIB = kept",
         {"* script include fatal: global ``LIB'' isn't a table, not including ``game/x.lua''"},
         "lib",
         {R"("* script include fatal: global ``LIB'' isn't a table, not including ``" + path + "''")"}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.call.substr(0, 60));
        EXPECT_EQ(lines_of(each.call), each.lines);
        const std::string row =
            row_of("### Scripts and libraries", "| `" + std::string(each.row) + "` |");
        for (const std::string& shown : each.shown) EXPECT_THAT(row, HasSubstr(shown));
    }
    EXPECT_THAT(row_of("### Scripts and libraries", "| `include` |"), HasSubstr("| as `lib`;"));
}

// A recording cut short plays back to "expected" and the command the game asks for next at
// the cut; a cut anywhere inside a frame is met at that frame's start, "expected next_frame",
// and one that holds no frame after its start ends before its first frame.
TEST_F(guide_tripped, ARecordingCutShortEndsAtTheCommandAskedForAtTheCut) {
    values.set(playback_time_factor, 0.0);
    values.keep(quit_flag);
    // Two frames as the frame loop asks for them: the frame's time, an update that reads an
    // arrow key (a walk), the frame's events.
    const auto play = [](playcontroller& c) {
        c.start();
        for (int frame = 0; frame < 2; ++frame) {
            c.next_frame();
            c.get_key_state(SDLK_RIGHT);
            SDL_Event e;
            while (c.poll_event(&e)) {
            }
        }
    };
    {
        playcontroller_record record;
        record.init(nullptr, folder.file("walk.rpl"));
        play(record);
    }
    std::string raw;
    {
        gzFile packed = gzopen(folder.file("walk.rpl").c_str(), "rb");
        ASSERT_NE(packed, nullptr);
        char piece[256];
        for (int got; (got = gzread(packed, piece, sizeof piece)) > 0;) raw.append(piece, got);
        gzclose(packed);
    }
    // The release (4 bytes), start (4), next_frame (4 + 8), get_key_state (4 + 4),
    // poll_event (4 + 4), then the second frame.
    ASSERT_EQ(raw.size(), 64u);
    const struct {
        size_t cut;
        const char* expected;
    } cases[] = {
        {8, nullptr},        // after start: no frame
        {20, "next_frame"},  // after the frame's time, in the walk's update
        {28, "next_frame"},  // before the frame's events
        {14, "next_frame"},  // inside the frame's time: cut before the command it cuts
        {36, "next_frame"},  // at the second frame's start
        {50, "next_frame"},  // inside the second frame's key read
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.cut);
        folder.write("cut.rpl", raw.substr(0, each.cut));
        quit_flag = false;
        playcontroller_playback playback;
        ASSERT_EQ(playback.init(folder.file("cut.rpl")), 0);
        take_log();
        play(playback);
        if (each.expected) {
            EXPECT_THAT(take_log(),
                        testing::IsSupersetOf(
                            {"- --- found command (0), expected " + std::string(each.expected),
                             std::string("! playcontroller playback skip command "
                                         "fatal: error in command stream, found 0")}));
        } else {
            EXPECT_THAT(take_log(), testing::Contains("- playcontroller playback: the recording "
                                                      "holds no frame, so the playback ends "
                                                      "before its first frame"));
        }
        EXPECT_TRUE(quit_flag);
    }
    const std::string readme = folded_readme();
    EXPECT_THAT(readme, HasSubstr("\"- --- found command (0), expected COMMAND\""));
    EXPECT_THAT(readme, HasSubstr("A cut inside a frame (a kill or a full disk while the frame "
                                  "was being written out) counts as a cut at that frame's start"));
    EXPECT_THAT(readme, HasSubstr("\"! playcontroller record poll event warning: unsupported "
                                  "event type 12\""));
}

// A length or count inside a loaded value that points past the recording's end, within the
// value reader's own bounds, is the recording's end and no damage: the load is met as a cut
// there and loads nothing, in a reset (which reads on as the game asks) and at a shut-down alike.
// Past the reader's bounds it is damage, named by the value's reader.
TEST_F(guide_tripped, ALoadedValueLongerThanTheRecordingIsItsEnd) {
    values.set(playback_time_factor, 0.0);
    values.keep(quit_flag);
    const auto bytes = [](const stream_builder& b) { return b.bytes().substr(4); };
    const std::string not_loaded =
        "- playcontroller playback load saveslot: the playback has ended, saveslot 0 is not "
        "loaded";
    const std::vector<std::string> cut_in_a_reset = {
        "- --- found command (0), expected load_saveslot",
        "! playcontroller playback skip command fatal: error in command stream, found 0",
        not_loaded};
    const std::vector<std::string> damaged = {
        "- playcontroller playback load saveslot: loading 0 vs 0",
        "* fget lua object fatal: damaged record (string length beyond the data), stopped "
        "reading"};
    const struct {
        const char* name;
        std::string value;  // the loaded value's record, as far as the recording holds it
        bool past_the_end;  // else past the reader's bounds
    } values_loaded[] = {
        {"a text's length", bytes(stream_builder().i(4).i(1000)) + "short", true},
        {"a table's count", bytes(stream_builder().i(5).i(1000).i(3).d(1).i(1).i(1)), true},
        {"a text's length past the reader's bound", bytes(stream_builder().i(4).i(1 << 29)), false},
    };
    for (const auto& value : values_loaded) {
        for (const bool at_shut_down : {false, true}) {
            SCOPED_TRACE(std::string(value.name) + (at_shut_down ? " at a shut-down" : ""));
            folder.write("load.rpl", stream_builder().i(2).i(1).i(0).bytes() + value.value);
            quit_flag = false;
            playcontroller_playback playback;
            ASSERT_EQ(playback.init(folder.file("load.rpl")), 0);
            playback.start();
            // The game's exit() ended its frames before its shut-down's load.
            quit_flag = at_shut_down;
            run_lua("session_data = 'kept'");
            take_log();
            playback.load_saveslot(0, L);
            std::vector<std::string> lines;
            for (const std::string& line : take_log())
                if (line.rfind("- --- ", 0) == 0 || line.rfind("! ", 0) == 0 ||
                    line.rfind("* ", 0) == 0 || line.find("load saveslot") != std::string::npos)
                    lines.push_back(line);
            if (!value.past_the_end)
                EXPECT_EQ(lines, damaged);
            else if (at_shut_down)
                EXPECT_EQ(lines, std::vector<std::string>{not_loaded});
            else
                EXPECT_EQ(lines, cut_in_a_reset);
            if (value.past_the_end) {
                EXPECT_EQ(text_of("session_data"), "kept");
            }
        }
    }
    EXPECT_THAT(readme_row_of("### How a playback ends", "| a damaged recording"),
                HasSubstr("A length or count inside a loaded value that points past the file's "
                          "end, within the reader's own bounds, is no damage but the recording's "
                          "end: the load is met as a cut there and loads nothing"));
    EXPECT_THAT(readme_row_of("### How a playback ends", "| a damaged recording"),
                HasSubstr("\"- playcontroller playback load saveslot: the playback has ended, "
                          "saveslot N is not loaded\", after the cut recording's lines where "
                          "the load was not a shut-down's"));
}

// A whole recording of a run that a data failure ended, played where the data reads fine:
// the recorded run stopped after its frame and saved at its shut-down, while the playback goes
// on to a next frame, where it meets and skips the save, then the recording's end.
TEST_F(guide_tripped, ARecordingOfARunADataFailureEndedEndsAtItsEndOnGoodData) {
    values.set(playback_time_factor, 0.0);
    values.set(quit_flag, false);
    {
        playcontroller_record record;
        record.init(nullptr, folder.file("failed.rpl"));
        record.start();
        record.next_frame();  // the frame in which a data file failed: the run's last
        record.save_saveslot(0, L);
    }
    playcontroller_playback playback;
    ASSERT_EQ(playback.init(folder.file("failed.rpl")), 0);
    playback.start();
    playback.next_frame();
    take_log();
    playback.next_frame();
    const std::string skipping =
        "- playcontroller playback check next command: error in replay command stream; will "
        "attempt to skip ahead to next_frame";
    EXPECT_THAT(take_log(), testing::IsSupersetOf(std::vector<std::string>{
                                skipping,
                                "- --- found save_saveslot_answered, expected "
                                "next_frame",
                                "- --- found command (0), expected next_frame",
                                "! playcontroller playback skip command fatal: error in "
                                "command stream, found 0"}));
    EXPECT_TRUE(quit_flag);
    EXPECT_THAT(folded_readme(),
                HasSubstr("Each is skipped with \"" + skipping +
                          "\" and \"- --- found NAME, expected COMMAND\" (a closing save gives "
                          "\"found save_saveslot_answered, expected next_frame\"), and then the "
                          "recording's end gives the two lines above"));
}

// An options file without a key, or with a key and no value, keeps the key's default: the
// values the README lists, which the game writes when there is no file.
TEST_F(guide_tripped, AKeyMissingFromTheOptionsKeepsTheDefaultTheReadmeLists) {
    values.set(user_folder, folder.path().string() + "/");
    const std::string readme = folded_readme();
    const size_t start = readme.find("A key missing from it, or written with nothing after the");
    ASSERT_NE(start, std::string::npos);
    const std::string sentence = readme.substr(start, readme.find(". ", start) - start);
    std::vector<std::string> listed;
    static const std::regex pair("`(\\w+=[^`]*)`");
    for (std::sregex_iterator it(sentence.begin(), sentence.end(), pair), end; it != end; ++it)
        listed.push_back((*it)[1].str());
    ASSERT_EQ(listed.size(), 7u);
    for (const char* file : {"", "music_flag=\nscreen_res=\n"}) {
        SCOPED_TRACE(file);
        folder.write("options.txt", file);
        options_struct options;
        options.load();
        options.save();
        const std::string saved = folder.read("options.txt");
        for (const std::string& line : listed) EXPECT_THAT(saved, HasSubstr(line + "\n"));
        EXPECT_THAT(saved, HasSubstr("shadowmap_polygon_offset_factor=0.7500\n"));
        EXPECT_THAT(saved, HasSubstr("shadowmap_polygon_offset_units=0\n"));
        EXPECT_THAT(saved, HasSubstr("fullscreen_flag=0\n"));
    }
}

}  // namespace
