#pragma once
#include "AAX.h"

#include <cstddef>

// One saved-state chunk as host and plug-in pass it. The host allocates the
// header plus the data (AAX_ChunkAllocSize of the size GetChunkSize gave) and
// sets fChunkID. fSize counts the bytes of fData: when the host asks for a
// chunk it holds the capacity the host allocated, and the plug-in replaces it
// with the length it wrote; when the host hands a chunk in it holds the length
// of the data that follows.
struct AAX_SPlugInChunk
{
  int32_t fSize;
  int32_t fVersion;
  AAX_CTypeID fChunkID;
  char fName[32];
  unsigned char fData[1]; // fSize bytes
};

inline unsigned char* AAX_ChunkData(AAX_SPlugInChunk* chunk)
{
  return reinterpret_cast<unsigned char*>(chunk) + offsetof(AAX_SPlugInChunk, fData);
}

inline const unsigned char* AAX_ChunkData(const AAX_SPlugInChunk* chunk)
{
  return reinterpret_cast<const unsigned char*>(chunk) + offsetof(AAX_SPlugInChunk, fData);
}

// Bytes to allocate for a chunk whose data holds dataSize bytes.
constexpr size_t AAX_ChunkAllocSize(size_t dataSize)
{
  return offsetof(AAX_SPlugInChunk, fData) + dataSize < sizeof(AAX_SPlugInChunk)
           ? sizeof(AAX_SPlugInChunk)
           : offsetof(AAX_SPlugInChunk, fData) + dataSize;
}
