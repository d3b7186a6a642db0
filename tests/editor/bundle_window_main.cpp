// The bundle window tests run on a private Xvfb that the program starts
// (not when gtest only lists the tests).
#include "XvfbServer.h"

#include <gtest/gtest.h>
// Xlib after gtest: its macros clash with gtest's names.
#include <X11/Xlib.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
  // A host that uses Xlib on several threads says so first.
  XInitThreads();
  ::testing::InitGoogleTest(&argc, argv);
  XvfbServer server;
  bool listing = false;
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]).find("gtest_list_tests") != std::string::npos) listing = true;
  // Room for two hosts' windows and another application's side by side.
  if (!listing && !server.Start(OL_XVFB, "1280x800x24"))
  {
    std::fprintf(stderr, "could not start Xvfb (%s)\n", OL_XVFB);
    return 1;
  }
  return RUN_ALL_TESTS();
}
