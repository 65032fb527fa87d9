// Lua's io library and loadfile/dofile reach files by name: a named pipe there is refused as
// a file that cannot be opened is, with its reason, instead of holding the game; every other
// answer stays Lua's own.
#include "script/regular_file_io.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

namespace fs = std::filesystem;

class RegularFileIo : public testing::Test {
  protected:
    void SetUp() override {
        L = luaL_newstate();
        luaL_openlibs(L);
        const int top = lua_gettop(L);
        open_regular_file_io(L);
        EXPECT_EQ(lua_gettop(L), top);
        pipe = dir.file("pipe");
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        dir.write("a.txt", "first\nsecond\n");
        dir.write("chunk.lua", "return 6 * 7");
        lua_pushstring(L, pipe.c_str());
        lua_setglobal(L, "pipe");
        lua_pushstring(L, dir.path().string().c_str());
        lua_setglobal(L, "folder");
    }
    void TearDown() override { lua_close(L); }

    // What the chunk returns, joined by "|"; an error's message when it raises (placed in the
    // chunk, as Lua places the argument errors of its own library).
    std::string run(const std::string& chunk) {
        const int top = lua_gettop(L);
        std::string answer;
        if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
            answer = std::string("error: ") + lua_tostring(L, -1);
        } else {
            for (int i = top + 1; i <= lua_gettop(L); ++i) {
                if (i > top + 1) answer += "|";
                answer += lua_isnil(L, i) ? "nil" : luaL_checkstring(L, i);
            }
        }
        lua_settop(L, top);
        return answer;
    }

    temp_folder dir;
    std::string pipe;
    lua_State* L = nullptr;
};

TEST_F(RegularFileIo, APipeIsRefusedByEveryWayToItAndKept) {
    const std::string refused = pipe + ": is not a regular file";
    const struct {
        const char* chunk;
        std::string answer;
    } cases[] = {
        {"return io.open(pipe)", "nil|" + refused + "|6"},
        {"return io.open(pipe, 'w')", "nil|" + refused + "|6"},
        {"return io.open(pipe, 'a+')", "nil|" + refused + "|6"},
        {"for l in io.lines(pipe) do end",
         "error: [string \"for l in io.lines(pipe) do end\"]:1: bad argument #1 to 'lines' (" +
             refused + ")"},
        {"io.input(pipe)",
         "error: [string \"io.input(pipe)\"]:1: bad argument #1 to 'input' (" + refused + ")"},
        {"io.output(pipe)",
         "error: [string \"io.output(pipe)\"]:1: bad argument #1 to 'output' (" + refused + ")"},
        {"return loadfile(pipe)", "nil|cannot open " + refused},
        {"return dofile(pipe)", "error: cannot open " + refused},
        {"return package.loadlib(pipe, 'luaopen_pipe')", "nil|" + refused + "|open"},
    };
    for (const auto& c : cases) {
        CaptureStdout();
        const std::string answer = run(c.chunk);
        const std::string output = GetCapturedStdout();
        EXPECT_EQ(answer, c.answer) << c.chunk;
        EXPECT_NE(output.find("``" + pipe + "'' is not a regular file; it is left as it is"),
                  std::string::npos)
            << c.chunk << ": " << output;
        EXPECT_TRUE(fs::is_fifo(pipe)) << c.chunk;
    }
}

// Regular files read and write as before, through the file that the descriptor became; a
// missing file and a folder keep Lua's own answers.
TEST_F(RegularFileIo, OtherFilesAnswerAsLuasOwn) {
    const std::string a = dir.file("a.txt");
    lua_pushstring(L, a.c_str());
    lua_setglobal(L, "a");
    lua_pushstring(L, dir.file("chunk.lua").c_str());
    lua_setglobal(L, "chunk");
    lua_pushstring(L, dir.file("missing").c_str());
    lua_setglobal(L, "missing");
    EXPECT_EQ(run("local f = io.open(a) local l = f:read('*l') f:close() return l, io.type(f)"),
              "first|closed file");
    EXPECT_EQ(run("local f = assert(io.open(a, 'a')) f:write('third\\n') f:close() "
                  "local t = {} for l in io.lines(a) do t[#t + 1] = l end return #t, t[3]"),
              "3|third");
    EXPECT_EQ(run("local f = assert(io.open(a, 'r+b')) f:seek('set', 1) f:write('I') f:close() "
                  "return io.open(a):read('*a')"),
              "fIrst\nsecond\nthird\n");
    EXPECT_EQ(run("return dofile(chunk), loadfile(chunk)()"), "42|42");
    // Closed when collected, as the library's own files are.
    EXPECT_EQ(run("io.open(a) collectgarbage() return 'ok'"), "ok");
    EXPECT_EQ(run("return io.open(missing)"),
              "nil|" + dir.file("missing") + ": No such file or directory|2");
    EXPECT_EQ(run("return io.type(io.open(folder))"), "file");
    EXPECT_EQ(run("return loadfile(missing)"),
              "nil|cannot open " + dir.file("missing") + ": No such file or directory");
}

