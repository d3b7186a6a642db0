/*
 * Implements the atomic per-object reference count and the module-wide live-object count.
 */
#include "CACFUnknown.h"

std::atomic<int32_t> CACFUnknown::sLiveObjects{0};

CACFUnknown::CACFUnknown()
{
  sLiveObjects.fetch_add(1);
}

CACFUnknown::~CACFUnknown()
{
  sLiveObjects.fetch_sub(1);
}

uint32_t CACFUnknown::InternalAddRef()
{
  return mRefCount.fetch_add(1) + 1;
}

uint32_t CACFUnknown::InternalRelease()
{
  const uint32_t left = mRefCount.fetch_sub(1) - 1;
  // The last release deletes through the virtual destructor, which lowers the live count.
  if (left == 0) delete this;
  return left;
}
