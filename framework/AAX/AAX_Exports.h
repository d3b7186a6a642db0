#pragma once
// The module entry points an AAX host calls, exported by name from the AAX
// library. Objects are not made through class factories here: the host makes
// them with the creation procedures the description registers.
#include "AAX.h"

class AAX_ICollection;

#if defined(_WIN32)
#define ACF_EXPORT __declspec(dllexport)
#else
#define ACF_EXPORT __attribute__((visibility("default")))
#endif

// Version of this host interface layer, as ACFGetSDKVersion reports it.
constexpr uint64_t kAAX_InterfaceVersion = 0x0001000000000000ull;

// The plug-in's describe step; defined by the plug-in.
AAX_Result DescribeAaxPlugIn(AAX_ICollection* collection);

extern "C" {
// Describes the plug-in into the host's collection (host: an unknown that
// answers IID_AAX_ICollection). Result: the describe's AAX result.
ACF_EXPORT ACFRESULT ACFRegisterPlugin(IACFUnknown* host);
// No components or class factories of their own: ACF_E_NOTIMPL, out set to null.
ACF_EXPORT ACFRESULT ACFRegisterComponent(IACFUnknown* host, acfIID componentID, IACFUnknown** outDefinition);
ACF_EXPORT ACFRESULT ACFGetClassFactory(IACFUnknown* host, acfIID classID, acfIID iid, void** outFactory);
// ACF_OK when no object of the module is alive, else ACF_FALSE.
ACF_EXPORT ACFRESULT ACFCanUnloadNow(IACFUnknown* host);
// Sets up the module's host services (assertions, trace) from the host.
ACF_EXPORT ACFRESULT ACFStartup(IACFUnknown* host);
// Lets go of the host services.
ACF_EXPORT ACFRESULT ACFShutdown(IACFUnknown* host);
ACF_EXPORT ACFRESULT ACFGetSDKVersion(uint64_t* version);
}
