// Asks the processor to start loading an object's cache lines before the code that reads them
// runs, so that a walk over many objects scattered on the heap overlaps their memory waits
// instead of meeting them one after another. A hint only: it never faults, not even on a
// pointer that is null, and changes no result.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t cache_line_bytes = 64;

// Every line of bytes [p, p + size), up to the first max_lines lines.
inline void prefetch_bytes(const void* p, std::size_t size, std::size_t max_lines = 6) {
    if (!p) return;
    const auto first = reinterpret_cast<std::uintptr_t>(p) & ~(cache_line_bytes - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(p) + size;
    for (std::uintptr_t line = first; line < end && max_lines > 0; line += cache_line_bytes) {
        __builtin_prefetch(reinterpret_cast<const void*>(line));
        --max_lines;
    }
}

// Every line from the first byte up to the end, both within one object.
inline void prefetch_span(const void* first, const void* end, std::size_t max_lines = 6) {
    prefetch_bytes(first,
                   std::size_t(static_cast<const char*>(end) - static_cast<const char*>(first)),
                   max_lines);
}

template <class T>
void prefetch_object(const T* p, std::size_t max_lines = 6) {
    prefetch_bytes(p, sizeof(T), max_lines);
}

// The object's first line, to be written soon (a count in it, say).
template <class T>
void prefetch_object_for_write(const T* p) {
    if (p) __builtin_prefetch(p, 1);
}
