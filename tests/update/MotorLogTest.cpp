// The change log: sections against the repository's date, the format versions listed,
// "All" once, entries that would leave the package, and numbers that are none.
#include "update/MotorLog.h"

#include <gtest/gtest.h>

#include "TestUtil.h"
#include "motorwizard/MotorWizardManager.h"

using namespace vt;

namespace {

// Gives EvaluateMotorLog lists of log lines and checks the entries, the newest date and the
// refused lines it returns. The sample has two dated sections, the newer one first, and both end
// with "All", so it serves the tests of the date limit as well as the one for the single "All"
// entry.
const std::vector<AnsiString> TwoSections = {
    "update_20240301", "Path;Min", "\\Motors\\VXLM\\0150-2501_20240301.adf;30", "All",
    "update_20231201", "Path;Min", "\\Motors\\VXLM\\0150-2502_20231201.adf;30", "All"};

TEST(MotorLog, SectionsNewerThanTheRepositoryDateAreRead) {
  const struct {
    std::int32_t repoDate;
    std::vector<AnsiString> paths;
    std::int32_t newest;
    bool newDate;
  } cases[] = {
      {20240101, {"\\Motors\\VXLM\\0150-2501_20240301.adf", "All"}, 20240301, true},
      {0, {"\\Motors\\VXLM\\0150-2501_20240301.adf", "All", "\\Motors\\VXLM\\0150-2502_20231201.adf"}, 20240301, true},
      {20240301, {}, 20240301, false},
  };
  // Date 20240101 lets in only the first section; 0 lets in both, without the second "All". An
  // equal date is not newer: no entries come back, yet NewestDate is still filled in.
  for (const auto& c : cases) {
    const TMotorLog log = EvaluateMotorLog(TwoSections, c.repoDate);
    std::vector<AnsiString> paths;
    for (const TMotorLogEntry& entry : log.Entries) paths.push_back(entry.Path);
    EXPECT_EQ(paths, c.paths) << c.repoDate;
    EXPECT_EQ(log.NewestDate, c.newest) << c.repoDate;
    EXPECT_EQ(log.NewDate, c.newDate) << c.repoDate;
  }
}

TEST(MotorLog, AllIsListedOnceWithVersion25) {
  const TMotorLog log = EvaluateMotorLog(TwoSections, 0);
  // The "All" lines carry no version of their own, so the 25 has to come from the evaluation.
  const auto all = std::count_if(log.Entries.begin(), log.Entries.end(), [](const TMotorLogEntry& e) {
    return e.Path == "All" && e.Min == 25;
  });
  EXPECT_EQ(all, 1);
}

TEST(MotorLog, OnlyVersionsTheWizardReadsAreSupported) {
  TMotWizManager wizard;  // holds the accepted versions
  const struct {
    std::int64_t version;
    bool supported;
  } cases[] = {{24, false}, {25, true}, {43, false}, {42, true}, {70, true}, {70 + 256, false}, {-1, false}};
  // The number has to be compared at full width: 70 + 256 is 326, which cut to one byte would be
  // the accepted 70.
  for (const auto& c : cases) EXPECT_EQ(SupportedFormatVersion(c.version), c.supported) << c.version;
}

// Both a path with ".." and one with a drive letter are refused, while the good line between them
// is kept. The section is read without a "Path;Min" line.
TEST(MotorLog, EntriesLeavingThePackageAreRefused) {
  const TMotorLog log = EvaluateMotorLog(
      {"update_20240301", "\\Motors\\..\\..\\x_20240301.adf;30", "\\Motors\\VXLM\\ok_20240301.adf;30",
       "C:\\Motors\\VXLM\\y_20240301.adf;30"},
      0);
  ASSERT_EQ(log.Entries.size(), 1u);
  EXPECT_EQ(log.Entries[0].Path, "\\Motors\\VXLM\\ok_20240301.adf");
  EXPECT_EQ(log.Refused.size(), 2u);
}

// A bad number, in a section's date or after the semicolon, ends the whole evaluation, unlike a
// refused path, which only goes into Refused.
TEST(MotorLog, NumbersThatAreNoneRaise) {
  EXPECT_THROW_MSG(EvaluateMotorLog({"update_2024-03-01"}, 0), "'2024-03-01' is not a valid integer value");
  EXPECT_THROW_MSG(EvaluateMotorLog({"update_20240301", "\\Motors\\VXLM\\a_20240301.adf;3x"}, 0),
                   "'3x' is not a valid integer value");
}

}  // namespace
