/*
 * Runs Xvfb as a child process and learns its display number through a pipe. Start forks and execs
 * the server with the pipe's write end as its display descriptor, reads the number, and exports
 * DISPLAY. Stop, which the destructor also calls, terminates and reaps the child.
 */
#include "XvfbServer.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

bool XvfbServer::Start(const char* xvfbPath, const char* screen)
{
  int fds[2];
  if (pipe(fds) != 0) return false;
  mPid = fork();
  if (mPid < 0) return false;
  if (mPid == 0)
  {
    close(fds[0]);
    char fdText[16];
    std::snprintf(fdText, sizeof(fdText), "%d", fds[1]);
    // Quiet: the server's messages are not the test's.
    if (FILE* devnull = std::fopen("/dev/null", "w")) dup2(fileno(devnull), 2);
    execl(xvfbPath, "Xvfb", "-displayfd", fdText, "-screen", "0", screen, "-nolisten", "tcp", "-noreset",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  // Closing the parent's copy of the write end lets read see end of file if the server exits
  // without writing.
  close(fds[1]);
  // The server writes its display number and a newline once it listens.
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // Each wait allows 15 seconds for the next byte; a timeout, end of file or read error ends the
  // loop.
  while (poll(&p, 1, 15000) > 0)
  {
    char c;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty())
  {
    Stop();
    return false;
  }
  mDisplay = ":" + number;
  setenv("DISPLAY", mDisplay.c_str(), 1);
  return true;
}

void XvfbServer::Stop()
{
  if (mPid <= 0) return;
  kill(mPid, SIGTERM);
  int status = 0;
  while (waitpid(mPid, &status, 0) < 0 && errno == EINTR)
  {
  }
  mPid = -1;
}
