#pragma once
// The nine images of the editor, drawn from the editor's fixed layout.

#include <string>
#include <vector>

#include "Canvas.h"

namespace imagegen {

struct EditorImage {
  std::string fileName;  // bare file name inside the image folder
  int width;             // frame width
  int frameHeight;
  int frames;            // stacked vertically, frame 1 at the top
  Image (*draw)();
};

// Every image the editor loads, with its geometry.
const std::vector<EditorImage>& EditorImages();

}  // namespace imagegen
