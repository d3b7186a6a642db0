/*
 * Wraps the host's assertion and trace services, each found by an interface query, and keeps one
 * wrapper per module in an atomic pointer. The static AAX_CHostServices calls read that pointer,
 * and Set swaps in a new wrapper and deletes the old one.
 */
#include "AAX_VHostServices.h"

#include <cstdarg>
#include <cstdio>

AAX_VHostServices::AAX_VHostServices(IACFUnknown* host) : mHost(host)
{
  if (!mHost) return;
  mHost->AddRef();
  void* p = nullptr;
  if (mHost->QueryInterface(IID_AAX_IHostServices, &p) == ACF_OK) mServices = static_cast<AAX_IHostServices*>(p);
  // Reset so that a failed trace query cannot leave the services pointer in p.
  p = nullptr;
  if (mHost->QueryInterface(IID_AAX_IHostTrace, &p) == ACF_OK) mTrace = static_cast<AAX_IHostTrace*>(p);
}

AAX_VHostServices::~AAX_VHostServices()
{
  if (mHost) mHost->Release();
}

AAX_Result AAX_VHostServices::HandleAssertFailure(const char* file, int32_t line, const char* condition,
                                                  int32_t flags) const
{
  // Without the host service, an assertion is reported as handled.
  return mServices ? mServices->HandleAssertFailure(file, line, condition, flags) : AAX_SUCCESS;
}

void AAX_VHostServices::Trace(int32_t priority, const char* message) const
{
  if (mTrace) mTrace->Trace(priority, message);
}

std::atomic<AAX_VHostServices*> AAX_CHostServices::sServices{nullptr};

void AAX_CHostServices::Set(AAX_VHostServices* services)
{
  // The swap is atomic and the old wrapper, if any, is deleted, so Set(nullptr) frees the current
  // one.
  delete sServices.exchange(services);
}

AAX_Result AAX_CHostServices::HandleAssertFailure(const char* file, int32_t line, const char* condition,
                                                  int32_t flags)
{
  // Loaded once so that the check and the call use the same wrapper.
  const AAX_VHostServices* services = sServices.load();
  return services ? services->HandleAssertFailure(file, line, condition, flags) : AAX_SUCCESS;
}

void AAX_CHostServices::Trace(int32_t priority, const char* format, ...)
{
  const AAX_VHostServices* services = sServices.load();
  if (!services || !format) return;
  // Messages are cut to 511 characters plus the terminator.
  char message[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof(message), format, args);
  va_end(args);
  services->Trace(priority, message);
}
