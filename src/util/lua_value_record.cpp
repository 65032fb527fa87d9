#include "util/lua_value_record.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "util/filehelp.h"
#include "util/log.h"

namespace {

constexpr int tag_nil = 0, tag_boolean = 1, tag_number = 3, tag_string = 4, tag_table = 5;

// Stack slots a table level needs: the traversal key, its value and a spare.
constexpr int slots_per_table = 4;

// A relative position below the bottom becomes one above the top, which Lua
// reports as no value instead of reading outside the stack.
int absolute_index(lua_State* L, int index) {
    if (index >= 0 || index <= LUA_REGISTRYINDEX) return index;
    int absolute = lua_gettop(L) + index + 1;
    return absolute > 0 ? absolute : lua_gettop(L) + 1;
}

// Strings travel up to their first NUL byte.
std::string text_of(lua_State* L, int index) {
    return std::string(lua_tostring(L, index));
}

// The tables on the way from the value being written down to the current one;
// refuses a table that is already on the way or would nest too deep (each warned of once),
// and every table once the value has held more than the bound.
class table_path {
  public:
    bool enter(lua_State* L, int index, const char* writer) {
        if (entered == lua_value_record_max_tables) {
            log_report('*', writer, " fatal: more than ", lua_value_record_max_tables,
                       " tables, not writing");
            ++entered;
        }
        if (over_budget()) return false;
        ++entered;
        const void* table = lua_topointer(L, index);
        if (std::find(tables.begin(), tables.end(), table) != tables.end()) {
            if (!cycle_reported)
                log_report('!', writer, " warning: table contains itself, writing nil");
            cycle_reported = true;
            return false;
        }
        if (static_cast<int>(tables.size()) >= lua_value_record_max_depth ||
            !lua_checkstack(L, slots_per_table)) {
            if (!depth_reported)
                log_report('!', writer, " warning: tables nested deeper than ",
                           lua_value_record_max_depth, ", writing nil");
            depth_reported = true;
            return false;
        }
        tables.push_back(table);
        return true;
    }
    void leave() { tables.pop_back(); }
    // Count a text, a value or record bytes about to be written; each false, after one
    // error line, once the value passes that bound.
    bool take_text(std::size_t bytes, const char* writer) {
        return take(text_bytes, bytes, lua_value_record_max_text_bytes, writer, " bytes of text");
    }
    bool take_value(const char* writer) {
        return take(values, 1, lua_value_record_max_values, writer, " values");
    }
    bool take_bytes(std::size_t bytes, const char* writer) {
        return take(record_bytes, bytes, lua_value_record_max_bytes, writer, " bytes of record");
    }
    bool over_budget() const {
        return entered > lua_value_record_max_tables ||
               text_bytes > lua_value_record_max_text_bytes ||
               record_bytes > lua_value_record_max_bytes || values > lua_value_record_max_values;
    }

  private:
    bool take(std::size_t& count, std::size_t amount, std::size_t bound, const char* writer,
              const char* what) {
        if (over_budget()) return false;
        count += amount;
        if (count <= bound) return true;
        log_report('*', writer, " fatal: more than ", bound, what, ", not writing");
        return false;
    }

    std::vector<const void*> tables;
    int entered = 0;
    std::size_t values = 0;
    std::size_t text_bytes = 0;
    std::size_t record_bytes = 0;
    // Each warning once per value: a wide value may meet the same fault many times.
    bool cycle_reported = false;
    bool depth_reported = false;
};

void report_unsupported(const char* who, int type) {
    log_report('!', who, " warning: unsupported object type ", type);
}

class record_writer {
  public:
    record_writer(lua_State* L, std::ostream& out) : L(L), out(out) {}

    void write(int index) {
        if (!path.take_value("fput lua object")) {
            out.setstate(std::ios::failbit);
            return;
        }
        int type = lua_type(L, index);
        if (type == LUA_TTABLE && !path.enter(L, index, "fput lua object")) type = tag_nil;
        if (path.over_budget()) {
            out.setstate(std::ios::failbit);
            return;
        }
        if (!take_bytes(4)) return leave_if_table(type);
        fput_int(out, type);
        switch (type) {
            case tag_nil:
                break;
            case tag_boolean:
                if (take_bytes(4)) fput_int(out, lua_toboolean(L, index) ? 1 : 0);
                break;
            case tag_number:
                if (take_bytes(8)) fput_double(out, lua_tonumber(L, index));
                break;
            case tag_string: {
                if (!path.take_text(lua_objlen(L, index), "fput lua object")) {
                    out.setstate(std::ios::failbit);
                    break;
                }
                std::string text = text_of(L, index);
                if (!take_bytes(4 + text.size())) break;
                fput_int(out, static_cast<int>(text.size()));
                out.write(text.data(), static_cast<std::streamsize>(text.size()));
                break;
            }
            case tag_table:
                if (take_bytes(4)) write_table(index);
                path.leave();
                break;
            default:
                report_unsupported("fput lua object", type);
        }
    }

