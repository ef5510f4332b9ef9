// The safety parameter string of the bundled safety class and the simulated drive's
// module image, the "<UPID>" references of help texts, and the application flags.
#include <gtest/gtest.h>

#include "DriveImage.h"
#include "ParameterTreeFixture.h"
#include "TestUtil.h"
#include "runtime/settings/ApplicationState.h"

namespace vt::test {
namespace {

class SafetyParameters : public ParameterTreeTest {
 protected:
  // The help texts' references to the tree's own parameters.
  TParameterService::TUPIDReference OwnReference() const {
    return [this](std::int32_t UPID) { return Service->UPIDReference(UPID); };
  }
};

// The defaults as the string holds them: by the sort keys as texts (00, 02, 04, 05, 09,
// 0A, 100, 10, 11, 12, EF), numbers highest byte first, the texts filled to their size;
// the check left out.
const std::string DefaultString = std::string("\x00\x03\xD0\x90", 4) + "\x01\xF4" + "\x01\xE0" + "\xFF\x38" +
                                  std::string("Zone A\0\0\0\0\0\0", 12) + std::string("\x00\x01\x86\xA0", 4) +
                                  "\xFF\x9C" + "\x14" + std::string("SAFE\0\0\0\0", 8) + "\x01" + "\x01";

TEST_F(SafetyParameters, StringOrderAndRoundTrip) {
  LoadBundled("VXOS_VX2_V4S1_0");
  Service->DefaultParameterOffline(0x10);
  EXPECT_EQ(Service->GetSafetyParameters(), DefaultString);
  EXPECT_TRUE(Service->AreSafetyParsActual());

  // The module's string carries the check at its end; it is taken, and left out again.
  const std::string module = std::string("\x00\x00\x00\x2A", 4) + std::string("\x01\x02", 2) +
                             std::string("\x00\x3C", 2) + std::string("\x00\x05", 2) +
                             std::string("North\0\0\0\0\0\0\0", 12) + std::string("\x00\x00\x00\x07", 4) +
                             std::string("\x00\x05", 2) + "\x09" + std::string("Guard\0\0\0", 8) +
                             std::string("\x00", 1) + std::string("\x00", 1) + "\x12\x34\x56\x78";
  Service->SetSafetyParameters(module, true);
  EXPECT_EQ(Service->GetSafetyParameters(), module.substr(0, module.size() - 4));
  const std::pair<std::int32_t, std::int64_t> values[] = {
      {16406, 42}, {16400, 0x0102}, {16409, 60}, {16410, 5}, {16401, 7},
      {16402, 5},  {16403, 9},      {16405, 0},  {16408, 0}, {18382, 0x12345678}};
  for (const auto& [upid, value] : values) EXPECT_EQ(Find(upid)->GetIntValue(), value) << upid;
  EXPECT_EQ(Find(16404)->GetStrValue(), "Guard");
  EXPECT_EQ(Find(16407)->GetStrValue(), "North");
  EXPECT_TRUE(Find(16400)->GetAttrFlag(AttrValid) && Find(16400)->GetAttrFlag(AttrChanged));
  EXPECT_TRUE(Service->DataChanged() && Service->FlagChanged());
  EXPECT_TRUE(Service->AreSafetyParsActual());

  // Without the login flag only the committed values follow: the new values differ, except
  // where only the check differs.
  std::string other = module;
  other.back() = '\x79';
  Service->SetSafetyParameters(other, false);
  EXPECT_TRUE(Service->AreSafetyParsActual());
  other[28] = '\x0A';
  Service->SetSafetyParameters(other, false);
  EXPECT_FALSE(Service->AreSafetyParsActual());
  EXPECT_EQ(Service->GetSafetyParameters(), module.substr(0, module.size() - 4));

  // A string that ends early gives a parameter across its end a part.
  Service->SetSafetyParameters(module.substr(0, 33), true);
  EXPECT_EQ(Find(16403)->GetIntValue(), 9);
  EXPECT_EQ(Find(16404)->GetStrValue(), "Guar");
}

// The simulated drive's safety module holds the bundled defaults, each value where the
// description's position puts it, and the check after them.
TEST_F(SafetyParameters, ModuleImageOfTheSimulatedDrive) {
  LoadBundled("VXOS_VX2_V4S1_0");
  Service->DefaultParameterOffline(0x10);
  std::string image;
  for (const drivesim::TSafetyParameter& p : drivesim::SafetyParameters()) {
    TParameter* node = nullptr;
    Service->ForEachParameter([&](TParameter* Node, bool& Stop) {
      if (Node->IsSafetyParameter() && Node->MasterUPID() < 0xFFFF && Node->SafetyParIndex() == p.Id) {
        node = Node;
        Stop = true;
      }
    });
    ASSERT_NE(node, nullptr) << p.Id;
    EXPECT_EQ(node->SafetyParPosition(), static_cast<std::int32_t>(image.size())) << p.Id;
    EXPECT_EQ(static_cast<std::size_t>(node->GetSize()), p.Default.size()) << p.Id;
    image += p.Default;
  }
  EXPECT_EQ(image, Service->GetSafetyParameters());
  EXPECT_EQ(Find(18382)->SafetyParPosition(), static_cast<std::int32_t>(image.size()));
}

TEST_F(SafetyParameters, HelpTextReferences) {
  Load({Record("Value", 1000, 1, "Drive name", {{"Value", "1"}, {"DEVICE_UPID", "900"}}),
        Record("Value", 1001, 1, "Texts",
               {{"Value", "1"},
                {"HelpTextDict",
                 "[D /English 'See <UPID>01000, <UPID>0100x, <UPID>09999 and <UPID>01000.' "
                 "/German '<UPID>01000' /French 'ends <UPID>1000' /Dutch 'no tag']"}})});
  ApplicationState().UPIDDispMode = "HEX";
  Service->ReplaceMasterUPID(OwnReference());
  const std::pair<const char*, const char*> texts[] = {
      {"English", "See 0384h (Drive name), 0100x, 09999 and 0384h (Drive name)."},
      {"German", "0384h (Drive name)"},
      {"French", "ends 0384h (Drive name)"},
      {"Dutch", "no tag"}};
  for (const auto& [language, text] : texts) EXPECT_EQ(Find(1001)->PropList().GetInfoStr(language), text);
  // Decimal UPIDs where the program shows them so.
  Find(1001)->PropList().ReplaceInfoStr("German", "<UPID>01000");
  ApplicationState().UPIDDispMode = "DEC";
  Service->ReplaceMasterUPID(OwnReference());
  EXPECT_EQ(Find(1001)->PropList().GetInfoStr("German"), "900 (Drive name)");
  ApplicationState().UPIDDispMode = "HEX";
}

// Every reference of the bundled help texts names a parameter of the bundled trees.
TEST_F(SafetyParameters, BundledHelpTextsResolve) {
  for (const char* name : {"VXOS_VX2_V4S1_0", "VXMC_VX2_V4S1_0", "VXIFETH_VX2_V2S0_0", "VXAPSERVO_VX2_V3S2_0"})
    LoadBundled(name);
  Service->ReplaceMasterUPID(OwnReference());
  int texts = 0;
  Service->ForEachParameter([&](TParameter* Node, bool&) {
    for (int i = 0; i < Node->PropList().GetNoOfInfoStr(); ++i) {
      const AnsiString text = Node->PropList().GetInfoStr(Node->PropList().GetLanguageWithIndex(i));
      EXPECT_EQ(text.find("<UPID>"), AnsiString::npos) << text;
      ++texts;
    }
  });
  EXPECT_GT(texts, 0);
  EXPECT_NE(Find(16400)->PropList().GetInfoStr("English").find("1000h (Maximum velocity)"), AnsiString::npos);
}

TEST_F(SafetyParameters, ApplicationFlags) {
  Service->FApplicationFlagList = {"SaveAllVariables=1", "Empty=", "Text=on", "Large=250"};
  const std::pair<const char*, std::int32_t> flags[] = {{"SaveAllVariables", 1}, {"Empty", 0},   {"Text", 0},
                                                        {"Large", 250},          {"Missing", 0}, {"Save", 0}};
  for (const auto& [name, value] : flags) EXPECT_EQ(Service->GetApplicationFlag(name), value) << name;
}

}  // namespace
}  // namespace vt::test
