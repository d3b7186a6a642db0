#include "VST3ModuleEntry.h"
#include "Platform.h"

#include "pluginterfaces/base/fplatform.h"

#include <mutex>

#if defined(_WIN32)
#include <windows.h>
#endif

void* gModuleHandle = nullptr;

namespace {

std::mutex& LoadMutex()
{
  static std::mutex sMutex;
  return sMutex;
}

int gLoadCount = 0;

// First load: the hook's result is the entry's. A refused first load does
// not count, so that the next load tries again. Nothing thrown reaches the
// host: the entry fails instead.
bool EnterModule(void* handle)
try
{
  std::lock_guard<std::mutex> lock(LoadMutex());
  if (gLoadCount == 0)
  {
    if (handle) gModuleHandle = handle;
    if (!InitModule()) return false;
  }
  ++gLoadCount;
  return true;
}
catch (...)
{
  return false;
}

// Last unload: the hook's result is the exit's. An exit without a matching
// entry is refused.
bool ExitModule()
try
{
  std::lock_guard<std::mutex> lock(LoadMutex());
  if (gLoadCount <= 0) return false;
  if (--gLoadCount > 0) return true;
  return DeinitModule();
}
catch (...)
{
  return false;
}

} // namespace

#if defined(_WIN32)
// Records the module's instance handle before any entry point runs. C
// linkage, so that the C runtime's DLL start-up finds it. The handle also
// serves the editor (its window class and its "PNG" images) at once: a host
// need not call InitDll, and some hosts do not.
extern "C" BOOL WINAPI DllMain(HINSTANCE hInst, DWORD reason, LPVOID)
{
  if (reason == DLL_PROCESS_ATTACH)
  {
    gModuleHandle = hInst;
#if defined(OL_PLATFORM_WINDOWS)
    gHInstance = hInst;
#endif
  }
  return TRUE;
}
#endif

extern "C" {

#if defined(OL_PLATFORM_WINDOWS)
SMTG_EXPORT_SYMBOL bool InitDll()
{
  return EnterModule(nullptr);
}

SMTG_EXPORT_SYMBOL bool ExitDll()
{
  return ExitModule();
}
#elif defined(OL_PLATFORM_MAC)
SMTG_EXPORT_SYMBOL bool bundleEntry(void* bundleRef)
{
  return EnterModule(bundleRef);
}

SMTG_EXPORT_SYMBOL bool bundleExit()
{
  return ExitModule();
}
#else
SMTG_EXPORT_SYMBOL bool ModuleEntry(void* sharedLibraryHandle)
{
  return EnterModule(sharedLibraryHandle);
}

SMTG_EXPORT_SYMBOL bool ModuleExit()
{
  return ExitModule();
}
#endif

} // extern "C"
