#pragma once
// The identity the factory must report, shared by the bundle tests and the
// in-process flavour tests.

#include "Platform.h"

#include <array>
#include <cstdint>

namespace identity {

inline constexpr const char* kVendor = "Orvane";
inline constexpr const char* kUrl = "www.orvane.example";
inline constexpr const char* kEmail = "support@orvane.example";
inline constexpr const char* kCategory = "Audio Module Class";
inline constexpr const char* kName = "OrvaneLumetrim";
inline constexpr const char* kSubCategories = "Fx|Tools";
inline constexpr const char* kVersion = "1.2.1";
inline constexpr const char* kSdkVersion = "VST 3.7.12";

// The class ID of each flavour, byte by byte.
inline std::array<uint8_t, 16> ClassIdBytes(Platform platform)
{
  if (platform == Platform::Windows)
    return {0x0D, 0xE7, 0xAE, 0xF2, 0xDE, 0x00, 0x4E, 0x4F, 'O', 'r', 'v', 'n', 'O', 'r', 'L', 'm'};
  return {0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E, 'O', 'r', 'v', 'n', 'O', 'r', 'L', 'm'};
}

} // namespace identity
