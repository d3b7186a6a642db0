#pragma once
// Floating-point traps as some hosts run them: invalid operation, division
// by zero and overflow unmasked on the calling thread (glibc's
// feenableexcept, which unmasks them in both the MXCSR and the x87 control
// word). A trap raises SIGFPE; the reporter installed here names it and ends
// the test program, which then fails.
#include <cfenv>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <unistd.h>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace fptraps {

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

// What a host's floating-point control state is: on x86-64 the whole MXCSR
// (masks, rounding, flush modes, flags) and the x87 control and status words.
struct ControlState
{
  uint32_t mxcsr = 0;
  uint16_t x87Control = 0;
  uint16_t x87Status = 0;

  bool operator==(const ControlState& o) const
  {
    return mxcsr == o.mxcsr && x87Control == o.x87Control && x87Status == o.x87Status;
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