// Every mode that fopen takes opens as its plain form does: a pipe or a device is refused in
// "rt" and "wt" as in "r" and "w", without waiting on the pipe or reading the device.
TEST_F(RegularFileIo, EveryModeFopenTakesRefusesAPipeOrADevice) {
    const std::string device = dir.file("zero");
    fs::create_symlink("/dev/zero", device);
    const char* const modes[] = {"r",  "rt", "w",  "wt",       "r+b",         "a+",       "rx",
                                 "we", "rm", "wc", "rtttttt+", "r,ccs=UTF-8", "wtttttttx"};
    for (const std::string& name : {pipe, device}) {
        lua_pushstring(L, name.c_str());
        lua_setglobal(L, "name");
        for (const char* mode : modes) {
            SCOPED_TRACE(name + " " + mode);
            CaptureStdout();
            const std::string answer = run(std::string("return io.open(name, '") + mode + "')");
            const std::string output = GetCapturedStdout();
            EXPECT_EQ(answer, "nil|" + name + ": is not a regular file|6");
            EXPECT_EQ(output, "! script io.open warning: ``" + name +
                                  "'' is not a regular file; it is left as it is\n");
        }
        // A mode that fopen refuses is refused before any open, in Lua's own words; so is a
        // new file's ("x") whose name is taken, whatever takes it.
        const struct {
            const char* mode;
            std::string answer;
        } before_any_open[] = {{"", "Invalid argument|22"},   {"q", "Invalid argument|22"},
                               {"+r", "Invalid argument|22"}, {"Rb", "Invalid argument|22"},
                               {"wx", "File exists|17"},      {"a+x", "File exists|17"}};
        for (const auto& c : before_any_open) {
            CaptureStdout();
            EXPECT_EQ(run(std::string("return io.open(name, '") + c.mode + "')"),
                      "nil|" + name + ": " + c.answer)
                << c.mode;
            EXPECT_EQ(GetCapturedStdout(), "") << c.mode;
        }
    }
    EXPECT_TRUE(fs::is_fifo(pipe));
}

// On a regular file, a missing one and a folder, io.open answers in every mode as Lua's own
// io.open does: the same file handle, reads, writes and bytes, or the same nil, message and
// number.
TEST_F(RegularFileIo, EveryModeOpensOtherFilesAsLuasOwnIoOpen) {
    lua_State* plain = luaL_newstate();
    luaL_openlibs(plain);
    // Opens the name in the mode over a file that holds "first\nsecond\n", no file or what is
    // there, reads a line, writes at byte 2, and gives what each step answered and the bytes
    // left.
    const std::string chunk = R"(
        local name, mode, make = ...
        if make ~= 'as it is' then os.remove(name) end
        if make == 'a file' then
            local f = io.open(name, 'wb') f:write('first\nsecond\n') f:close()
        end
        local f, message, number = io.open(name, mode)
        if not f then return 'nil|' .. message .. '|' .. number end
        local line = f:read('*l')
        f:seek('set', 2)
        local put = f:write('X') == f
        local closed = tostring(f:close())
        local r = io.open(name, 'rb')
        local bytes = r and r:read('*a')
        if r then r:close() end
        return table.concat({io.type(f), tostring(line), tostring(put), closed,
                             tostring(bytes)}, '|')
    )";
    const auto answer = [&](lua_State* state, const std::string& name, const char* mode,
                            const char* make) {
        const int top = lua_gettop(state);
        EXPECT_EQ(luaL_loadstring(state, chunk.c_str()), 0);
        lua_pushstring(state, name.c_str());
        lua_pushstring(state, mode);
        lua_pushstring(state, make);
        std::string result;
        if (lua_pcall(state, 3, 1, 0) == 0)
            result = lua_tostring(state, -1);
        else
            result = std::string("error: ") + lua_tostring(state, -1);
        lua_settop(state, top);
        return result;
    };
    const char* const modes[] = {"r",
                                 "rt",
                                 "rb",
                                 "r+",
                                 "r+b",
                                 "rb+",
                                 "w",
                                 "wt",
                                 "w+",
                                 "a",
                                 "a+t",
                                 "rx",
                                 "wx",
                                 "ax+",
                                 "re",
                                 "rm",
                                 "wc",
                                 "",
                                 "q",
                                 "rbbbbbb+",
                                 "r,ccs=UTF-8",
                                 "w+,ccs=UTF-8",
                                 "r,ccs=no-such-charset"};
    const std::string file = dir.file("own.txt");
    fs::create_directory(dir.file("folder.d"));
    for (const char* mode : modes) {
        for (const char* make : {"a file", "no file"}) {
            SCOPED_TRACE(std::string(mode) + " over " + make);
            const std::string lua_own = answer(plain, file, mode, make);
            EXPECT_EQ(answer(L, file, mode, make), lua_own);
        }
        SCOPED_TRACE(std::string(mode) + " on a folder");
        const std::string lua_own = answer(plain, dir.file("folder.d"), mode, "as it is");
        EXPECT_EQ(answer(L, dir.file("folder.d"), mode, "as it is"), lua_own);
    }
    lua_close(plain);
}

