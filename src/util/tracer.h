// Leak tracer: counts live instances of every traced class by its traced name and keeps
// the debug texts of live instances, for the reports written through the log.
// Safe from any thread while on; tracer_enable and tracer_close run on the main thread only.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

void tracer_enable(std::string_view name);
// Live count of a registered class, -1 when the class is not registered.
int tracer_count(std::string_view name);
void tracer_ctor(std::string_view name, int& id);
void tracer_dtor(std::string_view name, int& id, std::string_view debug);

// The live count of a traced class that comes and goes too often for the tracer's lock (a
// path search's, once a search, on worker threads too): kept in an atomic of its own, which
// the tracer reads where it reads its other counts. A change takes the lock only the first time
// after the tracer was switched on or closed, to register the class as a first instance would
// (while it is not traced, once each time the tracer is switched on). Static storage only: the
// tracer keeps its address.
class tracer_tally {
  public:
    explicit constexpr tracer_tally(const char* name) : name(name) {}
    tracer_tally(const tracer_tally&) = delete;
    tracer_tally& operator=(const tracer_tally&) = delete;

    // n instances begin (-n end when n is negative); 0 only registers the class.
    void add(int n) {
        if (asked.load(std::memory_order_acquire) != generation.load(std::memory_order_acquire))
            ask();
        live.fetch_add(n, std::memory_order_relaxed);
    }
    int count() const { return live.load(std::memory_order_relaxed); }

    // Moved on by every tracer_enable and tracer_close, so that each tally asks again.
    static std::atomic<unsigned> generation;

  private:
    void ask();
    const char* name;
    std::atomic<int> live{0};
    std::atomic<unsigned> asked{0};
};
void tracer_setdebug(std::string_view name, std::string_view debug);
void tracer_cleardebug(std::string_view name, std::string_view debug);
void tracer_dump(bool instances);
void tracer_close();

// Declares the traced member of a class: a type <word>_TRACER_STRUCT and a member
// tracer_struct of it, counted under the traced name "<word>". Put it first among the
// class's own data members so the instance is counted before the others are built.
// A copy counts as a new instance and starts with an empty debug text; assignment copies
// id and debug as plain values. id stays -1 when the class was not traced at construction.
#define TRACER_STRUCT(word)                                                             \
    struct word##_TRACER_STRUCT {                                                       \
        int id = -1;                                                                    \
        std::string debug;                                                              \
        word##_TRACER_STRUCT() { ::tracer_ctor(#word, id); }                            \
        word##_TRACER_STRUCT(const word##_TRACER_STRUCT&) { ::tracer_ctor(#word, id); } \
        word##_TRACER_STRUCT& operator=(const word##_TRACER_STRUCT&) = default;         \
        virtual ~word##_TRACER_STRUCT() { ::tracer_dtor(#word, id, debug); }            \
    } tracer_struct
