// The bundled description files as the parameter views read them: the display mode of
// every value.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "ParameterTreeFixture.h"
#include "parameters/values/ParameterKinds.h"
#include "parameters/values/UnitValueRecord.h"

namespace vt::test {
namespace {

const std::filesystem::path FirmwareDir = std::filesystem::path(VT_DATA_DIR) / "Firmware";

// Every folder below the firmware folder that holds description files, as a path
// relative to it; the files of one folder make one firmware, the older releases another.
std::vector<std::string> DescriptionFolders() {
  std::set<std::string> folders;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(FirmwareDir))
    if (entry.path().extension() == ".IN2")
      folders.insert(entry.path().parent_path().lexically_relative(FirmwareDir).generic_string());
  return {folders.begin(), folders.end()};
}

class BundledTrees : public ParameterTreeTest, public testing::WithParamInterface<std::string> {
 protected:
  // Loads every description file of the folder.
  void LoadFolder(const std::string& Folder) {
    for (const auto& entry : std::filesystem::directory_iterator(FirmwareDir / Folder))
      if (entry.path().extension() == ".IN2")
        LoadBundled((std::filesystem::path(Folder) / entry.path().stem()).lexically_normal().generic_string());
  }
};

// A unit that shows the raw number as it is, in every system.
bool IsPlainNumber(const TDeviceUnit& Unit) {
  for (int system = 0; system < UnitSystemCount; ++system) {
    const TUnitInfo info = Unit.GetUnitInfo(static_cast<TUnitSystem>(system));
    if (!info.Caption.empty() || info.Scale != 1.0 || info.Offset != 0.0) return false;
  }
  return true;
}

// A value without a display mode shows an empty cell: every number and every choice
// folder (its options show in its mode) names one of the five, a number of a unit shows
// scaled, and each number's text in its mode is written.
TEST_P(BundledTrees, EveryValueShowsInItsDisplayMode) {
  LoadFolder(GetParam());
  const std::set<AnsiString> modes = {"SCALED", "DEC", "HEX", "BIN", "ASCII"};
  std::set<AnsiString> used;
  Service->ForEachParameter([&](TParameter* Node, bool&) {
    const auto* number = dynamic_cast<TUnitValueRecord*>(Node);
    if (!number && !IsChoiceDir(Node)) return;
    // The record's own mode, also where the program shows a UPID in its own.
    const AnsiString mode = Node->TParameter::GetDisplayModeStr();
    SCOPED_TRACE(Node->GetTree() + ": " + AnsiString(Node->Caption()));
    EXPECT_TRUE(modes.count(mode)) << "'" << mode << "'";
    used.insert(mode);
    if (!number) return;
    if (!IsPlainNumber(number->DeviceUnit())) {
      EXPECT_EQ(mode, "SCALED");
    }
    Node->SetDefaultValue(usMetric);
    TValueRec value;
    Node->GetScaledNewValue(value, usMetric, mode);
    EXPECT_FALSE(value.ValueStr.empty());
  });
  EXPECT_TRUE(Shown.empty()) << Shown.front();
  // Numbers of units and plain ones were met.
  EXPECT_TRUE(used.count("SCALED") && used.count("DEC"));
}

INSTANTIATE_TEST_SUITE_P(Folders, BundledTrees, testing::ValuesIn(DescriptionFolders()),
                         [](const testing::TestParamInfo<std::string>& Info) {
                           return Info.param == "." ? std::string("Current") : Info.param;
                         });

}  // namespace
}  // namespace vt::test
