// A game that saves three areas, the gateway graph and a slot in every frame is killed
// (SIGKILL) at random moments, forty times; after each kill the start's recovery runs and a
// load must find every file of one and the same generation. The game runs in a forked copy
// of this process with the real game functions; its frames are the frame loop's save scope.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "shell/globals.h"
#include "shell/playcontroller_live.h"
#include "shell/save_recovery.h"
#include "shell_fixture.h"
#include "util/ofstream_atomic.h"
#include "util/save_scope.h"
#include "util/save_transaction.h"
#include "world/world.h"

namespace {

// Each generation g names each area's one place "<area>_gen<g>" (so the gateway graph's
// node for it carries the generation too), sets a terrain altitude to g and stores g in
// the slot.
const char* const game = R"(
AREAS = {"north", "middle", "south"}

function open_game()
    open_world()
    for _, name in ipairs(AREAS) do
        open_area(name, 6, 6)
        add_terrain(name, "ground", {})
    end
end

function save_generation(g)
    for _, name in ipairs(AREAS) do
        for old in pairs(get_places(name)) do del_place(name, old) end
        add_place(name, name .. "_gen" .. g)
        set_place_tile(name, name .. "_gen" .. g, 2, 2, 0, true)
        set_cur_area(name)
        set_terrain_altitude("ground", 1, 1, g)
        area_save(name)
    end
    world_save()
    session_data = {gen = g}
    save_saveslot(1)
end

-- One line per file: what it holds and the generation it was written by (-1: none).
function generations()
    local lines = {}
    for _, name in ipairs(AREAS) do
        local place_gen = -1
        for place in pairs(get_places(name)) do
            place_gen = tonumber(string.match(place, "_gen(%d+)$")) or -1
        end
        set_cur_area(name)
        local node_area = world_get_node(name .. "_gen" .. place_gen)
        lines[#lines + 1] = name .. " places " .. place_gen
        lines[#lines + 1] = name .. " altimap " .. get_terrain_altitude("ground", 1, 1)
        lines[#lines + 1] = name .. " graph " .. (node_area == name and place_gen or -1)
    end
    local slot = get_saveslot_data(1)
    lines[#lines + 1] = "slot " .. (slot and slot.gen or -1)
    return table.concat(lines, "\n")
end
)";

constexpr int kills = 40;
constexpr int longest_delay_us = 30000;

class WorldSaveKill : public shell_fixture {
  protected:
    void SetUp() override {
        shell_fixture::SetUp();
        values.set(control, &live);
        values.keep(save_record_path);
        save_record_path = user_folder + "save_commit.dat";
        run_lua(game);
    }
    void TearDown() override {
        run_lua("close_world()");
        shell_fixture::TearDown();
    }

    // Runs the game in a child that saves generation after generation from `first` on;
    // returns once the first one is in place.
    pid_t start_saving(int first) {
        int ready[2];
        if (pipe(ready) != 0) return -1;
        const pid_t child = fork();
        if (child == 0) {
            close(ready[0]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            // A kill loses no written data, unlike a power loss: the syncs only slow it down.
            ofstream_atomic::sync_to_disk = [](const std::string&) { return 0; };
            luaL_dostring(L, "open_game()");
            for (int g = first;; ++g) {
                {
                    const save_scope frame;
                    luaL_dostring(L, ("save_generation(" + std::to_string(g) + ")").c_str());
                }
                if (g == first && ::write(ready[1], "r", 1) != 1) _exit(1);
            }
        }
        close(ready[1]);
        char signal_byte = 0;
        const bool started = ::read(ready[0], &signal_byte, 1) == 1;
        close(ready[0]);
        return started ? child : -1;
    }

    // The generation of every file as the next start loads them.
    std::map<std::string, int> load_generations() {
        run_lua("close_world() open_game() __generations = generations()");
        std::map<std::string, int> found;
        std::istringstream lines(lua_text("__generations"));
        for (std::string line; std::getline(lines, line);) {
            const size_t last_blank = line.rfind(' ');
            found[line.substr(0, last_blank)] = std::stoi(line.substr(last_blank + 1));
        }
        return found;
    }

    playcontroller_live live;
};

std::string describe(const std::map<std::string, int>& generations) {
    std::string text;
    for (const auto& [file, generation] : generations)
        text += file + " " + std::to_string(generation) + "\n";
    return text;
}

bool any_part_below(const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().extension() == ".part") return true;
    return false;
}

}  // namespace

TEST_F(WorldSaveKill, EveryRestartLoadsOneGenerationOfEveryFile) {
    std::mt19937 random(20021213);
    std::uniform_int_distribution<int> delay_us(0, longest_delay_us);
    int generation = 0;
    int records_finished = 0;
    for (int kill_number = 1; kill_number <= kills; ++kill_number) {
        const pid_t child = start_saving(generation + 1);
        ASSERT_GT(child, 0) << "the saving game did not start";
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the game ended by itself";

        if (std::filesystem::exists(save_record_path)) ++records_finished;
        recover_interrupted_saves(user_folder);
        EXPECT_FALSE(std::filesystem::exists(save_record_path));
        EXPECT_FALSE(any_part_below(folder.path())) << "kill " << kill_number;
        const std::map<std::string, int> found = load_generations();
        ASSERT_EQ(found.size(), 10u) << describe(found);
        const int loaded = found.begin()->second;
        for (const auto& [file, g] : found)
            ASSERT_EQ(g, loaded) << "kill " << kill_number << ": two generations\n"
                                 << describe(found);
        ASSERT_GT(loaded, generation) << "kill " << kill_number << " lost a finished save";
        generation = loaded;
    }
    take_log();
    RecordProperty("records_finished_at_restart", records_finished);
}
