// The renderer's editor picture (ol_render --editor-png), run as the demo
// runs it: the demo signal through the bundle, then the same instance's
// editor in an X11 window of the renderer's own, grabbed and written as PNG.
// The picture must show the settings and the levels of the rendered audio.
#include "bundle_window_pictures.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct RunResult
{
  int exitCode = -1; // -1: did not exit normally
  std::string output; // stdout and stderr
};

// Runs ol_render with `args`; `display` null unsets DISPLAY, `path` null keeps PATH.
RunResult RunRender(const std::vector<std::string>& args, const char* display, const char* path)
{
  RunResult result;
  int fds[2];
  if (pipe(fds) != 0) return result;
  const pid_t pid = fork();
  if (pid < 0)
  {
    close(fds[0]);
    close(fds[1]);
    return result;
  }
  if (pid == 0)
  {
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    close(fds[0]);
    close(fds[1]);
    if (display)
      setenv("DISPLAY", display, 1);
    else
      unsetenv("DISPLAY");
    if (path) setenv("PATH", path, 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(OL_RENDER_PATH));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(OL_RENDER_PATH, argv.data());
    _exit(127);
  }
  close(fds[1]);
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof(buf))) > 0) result.output.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

std::string OutPath(const std::string& name)
{
  return std::string(OL_TEST_OUT_DIR) + "/" + name;
}

// The settings the demo picture is made with.
std::vector<std::string> DemoArgs(const std::string& wav, const std::string& png)
{
  return {"--seconds", "1", "-o", wav, "-p", "DC Block=on", "-p", "Limit=on", "-p", "Channel Selector=RL",
          "--editor-png", png};
}

class EditorPicture : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // A build without the images fails here (an instance without them is
    // tested on its own): a skip would count as a pass.
    ASSERT_TRUE(HaveImages()) << "editor images not built in " << OL_IMAGE_DIR;
  }
};

TEST_F(EditorPicture, ShowsTheSettingsAndLevelsOfTheRenderedAudio)
{
  const std::string xvfbDisplay = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  ASSERT_FALSE(xvfbDisplay.empty());
  struct Case
  {
    const char* name;
    const char* display; // null: DISPLAY unset
    std::string server;  // what the renderer must report
  };
  const Case cases[] = {
    {"on the X server DISPLAY names", xvfbDisplay.c_str(), "X display " + xvfbDisplay},
    {"without DISPLAY, on a private Xvfb", nullptr, "a private Xvfb"},
    {"DISPLAY names no server: a private Xvfb", ":9876", "a private Xvfb"},
  };
  int n = 0;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    const std::string png = OutPath("editor-" + std::to_string(++n) + ".png");
    std::remove(png.c_str());
    const RunResult run = RunRender(DemoArgs(OutPath("demo.wav"), png), c.display, nullptr);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("wrote " + png + " (the editor after rendering, drawn on " + c.server),
              std::string::npos)
      << run.output;

    RefImage image;
    ASSERT_TRUE(image.Load(png));
    ASSERT_EQ(image.w, 264);
    ASSERT_EQ(image.h, 513);
    olhost::RgbImage rgb;
    rgb.width = image.w;
    rgb.height = image.h;
    for (size_t i = 0; i < image.rgba.size(); i += 4)
      rgb.rgb.insert(rgb.rgb.end(), {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]});
    const Picture shot = ToPicture(rgb);

    // The settings of the render.
    EXPECT_LE(FrameDiff(shot, kDcBlockPlace, 2), kPixelTol);
    EXPECT_LE(FrameDiff(shot, kLimitPlace, 2), kPixelTol);
    EXPECT_LE(FrameDiff(shot, kChannelSelectorPlace, 4), kPixelTol);
    EXPECT_LE(FrameDiff(shot, kMutePlace, 1), kPixelTol);
    EXPECT_LE(FrameDiff(shot, kClipPlace, 1), kPixelTol);
    // Its levels: both readouts hold a maximum, and no meter is at rest
    // (bar or hold marker above the unlit frames).
    for (int r = 0; r < 2; ++r) EXPECT_TRUE(ReadoutInk(shot, r).HasArea()) << "readout " << r;
    for (int m = 0; m < 4; ++m) EXPECT_GT(MeterDiff(shot, m, 1, 1), 40) << kMeters[m].name;
  }
}

TEST_F(EditorPicture, FailsClearlyWithoutAnXServer)
{
  // No DISPLAY, and no Xvfb to be found.
  const std::string png = OutPath("editor-none.png");
  std::remove(png.c_str());
  const RunResult run = RunRender(DemoArgs(OutPath("demo-none.wav"), png), nullptr, "/nonexistent");
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("no X server"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Xvfb"), std::string::npos) << run.output;
  EXPECT_NE(access(png.c_str(), F_OK), 0) << "no picture is written";
}

} // namespace
