#pragma once
#include "AAX.h"

// Host services a plug-in may call at any time outside rendering.
class AAX_IHostServices
{
public:
  virtual ~AAX_IHostServices() = default;
  // A failed check in the plug-in: source file, line, condition text, flags.
  virtual AAX_Result HandleAssertFailure(const char* file, int32_t line, const char* condition,
                                         int32_t flags) const = 0;
};

// Optional host trace log.
class AAX_IHostTrace
{
public:
  virtual ~AAX_IHostTrace() = default;
  virtual void Trace(int32_t priority, const char* message) const = 0;
};
