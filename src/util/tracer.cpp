#include "util/tracer.h"

#include <pthread.h>

#include <atomic>
#include <functional>
#include <map>
#include <set>

#include "util/log.h"

namespace {

struct tracer_tables {
    // Ordered byte-wise; the transparent comparator lets string_view keys look up
    // without building a string.
    std::map<std::string, int, std::less<>> tracer_map;
    std::map<std::string, std::set<std::string, std::less<>>, std::less<>> tracer_debug_map;
    // The classes whose live count an atomic of their own keeps, beside their entry above.
    std::map<std::string, const tracer_tally*, std::less<>> tallies;
};

// Never destroyed: traced objects with static storage may end after this module's
// statics would have, and must still find the tables intact.
tracer_tables& tables() {
    static tracer_tables* t = new tracer_tables;
    return *t;
}

std::atomic<bool> tracer_static_init_flag{false};
std::atomic<bool> tracer_mutex_flag{false};
bool tracer_enable_all = false;
pthread_mutex_t tracer_mutex;

class tracer_lock {
  public:
    tracer_lock() : locked(tracer_mutex_flag.load()) {
        if (locked) pthread_mutex_lock(&tracer_mutex);
    }
    ~tracer_lock() {
        if (locked) pthread_mutex_unlock(&tracer_mutex);
    }
    tracer_lock(const tracer_lock&) = delete;
    tracer_lock& operator=(const tracer_lock&) = delete;

  private:
    bool locked;
};

// The count of a class that is traced now, registering it under "all"; null otherwise.
int* traced_count(std::string_view name) {
    auto& map = tables().tracer_map;
    auto found = map.find(name);
    if (found != map.end()) return &found->second;
    if (!tracer_enable_all) return nullptr;
    return &map.emplace(std::string(name), 0).first->second;
}

// A class's live count: its own, and its tally's where it has one.
int live_count(const std::string& name, int own) {
    const auto& tallies = tables().tallies;
    const auto tally = tallies.find(name);
    return tally == tallies.end() ? own : own + tally->second->count();
}

}  // namespace

std::atomic<unsigned> tracer_tally::generation{1};

void tracer_tally::ask() {
    // Read before the look, so that a switch meanwhile makes the next change ask again.
    const unsigned now = generation.load(std::memory_order_acquire);
    if (tracer_static_init_flag) {
        tracer_lock lock;
        if (traced_count(name)) tables().tallies.emplace(name, this);
    }
    asked.store(now, std::memory_order_release);
}

void tracer_enable(std::string_view name) {
    if (!tracer_static_init_flag) {
        tracer_static_init_flag = true;
        pthread_mutex_init(&tracer_mutex, nullptr);
        tracer_mutex_flag = true;
    }
    log_report('-', "tracer enable: ", name);
    if (name == "all")
        tracer_enable_all = true;
    else
        tables().tracer_map.insert_or_assign(std::string(name), 0);
    ++tracer_tally::generation;
}

int tracer_count(std::string_view name) {
    tracer_lock lock;
    auto& map = tables().tracer_map;
    auto found = map.find(name);
    return found == map.end() ? -1 : live_count(found->first, found->second);
}

void tracer_ctor(std::string_view name, int& id) {
    if (!tracer_static_init_flag) return;
    tracer_lock lock;
    if (int* count = traced_count(name)) id = (*count)++;
}

void tracer_dtor(std::string_view name, int& /*id*/, std::string_view debug) {
    if (!tracer_static_init_flag) return;
    tracer_cleardebug(name, debug);
    tracer_lock lock;
    if (int* count = traced_count(name)) --*count;
}

void tracer_setdebug(std::string_view name, std::string_view debug) {
    if (!tracer_static_init_flag || debug.empty()) return;
    tracer_lock lock;
    auto& map = tables().tracer_debug_map;
    auto found = map.find(name);
    if (found == map.end())
        found = map.emplace(std::string(name), std::set<std::string, std::less<>>()).first;
    found->second.emplace(debug);
}

void tracer_cleardebug(std::string_view name, std::string_view debug) {
    if (!tracer_static_init_flag || debug.empty()) return;
    tracer_lock lock;
    auto& map = tables().tracer_debug_map;
    auto found = map.find(name);
    if (found == map.end()) return;
    auto text = found->second.find(debug);
    if (text != found->second.end()) found->second.erase(text);
}

void tracer_dump(bool instances) {
    size_t classes;
    {
        tracer_lock lock;
        classes = tables().tracer_map.size();
    }
    log_report('-', "tracer dump: types traced: ", classes);
    {
        tracer_lock lock;
        const auto& debug_map = tables().tracer_debug_map;
        for (const auto& [name, count] : tables().tracer_map) {
            log_report('-', "class: ", name, " count: ", live_count(name, count));
            if (!instances) continue;
            auto texts = debug_map.find(name);
            if (texts == debug_map.end()) continue;
            for (const auto& text : texts->second) log_report('-', "instance: ", text);
        }
    }
    log_report('-', "tracer dump: finished");
}

void tracer_close() {
    if (tracer_mutex_flag) {
        tracer_mutex_flag = false;
        pthread_mutex_destroy(&tracer_mutex);
    }
    tracer_static_init_flag = false;
    tables().tracer_map.clear();
    tables().tracer_debug_map.clear();
    tables().tallies.clear();
    ++tracer_tally::generation;
}
