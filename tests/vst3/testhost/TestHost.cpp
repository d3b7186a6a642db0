/*
 * Provides host-side pieces for driving a VST3 plug-in in tests: UTF-8/UTF-16 conversion, loading
 * a bundle's shared library, and small implementations of host interfaces that record or capture
 * what the plug-in does. Module::Load resolves the library and calls its entry function, and the
 * factory it exposes goes to PluginInstance::Create. Create builds the component, its audio
 * processor and its edit controller, initializes them with a HostApplication, and attaches a
 * ComponentHandler that logs edits. Parameter changes queued on the instance are delivered with
 * the next Process or Flush and then cleared; Start must come before processing, and Stop, also
 * run by the destructor, undoes it. State moves as byte vectors through in-memory streams, and
 * ByteStream has flags to refuse writes or seeks and to flag short reads.
 */
#include "TestHost.h"

#include "public.sdk/source/common/memorystream.h"
#include "pluginterfaces/vst/vstspeaker.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace olhost {

// ---------------------------------------------------------------- text

std::string ToUtf8(const char16* text, int maxUnits)
{
  std::string out;
  if (!text) return out;
  // Stops at the first zero unit or after maxUnits units, whichever comes first; null text gives
  // an empty string.
  for (int i = 0; i < maxUnits && text[i]; ++i)
  {
    uint32_t cp = static_cast<uint16_t>(text[i]);
    // A high surrogate followed by a low one within maxUnits is combined, e.g. D83D DE00 gives
    // 0x10000 + (0x3D<<10) + 0x200 = 0x1F600, which is emitted below as F0 9F 98 80; a lone
    // surrogate is encoded by itself as three bytes.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < maxUnits && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
    {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<uint16_t>(text[i + 1]) - 0xDC00);
      ++i;
    }
    if (cp < 0x80)
      out += static_cast<char>(cp);
    else if (cp < 0x800)
    {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else
    {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

void ToUtf16(const std::string& text, char16* out, int size)
{
  if (!out || size <= 0) return;
  int n = 0;
  // size counts the terminator, so at most size-1 units are written; with size 128 the text is cut
  // after 127 units.
  for (size_t i = 0; i < text.size() && n < size - 1;)
  {
    auto c = static_cast<unsigned char>(text[i]);
    uint32_t cp = c;
    // The lead byte decides how many continuation bytes follow and which of its low bits carry
    // data, e.g. C3 A9 gives extra 1, cp = 0xC3 & 0x1F = 3, then (3<<6)|0x29 = 0xE9; continuation
    // bytes are not checked, and a stray one comes out as a unit of its own value.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra) cp = c & (0x3F >> extra);
    ++i;
    for (; extra > 0 && i < text.size(); --extra, ++i) cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    if (cp > 0xFFFF)
    {
      // A surrogate pair that would not fit ends the conversion instead of leaving half a pair.
      if (n + 2 > size - 1) break;
      cp -= 0x10000;
      out[n++] = static_cast<char16>(0xD800 + (cp >> 10));
      out[n++] = static_cast<char16>(0xDC00 + (cp & 0x3FF));
    }
    else
    {
      out[n++] = static_cast<char16>(cp);
    }
  }
  // The output is always terminated, even for empty text.
  out[n] = 0;
}

// ---------------------------------------------------------------- module

std::unique_ptr<Module> Module::Load(const std::string& bundlePath, std::string* error)
{
  auto fail = [error](const std::string& why) -> std::unique_ptr<Module> {
    if (error) *error = why;
    return nullptr;
  };

#if defined(_WIN32)
  // A Windows host takes the bundle folder NAME.vst3 and loads the DLL
  // Contents\x86_64-win\NAME.vst3 inside it (a NAME.vst3 that is a file is
  // the DLL itself, the layout before bundles), calls InitDll, then
  // GetPluginFactory.
  auto wide = [](const std::string& s) {
    // The first call returns the length including the terminator, so the buffer's last character
    // is that terminator.
    std::wstring w(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, &w[0], static_cast<int>(w.size()));
    return w;
  };
  std::unique_ptr<Module> module(new Module());
  module->mLibraryPath = bundlePath;
  const DWORD attributes = GetFileAttributesW(wide(bundlePath).c_str());
  // A folder is treated as a bundle; any other path, including one that does not exist, is loaded
  // directly as the DLL.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
  {
    std::string bundle = bundlePath;
    while (bundle.size() > 1 && (bundle.back() == '\\' || bundle.back() == '/')) bundle.pop_back();
    const size_t sep = bundle.find_last_of("\\/");
    const std::string name = sep == std::string::npos ? bundle : bundle.substr(sep + 1);
    module->mLibraryPath = bundle + "\\Contents\\x86_64-win\\" + name;
  }
  module->mHandle = LoadLibraryW(wide(module->mLibraryPath).c_str());
  if (!module->mHandle)
    return fail("cannot load " + module->mLibraryPath + ": error " + std::to_string(GetLastError()));
  HMODULE dll = static_cast<HMODULE>(module->mHandle);
  module->mGetFactory = reinterpret_cast<GetFactoryProc>(reinterpret_cast<void*>(GetProcAddress(dll, "GetPluginFactory")));
  module->mEntry = reinterpret_cast<ModuleEntryProc>(reinterpret_cast<void*>(GetProcAddress(dll, "InitDll")));
  module->mExit = reinterpret_cast<ModuleExitProc>(reinterpret_cast<void*>(GetProcAddress(dll, "ExitDll")));
  if (!module->mGetFactory) return fail("the module exports no GetPluginFactory");
  if (!module->mEntry || !module->mExit) return fail("the module exports no InitDll/ExitDll");
  // The entry function is called only after all three exports have been found.
  if (!module->mEntry())
  {
    module->mEntry = nullptr; // entry refused: no exit owed
    return fail("InitDll failed");
  }
  return module;
#else
  std::string bundle = bundlePath;
  while (bundle.size() > 1 && bundle.back() == '/') bundle.pop_back();
  const size_t slash = bundle.find_last_of('/');
  std::string name = slash == std::string::npos ? bundle : bundle.substr(slash + 1);
  const std::string suffix = ".vst3";
  // e.g. /x/Foo.vst3/ gives the name Foo and the library /x/Foo.vst3/Contents/x86_64-linux/Foo.so;
  // a bare ".vst3" or any other suffix is refused before anything is opened.
  if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return fail("not a .vst3 bundle folder: " + bundlePath);
  name.resize(name.size() - suffix.size());

  std::unique_ptr<Module> module(new Module());
  module->mLibraryPath = bundle + "/Contents/x86_64-linux/" + name + ".so";
  // RTLD_NOW resolves every symbol at load, so unresolved ones fail here; RTLD_LOCAL keeps the
  // module's symbols out of lookups made for other libraries.
  module->mHandle = dlopen(module->mLibraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module->mHandle)
  {
    const char* why = dlerror();
    return fail(std::string("cannot load ") + module->mLibraryPath + ": " + (why ? why : "unknown error"));
  }
  module->mGetFactory = reinterpret_cast<GetFactoryProc>(dlsym(module->mHandle, "GetPluginFactory"));
  module->mEntry = reinterpret_cast<ModuleEntryProc>(dlsym(module->mHandle, "ModuleEntry"));
  module->mExit = reinterpret_cast<ModuleExitProc>(dlsym(module->mHandle, "ModuleExit"));
  if (!module->mGetFactory) return fail("the module exports no GetPluginFactory");
  if (!module->mEntry || !module->mExit) return fail("the module exports no ModuleEntry/ModuleExit");
  // ModuleEntry receives the library handle.
  if (!module->mEntry(module->mHandle))
  {
    module->mEntry = nullptr; // entry refused: no exit owed
    return fail("ModuleEntry failed");
  }
  return module;
#endif
}

Module::~Module()
{
  // The exit function runs only when entry succeeded, because a refused entry cleared mEntry, and
  // it runs before the library is unloaded.
  if (mExit && mEntry) mExit();
#if defined(_WIN32)
  if (mHandle) FreeLibrary(static_cast<HMODULE>(mHandle));
#elif defined(__SANITIZE_ADDRESS__)
  // Kept mapped under AddressSanitizer, so that leak reports at exit can
  // still name the module's functions.
#else
  if (mHandle) dlclose(mHandle);
#endif
}

void* Module::Symbol(const char* name) const
{
#if defined(_WIN32)
  // Null when no library is loaded or the name is not exported.
  return mHandle ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(mHandle), name)) : nullptr;
#else
  return mHandle ? dlsym(mHandle, name) : nullptr;
#endif
}

// ---------------------------------------------------------------- host objects

tresult PLUGIN_API HostApplication::getName(String128 name)
{
  // The name is cut to 127 UTF-16 units plus the terminator.
  ToUtf16(mName, name, 128);
  return kResultTrue;
}

bool ParamValueQueue::Add(int32 offset, ParamValue value)
{
  // Points are kept in the order added, without sorting by offset; once kMaxPoints are held,
  // further points are refused.
  if (mCount >= kMaxPoints) return false;
  mOffsets[mCount] = offset;
  mValues[mCount] = value;
  ++mCount;
  return true;
}

tresult PLUGIN_API ParamValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value)
{
  if (index < 0 || index >= mCount) return kInvalidArgument;
  sampleOffset = mOffsets[index];
  value = mValues[index];
  return kResultTrue;
}

