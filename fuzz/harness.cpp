/*
 * Shared support for the fuzz targets: a per-process scratch folder under /tmp that becomes the
 * working directory and is removed at exit, small file helpers, one Lua state for the run, seeds
 * made from Lua expressions, and deep comparison of Lua values. start runs from
 * LLVMFuzzerInitialize, before any input, and makes libFuzzer's path arguments absolute while the
 * old working directory still holds; only then does it create the scratch folder. Each helper that
 * needs the folder calls scratch_folder first, so the folder exists whichever helper runs first.
 */
#include "harness.h"

#include "util/lua_value_record.h"
#include "util/ofstream_atomic.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace fuzz {

namespace {

// mkdtemp replaces the Xs in place with a new folder's name; if that fails the run exits with
// status 2. The path is copied into a static so the atexit handler can be a lambda without
// captures, which a function pointer needs; removal errors are ignored.
std::string made_scratch_folder() {
    char pattern[] = "/tmp/ossaway-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("fuzz scratch folder");
        std::exit(2);
    }
    std::string folder = pattern;
    std::filesystem::current_path(folder);
    static const std::string removed_at_exit = folder;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(removed_at_exit, ignored);
    });
    return folder;
}

// Declared ahead because it and values_equal call each other.
bool has_equal_table_key(lua_State* L, int table, int key, int value, int depth);

bool values_equal(lua_State* L, int a, int b, int depth) {
    if (lua_type(L, a) != lua_type(L, b)) return false;
    switch (lua_type(L, a)) {
        case LUA_TNIL:
            return true;
        case LUA_TBOOLEAN:
            return lua_toboolean(L, a) == lua_toboolean(L, b);
        case LUA_TNUMBER: {
            const double x = lua_tonumber(L, a), y = lua_tonumber(L, b);
            return x == y || (std::isnan(x) && std::isnan(y));
        }
        case LUA_TSTRING: {
            size_t n = 0, m = 0;
            const char* x = lua_tolstring(L, a, &n);
            const char* y = lua_tolstring(L, b, &m);
            return std::string(x, n) == std::string(y, m);
        }
        case LUA_TTABLE:
            break;
        default:
            return false;
    }
    // Tables nested deeper than 200 count as unequal, which also ends the walk on a table that
    // contains itself.
    if (depth > 200) return false;
    // Every key of a has an equal value in b, and b has no more keys than a.
    int count_a = 0, count_b = 0;
    lua_pushnil(L);
    while (lua_next(L, b) != 0) {
        ++count_b;
        lua_pop(L, 1);
    }
    lua_pushnil(L);
    while (lua_next(L, a) != 0) {
        ++count_a;
        const int value = lua_gettop(L), key = value - 1;
        bool same = false;
        // A plain key is looked up with rawget, past any metamethod; a table key needs a search by
        // content instead.
        if (lua_type(L, key) != LUA_TTABLE) {
            lua_pushvalue(L, key);
            lua_rawget(L, b);
            same = values_equal(L, value, lua_gettop(L), depth + 1);
            lua_pop(L, 1);
        } else {
            same = has_equal_table_key(L, b, key, value, depth + 1);
        }
        lua_pop(L, 1);
        // On a mismatch the key that lua_next left is popped as well, so the stack is as it was
        // before the walk.
        if (!same) {
            lua_pop(L, 1);
            return false;
        }
    }
    return count_a == count_b;
}

// A table used as a key is another object in the copy, so it is found by its content.
bool has_equal_table_key(lua_State* L, int table, int key, int value, int depth) {
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
        const int other_value = lua_gettop(L), other_key = other_value - 1;
        if (lua_type(L, other_key) == LUA_TTABLE && values_equal(L, key, other_key, depth) &&
            values_equal(L, value, other_value, depth)) {
            lua_pop(L, 2);
            return true;
        }
        lua_pop(L, 1);
    }
    return false;
}

// With 5 values on the stack, -1 becomes 5 and -2 becomes 4; pseudo-indices such as the registry
// stay as they are.
int absolute(lua_State* L, int index) {
    return index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1;
}

}  // namespace

