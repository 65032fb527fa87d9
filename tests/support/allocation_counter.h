// Counts the heap allocations of a benchmark or test executable: allocation_counter.cpp replaces
// the global operator new with one that counts. Link the object library
// ossaway_allocation_counter into the executable; read heap_allocations before and after the
// measured call.
#pragma once

#include <atomic>

extern std::atomic<long> heap_allocations;
