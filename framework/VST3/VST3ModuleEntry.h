#pragma once
// Module entry of a VST3 deliverable. The host calls the entry of its
// platform when it loads the module and the exit when it unloads it; the
// entry code counts these and calls the plug-in's hooks on the first load and
// the last unload:
//   Linux flavour:   ModuleEntry(void* sharedLibraryHandle) / ModuleExit()
//   Windows flavour: InitDll() / ExitDll()   (DllMain records the module handle)
//   Mac flavour:     bundleEntry(bundleRef) / bundleExit()
// All are exported by name with C linkage.

// The plug-in's hooks (defined with its factory).
bool InitModule();
bool DeinitModule();

// The module handle the entry code recorded: the Windows instance handle
// (from DllMain on a Windows build), the shared-library handle the Linux host
// passed to ModuleEntry, the bundle reference on macOS. Null until then.
extern void* gModuleHandle;

// The framework's module instance handle (defined with the editor's Windows
// window), through which the Windows editor loads its image resources. On a
// Windows build DllMain sets it when the module is loaded, and InitModule
// (from InitDll) sets it again to the same handle.
extern void* gHInstance;
