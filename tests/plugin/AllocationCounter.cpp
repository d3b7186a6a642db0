// The counting allocation functions (see AllocationCounter.h).
#include "AllocationCounter.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>

// The AllocationWindow constructor zeroes these counters. They rise only while gMeasuring is true.
// Relaxed atomics let every thread count without ordering the counts against other memory.
std::atomic<long> gNewCalls{0};
std::atomic<long> gDeleteCalls{0};
std::atomic<long> gMallocCalls{0};
std::atomic<long> gFreeCalls{0};

namespace {

// While this is false, the replacements still allocate and free but count nothing.
std::atomic<bool> gMeasuring{false};

void CountNew()
{
  if (gMeasuring.load(std::memory_order_relaxed)) gNewCalls.fetch_add(1, std::memory_order_relaxed);
}
void CountDelete(void* p)
{
  // Deleting null is not counted, so only real releases add to gDeleteCalls.
  if (p && gMeasuring.load(std::memory_order_relaxed)) gDeleteCalls.fetch_add(1, std::memory_order_relaxed);
}

void* AlignedNew(std::size_t n, std::align_val_t al)
{
  // posix_memalign needs an alignment that is a multiple of sizeof(void*), so smaller requests are
  // raised to it. For example, 4 becomes 8 on a 64-bit target. A zero size becomes 1 so the result
  // is non-null.
  const std::size_t a = std::max(static_cast<std::size_t>(al), sizeof(void*));
  void* p = nullptr;
  if (posix_memalign(&p, a, n ? n : 1) != 0) return nullptr;
  return p;
}

} // namespace

void* operator new(std::size_t n)
{
  CountNew();
  // A zero size becomes 1 byte so each new returns its own pointer. With glibc, this malloc is the
  // counting one below, so one new adds to both gNewCalls and gMallocCalls.
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t n)
{
  CountNew();
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
// The nothrow forms return null on failure instead of throwing bad_alloc.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
  CountNew();
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
  CountNew();
  return std::malloc(n ? n : 1);
}
void* operator new(std::size_t n, std::align_val_t al)
{
  CountNew();
  void* p = AlignedNew(n, al);
  if (!p) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t n, std::align_val_t al)
{
  CountNew();
  void* p = AlignedNew(n, al);
  if (!p) throw std::bad_alloc();
  return p;
}
void* operator new(std::size_t n, std::align_val_t al, const std::nothrow_t&) noexcept
{
  CountNew();
  return AlignedNew(n, al);
}
void* operator new[](std::size_t n, std::align_val_t al, const std::nothrow_t&) noexcept
{
  CountNew();
  return AlignedNew(n, al);
}
// Every delete form ignores size and alignment and calls free, which releases both malloc and
// posix_memalign memory.
void operator delete(void* p) noexcept { CountDelete(p); std::free(p); }
void operator delete[](void* p) noexcept { CountDelete(p); std::free(p); }
void operator delete(void* p, std::size_t) noexcept { CountDelete(p); std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { CountDelete(p); std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { CountDelete(p); std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { CountDelete(p); std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { CountDelete(p); std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { CountDelete(p); std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { CountDelete(p); std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { CountDelete(p); std::free(p); }

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The C allocator, forwarded to glibc's own entry points.
extern "C" {
// glibc's own allocator entry points. Calling them keeps the replacements from calling themselves.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

static void CountMalloc()
{
  if (gMeasuring.load(std::memory_order_relaxed)) gMallocCalls.fetch_add(1, std::memory_order_relaxed);
}

void* malloc(std::size_t n)
{
  CountMalloc();
  return __libc_malloc(n);
}
void* calloc(std::size_t count, std::size_t n)
{
  CountMalloc();
  return __libc_calloc(count, n);
}
void* realloc(void* p, std::size_t n)
{
  CountMalloc();
  // This counts as one call whatever p and n are.
  return __libc_realloc(p, n);
}
void* memalign(std::size_t al, std::size_t n)
{
  CountMalloc();
  return __libc_memalign(al, n);
}
void* aligned_alloc(std::size_t al, std::size_t n)
{
  CountMalloc();
  return __libc_memalign(al, n);
}
int posix_memalign(void** out, std::size_t al, std::size_t n)
{
  CountMalloc();
  void* p = __libc_memalign(al, n);
  // On failure, *out is left unchanged.
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
void free(void* p)
{
  // free of null is not counted, the same as in CountDelete.
  if (p && gMeasuring.load(std::memory_order_relaxed)) gFreeCalls.fetch_add(1, std::memory_order_relaxed);
  __libc_free(p);
}
}
#endif

AllocationWindow::AllocationWindow()
{
  // The counters are zeroed before measuring starts, so allocations from before the window are not
  // included.
  gNewCalls = gDeleteCalls = gMallocCalls = gFreeCalls = 0;
  gMeasuring = true;
}

AllocationWindow::~AllocationWindow()
{
  // The counts keep their values after the window closes, so a test can still read them.
  gMeasuring = false;
}
