#pragma once
// Saved-state blocks for tests: built field by field, little-endian, and
// read back the same way.

#include <cstdint>
#include <cstring>
#include <vector>

namespace statetest {

constexpr int kNumParams = 13;

// Plain default values in index order.
constexpr double kDefaults[kNumParams] = {0, 0, 0, 0, 0, 0, 0, 0.0, -6.0, 0.0, 100.0, 0, 0};
// Plain ranges in index order.
constexpr double kMin[kNumParams] = {0, 0, 0, 0, 0, 0, 0, -60.0, -60.0, -100.0, 0.0, 0, 0};
constexpr double kMax[kNumParams] = {1, 1, 3, 1, 1, 1, 1, 60.0, 0.0, 100.0, 200.0, 1, 1};

struct Writer
{
  std::vector<uint8_t> bytes;
  Writer& I32(int32_t v)
  {
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    bytes.insert(bytes.end(), b, b + 4);
    return *this;
  }
  Writer& F64(double v)
  {
    uint8_t b[8];
    std::memcpy(b, &v, 8);
    bytes.insert(bytes.end(), b, b + 8);
    return *this;
  }
  Writer& Values(const double* v, int n)
  {
    for (int i = 0; i < n; ++i) F64(v[i]);
    return *this;
  }
};

// A whole block: [count] values bypass.
inline std::vector<uint8_t> Block(bool withCount, const double* values, int32_t bypass, int32_t count = kNumParams)
{
  Writer w;
  if (withCount) w.I32(count);
  w.Values(values, kNumParams).I32(bypass);
  return w.bytes;
}

inline int32_t I32At(const std::vector<uint8_t>& b, size_t pos)
{
  int32_t v = 0;
  if (pos + 4 <= b.size()) std::memcpy(&v, b.data() + pos, 4);
  return v;
}

inline double F64At(const std::vector<uint8_t>& b, size_t pos)
{
  double v = 0;
  if (pos + 8 <= b.size()) std::memcpy(&v, b.data() + pos, 8);
  return v;
}

// The values of a block as the plug-in writes it.
inline std::vector<double> ValuesOf(const std::vector<uint8_t>& b, bool withCount)
{
  std::vector<double> v;
  const size_t start = withCount ? 4 : 0;
  for (int i = 0; i < kNumParams; ++i) v.push_back(F64At(b, start + 8 * static_cast<size_t>(i)));
  return v;
}

inline int32_t BypassOf(const std::vector<uint8_t>& b, bool withCount)
{
  return I32At(b, (withCount ? 4 : 0) + 8 * kNumParams);
}

} // namespace statetest