  private:
    // Counts bytes of the record; false, with the stream failed, past the record's bound.
    bool take_bytes(std::size_t bytes) {
        if (path.take_bytes(bytes, "fput lua object")) return true;
        out.setstate(std::ios::failbit);
        return false;
    }
    void leave_if_table(int type) {
        if (type == tag_table) path.leave();
    }

    void write_table(int index) {
        int pairs = 0;
        lua_pushnil(L);
        while (lua_next(L, index)) {
            ++pairs;
            lua_pop(L, 1);
        }
        fput_int(out, pairs);
        lua_pushnil(L);
        while (lua_next(L, index)) {
            int top = lua_gettop(L);
            write(top - 1);
            write(top);
            lua_pop(L, 1);
        }
    }

    lua_State* L;
    std::ostream& out;
    table_path path;
};

class text_writer {
  public:
    text_writer(lua_State* L, std::ostream& out) : L(L), out(out) {}

    void write(int index, int indent) {
        if (!path.take_value("fput lua object plaintext")) {
            out.setstate(std::ios::failbit);
            return;
        }
        int type = lua_type(L, index);
        switch (type) {
            case LUA_TNIL:
                out << "nil";
                break;
            case LUA_TBOOLEAN:
                out << (lua_toboolean(L, index) ? "true" : "false");
                break;
            case LUA_TNUMBER:
                out << lua_tonumber(L, index);
                break;
            case LUA_TSTRING:
                if (!path.take_text(lua_objlen(L, index), "fput lua object plaintext"))
                    out.setstate(std::ios::failbit);
                else
                    out << '"' << text_of(L, index) << '"';
                break;
            case LUA_TTABLE:
                if (!path.enter(L, index, "fput lua object plaintext")) {
                    if (path.over_budget())
                        out.setstate(std::ios::failbit);
                    else
                        out << "nil";
                    break;
                }
                write_table(index, indent);
                path.leave();
                break;
            default:
                report_unsupported("fput lua object", type);
        }
    }

  private:
    void write_table(int index, int indent) {
        const std::string margin(3 * std::max(indent, 0), ' ');
        out << "{\n";
        lua_pushnil(L);
        while (lua_next(L, index)) {
            int top = lua_gettop(L);
            out << margin << "[";
            write(top - 1, 0);
            out << "] = ";
            write(top, indent + 1);
            out << ",\n";
            lua_pop(L, 1);
        }
        out << margin << "}";
    }

    lua_State* L;
    std::ostream& out;
    table_path path;
};

// The bytes a record may take from the stream's position: `known` where the caller counted
// them, else (-1) the rest of the stream, and never more than a record's bound, whatever follows
// it in the stream; `beyond_bound` says whether the bound cut them.
std::int64_t record_bytes_left(std::istream& in, std::int64_t known, bool& beyond_bound) {
    // A stream whose size cannot be found is bounded by the record's bound alone.
    std::int64_t left = known >= 0 ? known : std::numeric_limits<std::int64_t>::max();
    if (known < 0) {
        const std::streamoff start = in.tellg();
        if (start >= 0) {
            in.seekg(0, std::ios::end);
            const std::streamoff finish = in.tellg();
            in.seekg(start);
            if (in && finish >= start) left = finish - start;
        }
    }
    const auto most = static_cast<std::int64_t>(lua_value_record_max_bytes);
    beyond_bound = left > most;
    return beyond_bound ? most : left;
}

class record_reader {
  public:
    // The bytes left are counted down from the stream's size, found once, so that
    // counts and lengths can be checked against them without seeking again.
    // A reader that does not report reads past a record that is read again later.
    record_reader(lua_State* L, std::istream& in, bool reporting = true)
        : L(L), in(in), reporting(reporting) {
        left = record_bytes_left(in, -1, beyond_bound);
    }

