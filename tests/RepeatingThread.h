#pragma once
// A thread that runs beside a test: it repeats one step until stopped, and
// is stopped and joined when it goes out of scope. A fatal assertion returns
// from the test body while the thread runs; with a bare std::thread that
// would leave a joinable thread behind and abort the whole test program
// instead of reporting the failure.
#include <atomic>
#include <functional>
#include <thread>

class RepeatingThread
{
public:
  explicit RepeatingThread(std::function<void()> step)
    : mThread([this, s = std::move(step)] {
        while (!mStop.load(std::memory_order_acquire)) s();
      })
  {
  }
  ~RepeatingThread() { Stop(); }
  RepeatingThread(const RepeatingThread&) = delete;
  RepeatingThread& operator=(const RepeatingThread&) = delete;

  void Stop()
  {
    mStop.store(true, std::memory_order_release);
    if (mThread.joinable()) mThread.join();
  }

private:
  std::atomic<bool> mStop{false};
  std::thread mThread;
};