// require takes a module file only when it is a regular file: a pipe or a device at a name
// its templates give is passed over as a missing file is, named in its message and in a line;
// a module found further on loads, and the search paths are left as they were.
TEST_F(RegularFileIo, RequireTakesOnlyARegularModuleFile) {
    const std::string f = dir.path().string();
    ASSERT_EQ(::mkfifo(dir.file("piped.lua").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(dir.file("cpiped.so").c_str(), 0600), 0);
    fs::create_symlink("/dev/null", dir.file("nulled.lua"));
    fs::create_symlink("/dev/null", dir.file("cnulled.so"));
    fs::create_directory(dir.file("later"));
    ASSERT_EQ(::mkfifo(dir.file("later/found.lua").c_str(), 0600), 0);
    dir.write("found.lua", "return 'the regular one'");
    run("package.path = folder .. '/later/?.lua;;' .. folder .. '/?.lua' "
        "package.cpath = folder .. '/?.so'");
    const std::string head = "error: module '";
    const struct {
        const char* module;
        std::string answer;
        std::vector<std::string> refused;  // the files named as no regular file
    } cases[] = {
        {"piped",
         "module 'piped' not found:\n\tno field package.preload['piped']\n\tno file '" + f +
             "/later/piped.lua'\n\tfile '" + f + "/piped.lua' is not a regular file\n\tno file '" +
             f + "/piped.so'",
         {f + "/piped.lua"}},
        {"nulled",
         "module 'nulled' not found:\n\tno field package.preload['nulled']\n\tno file '" + f +
             "/later/nulled.lua'\n\tfile '" + f +
             "/nulled.lua' is not a regular file\n\tno file '" + f + "/nulled.so'",
         {f + "/nulled.lua"}},
        {"cpiped",
         "module 'cpiped' not found:\n\tno field package.preload['cpiped']\n\tno file '" + f +
             "/later/cpiped.lua'\n\tno file '" + f + "/cpiped.lua'\n\tfile '" + f +
             "/cpiped.so' is not a regular file",
         {f + "/cpiped.so"}},
        {"cnulled",
         "module 'cnulled' not found:\n\tno field package.preload['cnulled']\n\tno file '" + f +
             "/later/cnulled.lua'\n\tno file '" + f + "/cnulled.lua'\n\tfile '" + f +
             "/cnulled.so' is not a regular file",
         {f + "/cnulled.so"}},
        // the searcher of a library by its root name looks for cpiped.so
        {"cpiped.part",
         "module 'cpiped.part' not found:\n\tno field package.preload['cpiped.part']\n\tno file '" +
             f + "/later/cpiped/part.lua'\n\tno file '" + f + "/cpiped/part.lua'\n\tno file '" + f +
             "/cpiped/part.so'\n\tfile '" + f + "/cpiped.so' is not a regular file",
         {f + "/cpiped.so"}},
        {"found", "the regular one", {f + "/later/found.lua"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module);
        CaptureStdout();
        const std::string answer =
            run(std::string("local ok, got = pcall(require, '") + c.module + "') return got");
        const std::string output = GetCapturedStdout();
        EXPECT_EQ(answer, c.answer);
        std::string lines;
        for (const std::string& name : c.refused)
            lines += "! script require warning: ``" + name +
                     "'' is not a regular file; it is left as it is\n";
        EXPECT_EQ(output, lines);
    }
    EXPECT_EQ(run("return package.path, package.cpath"),
              f + "/later/?.lua;;" + f + "/?.lua|" + f + "/?.so");
    EXPECT_TRUE(fs::is_fifo(dir.file("piped.lua")));
}

// A module file that is a regular file, or a folder, is Lua's own searchers' to load, with
// their own answers.
TEST_F(RegularFileIo, RequireLoadsOtherModuleFilesAsLuasOwn) {
    dir.write("plain.lua", "return ...");
    dir.write("broken.lua", "return +");
    dir.write("notalib.so", "not a library");
    fs::create_directory(dir.file("afolder.lua"));
    const std::string setup =
        "package.path = folder .. '/?.lua' package.cpath = folder .. '/?.so' ";
    lua_State* plain = luaL_newstate();
    luaL_openlibs(plain);
    lua_pushstring(plain, dir.path().string().c_str());
    lua_setglobal(plain, "folder");
    for (const char* module : {"plain", "broken", "notalib", "notalib.part", "afolder", "none"}) {
        SCOPED_TRACE(module);
        const std::string chunk = setup + "return select(2, pcall(require, '" + module + "'))";
        ASSERT_EQ(luaL_dostring(plain, chunk.c_str()), 0);
        const std::string lua_own = lua_tostring(plain, -1);
        lua_pop(plain, 1);
        EXPECT_EQ(run(chunk), lua_own);
    }
    lua_close(plain);
}

}  // namespace
