#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

// Growable byte buffer that saved state is written into and read from.
// Readers address it by byte position; -1 means that the data ran short.
class ByteChunk
{
public:
  ByteChunk() = default;

  int Size() const { return static_cast<int>(mBytes.size()); }
  const uint8_t* GetBytes() const { return mBytes.data(); }
  uint8_t* GetBytes() { return mBytes.data(); }
  void Clear() { mBytes.clear(); }
  void Resize(int n) { mBytes.resize(n < 0 ? 0 : static_cast<size_t>(n)); }

  // Appends n bytes; returns the new size.
  int PutBytes(const void* data, int n)
  {
    if (n > 0)
    {
      const uint8_t* p = static_cast<const uint8_t*>(data);
      mBytes.insert(mBytes.end(), p, p + n);
    }
    return Size();
  }

  template <class T> int Put(const T* value) { return PutBytes(value, sizeof(T)); }

  // Reads n bytes at startPos; returns the position after them, or -1 (and
  // leaves data untouched) when fewer than n bytes remain or startPos < 0.
  int GetBytes(void* data, int n, int startPos) const
  {
    if (startPos < 0 || n < 0 || startPos > Size() || Size() - startPos < n) return -1;
    if (n > 0) std::memcpy(data, mBytes.data() + startPos, static_cast<size_t>(n));
    return startPos + n;
  }

  template <class T> int Get(T* value, int startPos) const { return GetBytes(value, sizeof(T), startPos); }

  bool IsEqual(const ByteChunk& other) const { return mBytes == other.mBytes; }

private:
  std::vector<uint8_t> mBytes;
};
