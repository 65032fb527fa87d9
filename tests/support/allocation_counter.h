// Counts the heap allocations of a benchmark or test executable by replacing the global
// operator new. Include it in exactly one source file of an executable (each bench_*.cpp is
// one); read heap_allocations before and after the measured call.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

inline std::atomic<long> heap_allocations{0};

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
