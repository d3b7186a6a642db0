#pragma once
// Counting replacements of the global allocation functions: operator new and
// delete in every form (scalar, array, aligned, nothrow) and, with glibc,
// the malloc family (which also catches aligned_alloc). They count calls on
// any thread while a window is open. Linking AllocationCounter.cpp into a
// test program puts them in force for the whole program.
//
// The sanitizers bring allocators of their own that must see every malloc:
// there the malloc family is left to them and only operator new and delete
// are counted (kCountsMalloc is false).
#include <atomic>

extern std::atomic<long> gNewCalls;    // operator new, every form
extern std::atomic<long> gDeleteCalls; // operator delete, every form
extern std::atomic<long> gMallocCalls; // malloc, calloc, realloc, memalign, aligned_alloc, posix_memalign
extern std::atomic<long> gFreeCalls;   // free

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
inline constexpr bool kCountsMalloc = true;
#else
inline constexpr bool kCountsMalloc = false;
#endif

// Counting is on from construction (counters zeroed) to destruction.
struct AllocationWindow
{
  AllocationWindow();
  ~AllocationWindow();
  AllocationWindow(const AllocationWindow&) = delete;
  AllocationWindow& operator=(const AllocationWindow&) = delete;
};
