#include "FailingAllocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Allocations still to succeed before the failing one; negative: none armed.
std::atomic<long long> gRemaining{-1};
std::atomic<bool> gFailed{false};

// True when this allocation is the one to fail.
bool ShouldFail()
{
  long long n = gRemaining.load();
  while (n >= 0)
  {
    if (gRemaining.compare_exchange_weak(n, n - 1)) break;
  }
  if (n != 0) return false;
  gFailed.store(true);
  return true;
}

void* Allocate(std::size_t size, std::size_t alignment)
{
  if (ShouldFail()) return nullptr;
  if (size == 0) size = 1;
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  // aligned_alloc wants a size that is a multiple of the alignment.
  return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment)
{
  void* p = Allocate(size, alignment);
  if (!p) throw std::bad_alloc();
  return p;
}

} // namespace

namespace failalloc {

void FailAfter(std::size_t skip)
{
  gFailed.store(false);
  gRemaining.store(static_cast<long long>(skip));
}

void Disarm()
{
  gRemaining.store(-1);
}

bool Failed()
{
  return gFailed.load();
}

} // namespace failalloc

// Every form of the replaceable allocation functions, so that no allocation
// bypasses the counter and every block is freed by the function that matches
// its allocation (malloc and aligned_alloc both end in free).
void* operator new(std::size_t size) { return AllocateOrThrow(size, 0); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size, 0); }
void* operator new(std::size_t size, std::align_val_t al) { return AllocateOrThrow(size, static_cast<std::size_t>(al)); }
void* operator new[](std::size_t size, std::align_val_t al) { return AllocateOrThrow(size, static_cast<std::size_t>(al)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept
{
  return Allocate(size, static_cast<std::size_t>(al));
}
void* operator new[](std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept
{
  return Allocate(size, static_cast<std::size_t>(al));
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
