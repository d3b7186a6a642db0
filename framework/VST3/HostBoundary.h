#pragma once
// Nothing thrown may cross into the host: the VST3 entry points that can
// throw (allocation, plug-in code) catch at their boundary and answer with
// the result this gives.
#include "pluginterfaces/base/funknown.h"

#include <new>

// Inside a catch block: out of memory for a failed allocation, an internal
// error for anything else.
inline Steinberg::tresult ResultOfCaughtException() noexcept
{
  try
  {
    throw;
  }
  catch (const std::bad_alloc&)
  {
    return Steinberg::kOutOfMemory;
  }
  catch (...)
  {
    return Steinberg::kInternalError;
  }
}