tresult PLUGIN_API ParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index)
{
  if (!Add(sampleOffset, value)) return kResultFalse;
  // The point just added sits in the last used slot.
  index = mCount - 1;
  return kResultTrue;
}

tresult PLUGIN_API ParamValueQueue::queryInterface(const TUID iid, void** obj)
{
  QUERY_INTERFACE(iid, obj, FUnknown::iid, IParamValueQueue)
  QUERY_INTERFACE(iid, obj, IParamValueQueue::iid, IParamValueQueue)
  *obj = nullptr;
  return kNoInterface;
}

bool ParameterChanges::Add(ParamID id, ParamValue value, int32 offset)
{
  int32 index = 0;
  // Points for an id already present go into that id's queue, so repeated Adds for one parameter
  // stack up in a single queue.
  IParamValueQueue* queue = addParameterData(id, index);
  if (!queue) return false;
  return static_cast<ParamValueQueue*>(queue)->Add(offset, value);
}

IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index)
{
  if (index < 0 || index >= mCount) return nullptr;
  return &mQueues[index];
}

IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const ParamID& id, int32& index)
{
  // Linear search keeps one queue per parameter id.
  for (int32 i = 0; i < mCount; ++i)
  {
    if (mQueues[i].getParameterId() == id)
    {
      index = i;
      return &mQueues[i];
    }
  }
  if (mCount >= kMaxQueues) return nullptr;
  // Reset reuses a slot from an earlier round and tags it with the new id; once kMaxQueues ids are
  // in use, null is returned and the change is dropped.
  mQueues[mCount].Reset(id);
  index = mCount;
  return &mQueues[mCount++];
}

