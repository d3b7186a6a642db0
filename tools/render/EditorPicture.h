#pragma once
// A picture of the plug-in's editor as a host shows it: the editor view of
// the loaded instance embedded in an X11 window of this program, drawn on
// this program's run loop, its pixels read back from the X server.

#include "TestHost.h"

#include <string>

namespace olrender {

// Opens the instance's editor view, runs the run loop until the editor has
// drawn (meters and readouts show what the instance last processed), writes
// the window's pixels to `pngPath` and closes the view again.
// The X server is the one DISPLAY names; when DISPLAY is unset (or names no
// reachable server) a private Xvfb is started for the duration. `server`
// says which one drew. False with a reason when no X server can be had or
// the editor does not open.
bool WriteEditorPicture(olhost::PluginInstance& plugin, const std::string& pngPath, std::string* server,
                        std::string* error);

} // namespace olrender
