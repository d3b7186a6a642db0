#pragma once
// A private X server for the window tests: Xvfb on a free display number,
// started with the test program and stopped at its end. DISPLAY is set to it.
#include <string>
#include <sys/types.h>

class XvfbServer
{
public:
  ~XvfbServer() { Stop(); }
  // screen: WIDTHxHEIGHTxDEPTH of its one screen.
  bool Start(const char* xvfbPath, const char* screen = "640x800x24");
  void Stop();
  const std::string& Display() const { return mDisplay; }

private:
  pid_t mPid = -1;
  std::string mDisplay;
};
