#pragma once
#include "AAX.h"

#include <atomic>

// Reference counting for the plug-in's host-facing objects. An object starts
// with one reference (the creator's, handed to the host) and deletes itself,
// through its virtual destructor, when the last one is released. The module
// counts its live objects so that it can tell the host whether it may unload.
class CACFUnknown
{
public:
  CACFUnknown(const CACFUnknown&) = delete;
  CACFUnknown& operator=(const CACFUnknown&) = delete;

  uint32_t InternalAddRef();
  uint32_t InternalRelease();
  uint32_t RefCount() const { return mRefCount.load(); }

  // Objects of the module that are alive now.
  static int32_t LiveObjects() { return sLiveObjects.load(); }

protected:
  CACFUnknown();
  virtual ~CACFUnknown();

private:
  std::atomic<uint32_t> mRefCount{1};
  static std::atomic<int32_t> sLiveObjects;
};
