// The Lua guide's facts against the engine, beyond names: no function it describes as
// missing is registered, every function its tables list is; the side words it lists are
// accepted and others refused; its terrain keys are the ones the terrain reads, with their
// types; its camera section gives every field the explore mode reads with a unit and the
// camera's true bounds; and its sample bytes of every file format are what the engine
// writes (or, for the stack map, reads and writes back).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <map>
#include <numbers>
#include <regex>
#include <sstream>

#include "guide_text.h"
#include "lua.hpp"
#include "nisk/script_api.h"
#include "script/regular_file_io.h"
#include "script_api/game.h"
#include "shell/camera_struct.h"
#include "render/render_switches.h"
#include "render/rstate.h"
#include "shell/globals.h"
#include "shell/playcontroller_live.h"
#include "shell/user_folder.h"
#include "support/process_values.h"
#include "support/temp_folder.h"
#include "terrain/blockgrid.h"
#include "terrain/terrain.h"
#include "util/lua_value_record.h"
#include "util/random_streams.h"
#include "world/gateway.h"
#include "world/places_file.h"
#include "world/world.h"

using testing::HasSubstr;

namespace {

std::vector<std::string> matches(const std::string& text, const std::string& pattern) {
    std::vector<std::string> found;
    const std::regex re(pattern);
    for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it)
        found.push_back((*it)[1].str());
    return found;
}

// The paragraphs (text between blank lines) that hold the phrase.
std::vector<std::string> paragraphs_with(const std::string& text, const std::string& phrase) {
    std::vector<std::string> found;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\n\n", start);
        if (end == std::string::npos) end = text.size();
        const std::string paragraph = text.substr(start, end - start);
        if (paragraph.find(phrase) != std::string::npos) found.push_back(paragraph);
        start = end + 2;
    }
    return found;
}

// The bytes as the guide writes them: two lower-case hex digits each, blank between.
std::string hex(const std::string& bytes) {
    std::string out;
    char digits[4];
    for (unsigned char c : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", c);
        out += (out.empty() ? "" : " ") + std::string(digits);
    }
    return out;
}

// The backquoted byte samples of the guide's "File formats", blanks and line breaks folded.
std::set<std::string> byte_samples() {
    std::set<std::string> samples;
    for (std::string sample :
         matches(section(guide(), "## File formats"), R"re(`((?:[0-9a-f]{2}\s+)+[0-9a-f]{2})`)re"))
        samples.insert(std::regex_replace(sample, std::regex(R"(\s+)"), " "));
    return samples;
}

std::string shortest(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// A Lua state with the game's functions, and the report lines of each script it runs.
// Without a GL context: no shadow map in the world.
class game_state : public testing::Test {
  protected:
    process_values values;
    lua_State* L = luaL_newstate();

    game_state() {
        game::init_RN();
        values.set(shadows_flag, false);
        luaL_openlibs(L);
        nisk::script_register_callbacks(L, "ui");
        testing::internal::CaptureStdout();
        game::register_callbacks(L);
        testing::internal::GetCapturedStdout();
    }
    ~game_state() override {
        run("close_world()");
        lua_close(L);
    }
    std::string run(const std::string& script) {
        testing::internal::CaptureStdout();
        if (luaL_dostring(L, script.c_str()) != 0) {
            ADD_FAILURE() << lua_tostring(L, -1);
            lua_pop(L, 1);
        }
        return testing::internal::GetCapturedStdout();
    }
};

}  // namespace

TEST(LuaApiGuideFacts, EveryListedFunctionIsRegisteredAndNoneIsCalledMissing) {
    const std::set<std::string> names = registered_names();
    const std::string functions = section(guide(), "## Game functions");
    const std::vector<std::string> rows = matches(functions, R"re(\n\| `(\w+)` \|)re");
    ASSERT_GT(rows.size(), 100u);
    for (const std::string& row : rows)
        EXPECT_TRUE(names.count(row)) << row << " is not registered";
    for (const char* phrase : {"not registered", "not built yet", "attempt to call a nil"})
        for (const std::string& paragraph : paragraphs_with(guide(), phrase))
            for (const std::string& name : matches(paragraph, R"re(`(\w+)`)re"))
                EXPECT_FALSE(names.count(name))
                    << name << " is registered, yet the guide says: " << paragraph;
}

