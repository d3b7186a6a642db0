// The plug-in's VST3 identity: the factory a host gets from GetPluginFactory,
// with the maker's information and the one audio-module class, and the module
// hooks that the module entry calls on first load and last unload.

#include "OrvaneLumetrim.h"
#include "VST3ModuleEntry.h"
#include "pluginfactory.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

using namespace Steinberg;

namespace {

// The four words of the class ID.
constexpr uint32_t GUID_DATA1 = 0xF2AEE70D;
constexpr uint32_t GUID_DATA2 = 0x00DE4F4E;
constexpr uint32_t GUID_DATA3 = PLUG_MFR_ID;
constexpr uint32_t GUID_DATA4 = PLUG_UNIQUE_ID;

void PutBigEndian(uint8_t* out, uint32_t v, int nBytes)
{
  for (int i = 0; i < nBytes; ++i) out[i] = static_cast<uint8_t>(v >> (8 * (nBytes - 1 - i)));
}

void PutLittleEndian(uint8_t* out, uint32_t v, int nBytes)
{
  for (int i = 0; i < nBytes; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The class ID in the platform's layout: COM byte order on Windows (first
// word and both halves of the second least significant byte first), plain
// big-endian order elsewhere (macOS, and the SDK's own layout on Linux). The
// last two words are big-endian everywhere.
void BuildClassId(TUID cid)
{
  uint8_t* out = reinterpret_cast<uint8_t*>(cid);
  if (kPlatform == Platform::Windows)
  {
    PutLittleEndian(out + 0, GUID_DATA1, 4);
    PutLittleEndian(out + 4, GUID_DATA2 >> 16, 2);
    PutLittleEndian(out + 6, GUID_DATA2 & 0xFFFF, 2);
  }
  else
  {
    PutBigEndian(out + 0, GUID_DATA1, 4);
    PutBigEndian(out + 4, GUID_DATA2, 4);
  }
  PutBigEndian(out + 8, GUID_DATA3, 4);
  PutBigEndian(out + 12, GUID_DATA4, 4);
}

PClassInfo2 BuildComponentClass()
{
  TUID cid;
  BuildClassId(cid);
  return PClassInfo2(cid, PClassInfo::kManyInstances, kVstAudioEffectClass, PLUG_NAME, 2, "Fx|Tools", "",
                     PLUG_VERSION_STR, "VST 3.7.12");
}

// The factory's creation function: one new instance, handed over as its
// IAudioProcessor with the one reference that creation gives it.
FUnknown* createInstance(void* /*context*/)
{
  OrvaneLumetrim* plug = MakePlug();
  if (!plug) return nullptr;
  return static_cast<Vst::IAudioProcessor*>(plug);
}

} // namespace

bool InitModule()
{
  // The framework's module handle: the Windows editor loads its images, the
  // deliverable's "PNG" resources, through it.
  if (kPlatform == Platform::Windows) gHInstance = gModuleHandle;
  return true;
}

bool DeinitModule()
{
  return true;
}

extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
try
{
  static const PFactoryInfo factoryInfo(PLUG_MFR, PLUG_MFR_URL, PLUG_MFR_EMAIL, PFactoryInfo::kUnicode);

  // Concurrent first calls must create one factory, and a call racing the
  // host's last release must not hand out the dying one.
  std::lock_guard<std::recursive_mutex> lock(CPluginFactory::creationMutex());
  if (gPluginFactory)
  {
    gPluginFactory->addRef();
    return gPluginFactory;
  }

  // Published only once complete: a creation that runs out of memory leaves
  // no factory behind and gives the host none (nothing thrown reaches it).
  std::unique_ptr<CPluginFactory> factory(new CPluginFactory(factoryInfo));
  static const PClassInfo2 componentClass = BuildComponentClass();
  factory->registerClass(&componentClass, createInstance, nullptr);
  gPluginFactory = factory.release();
  return gPluginFactory;
}
catch (...)
{
  return nullptr;
}
