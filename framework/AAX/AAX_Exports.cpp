/*
 * Implements the module entry points the host calls by name. Registration passes the host unknown
 * and the plug-in's describe step to AAXRegisterPlugin. Startup and shutdown install and clear the
 * host services, and unloading is allowed only when CACFUnknown counts no live objects.
 */
#include "AAX_Exports.h"
#include "AAX_Register.h"
#include "AAX_VHostServices.h"
#include "CACFUnknown.h"

#include <new>

extern "C" {

ACFRESULT ACFRegisterPlugin(IACFUnknown* host)
{
  // Nothing may unwind into the host.
  try
  {
    return AAXRegisterPlugin(host, &DescribeAaxPlugIn);
  }
  catch (...)
  {
    return ACF_E_UNEXPECTED;
  }
}

ACFRESULT ACFRegisterComponent(IACFUnknown*, acfIID, IACFUnknown** outDefinition)
{
  if (outDefinition) *outDefinition = nullptr;
  return ACF_E_NOTIMPL;
}

ACFRESULT ACFGetClassFactory(IACFUnknown*, acfIID, acfIID, void** outFactory)
{
  if (outFactory) *outFactory = nullptr;
  return ACF_E_NOTIMPL;
}

ACFRESULT ACFCanUnloadNow(IACFUnknown*)
{
  // Objects still alive would otherwise run code from an unloaded module.
  return CACFUnknown::LiveObjects() == 0 ? ACF_OK : ACF_FALSE;
}

ACFRESULT ACFStartup(IACFUnknown* host)
{
  // The nothrow new turns a failed allocation into ACF_E_UNEXPECTED instead of an exception
  // reaching the host.
  AAX_VHostServices* services = new (std::nothrow) AAX_VHostServices(host);
  if (!services) return ACF_E_UNEXPECTED;
  AAX_CHostServices::Set(services);
  return ACF_OK;
}

ACFRESULT ACFShutdown(IACFUnknown*)
{
  AAX_CHostServices::Clear();
  return ACF_OK;
}

ACFRESULT ACFGetSDKVersion(uint64_t* version)
{
  if (!version) return ACF_E_POINTER;
  *version = kAAX_InterfaceVersion;
  return ACF_OK;
}

} // extern "C"