    // Pushes exactly one value; on damage what was complete, else nil.
    void read(int depth) {
        int tag = 0;
        if (!take_int(tag)) return;
        switch (tag) {
            case tag_nil:
                lua_pushnil(L);
                break;
            case tag_boolean: {
                int value = 0;
                if (take_int(value)) lua_pushboolean(L, value != 0);
                break;
            }
            case tag_number: {
                double value = 0.0;
                if (!take_record(fget_double(in), value, 8)) break;
                lua_pushnumber(L, value);
                break;
            }
            case tag_string:
                read_string();
                break;
            case tag_table:
                read_table(depth + 1);
                break;
            default:
                if (reporting)
                    log_report('!', "fget lua object warning: unsupported object type ", tag);
                lua_pushnil(L);
        }
    }

    bool damaged() const { return !problem.empty(); }
    const std::string& what() const { return problem; }

  private:
    static constexpr std::int64_t max_string_bytes = std::int64_t(1) << 28;
    static constexpr std::int64_t max_pairs = std::int64_t(1) << 24;
    // Every pair holds at least its key's and its value's tag.
    static constexpr std::int64_t min_pair_bytes = 8;

    // Keeps a value just read when the stream delivered all its bytes; otherwise
    // pushes nil in its place and marks the input damaged.
    template <class T>
    bool take_record(T read_value, T& value, std::int64_t size) {
        if (size > left) {
            fail_with_nil(beyond_data("record cut short"));
            return false;
        }
        if (!in) {
            fail_with_nil("record cut short");
            return false;
        }
        value = read_value;
        left -= size;
        return true;
    }
    bool take_int(int& value) { return take_record(fget_int(in), value, 4); }

    // The reason for wanting more bytes than are left: the record's bound when it is what
    // cut the bytes left short.
    const char* beyond_data(const char* why) const {
        static const std::string too_long =
            "record longer than " + std::to_string(lua_value_record_max_bytes) + " bytes";
        return beyond_bound ? too_long.c_str() : why;
    }

    void fail_with_nil(const char* why) {
        if (problem.empty()) problem = why;
        in.setstate(std::ios::failbit);
        lua_pushnil(L);
    }

    void read_string() {
        int length = 0;
        if (!take_int(length)) return;
        if (length < 0 || length > max_string_bytes)
            return fail_with_nil("string length beyond the data");
        if (length > left) return fail_with_nil(beyond_data("string length beyond the data"));
        // Read in bounded pieces so a stream of unknown size never makes us allocate
        // more than it actually supplies.
        std::string text;
        char piece[4096];
        for (int remaining = length; remaining > 0;) {
            int want = std::min<int>(remaining, sizeof piece);
            in.read(piece, want);
            if (in.gcount() != want) return fail_with_nil("record cut short");
            text.append(piece, want);
            remaining -= want;
        }
        left -= length;
        lua_pushstring(L, text.c_str());
    }

    void read_table(int depth) {
        int stored_count = 0;
        if (!take_int(stored_count)) return;
        std::uint32_t count = static_cast<std::uint32_t>(stored_count);
        if (depth > lua_value_record_max_depth) return fail_with_nil("tables nested too deep");
        if (count > max_pairs) return fail_with_nil("table size beyond the data");
        if (count > left / min_pair_bytes)
            return fail_with_nil(beyond_data("table size beyond the data"));
        if (!lua_checkstack(L, slots_per_table)) return fail_with_nil("Lua stack exhausted");
        lua_newtable(L);
        for (std::uint32_t i = 0; i < count; ++i) {
            read(depth);
            read(depth);
            if (damaged()) {
                lua_pop(L, 2);
                return;
            }
            if (key_unusable(-2)) {
                if (reporting)
                    log_line('!',
                             "fget lua object warning: skipping a pair whose key is nil or NaN");
                lua_pop(L, 2);
                continue;
            }
            lua_settable(L, -3);
        }
    }

    bool key_unusable(int index) const {
        if (lua_isnil(L, index)) return true;
        if (lua_type(L, index) != LUA_TNUMBER) return false;
        return std::isnan(lua_tonumber(L, index));
    }