TEST_F(game_state, TheSideWordsTheGuideListsAreAcceptedAndOthersRefused) {
    const std::string text = guide();
    const size_t table = text.find("Side words, for `set_area_neighbour`");
    ASSERT_NE(table, std::string::npos);
    const std::string rows =
        text.substr(table, text.find("\n\n", text.find("| side word", table)) - table);
    const std::vector<std::string> words = matches(rows, R"re(\n\| "(\w+)" \|)re");
    EXPECT_THAT(words, testing::ElementsAre("n", "e", "s", "w", "u", "d"));
    run("open_world() open_area('a', 4, 4)");
    for (const std::string& word : words)
        EXPECT_EQ(run("set_area_neighbour('a', '" + word + "', 'b')"), "") << word;
    EXPECT_EQ(run("set_area_neighbour('a', 'east', 'b')"),
              "* script set area neighbour fatal: uknown side type ``east''\n");
    EXPECT_THAT(rows, HasSubstr("uknown side type ``east''"));
}

TEST(LuaApiGuideFacts, TheTerrainKeysAreTheOnesTheTerrainReadsWithTheirTypes) {
    const std::map<std::string, std::string> type_of_getter = {{"boolean", "boolean"},
                                                               {"number", "number"},
                                                               {"string", "text"},
                                                               {"fcolor", "colour"},
                                                               {"rpos", "vector"}};
    std::map<std::string, std::string> read;
    const std::string source = read_file(OSSAWAY_SOURCE_DIR "/src/terrain/terrain.cpp");
    const std::regex getter(R"re(luahelp_table_get(\w+)\(L, "(\w+)")re");
    for (std::sregex_iterator it(source.begin(), source.end(), getter), end; it != end; ++it)
        read[(*it)[2].str()] = type_of_getter.at((*it)[1].str());
    ASSERT_GT(read.size(), 20u);

    const std::string keys =
        section(guide(), "#### Terrain keys (the description table of `add_terrain`)");
    std::map<std::string, std::string> documented;
    const std::regex row(R"re(\n\| "(\w+)" \| (\w+) \|)re");
    for (std::sregex_iterator it(keys.begin(), keys.end(), row), end; it != end; ++it)
        documented[(*it)[1].str()] = (*it)[2].str();
    EXPECT_EQ(documented, read);
    EXPECT_EQ(read.count("type"), 0u);
    EXPECT_THAT(keys, HasSubstr("has no `type` word"));
}

TEST(LuaApiGuideFacts, TheCameraSectionGivesEveryFieldAUnitAndTheTrueBounds) {
    const std::string camera = section(guide(), "## The explore camera");
    ASSERT_FALSE(camera.empty());
    // The fields the explore mode reads from its table (and the one it writes).
    const std::string source = read_file(OSSAWAY_SOURCE_DIR "/src/shell/play_explore.cpp");
    std::set<std::string> fields;
    for (const std::string& field : matches(source, R"re(luahelp_table_get\w+\(\w+, "(\w+)")re"))
        fields.insert(field == "view_center" ? "view_center_x" : field);
    ASSERT_TRUE(fields.count("view_angle") && fields.count("tilt_angle"));
    for (const std::string& field : fields)
        EXPECT_TRUE(std::regex_search(
            camera, std::regex("\\n\\| [^|]*`" + field + "`[^|]* \\| [^| ][^|]* \\|")))
            << field << " has no row with a unit";
    for (double bound :
         {camera_struct::min_x, camera_struct::max_x, camera_struct::min_y, camera_struct::max_y})
        EXPECT_THAT(camera, HasSubstr(shortest(bound)));
    // Each sky picture the files table lists is explained where the sky is.
    const std::string sky = section(guide(), "## The sky and the daylight");
    for (const char* picture : {"sky_color.png", "sky_alpha.png", "stars.jpg",
                                "daylight_diffuse.png", "daylight_ambient.png", "cloud_puff.png"})
        EXPECT_THAT(sky, HasSubstr(std::string("`") + picture + "`"));
}