tresult PLUGIN_API ParameterChanges::queryInterface(const TUID iid, void** obj)
{
  QUERY_INTERFACE(iid, obj, FUnknown::iid, IParameterChanges)
  QUERY_INTERFACE(iid, obj, IParameterChanges::iid, IParameterChanges)
  *obj = nullptr;
  return kNoInterface;
}

namespace {
// A context menu that only notes that it popped up.
class RecordingContextMenu : public IContextMenu
{
public:
  // The handler is not owned and must outlive the menu.
  RecordingContextMenu(ComponentHandler* handler, ParamID id) : mHandler(handler), mId(id) {}
  virtual ~RecordingContextMenu() = default;

  int32 PLUGIN_API getItemCount() override { return 0; }
  tresult PLUGIN_API getItem(int32, Item&, IContextMenuTarget**) override { return kResultFalse; }
  tresult PLUGIN_API addItem(const Item&, IContextMenuTarget*) override { return kResultOk; }
  tresult PLUGIN_API removeItem(const Item&, IContextMenuTarget*) override { return kResultOk; }
  // Only records the call; no item is shown or chosen.
  tresult PLUGIN_API popup(UCoord x, UCoord y) override
  {
    HandlerCall call{HandlerCall::kPopup};
    call.id = mId;
    call.x = x;
    call.y = y;
    mHandler->Record(call);
    return kResultOk;
  }

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    QUERY_INTERFACE(iid, obj, FUnknown::iid, IContextMenu)
    QUERY_INTERFACE(iid, obj, IContextMenu::iid, IContextMenu)
    *obj = nullptr;
    return kNoInterface;
  }
  // The count starts at 1 for the reference handed out by createContextMenu, and the last release
  // deletes the menu.
  uint32 PLUGIN_API addRef() override { return ++mRefs; }
  uint32 PLUGIN_API release() override
  {
    const uint32 n = --mRefs;
    if (n == 0) delete this;
    return n;
  }

private:
  ComponentHandler* mHandler;
  ParamID mId;
  std::atomic<uint32> mRefs{1};
};
} // namespace

