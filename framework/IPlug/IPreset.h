#pragma once
#include "ByteChunk.h"
#include <string>

// One preset slot: a name and a parameter block in the saved-state layout.
struct IPreset
{
  bool mInitialized = false;
  std::string mName = "empty";
  ByteChunk mChunk;
};