const std::string& scratch_folder() {
    static const std::string folder = made_scratch_folder();
    return folder;
}

std::string scratch_file(const std::string& name) {
    return scratch_folder() + "/" + name;
}

void write_file(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void write_file(const std::string& path, const std::string& bytes) {
    write_file(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

lua_State* lua() {
    static lua_State* const L = [] {
        lua_State* made = luaL_newstate();
        luaL_openlibs(made);
        return made;
    }();
    return L;
}

void push_lua_value(lua_State* L, const std::string& expression) {
    if (luaL_dostring(L, ("return " + expression).c_str()) != 0) {
        std::cerr << "fuzz seed: " << lua_tostring(L, -1) << "\n";
        std::exit(2);
    }
}

// One value is popped after the writer runs, so a writer must leave the stack as it found it.
std::vector<std::string> seeds_from_lua_values(
    const std::vector<std::string>& expressions,
    const std::function<std::string(lua_State*)>& write) {
    lua_State* L = lua();
    std::vector<std::string> made;
    for (const std::string& expression : expressions) {
        push_lua_value(L, expression);
        if (write) {
            made.push_back(write(L));
        } else {
            std::ostringstream out;
            fput_lua_object(L, -1, out);
            made.push_back(out.str());
        }
        lua_pop(L, 1);
    }
    return made;
}

bool lua_values_equal(lua_State* L, int a, int b) {
    const int top = lua_gettop(L);
    // The top is reset afterwards, so the caller's stack height is the same after the call.
    const bool same = values_equal(L, absolute(L, a), absolute(L, b), 0);
    lua_settop(L, top);
    return same;
}

// scratch_folder runs first, so the loader is made with the scratch folder as working directory;
// it is allocated once and kept for the run.
loader_t& loose_file_loader() {
    scratch_folder();
    static loader_t* const made = [] {
        loader_t* l = new loader_t;
        l->init(true);
        l->add_glob("data.glob");
        return l;
    }();
    return *made;
}

// abort ends the run as a crash, which libFuzzer reports together with the input that caused it.
void require(bool ok, const std::string& what) {
    if (ok) return;
    std::cerr << "fuzz check failed: " << what << "\n";
    std::abort();
}

void start(int argc, char** argv, const std::function<std::vector<std::string>()>& seeds) {
    const auto absolute_path = [](const std::string& path) {
        return path.empty() || path[0] == '/' ? path : std::filesystem::absolute(path).string();
    };
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // An argument not starting with '-' is a corpus path; an empty one reads '\0' here and
        // stays empty.
        if (arg[0] != '-') {
            arg = absolute_path(arg);
        } else {
            // Only the listed flags carry paths: "-dict=words.txt" becomes "-dict=" plus the
            // absolute path of words.txt, and any other flag is left as it is.
            const size_t equals = arg.find('=');
            const std::string flag = arg.substr(0, equals + 1);
            if (equals == std::string::npos ||
                (flag != "-artifact_prefix=" && flag != "-exact_artifact_path=" &&
                 flag != "-dict=" && flag != "-features_dir=" && flag != "-merge_control_file="))
                continue;
            arg = flag + absolute_path(arg.substr(equals + 1));
        }
        // The strdup copies replace argv's entries and are never freed, so they last for the whole
        // run.
        argv[i] = strdup(arg.c_str());
    }
    // Durability is not what is tested here, and a disk sync per input would slow the run.
    ofstream_atomic::sync_to_disk = [](const std::string&) { return 0; };
    const char* folder = std::getenv("OSSAWAY_FUZZ_SEEDS");
    const std::string seed_folder = folder && *folder ? absolute_path(folder) : "";
    // Only now, with every path resolved, is the scratch folder made, since that changes the
    // working directory.
    scratch_folder();
    if (seed_folder.empty()) return;
    std::filesystem::create_directories(seed_folder);
    const std::vector<std::string> made = seeds();
    for (size_t i = 0; i < made.size(); ++i)
        write_file(seed_folder + "/seed_" + std::to_string(i), made[i]);
}

}  // namespace fuzz
