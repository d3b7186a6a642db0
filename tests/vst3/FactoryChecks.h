/*
 * Checks, with gtest, that a VST 3 factory reports the expected vendor, class and identity, for
 * any factory handed in. FieldIs compares one fixed-size text field with a string and demands
 * zeros after it; ExpectFactoryInfo and ExpectClassInfo apply it to the factory information and to
 * all three class-information forms. ExpectFactoryReuseAndRecreation takes the factory getter
 * itself, follows the reference count down to zero, and then runs both other checks on the new
 * factory.
 */
#pragma once
// Checks of a factory's information and class, the same for the bundle and
// the in-process flavours.

#include "ClassIdentity.h"
#include "TestHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace factorychecks {

// A text field holds exactly `text`, zero-terminated and zero-filled.
template <class Char, size_t N> ::testing::AssertionResult FieldIs(const Char (&field)[N], const std::string& text)
{
  // Reads up to the first zero or the end of the array; each unit is cast to char, so the 16-bit
  // fields of the Unicode class information compare against the same narrow strings.
  std::string got;
  size_t i = 0;
  for (; i < N && field[i]; ++i) got += static_cast<char>(field[i]);
  if (got != text) return ::testing::AssertionFailure() << "holds \"" << got << "\", expected \"" << text << "\"";
  // Every element after the text must be zero, e.g. "Fx|Tools" in a larger array needs zeros from
  // index 8 on.
  for (; i < N; ++i)
    if (field[i]) return ::testing::AssertionFailure() << "not zero-filled at " << i;
  return ::testing::AssertionSuccess();
}

inline void ExpectFactoryInfo(Steinberg::IPluginFactory* factory)
{
  Steinberg::PFactoryInfo info;
  ASSERT_EQ(factory->getFactoryInfo(&info), Steinberg::kResultOk);
  EXPECT_TRUE(FieldIs(info.vendor, identity::kVendor));
  EXPECT_TRUE(FieldIs(info.url, identity::kUrl));
  EXPECT_TRUE(FieldIs(info.email, identity::kEmail));
  // The flags must equal both the SDK's kUnicode and the plain number 16.
  EXPECT_EQ(info.flags, Steinberg::PFactoryInfo::kUnicode);
  EXPECT_EQ(info.flags, 16);
  EXPECT_EQ(factory->getFactoryInfo(nullptr), Steinberg::kInvalidArgument);
}

// The one class in all three forms of class information.
inline void ExpectClassInfo(Steinberg::IPluginFactory* factory, Platform platform)
{
  using namespace Steinberg;
  const auto cid = identity::ClassIdBytes(platform);
  ASSERT_EQ(factory->countClasses(), 1);

  PClassInfo info;
  ASSERT_EQ(factory->getClassInfo(0, &info), kResultOk);
  EXPECT_EQ(std::memcmp(info.cid, cid.data(), 16), 0);
  EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
  EXPECT_TRUE(FieldIs(info.category, identity::kCategory));
  EXPECT_TRUE(FieldIs(info.name, identity::kName));

  FUnknownPtr<IPluginFactory2> f2(factory);
  ASSERT_TRUE(f2);
  PClassInfo2 info2;
  ASSERT_EQ(f2->getClassInfo2(0, &info2), kResultOk);
  EXPECT_EQ(std::memcmp(info2.cid, cid.data(), 16), 0);
  EXPECT_EQ(info2.cardinality, 0x7FFFFFFF);
  EXPECT_TRUE(FieldIs(info2.category, identity::kCategory));
  EXPECT_TRUE(FieldIs(info2.name, identity::kName));
  EXPECT_EQ(info2.classFlags, 2u);
  EXPECT_TRUE(FieldIs(info2.subCategories, identity::kSubCategories));
  EXPECT_TRUE(FieldIs(info2.vendor, ""));
  EXPECT_TRUE(FieldIs(info2.version, identity::kVersion));
  EXPECT_TRUE(FieldIs(info2.sdkVersion, identity::kSdkVersion));

  FUnknownPtr<IPluginFactory3> f3(factory);
  ASSERT_TRUE(f3);
  PClassInfoW infoW;
  ASSERT_EQ(f3->getClassInfoUnicode(0, &infoW), kResultOk);
  EXPECT_EQ(std::memcmp(infoW.cid, cid.data(), 16), 0);
  EXPECT_EQ(infoW.cardinality, 0x7FFFFFFF);
  EXPECT_TRUE(FieldIs(infoW.category, identity::kCategory));
  EXPECT_TRUE(FieldIs(infoW.name, identity::kName));
  EXPECT_EQ(infoW.classFlags, 2u);
  EXPECT_TRUE(FieldIs(infoW.subCategories, identity::kSubCategories));
  EXPECT_TRUE(FieldIs(infoW.vendor, ""));
  EXPECT_TRUE(FieldIs(infoW.version, identity::kVersion));
  EXPECT_TRUE(FieldIs(infoW.sdkVersion, identity::kSdkVersion));

  // No class beyond the one, in any form.
  for (int32 index : {1, -1})
  {
    // Index 1 is just past the one class and -1 is negative; each form must answer both with
    // something other than kResultOk.
    EXPECT_NE(factory->getClassInfo(index, &info), kResultOk);
    EXPECT_NE(f2->getClassInfo2(index, &info2), kResultOk);
    EXPECT_NE(f3->getClassInfoUnicode(index, &infoW), kResultOk);
  }
}

// Two calls give the same factory, one more reference each; after the last
// release the next call makes a new one that reports the same class.
inline void ExpectFactoryReuseAndRecreation(Steinberg::IPluginFactory* (*getFactory)(), Platform platform)
{
  Steinberg::IPluginFactory* a = getFactory();
  Steinberg::IPluginFactory* b = getFactory();
  ASSERT_TRUE(a);
  EXPECT_EQ(a, b);
  // a and b are the same factory holding two references, so addRef returns 3 and the three
  // releases count 2, 1, 0.
  EXPECT_EQ(a->addRef(), 3u);
  EXPECT_EQ(a->release(), 2u);
  EXPECT_EQ(b->release(), 1u);
  EXPECT_EQ(a->release(), 0u);

  Steinberg::IPluginFactory* c = getFactory();
  ASSERT_TRUE(c);
  // c goes back to one reference here so that the final release below must reach 0.
  EXPECT_EQ(c->addRef(), 2u) << "a fresh factory starts with the caller's one reference";
  c->release();
  ExpectClassInfo(c, platform);
  ExpectFactoryInfo(c);
  EXPECT_EQ(c->release(), 0u);
}

} // namespace factorychecks
