#pragma once
// Floating-point traps as some hosts run them: invalid operation, division
// by zero and overflow unmasked on the calling thread (on Linux glibc's
// feenableexcept, on Windows the C runtime's _controlfp_s; both unmask them
// in the MXCSR and in the x87 control word). A trap raises SIGFPE or a
// Windows floating-point exception; the reporter installed here names it and
// ends the test program, which then fails.
#include <cstdint>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <float.h>
#include <windows.h>
#else
#include <cfenv>
#include <csignal>
#include <unistd.h>
#endif

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace fptraps {

#if defined(_WIN32)
constexpr unsigned kTraps = _EM_INVALID | _EM_ZERODIVIDE | _EM_OVERFLOW;

// A floating-point exception ends the program with a message that names it.
inline void InstallReporter()
{
  SetUnhandledExceptionFilter([](EXCEPTION_POINTERS* info) -> LONG {
    const char* what = "an exception";
    switch (info->ExceptionRecord->ExceptionCode)
    {
      case EXCEPTION_FLT_INVALID_OPERATION:
      case STATUS_FLOAT_MULTIPLE_TRAPS: what = "floating-point trap: invalid operation"; break;
      case EXCEPTION_FLT_DIVIDE_BY_ZERO: what = "floating-point trap: division by zero"; break;
      case EXCEPTION_FLT_OVERFLOW: what = "floating-point trap: overflow"; break;
      default: break;
    }
    std::fprintf(stderr, "%s (exception 0x%08lx)\n", what,
                 static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode));
    std::fflush(stderr);
    ExitProcess(86);
  });
}

// Whether the three traps are unmasked on this thread.
inline bool TrapsUnmasked()
{
  unsigned int control = 0;
  _controlfp_s(&control, 0, 0);
  return (control & kTraps) == 0;
}

// The traps unmasked on this thread for the scope (the flags cleared first,
// so that none is pending); the thread's earlier masks come back after it.
// The C runtime's call may leave the x87 unit as it was (x64 code rarely
// uses it), so its control word is unmasked here too, as glibc does.
class Unmasked
{
public:
  Unmasked()
  {
    InstallReporter();
    _clearfp();
    _controlfp_s(&mPrevious, 0, 0);
    unsigned int ignored = 0;
    _controlfp_s(&ignored, mPrevious & ~kTraps, _MCW_EM);
#if defined(__x86_64__)
    __asm__ __volatile__("fnstcw %0" : "=m"(mPreviousX87));
    const uint16_t unmasked = static_cast<uint16_t>(mPreviousX87 & ~kX87Traps);
    __asm__ __volatile__("fnclex\n\tfldcw %0" : : "m"(unmasked));
#endif
  }
  ~Unmasked()
  {
#if defined(__x86_64__)
    __asm__ __volatile__("fnclex\n\tfldcw %0" : : "m"(mPreviousX87));
#endif
    _clearfp();
    unsigned int ignored = 0;
    _controlfp_s(&ignored, mPrevious, _MCW_EM);
  }
  Unmasked(const Unmasked&) = delete;
  Unmasked& operator=(const Unmasked&) = delete;

private:
  static constexpr uint16_t kX87Traps = 0x0D; // invalid, division by zero, overflow
  unsigned int mPrevious = 0;
  uint16_t mPreviousX87 = 0;
};
#else
constexpr int kTraps = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// SIGFPE ends the program with a message that names the trap.
inline void InstallReporter()
{
  struct sigaction action;
  std::memset(&action, 0, sizeof(action));
  action.sa_flags = SA_SIGINFO;
  action.sa_sigaction = [](int, siginfo_t* info, void*) {
    const char* what = "floating-point trap";
    switch (info->si_code)
    {
      case FPE_FLTINV: what = "floating-point trap: invalid operation"; break;
      case FPE_FLTDIV: what = "floating-point trap: division by zero"; break;
      case FPE_FLTOVF: what = "floating-point trap: overflow"; break;
      default: break;
    }
    const ssize_t ignored = write(2, what, std::strlen(what));
    (void)ignored;
    const ssize_t ignored2 = write(2, " (SIGFPE)\n", 10);
    (void)ignored2;
    _exit(86);
  };
  sigaction(SIGFPE, &action, nullptr);
}

// Whether the three traps are unmasked on this thread.
inline bool TrapsUnmasked()
{
  return (fegetexcept() & kTraps) == kTraps;
}

// The traps unmasked on this thread for the scope (the flags cleared first,
// so that none is pending); the thread's earlier masks come back after it.
class Unmasked
{
public:
  Unmasked()
  {
    InstallReporter();
    std::feclearexcept(FE_ALL_EXCEPT);
    mPrevious = feenableexcept(kTraps);
  }
  ~Unmasked()
  {
    fedisableexcept(FE_ALL_EXCEPT);
    std::feclearexcept(FE_ALL_EXCEPT);
    if (mPrevious > 0) feenableexcept(mPrevious);
  }
  Unmasked(const Unmasked&) = delete;
  Unmasked& operator=(const Unmasked&) = delete;

private:
  int mPrevious = 0;
};
#endif

// What a host's floating-point control state is: on x86-64 the whole MXCSR
// (masks, rounding, flush modes, flags), the x87 control word and the x87
// exception flags.
struct ControlState
{
  uint32_t mxcsr = 0;
  uint16_t x87Control = 0;
  uint16_t x87Status = 0;

  // The x87 status word's exception flags, stack fault, summary and busy
  // bits; its condition codes are scratch results of any x87 comparison.
  static constexpr uint16_t kX87Flags = 0x80FF;

  bool operator==(const ControlState& o) const
  {
    return mxcsr == o.mxcsr && x87Control == o.x87Control && (x87Status & kX87Flags) == (o.x87Status & kX87Flags);
  }
  bool operator!=(const ControlState& o) const { return !(*this == o); }
};

inline ControlState CurrentControlState()
{
  ControlState s;
#if defined(__x86_64__)
  s.mxcsr = _mm_getcsr();
  __asm__ __volatile__("fnstcw %0" : "=m"(s.x87Control));
  __asm__ __volatile__("fnstsw %0" : "=m"(s.x87Status));
#endif
  return s;
}

} // namespace fptraps
