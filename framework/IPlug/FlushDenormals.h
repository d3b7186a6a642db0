#pragma once
// The floating-point environment of the code a host calls.
//
// ScopedAudioFloatingPoint, for the length of one audio callback:
// - subnormal numbers flushed to zero. Recursive filters decaying on silence
//   end in subnormal numbers, which many processors compute many times
//   slower and which the next plug-in would be handed. The processor's
//   flush-to-zero and denormals-are-zero modes make them 0 instead.
// - every floating-point exception masked. Some hosts run with exceptions
//   unmasked (older Windows hosts are known for it); there a division by
//   zero or an invalid operation inside the callback (the logarithm of a
//   silent meter, say) would raise a trap and end the host. Masked, they
//   give their IEEE results (-infinity, NaN) as the chain expects.
//
// ScopedMaskedFloatingPointExceptions: the exceptions masked only (the
// rounding and the subnormal modes stay the host's), for set-up code that
// derives coefficients (an attack of 0 ms divides by zero on purpose).
//
// Both put back the host's whole environment when they end, on every path
// (an exception thrown through them included): masks, rounding, flush modes
// and the exception flags as the host had them, so the callback's own
// arithmetic leaves no flag behind.
//   x86-64: the MXCSR, and with GCC or Clang the x87 control word and the
//           x87 exception flags (the x87 unit serves long double; flags it
//           raised while masked would be pending exceptions under the
//           host's masks).
//   AArch64: the FPCR (trap enables, FZ) and the FPSR (cumulative flags).
// Elsewhere nothing changes.

#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

class ScopedFloatingPointEnvironment
{
protected:
#if defined(__x86_64__) || defined(_M_X64)
  static constexpr unsigned kFlushBits = 0x8040u; // MXCSR FTZ (bit 15) and DAZ (bit 6)

  explicit ScopedFloatingPointEnvironment(unsigned extraCsrBits) : mSavedCsr(_mm_getcsr())
  {
    _mm_setcsr(mSavedCsr | kCsrMasks | extraCsrBits);
#if defined(__GNUC__)
    __asm__ __volatile__("fnstcw %0" : "=m"(mX87Control));
    __asm__ __volatile__("fnstsw %0" : "=m"(mX87Status));
    const uint16_t masked = static_cast<uint16_t>(mX87Control | kX87Masks);
    if (masked != mX87Control) __asm__ __volatile__("fldcw %0" : : "m"(masked));
#endif
  }

  ~ScopedFloatingPointEnvironment()
  {
#if defined(__GNUC__)
    uint16_t status;
    __asm__ __volatile__("fnstsw %0" : "=m"(status));
    if (((status ^ mX87Status) & kX87Flags) != 0)
    {
      // The whole x87 environment once more, with the host's control word
      // and flags: a flag raised here must not become a pending exception.
      X87Environment env;
      __asm__ __volatile__("fnstenv %0" : "=m"(env));
      env.control = mX87Control;
      env.status = static_cast<uint16_t>((env.status & ~kX87Flags) | (mX87Status & kX87Flags));
      __asm__ __volatile__("fldenv %0" : : "m"(env));
    }
    else if ((mX87Control | kX87Masks) != mX87Control)
    {
      __asm__ __volatile__("fldcw %0" : : "m"(mX87Control));
    }
#endif
    _mm_setcsr(mSavedCsr);
  }

private:
  static constexpr unsigned kCsrMasks = 0x1F80u; // the six exception masks (bits 7 to 12)
  unsigned mSavedCsr;
#if defined(__GNUC__)
  static constexpr uint16_t kX87Masks = 0x003Fu; // the six exception masks of the control word
  static constexpr uint16_t kX87Flags = 0x80FFu; // exception flags, stack fault, summary and busy bits
  struct X87Environment                          // FNSTENV's 28 bytes in 64-bit mode
  {
    uint16_t control, reserved0, status, reserved1, tag, reserved2;
    uint32_t pointers[4];
  };
  uint16_t mX87Control = 0;
  uint16_t mX87Status = 0;
#endif

#elif defined(__aarch64__)
  static constexpr uint64_t kFlushBits = uint64_t(1) << 24; // FPCR FZ

  explicit ScopedFloatingPointEnvironment(uint64_t extraFpcrBits) : mSavedFpcr(ReadFpcr()), mSavedFpsr(ReadFpsr())
  {
    WriteFpcr((mSavedFpcr & ~kTrapEnables) | extraFpcrBits);
  }

  ~ScopedFloatingPointEnvironment()
  {
    WriteFpcr(mSavedFpcr);
    WriteFpsr(mSavedFpsr);
  }

private:
  // IOE, DZE, OFE, UFE, IXE (bits 8 to 12) and IDE (bit 15)
  static constexpr uint64_t kTrapEnables = (uint64_t(0x1F) << 8) | (uint64_t(1) << 15);
  static uint64_t ReadFpcr()
  {
    uint64_t v;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(v));
    return v;
  }
  static void WriteFpcr(uint64_t v) { __asm__ __volatile__("msr fpcr, %0" : : "r"(v)); }
  static uint64_t ReadFpsr()
  {
    uint64_t v;
    __asm__ __volatile__("mrs %0, fpsr" : "=r"(v));
    return v;
  }
  static void WriteFpsr(uint64_t v) { __asm__ __volatile__("msr fpsr, %0" : : "r"(v)); }
  uint64_t mSavedFpcr;
  uint64_t mSavedFpsr;

#else
  static constexpr unsigned kFlushBits = 0;
  explicit ScopedFloatingPointEnvironment(unsigned) {}
#endif

public:
  ScopedFloatingPointEnvironment(const ScopedFloatingPointEnvironment&) = delete;
  ScopedFloatingPointEnvironment& operator=(const ScopedFloatingPointEnvironment&) = delete;
};

// One audio callback: subnormals flushed, every exception masked.
class ScopedAudioFloatingPoint : public ScopedFloatingPointEnvironment
{
public:
  ScopedAudioFloatingPoint() : ScopedFloatingPointEnvironment(kFlushBits) {}
};

// Set-up code: every exception masked, nothing else changed.
class ScopedMaskedFloatingPointExceptions : public ScopedFloatingPointEnvironment
{
public:
  ScopedMaskedFloatingPointExceptions() : ScopedFloatingPointEnvironment(0) {}
};
