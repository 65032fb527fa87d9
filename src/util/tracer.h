// Leak tracer: counts live instances of every traced class by its traced name and keeps
// the debug texts of live instances, for the reports written through the log.
// Safe from any thread while on; tracer_enable and tracer_close run on the main thread only.
#pragma once

#include <string>
#include <string_view>

void tracer_enable(std::string_view name);
// Live count of a registered class, -1 when the class is not registered.
int tracer_count(std::string_view name);
void tracer_ctor(std::string_view name, int& id);
void tracer_dtor(std::string_view name, int& id, std::string_view debug);
// n instances of the class begin at once (-n end when n is negative), counted as that many
// tracer_ctor or tracer_dtor calls would count them but under one lock: for things that come
// and go by the thousand inside one call and carry no tracer member. An n of 0 counts nothing
// and registers the class as a first instance does.
void tracer_add(std::string_view name, int n);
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
