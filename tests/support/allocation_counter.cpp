// The replacements live in a file of their own, never inlined into a caller: g++ would see an
// inlined delete's free() meet a pointer from operator new and call the pair mismatched, though
// both sides here are malloc's.
#include "allocation_counter.h"

#include <cstdlib>
#include <new>

std::atomic<long> heap_allocations{0};

void* operator new(std::size_t size) {
    heap_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// The nothrow forms too (std::stable_sort's buffer takes one), so that no block passes between
// this pair and the library's or a sanitizer's own.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    heap_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