// The explore mode hands the render state the view angle times pi; the guide's geometry:
// the eye view_altitude above the centre and view_altitude * sin(pi * view_angle) south of
// it, so 0 looks straight down and 0.5 from 45 degrees; a positive tilt lifts the line of
// sight toward the north.
TEST(LuaApiGuideFacts, TheCameraGeometryIsTheOneTheGuideGives) {
    const vecco<double, 3> centre(8, 8, 0);
    for (double view_angle : {0.0, 0.3, 0.5}) {
        rstate view;
        view.set_view_angle(view_angle * std::numbers::pi);
        view.set_camera(14, centre);
        EXPECT_NEAR(view.eye[0], 8, 1e-9);
        EXPECT_NEAR(view.eye[1], 8 + 14 * std::sin(std::numbers::pi * view_angle), 1e-9);
        EXPECT_NEAR(view.eye[2], -14, 1e-9);
    }
    rstate tilted;
    tilted.set_view_angle(0);
    tilted.set_camera(14, centre);
    tilted.set_tilt_angle(0.3);
    EXPECT_LT(tilted.look_at[1], centre[1]);
    EXPECT_NEAR(tilted.look_at[0], centre[0], 1e-9);
    const std::string camera = section(guide(), "## The explore camera");
    EXPECT_THAT(camera, HasSubstr("half turns (the engine multiplies it by π)"));
    EXPECT_THAT(camera, HasSubstr("`view_altitude` × sin(π × `view_angle`) south"));
    EXPECT_THAT(camera, HasSubstr("positive lifts it toward the north"));
}

