/*
 * Keeps a list of class descriptions with their create functions and serves the host's factory
 * queries from it. countClasses and the three getClassInfo forms read entries by index, and
 * createInstance matches a class ID and hands back the interface asked for. The object is
 * reference-counted, and its last release deletes it while holding creationMutex. The destructor
 * clears gPluginFactory when it points at this factory.
 */
#include "pluginfactory.h"

#include <cstring>
#include <new>

namespace Steinberg {

IPluginFactory* gPluginFactory = nullptr;

CPluginFactory::CPluginFactory(const PFactoryInfo& info) : mFactoryInfo(info) {}

CPluginFactory::~CPluginFactory()
{
  if (gPluginFactory == this) gPluginFactory = nullptr;
  if (mHostContext) mHostContext->release();
}

std::recursive_mutex& CPluginFactory::creationMutex()
{
  static std::recursive_mutex sMutex;
  return sMutex;
}

bool CPluginFactory::registerClass(const PClassInfo2* info, CreateFunc createFunc, void* context)
{
  if (!info || !createFunc) return false;
  // A class ID already present is refused, so createInstance's first match is the only one.
  if (isClassRegistered(FUID::fromTUID(info->cid))) return false;
  mClasses.push_back({*info, createFunc, context});
  return true;
}

bool CPluginFactory::isClassRegistered(const FUID& cid) const
{
  for (const auto& c : mClasses)
    if (FUID::fromTUID(c.info.cid) == cid) return true;
  return false;
}

const CPluginFactory::ClassEntry* CPluginFactory::entryAt(int32 index) const
{
  if (index < 0 || index >= static_cast<int32>(mClasses.size())) return nullptr;
  return &mClasses[static_cast<size_t>(index)];
}

tresult PLUGIN_API CPluginFactory::queryInterface(const TUID iid, void** obj)
{
  if (!obj) return kInvalidArgument;
  // All four IDs get the same IPluginFactory3 pointer, which also serves as each older interface
  // it extends.
  if (FUnknownPrivate::iidEqual(iid, IPluginFactory::iid) || FUnknownPrivate::iidEqual(iid, IPluginFactory2::iid) ||
      FUnknownPrivate::iidEqual(iid, IPluginFactory3::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
  {
    addRef();
    *obj = static_cast<IPluginFactory3*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

uint32 PLUGIN_API CPluginFactory::addRef()
{
  return ++mRefCount;
}

uint32 PLUGIN_API CPluginFactory::release()
{
  // The last release and GetPluginFactory's look at gPluginFactory must not
  // interleave: take the creation lock for the count's step to zero.
  std::lock_guard<std::recursive_mutex> lock(creationMutex());
  // The count is copied to a local before the object may be deleted, so the return does not read
  // freed memory.
  const uint32 n = --mRefCount;
  if (n == 0) delete this; // the destructor clears gPluginFactory
  return n;
}

tresult PLUGIN_API CPluginFactory::getFactoryInfo(PFactoryInfo* info)
{
  if (!info) return kInvalidArgument;
  std::memcpy(info, &mFactoryInfo, sizeof(PFactoryInfo));
  return kResultOk;
}

int32 PLUGIN_API CPluginFactory::countClasses()
{
  return static_cast<int32>(mClasses.size());
}

tresult PLUGIN_API CPluginFactory::getClassInfo(int32 index, PClassInfo* info)
{
  if (!info) return kInvalidArgument;
  const ClassEntry* e = entryAt(index);
  if (!e) return kInvalidArgument;
  *info = PClassInfo();
  std::memcpy(info->cid, e->info.cid, sizeof(TUID));
  info->cardinality = e->info.cardinality;
  std::memcpy(info->category, e->info.category, sizeof(info->category));
  std::memcpy(info->name, e->info.name, sizeof(info->name));
  return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfo2(int32 index, PClassInfo2* info)
{
  if (!info) return kInvalidArgument;
  const ClassEntry* e = entryAt(index);
  if (!e) return kInvalidArgument;
  std::memcpy(info, &e->info, sizeof(PClassInfo2));
  return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
  if (!info) return kInvalidArgument;
  const ClassEntry* e = entryAt(index);
  if (!e) return kInvalidArgument;
  *info = PClassInfoW();
  info->fromAscii(e->info);
  return kResultOk;
}

tresult PLUGIN_API CPluginFactory::createInstance(FIDString cid, FIDString iid, void** obj)
{
  if (!obj) return kInvalidArgument;
  *obj = nullptr;
  if (!cid || !iid) return kInvalidArgument;

  for (const auto& c : mClasses)
  {
    // Compares the full 16-byte class ID.
    if (std::memcmp(c.info.cid, cid, sizeof(TUID)) != 0) continue;

    // An exception must not cross into the host: a construction that runs
    // out of memory is reported as such.
    FUnknown* instance = nullptr;
    try
    {
      instance = c.createFunc(c.context);
    }
    catch (...)
    {
      return kOutOfMemory;
    }
    if (!instance) return kOutOfMemory;

    // The host gets the interface it asked for; the reference that creation
    // gave is dropped, so the host's is the only one.
    const tresult result = instance->queryInterface(iid, obj);
    // The created reference is dropped whether or not queryInterface succeeded.
    instance->release();
    if (result != kResultOk) *obj = nullptr;
    return result;
  }
  // An unknown class ID is reported as kNoInterface, not kInvalidArgument.
  return kNoInterface;
}

tresult PLUGIN_API CPluginFactory::setHostContext(FUnknown* context)
{
  // Taking the new reference before dropping the old one keeps the context alive when the host
  // passes the same one again; a null context just releases the old one.
  if (context) context->addRef();
  if (mHostContext) mHostContext->release();
  mHostContext = context;
  return kResultOk;
}

} // namespace Steinberg