tresult PLUGIN_API ComponentHandler::beginEdit(ParamID id)
{
  Record({HandlerCall::kBegin, id});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::performEdit(ParamID id, ParamValue valueNormalized)
{
  Record({HandlerCall::kPerform, id, valueNormalized});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::endEdit(ParamID id)
{
  Record({HandlerCall::kEnd, id});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::restartComponent(int32 flags)
{
  // The restart flags are stored in the value field, with id 0.
  Record({HandlerCall::kRestart, 0, static_cast<ParamValue>(flags)});
  return kResultOk;
}

IContextMenu* PLUGIN_API ComponentHandler::createContextMenu(IPlugView*, const ParamID* paramID)
{
  // A null parameter pointer is recorded as id 0; the caller receives the menu's initial
  // reference.
  const ParamID id = paramID ? *paramID : 0;
  Record({HandlerCall::kContextMenu, id});
  return new RecordingContextMenu(this, id);
}

tresult PLUGIN_API ComponentHandler::queryInterface(const TUID iid, void** obj)
{
  QUERY_INTERFACE(iid, obj, FUnknown::iid, IComponentHandler)
  QUERY_INTERFACE(iid, obj, IComponentHandler::iid, IComponentHandler)
  QUERY_INTERFACE(iid, obj, IComponentHandler3::iid, IComponentHandler3)
  *obj = nullptr;
  return kNoInterface;
}

void ComponentHandler::Record(const HandlerCall& call)
{
  // The mutex lets the plug-in record from any thread while tests read the log; Calls returns a
  // copy taken under the lock.
  std::lock_guard<std::mutex> lock(mMutex);
  mCalls.push_back(call);
}

std::vector<HandlerCall> ComponentHandler::Calls() const
{
  std::lock_guard<std::mutex> lock(mMutex);
  return mCalls;
}

void ComponentHandler::ClearCalls()
{
  std::lock_guard<std::mutex> lock(mMutex);
  mCalls.clear();
}

std::string GestureFault(const std::vector<HandlerCall>& calls)
{
  // -1 means no gesture is open; only begin, perform and end calls are checked, and other kinds
  // pass. Example: begin 5, perform 5, begin 6 gives "call 2: begin 6 inside the gesture of 5",
  // while begin 5, perform 5, end 5 gives an empty string.
  long open = -1; // the parameter of the gesture in progress
  for (size_t i = 0; i < calls.size(); ++i)
  {
    const HandlerCall& c = calls[i];
    const long id = static_cast<long>(c.id);
    const std::string at = "call " + std::to_string(i) + ": ";
    if (c.kind == HandlerCall::kBegin && open >= 0)
      return at + "begin " + std::to_string(id) + " inside the gesture of " + std::to_string(open);
    if (c.kind == HandlerCall::kPerform && open != id)
      return at + "perform " + std::to_string(id) + " outside a gesture of its own";
    if (c.kind == HandlerCall::kEnd && open != id) return at + "end " + std::to_string(id) + " without its begin";
    if (c.kind == HandlerCall::kBegin) open = id;
    if (c.kind == HandlerCall::kEnd) open = -1;
  }
  return open >= 0 ? "the gesture of " + std::to_string(open) + " is left open" : "";
}

// ---------------------------------------------------------------- streams

tresult PLUGIN_API ByteStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
  // The count is zeroed first so that every failing path reports 0 bytes read.
  if (numBytesRead) *numBytesRead = 0;
  if (!buffer || numBytes < 0) return kInvalidArgument;
  const int64_t size = static_cast<int64_t>(mBytes.size());
  // Reading at or past the end gives 0 bytes and kResultOk; e.g. with 10 bytes at position 8, a
  // request for 4 copies 2 and moves to 10.
  const int64_t available = mPos < size ? size - mPos : 0;
  const int32 n = static_cast<int32>(std::min<int64_t>(numBytes, available));
  if (n > 0) std::memcpy(buffer, mBytes.data() + mPos, static_cast<size_t>(n));
  mPos += n;
  if (numBytesRead) *numBytesRead = n;
  // A short read counts as an error only when mErrorOnShortRead is set and at least one byte was
  // read.
  if (mErrorOnShortRead && n > 0 && n < numBytes) return kResultFalse;
  return kResultOk;
}

tresult PLUGIN_API ByteStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
  if (numBytesWritten) *numBytesWritten = 0;
  // Refusal is checked before the arguments, and *numBytesWritten stays 0.
  if (mRefuseWrites) return kResultFalse;
  if (!buffer || numBytes < 0) return kInvalidArgument;
  // Writing after a seek past the end zero-fills the gap, e.g. 4 bytes at position 6, writing 2,
  // gives 8 bytes with bytes 4 and 5 zero.
  if (mPos > static_cast<int64_t>(mBytes.size())) mBytes.resize(static_cast<size_t>(mPos), 0);
  const size_t end = static_cast<size_t>(mPos) + static_cast<size_t>(numBytes);
  if (end > mBytes.size()) mBytes.resize(end);
  std::memcpy(mBytes.data() + mPos, buffer, static_cast<size_t>(numBytes));
  mPos = static_cast<int64_t>(end);
  if (numBytesWritten) *numBytesWritten = numBytes;
  return kResultOk;
}

tresult PLUGIN_API ByteStream::seek(int64 pos, int32 mode, int64* result)
{
  if (mRefuseSeeks) return kResultFalse;
  int64_t target = pos;
  if (mode == kIBSeekCur) target = mPos + pos;
  else if (mode == kIBSeekEnd) target = static_cast<int64_t>(mBytes.size()) + pos;
  else if (mode != kIBSeekSet) return kInvalidArgument;
  // Seeking beyond the end is allowed; only a negative target fails, leaving the position and
  // *result unchanged.
  if (target < 0) return kResultFalse;
  mPos = target;
  if (result) *result = mPos;
  return kResultOk;
}

tresult PLUGIN_API ByteStream::tell(int64* pos)
{
  if (!pos) return kInvalidArgument;
  *pos = mPos;
  return kResultOk;
}

tresult PLUGIN_API ByteStream::queryInterface(const TUID iid, void** obj)
{
  QUERY_INTERFACE(iid, obj, FUnknown::iid, IBStream)
  QUERY_INTERFACE(iid, obj, IBStream::iid, IBStream)
  *obj = nullptr;
  return kNoInterface;
}

// ---------------------------------------------------------------- plug-in instance

std::unique_ptr<PluginInstance> PluginInstance::Create(IPluginFactory* factory, int classIndex, std::string* error,
                                                       const std::string& hostName)
{
  auto fail = [error](const std::string& why) -> std::unique_ptr<PluginInstance> {
    if (error) *error = why;
    return nullptr;
  };
  if (!factory) return fail("no factory");
  PClassInfo info;
  // classIndex selects a class of the factory, and its cid is used to create the component.
  if (factory->getClassInfo(classIndex, &info) != kResultOk) return fail("no class at that index");

  std::unique_ptr<PluginInstance> p(new PluginInstance());
  void* obj = nullptr;
  // When any step below fails, p's destructor releases whatever was created so far.
  if (factory->createInstance(info.cid, IComponent::iid, &obj) != kResultOk || !obj)
    return fail("the factory could not create the component");
  p->mComponent = static_cast<IComponent*>(obj);

  obj = nullptr;
  if (p->mComponent->queryInterface(IAudioProcessor::iid, &obj) != kResultOk || !obj)
    return fail("the component is no audio processor");
  p->mProcessor = static_cast<IAudioProcessor*>(obj);

  obj = nullptr;
  // When the component also implements IEditController, that single object serves as the
  // controller; otherwise the class named by getControllerClassId is created, and the host must
  // initialize and terminate it separately.
  if (p->mComponent->queryInterface(IEditController::iid, &obj) == kResultOk && obj)
  {
    p->mController = static_cast<IEditController*>(obj);
  }
  else
  {
    TUID controllerId;
    if (p->mComponent->getControllerClassId(controllerId) != kResultOk ||
        factory->createInstance(controllerId, IEditController::iid, &obj) != kResultOk || !obj)
      return fail("no edit controller");
    p->mController = static_cast<IEditController*>(obj);
    p->mSeparateController = true;
  }

  // One host context serves both objects; an empty name uses HostApplication's default
  // constructor.
  p->mHostApp = hostName.empty() ? new HostApplication() : new HostApplication(hostName);
  if (p->mComponent->initialize(p->mHostApp) != kResultOk) return fail("initialize failed");
  if (p->mSeparateController && p->mController->initialize(p->mHostApp) != kResultOk)
    return fail("controller initialize failed");
  // The handler is a member, so it lives as long as the instance; the destructor detaches it
  // before anything else is torn down.
  p->mController->setComponentHandler(&p->mHandler);
  return p;
}

PluginInstance::~PluginInstance()
{
  // Teardown runs in reverse of setup: processing stops, the handler is detached, a separate
  // controller is terminated before the component, the interfaces are released, and the host
  // context goes last because both objects may use it until they are terminated.
  Stop();
  if (mController) mController->setComponentHandler(nullptr);
  if (mSeparateController && mController) mController->terminate();
  if (mComponent && mHostApp) mComponent->terminate();
  if (mController) mController->release();
  if (mProcessor) mProcessor->release();
  if (mComponent) mComponent->release();
  delete mHostApp;
}

int PluginInstance::ParamCount() const
{
  return mController->getParameterCount();
}

ParameterInfo PluginInstance::ParamInfo(int index) const
{
  ParameterInfo info = {};
  mController->getParameterInfo(index, info);
  return info;
}

std::string PluginInstance::ParamTitle(int index) const
{
  ParameterInfo info = ParamInfo(index);
  return ToUtf8(info.title);
}

bool PluginInstance::FindParam(const std::string& title, ParamID* id) const
{
  // Compares UTF-8 titles and returns the first match; each round asks the controller again for
  // the count and the info.
  for (int i = 0; i < ParamCount(); ++i)
  {
    ParameterInfo info = ParamInfo(i);
    if (ToUtf8(info.title) == title)
    {
      if (id) *id = info.id;
      return true;
    }
  }
  return false;
}

std::string PluginInstance::ValueText(ParamID id, ParamValue normalized) const
{
  String128 text = {};
  if (mController->getParamStringByValue(id, normalized, text) != kResultOk) return "<none>";
  return ToUtf8(text);
}

bool PluginInstance::TextToValue(ParamID id, const std::string& text, ParamValue* normalized) const
{
  String128 buf = {};
  // Text longer than 127 UTF-16 units is cut before the controller sees it.
  ToUtf16(text, buf, 128);
  ParamValue v = 0.0;
  if (mController->getParamValueByString(id, buf, v) != kResultOk) return false;
  if (normalized) *normalized = v;
  return true;
}

ParamValue PluginInstance::Normalized(ParamID id) const
{
  return mController->getParamNormalized(id);
}

double PluginInstance::Plain(ParamID id) const
{
  return mController->normalizedParamToPlain(id, mController->getParamNormalized(id));
}

void PluginInstance::SetParam(ParamID id, ParamValue normalized)
{
  // Setting both keeps the controller and the processor's next block in agreement.
  mController->setParamNormalized(id, normalized);
  QueueParam(id, normalized);
}

void PluginInstance::QueueParam(ParamID id, ParamValue normalized, int32 offset)
{
  // The change waits in mChanges until the next Process or Flush; Add's result is ignored, so a
  // change that does not fit is dropped.
  mChanges.Add(id, normalized, offset);
}

bool PluginInstance::SetChannels(int channels)
{
  // 1 selects mono and any other count stereo, for the single input bus and output bus alike;
  // mChannels changes only when the processor answers exactly kResultTrue.
  SpeakerArrangement arr = channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
  SpeakerArrangement out = arr;
  if (mProcessor->setBusArrangements(&arr, 1, &out, 1) != kResultTrue) return false;
  mChannels = channels;
  return true;
}

ProcessSetup PluginInstance::MakeSetup(double sampleRate, int maxBlock, int sampleSize)
{
  ProcessSetup setup = {};
  setup.processMode = kRealtime;
  setup.symbolicSampleSize = sampleSize;
  setup.maxSamplesPerBlock = maxBlock;
  setup.sampleRate = sampleRate;
  return setup;
}

bool PluginInstance::Start(double sampleRate, int maxBlock, int sampleSize)
{
  ProcessSetup setup = MakeSetup(sampleRate, maxBlock, sampleSize);
  // setupProcessing comes before setActive(true), then setProcessing(true), whose answer is not
  // checked; mSampleSize is kept for Flush.
  if (mProcessor->setupProcessing(setup) != kResultOk) return false;
  if (mComponent->setActive(true) != kResultOk) return false;
  mProcessor->setProcessing(true);
  mSampleSize = sampleSize;
  mActive = true;
  return true;
}

void PluginInstance::Stop()
{
  // Does nothing unless Start succeeded, so repeated calls, including the destructor's, have no
  // effect.
  if (!mActive) return;
  mProcessor->setProcessing(false);
  mComponent->setActive(false);
  mActive = false;
}

template <class T> tresult PluginInstance::ProcessBlock(T** in, T** out, int nFrames, const ProcessOptions& options)
{
  AudioBusBuffers inBus = {};
  AudioBusBuffers outBus = {};
  // A negative count in options means the count set by SetChannels is used.
  inBus.numChannels = options.inChannels >= 0 ? options.inChannels : mChannels;
  outBus.numChannels = options.outChannels >= 0 ? options.outChannels : mChannels;
  ProcessData data;
  data.processMode = kRealtime;
  data.numSamples = nFrames;
  data.numInputs = 1;
  data.numOutputs = 1;
  data.inputs = &inBus;
  data.outputs = &outBus;
  // float selects 32-bit buffers and double 64-bit; the channel pointers are reinterpreted and
  // passed as they are.
  if constexpr (sizeof(T) == sizeof(float))
  {
    data.symbolicSampleSize = kSample32;
    inBus.channelBuffers32 = reinterpret_cast<Sample32**>(in);
    outBus.channelBuffers32 = reinterpret_cast<Sample32**>(out);
  }
  else
  {
    data.symbolicSampleSize = kSample64;
    inBus.channelBuffers64 = reinterpret_cast<Sample64**>(in);
    outBus.channelBuffers64 = reinterpret_cast<Sample64**>(out);
  }
  // Null instead of an empty list when nothing is queued; the queue is cleared after process
  // whatever the result, so each change is delivered once.
  data.inputParameterChanges = mChanges.Empty() ? nullptr : &mChanges;
  data.processContext = options.context;
  const tresult result = mProcessor->process(data);
  mChanges.Clear();
  return result;
}

tresult PluginInstance::Process(float** in, float** out, int nFrames, const ProcessOptions& options)
{
  return ProcessBlock(in, out, nFrames, options);
}

tresult PluginInstance::Process(double** in, double** out, int nFrames, const ProcessOptions& options)
{
  return ProcessBlock(in, out, nFrames, options);
}

tresult PluginInstance::Flush()
{
  // A zero-sample call with no buses delivers queued parameter changes without audio; the sample
  // size comes from the last Start.
  ProcessData data;
  data.symbolicSampleSize = mSampleSize;
  data.numSamples = 0;
  data.inputParameterChanges = mChanges.Empty() ? nullptr : &mChanges;
  const tresult result = mProcessor->process(data);
  mChanges.Clear();
  return result;
}

namespace {
std::vector<uint8_t> BytesOf(const MemoryStream& stream)
{
  const auto* p = reinterpret_cast<const uint8_t*>(stream.getData());
  // A stream without data gives an empty vector.
  return p ? std::vector<uint8_t>(p, p + stream.getSize()) : std::vector<uint8_t>();
}
} // namespace

std::vector<uint8_t> PluginInstance::ComponentState() const
{
  MemoryStream stream;
  // A failing getState also yields an empty vector, so callers cannot tell it apart from an empty
  // state.
  if (mComponent->getState(&stream) != kResultOk) return {};
  return BytesOf(stream);
}

std::vector<uint8_t> PluginInstance::ControllerState() const
{
  MemoryStream stream;
  if (mController->getState(&stream) != kResultOk) return {};
  return BytesOf(stream);
}

tresult PluginInstance::SetComponentState(const std::vector<uint8_t>& bytes)
{
  MemoryStream stream;
  // The bytes are written and the stream is rewound so the plug-in reads from the start; empty
  // input gives an empty stream.
  if (!bytes.empty()) stream.write(const_cast<uint8_t*>(bytes.data()), static_cast<int32>(bytes.size()), nullptr);
  stream.seek(0, IBStream::kIBSeekSet, nullptr);
  return mComponent->setState(&stream);
}

tresult PluginInstance::SetControllerState(const std::vector<uint8_t>& bytes)
{
  MemoryStream stream;
  if (!bytes.empty()) stream.write(const_cast<uint8_t*>(bytes.data()), static_cast<int32>(bytes.size()), nullptr);
  stream.seek(0, IBStream::kIBSeekSet, nullptr);
  return mController->setState(&stream);
}

tresult PluginInstance::SyncControllerToComponentState(const std::vector<uint8_t>& bytes)
{
  MemoryStream stream;
  if (!bytes.empty()) stream.write(const_cast<uint8_t*>(bytes.data()), static_cast<int32>(bytes.size()), nullptr);
  stream.seek(0, IBStream::kIBSeekSet, nullptr);
  // Passes component state bytes to the controller's setComponentState, in the same way the
  // component's own state is set above.
  return mController->setComponentState(&stream);
}

IPlugView* PluginInstance::CreateView() const
{
  return mController->createView(ViewType::kEditor);
}

} // namespace olhost
