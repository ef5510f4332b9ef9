/*
 * Builds login objects from string dictionaries and checks the fields their constructors fill. A
 * fixture helper makes each dictionary, and the tests then cover complete input, default
 * construction without a dictionary, and input that makes the constructor throw.
 */
#include "comm/login/LoginObjects.h"

#include <gtest/gtest.h>

#include "RefCountedTest.h"
#include "sl/values/Dictionary.h"
#include "sl/values/Scalars.h"

using namespace vt;

namespace {

class LoginObjectsTest : public RefCountedTest {
 protected:
  // A dictionary of the given string entries.
  TRef<TSLDictionary> Dict(std::initializer_list<std::pair<const char16_t*, const char16_t*>> Entries) {
    auto d = MakeRef<TSLDictionary>();
    for (const auto& [name, value] : Entries) d->SetStrWithName(name, value);
    return d;
  }
};

TEST_F(LoginObjectsTest, ReadFromTheirDictionaries) {
  const auto profile = Dict({{u"Name", u"VorlixOnline"},
                             {u"Caption", u"Online"},
                             {u"Select", u"Device"},
                             {u"Commander", u"Commander1"},
                             {u"Other", u"ignored"}});
  // The extra entry "Other" must not disturb construction: keys the profile doesn't use are
  // tolerated, while a missing one throws.
  const TLoginProfile p(*profile);
  EXPECT_EQ(p.FName, u"VorlixOnline");
  EXPECT_EQ(p.FCaption, u"Online");
  EXPECT_EQ(p.FSelect, u"Device");
  EXPECT_EQ(p.FCommander, u"Commander1");
  // Keys compare without regard to case.
  const TLoginDevicePort port(*Dict({{u"name", u"COM3"}, {u"CAPTION", u"COM3"}, {u"PortType", u"RS"}}));
  // The temporary reference to the dictionary is gone by now, so these reads depend on what the
  // constructor took over.
  EXPECT_EQ(port.FName, u"COM3");
  EXPECT_EQ(port.FPortType, u"RS");
}

TEST_F(LoginObjectsTest, WithoutADictionary) {
  const TLoginObject object;
  EXPECT_EQ(object.FName, u"NewName");
  EXPECT_EQ(object.FCaption, u"NewCaption");
  const TLoginDevicePort port;
  EXPECT_EQ(port.FName, u"NewName");
  EXPECT_EQ(port.FPortType, u"generic");
}

TEST_F(LoginObjectsTest, MissingKeyOrAnotherClassRaises) {
  // Every key but Commander is present, so the message can name only that one.
  EXPECT_THROW_MSG(TLoginProfile(*Dict({{u"Name", u"N"}, {u"Caption", u"C"}, {u"Select", u"S"}})),
                   "TSLDictionary error: no object named Commander");
  EXPECT_THROW_MSG(TLoginDevicePort(*Dict({{u"Name", u"N"}, {u"Caption", u"C"}})),
                   "TSLDictionary error: no object named PortType");
  // Caption is supplied so that the integer under Name is the sole defect: the key is found, but
  // its value isn't a string object, giving a typecast error instead of a missing-name error.
  auto numbered = Dict({{u"Caption", u"C"}});
  numbered->SetIntWithName(u"Name", 1);
  EXPECT_THROW_MSG(TLoginObject{*numbered}, "Invalid class typecast");
}

}  // namespace
