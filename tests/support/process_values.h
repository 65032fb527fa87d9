// Sets process-wide values (the screen geometry, the render switches, cur_world, the mixer,
// the shell's flags...) for the life of a test and puts back what each held before, last set
// first restored, so no test leaves state for the next one in the same process. Header only
// and tied to no library: each test binary uses it with the globals of its own layers.
#pragma once

#include <functional>
#include <utility>
#include <vector>

class process_values {
  public:
    process_values() = default;
    ~process_values() { restore(); }
    process_values(const process_values&) = delete;
    process_values& operator=(const process_values&) = delete;

    // Remembers what `global` holds now (the first time only) and gives it `value`.
    template <class T, class V>
    T& set(T& global, V&& value) {
        keep(global);
        global = std::forward<V>(value);
        return global;
    }
    // Remembers what `global` holds now, to be put back, and leaves it as it is.
    template <class T>
    T& keep(T& global) {
        for (const saved_value& s : saved)
            if (s.address == &global) return global;
        saved.push_back({&global, [&global, old = global] { global = old; }});
        return global;
    }
    // Puts every value back now; the object may be used again afterwards.
    void restore() {
        while (!saved.empty()) {
            saved.back().put_back();
            saved.pop_back();
        }
    }

  private:
    struct saved_value {
        const void* address;
        std::function<void()> put_back;
    };
    std::vector<saved_value> saved;
};
