#pragma once
#include "AAX_IHostServices.h"

#include <atomic>

// The plug-in side of the host's services: finds the host's assertion and
// trace services through its unknown. Without them an assertion or a trace
// does nothing.
class AAX_VHostServices : public AAX_IHostServices
{
public:
  explicit AAX_VHostServices(IACFUnknown* host);
  ~AAX_VHostServices() override;
  AAX_VHostServices(const AAX_VHostServices&) = delete;
  AAX_VHostServices& operator=(const AAX_VHostServices&) = delete;

  AAX_Result HandleAssertFailure(const char* file, int32_t line, const char* condition,
                                 int32_t flags) const override;
  void Trace(int32_t priority, const char* message) const;

private:
  IACFUnknown* mHost = nullptr;
  const AAX_IHostServices* mServices = nullptr;
  const AAX_IHostTrace* mTrace = nullptr;
};

// The module's host services, set by ACFStartup and cleared by ACFShutdown.
// Calls made while none is set do nothing.
class AAX_CHostServices
{
public:
  // Takes ownership; deletes the previous wrapper.
  static void Set(AAX_VHostServices* services);
  static void Clear() { Set(nullptr); }
  static bool IsSet() { return sServices.load() != nullptr; }

  static AAX_Result HandleAssertFailure(const char* file, int32_t line, const char* condition, int32_t flags);
  // printf-style trace; long messages are cut at 511 characters.
  static void Trace(int32_t priority, const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
  static std::atomic<AAX_VHostServices*> sServices;
};

// Reports a failed check to the host (flag 1) and goes on.
#define AAX_ASSERT(condition)                                                                  \
  do                                                                                          \
  {                                                                                           \
    if (!(condition)) AAX_CHostServices::HandleAssertFailure(__FILE__, __LINE__, #condition, 1); \
  } while (0)