    lua_State* L;
    std::istream& in;
    bool reporting;
    // Unknown for a stream that cannot tell its size: then the record's bound alone.
    std::int64_t left = std::numeric_limits<std::int64_t>::max();
    bool beyond_bound = false;
    std::string problem;
};

// Walks a record the way record_reader reads it, with the same bounds, in the same order, and
// the same reasons, but makes no value: looking past many records costs only their bytes.
class record_skipper {
  public:
    record_skipper(std::istream& in, std::int64_t bytes_left) : in(in) {
        left = record_bytes_left(in, bytes_left, beyond_bound);
    }

    lua_record_extent skip() {
        const std::int64_t start = left;
        walk(0);
        extent.bytes = start - left;
        return extent;
    }

  private:
    static constexpr std::int64_t max_string_bytes = std::int64_t(1) << 28;
    static constexpr std::int64_t max_pairs = std::int64_t(1) << 24;
    static constexpr std::int64_t min_pair_bytes = 8;

    bool failed() const { return extent.outcome != lua_record_extent::whole; }

    // Beyond the bytes left: a cut, unless the record's bound is what made them short.
    void fail_beyond(const char* why) {
        if (beyond_bound)
            fail(lua_record_extent::damaged,
                 "record longer than " + std::to_string(lua_value_record_max_bytes) + " bytes");
        else
            fail(lua_record_extent::cut, why);
    }
    void fail(lua_record_extent::kind outcome, const std::string& why) {
        if (failed()) return;
        extent.outcome = outcome;
        extent.problem = why;
        in.setstate(std::ios::failbit);
    }

    bool take(std::int64_t size) {
        if (size > left) {
            fail_beyond("record cut short");
            return false;
        }
        if (!in) {
            fail(lua_record_extent::cut, "record cut short");
            return false;
        }
        left -= size;
        return true;
    }
    bool take_int(int& value) {
        value = fget_int(in);
        return take(4);
    }

    void walk(int depth) {
        int tag = 0;
        if (!take_int(tag)) return;
        int value = 0;
        switch (tag) {
            case tag_boolean:
                take_int(value);
                break;
            case tag_number:
                fget_double(in);
                take(8);
                break;
            case tag_string:
                walk_string();
                break;
            case tag_table:
                walk_table(depth + 1);
                break;
            default:
                break;
        }
    }

    void walk_string() {
        int length = 0;
        if (!take_int(length)) return;
        if (length < 0 || length > max_string_bytes)
            return fail(lua_record_extent::damaged, "string length beyond the data");
        if (length > left) return fail_beyond("string length beyond the data");
        in.ignore(length);
        if (in.gcount() != length) return fail(lua_record_extent::cut, "record cut short");
        left -= length;
    }

    void walk_table(int depth) {
        int stored_count = 0;
        if (!take_int(stored_count)) return;
        const auto count = static_cast<std::uint32_t>(stored_count);
        if (depth > lua_value_record_max_depth)
            return fail(lua_record_extent::damaged, "tables nested too deep");
        if (count > max_pairs)
            return fail(lua_record_extent::damaged, "table size beyond the data");
        if (count > left / min_pair_bytes) return fail_beyond("table size beyond the data");
        for (std::uint32_t i = 0; i < count && !failed(); ++i) {
            walk(depth);
            if (!failed()) walk(depth);
        }
    }

    std::istream& in;
    std::int64_t left = std::numeric_limits<std::int64_t>::max();
    bool beyond_bound = false;
    lua_record_extent extent;
};

}  // namespace

void fput_lua_object(lua_State* L, int index, std::ostream& out) {
    record_writer(L, out).write(absolute_index(L, index));
}

void fget_lua_object(lua_State* L, std::istream& in) {
    if (!lua_checkstack(L, slots_per_table)) {
        log_line('*', "fget lua object fatal: Lua stack exhausted");
        in.setstate(std::ios::failbit);
        return lua_pushnil(L);
    }
    record_reader reader(L, in);
    reader.read(0);
    if (reader.damaged())
        log_report('*', "fget lua object fatal: damaged record (", reader.what(),
                   "), stopped reading");
}

bool fskip_lua_object(std::istream& in) {
    return fskip_lua_object_extent(in).outcome == lua_record_extent::whole && !in.fail();
}

lua_record_extent fskip_lua_object_extent(std::istream& in, std::int64_t bytes_left) {
    return record_skipper(in, bytes_left).skip();
}

void fput_lua_object_plaintext(lua_State* L, int index, std::ostream& out, int indent) {
    text_writer(L, out).write(absolute_index(L, index), indent);
}
