#pragma once
// Nothing thrown may cross into the host: the AAX entry points that can
// throw (allocation, plug-in or editor code) catch at their boundary and
// answer with the result this gives.
#include "AAX.h"

#include <new>

// Inside a catch block: AAX_ERROR_OUT_OF_MEMORY for a failed allocation,
// AAX_ERROR_UNEXPECTED_EXCEPTION for anything else.
inline AAX_Result AAX_ResultOfCaughtException() noexcept
{
  try
  {
    throw;
  }
  catch (const std::bad_alloc&)
  {
    return AAX_ERROR_OUT_OF_MEMORY;
  }
  catch (...)
  {
    return AAX_ERROR_UNEXPECTED_EXCEPTION;
  }
}
