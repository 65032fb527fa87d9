// Every game of the engine shares one per-user folder, so the commit record that a game
// killed right after writing it leaves is met by whichever game starts next. The state such a
// kill leaves is built for real: generation 1 of every file in place, generation 2 as parts,
// the record naming every file of the save. Whatever starts first, and whatever it saves in
// between, the game's own restart loads one generation of every file, or a later save's.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "shell/globals.h"
#include "shell/playcontroller_live.h"
#include "shell/save_recovery.h"
#include "shell/saveslot_file.h"
#include "shell_fixture.h"
#include "util/ofstream_atomic.h"
#include "util/save_scope.h"
#include "util/save_transaction.h"
#include "util/waiting_save_records.h"

namespace fs = std::filesystem;

namespace {

// Each generation g names each area's one place "<area>_gen<g>" and stores g in slot 2.
const char* const game = R"(
AREAS = {"a1", "a2"}

function open_game()
    open_world()
    for _, name in ipairs(AREAS) do open_area(name, 6, 6) end
end

function save_generation(g)
    for _, name in ipairs(AREAS) do
        for old in pairs(get_places(name)) do del_place(name, old) end
        add_place(name, name .. "_gen" .. g)
        area_save(name)
    end
    session_data = {gen = g}
    save_saveslot(2)
end

function generations()
    local text = ""
    for _, name in ipairs(AREAS) do
        local found = -1
        for place in pairs(get_places(name)) do
            found = tonumber(string.match(place, "_gen(%d+)$")) or -1
        end
        text = text .. name .. "=" .. found .. " "
    end
    local slot = get_saveslot_data(2)
    return text .. "slot=" .. (slot and slot.gen or -1)
end
)";

// What happens between the kill and the game's own restart.
enum class meanwhile {
    nothing,
    another_folder_starts,
    another_folder_starts_and_saves_the_slot,
    another_folder_starts_and_is_killed_saving_the_slot,
};

struct kill_case {
    const char* what;
    bool area_linked_out;  // world/a2 is a link to a folder outside world/ when generation 2 saves
    meanwhile between;
    const char* loaded;  // what the game's restart loads
    const char* line;    // a line that the start-up or the save writes
};

class SaveSharedUserFolder : public shell_fixture {
  protected:
    void SetUp() override {
        shell_fixture::SetUp();
        values.set(control, &live);
        values.keep(save_record_path);
        values.keep(check_save_target);
        fs::create_directories(folder.path() / "other/world");
        run_lua(game);
    }
    void TearDown() override {
        run_lua("close_world()");
        forget_waiting_records();
        shell_fixture::TearDown();
    }

    // A start-up in `working_folder`: its recovery, and its saves checked from then on.
    void start_in(const fs::path& working_folder) {
        fs::current_path(working_folder);
        recover_interrupted_saves(user_folder);
        check_saves_against_places(user_folder);
    }

    // Runs a frame's save in a child process that is killed when the record's folder is
    // synced: just after the record is in place, before any of its files is. The child's
    // lines join the captured log. Whether the save wrote its record.
    bool killed_after_the_record(const std::string& lua) {
        std::cout.flush();
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            ofstream_atomic::sync_to_disk = [](const std::string& path) {
                if (path != user_folder) return 0;
                std::cout.flush();
                std::fflush(nullptr);
                _exit(0);
            };
            {
                const save_scope frame;
                luaL_dostring(L, lua.c_str());
            }
            std::cout.flush();
            std::fflush(nullptr);
            _exit(2);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // A save of slot 2 (the third file) by the other folder's game, cut off by a kill after 100
    // bytes.
    void killed_inside_the_slot() {
        std::cout.flush();
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            auto* out = new ofstream_atomic(user_folder + saveslot_filename(2));
            *out << std::string(100, 'c');
            out->flush();
            std::cout.flush();
            std::fflush(nullptr);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    playcontroller_live live;
};

bool has_line_starting(const std::vector<std::string>& lines, const std::string& start) {
    for (const std::string& line : lines)
        if (line.rfind(start, 0) == 0) return true;
    return false;
}

}  // namespace

TEST_F(SaveSharedUserFolder, EveryRestartLoadsOneGenerationOfEveryFileOrALaterSave) {
    const std::string leaves = "- save transaction: leaving the commit record ``";
    // Here the per-user folder holds the working folder: the file is outside world/ but
    // inside the per-user folder, where it is no kind of file a save writes.
    const std::string refuses =
        "* save transaction fatal: refusing to write ``world/a2/places.dat'' in a save: it is no "
        "kind of file that a save writes";
    const std::vector<kill_case> cases = {
        {"the game itself starts first", false, meanwhile::nothing, "a1=2 a2=2 slot=2", ""},
        {"a game in another working folder starts first", false, meanwhile::another_folder_starts,
         "a1=2 a2=2 slot=2", leaves.c_str()},
        {"an area folder that is a link out of world/", true, meanwhile::nothing,
         "a1=1 a2=1 slot=1", refuses.c_str()},
        // The later save of a file that the waiting record names wins over the record.
        {"the other folder's game saves the slot", false,
         meanwhile::another_folder_starts_and_saves_the_slot, "a1=2 a2=2 slot=3", leaves.c_str()},
        // Its cut-off part is never taken for the record's: the record's own part was put in
        // place before the later save began.
        {"the other folder's game is killed saving the slot", false,
         meanwhile::another_folder_starts_and_is_killed_saving_the_slot, "a1=2 a2=2 slot=2",
         leaves.c_str()},
    };
    const fs::path game_folder = fs::current_path();
    for (const kill_case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name :
             {std::string("world"), std::string("outside"), saveslot_filename(2)})
            fs::remove_all(name);
        fs::create_directories("world");
        start_in(game_folder);
        run_lua("close_world() open_game() save_generation(1)");
        if (c.area_linked_out) {
            fs::create_directories("outside");
            fs::rename("world/a2", "outside/a2");
            fs::create_directory_symlink(game_folder / "outside/a2", "world/a2");
        }
        take_log();
        EXPECT_EQ(killed_after_the_record("save_generation(2)"), !c.area_linked_out);
        std::vector<std::string> lines = take_log();

        if (c.between != meanwhile::nothing) {
            start_in(game_folder / "other");
            if (c.between == meanwhile::another_folder_starts_and_saves_the_slot)
                run_lua("session_data = {gen = 3} save_saveslot(2)");
            if (c.between == meanwhile::another_folder_starts_and_is_killed_saving_the_slot)
                killed_inside_the_slot();
            const std::vector<std::string> other = take_log();
            lines.insert(lines.end(), other.begin(), other.end());
        }
        start_in(game_folder);
        EXPECT_EQ(lua_text("(function() close_world() open_game() return generations() end)()"),
                  c.loaded)
            << testing::PrintToString(lines);
        if (*c.line) {
            EXPECT_TRUE(has_line_starting(lines, c.line)) << testing::PrintToString(lines);
        }
        for (const auto& entry : fs::directory_iterator(user_folder))
            EXPECT_NE(entry.path().filename().string().rfind("save_commit", 0), 0u)
                << "a record stayed: " << entry.path();
        // The failures above went to the captured output, which the next case takes.
        const std::vector<std::string> restart = take_log();
        if (HasFailure())
            for (const std::string& line : restart) std::cerr << line << "\n";
    }
}
