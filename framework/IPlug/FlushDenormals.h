#pragma once
// Subnormal numbers flushed to zero for the duration of one audio callback.
//
// Recursive filters decaying on silence end in subnormal numbers, which many
// processors compute many times slower and which the next plug-in would be
// handed. The processor's flush-to-zero and denormals-are-zero modes make
// them 0 instead; the host's own mode comes back when the callback returns.
// x86-64: the MXCSR's FTZ and DAZ bits; AArch64: the FPCR's FZ bit (which
// does both). Elsewhere nothing changes.

#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

class ScopedFlushDenormals
{
public:
#if defined(__x86_64__) || defined(_M_X64)
  ScopedFlushDenormals() : mSaved(_mm_getcsr()) { _mm_setcsr(mSaved | kFlushBits); }
  ~ScopedFlushDenormals() { _mm_setcsr(mSaved); }

private:
  static constexpr unsigned kFlushBits = 0x8040u; // FTZ (bit 15) and DAZ (bit 6)
  unsigned mSaved;
#elif defined(__aarch64__)
  ScopedFlushDenormals() : mSaved(ReadFpcr()) { WriteFpcr(mSaved | kFlushBits); }
  ~ScopedFlushDenormals() { WriteFpcr(mSaved); }

private:
  static constexpr uint64_t kFlushBits = uint64_t(1) << 24; // FZ
  static uint64_t ReadFpcr()
  {
    uint64_t v;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(v));
    return v;
  }
  static void WriteFpcr(uint64_t v) { __asm__ __volatile__("msr fpcr, %0" : : "r"(v)); }
  uint64_t mSaved;
#else
  ScopedFlushDenormals() = default;
#endif

public:
  ScopedFlushDenormals(const ScopedFlushDenormals&) = delete;
  ScopedFlushDenormals& operator=(const ScopedFlushDenormals&) = delete;
};