TEST_F(game_state, EveryFileFormatSampleIsWhatTheEngineWrites) {
    const std::set<std::string> samples = byte_samples();
    std::set<std::string> written;

    // Altitude map: a 1 x 1 terrain at altitude -1.
    lua_newtable(L);
    ref<terrain> ground = generate_terrain(nullptr, "ground", 1, 1, L);
    lua_pop(L, 1);
    ground->set_altitude(0, 0, -1);
    std::ostringstream altimap;
    ground->save_altimap(altimap);
    written.insert(hex(altimap.str()));

    // Stack map: the guide's sample read into a 1 x 1 grid of air and stone, whose one cell
    // then holds one stone, and written back as it was.
    const std::string stack_sample =
        "44 11 00 33 01 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 "
        "61 69 72 05 00 00 00 73 74 6f 6e 65 01 00 00 00 01 00 00 00";
    run("grid_types = {air = {walkthrough_flag = true, invisible_flag = true}, stone = {}}");
    lua_getglobal(L, "grid_types");
    ref<blockgrid> grid = generate_blockgrid("g", 1, 1, L, blockgrid_script_calls{});
    lua_pop(L, 1);
    std::string bytes;
    for (size_t i = 0; i < stack_sample.size(); i += 3)
        bytes += static_cast<char>(std::stoi(stack_sample.substr(i, 2), nullptr, 16));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(grid->load_stackmap(bytes));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    std::vector<std::string> stack;
    grid->get_stack(0, 0, stack);
    EXPECT_THAT(stack, testing::ElementsAre("stone"));
    std::ostringstream stackmap;
    grid->save_stackmap(stackmap);
    EXPECT_EQ(hex(stackmap.str()), stack_sample);
    written.insert(stack_sample);

    // Places: one place "a" with the tile (1, 2, 0).
    ref<place> a(new place);
    a->init("a");
    a->set_tile(vecco<double, 3>(1, 2, 0), true);
    std::ostringstream places;
    write_places(places, {a});
    written.insert(hex(places.str()));

    // Gateway graph: one dest node "a" at (1, 2, 0) in the area "m", no edges.
    ref<gateway::node> node(new gateway::node);
    node->init(gateway::node::dest, "a", vecco<double, 3>(1, 2, 0), "m", vecco<double, 3>(), "",
               north);
    gateway::map graph;
    graph.replace({node}, {});
    std::ostringstream gateways;
    graph.save(gateways);
    written.insert(hex(gateways.str()));

    // Lua value record of {a = true}.
    run("record = {a = true}");
    lua_getglobal(L, "record");
    std::ostringstream record;
    fput_lua_object(L, -1, record);
    lua_pop(L, 1);
    written.insert(hex(record.str()));

    // Save slot 1 holding session_data = true, written by the live controller.
    temp_folder home;
    const char* old_home = std::getenv("XDG_DATA_HOME");
    const std::string kept = old_home ? old_home : "";
    setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    run("session_data = true");
    testing::internal::CaptureStdout();
    folders_open("");
    playcontroller_live live;
    live.save_saveslot(0, L);
    testing::internal::GetCapturedStdout();
    written.insert(hex(read_file(get_user_folder() + "savegame1.dat")));
    if (old_home)
        setenv("XDG_DATA_HOME", kept.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");

    EXPECT_EQ(samples, written);
    // Each sample's stated length is its count of bytes.
    const std::string formats = section(guide(), "## File formats");
    const std::regex stated(R"re(the\s+(\d+)\s+bytes\s+`([0-9a-f\s]+)`)re");
    int checked = 0;
    for (std::sregex_iterator it(formats.begin(), formats.end(), stated), end; it != end;
         ++it, ++checked) {
        std::istringstream tokens((*it)[2].str());
        int count = 0;
        for (std::string token; tokens >> token;) ++count;
        EXPECT_EQ(std::stoi((*it)[1].str()), count) << (*it)[2].str();
    }
    EXPECT_EQ(checked, static_cast<int>(samples.size()));
}

// The guide's word on a script's own files that are no regular files, against io.open and
// require on named pipes: their answers and their lines, with no wait on a pipe.
TEST(LuaApiGuideFacts, AScriptsIoOpenOrRequireOfAPipeAnswersAsTheGuideSays) {
    temp_folder dir;
    const std::string pipe = dir.file("pipe"), piped = dir.file("piped.lua");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(piped.c_str(), 0600), 0);
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    open_regular_file_io(L);
    testing::internal::CaptureStdout();
    ASSERT_EQ(luaL_dostring(L, ("local f, message = io.open('" + pipe +
                                "') assert(f == nil) package.path = '" + dir.file("?.lua") +
                                "' return message, select(2, pcall(require, 'piped'))")
                                   .c_str()),
              0);
    const std::string lines = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::string(lua_tostring(L, -2)), pipe + ": is not a regular file");
    const std::string required = lua_tostring(L, -1);
    lua_close(L);
    EXPECT_EQ(required.rfind("module 'piped' not found:", 0), 0u) << required;
    EXPECT_THAT(required, HasSubstr("\n\tfile '" + piped + "' is not a regular file"));
    EXPECT_THAT(required, testing::Not(HasSubstr("no file '" + piped + "'")));
    EXPECT_EQ(lines, "! script io.open warning: ``" + pipe +
                         "'' is not a regular file; it is left as it is\n"
                         "! script require warning: ``" +
                         piped + "'' is not a regular file; it is left as it is\n");
    const std::string guide_text = std::regex_replace(guide(), std::regex("\\s+"), " ");
    EXPECT_THAT(guide_text, HasSubstr("(`io.open` returns nil, \"NAME: is not a regular file\" "
                                      "and a number), log \"! script io.open warning: ``NAME'' "
                                      "is not a regular file; it is left as it is\""));
    EXPECT_THAT(guide_text,
                HasSubstr("`io.open`, `io.lines`, `io.input`, `io.output`, `loadfile`, `dofile`, "
                          "`require` and `package.loadlib` given a named pipe or a device"));
    EXPECT_THAT(guide_text,
                HasSubstr("`require(\"piped\")` raises \"module 'piped' not found:\" with the "
                          "line \"file './piped.lua' is not a regular file\" where \"no file "
                          "'./piped.lua'\" would stand, and logs \"! script require warning: "
                          "``./piped.lua'' is not a regular file; it is left as it is\""));
}
