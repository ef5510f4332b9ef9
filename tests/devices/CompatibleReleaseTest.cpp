// The trees of the compatible-release download: names read from the tree dialog's details,
// their versions, and the releases they group into.
#include "devices/CompatibleRelease.h"

#include <gtest/gtest.h>

#include "platform/Exceptions.h"

using namespace vt;

namespace {

TTreeInfo Tree(const char* Name) {
  TTreeInfo tree{AnsiToWide(Name), 0, 0, {}};
  FillVersions(tree);
  return tree;
}

TEST(CompatibleRelease, TreeNamesAreReadFromTheDetailsUpToTheLineEnd) {
  const WideString details =
      u"On the drive:\r VXOS_VX2_V4S1_0\r VXAPSERVO_VX2_V3S1_0\r\rFound:\r VXMC_VX2_V4S1_0.IN2\r";
  EXPECT_EQ(GetTree(details, u"VXOS"), u"VXOS_VX2_V4S1_0");
  EXPECT_EQ(GetTree(details, u"VXAP"), u"VXAPSERVO_VX2_V3S1_0");
  EXPECT_EQ(GetTree(details, u"VXMC"), u"VXMC_VX2_V4S1_0.IN2");  // the first found, wherever it stands
  EXPECT_EQ(GetTree(details, u"VXIF"), u"");
  EXPECT_EQ(GetTree(u" VXOS_VX2_V4S1_0", u"VXOS"), u"");  // no line end after it
}

TEST(CompatibleRelease, VersionsNeedVSAndUnderscoreInThisOrder) {
  const struct {
    const char* name;
    std::int32_t version, subVersion;
    const char16_t* subSub;
  } cases[] = {
      {"VXOS_VX2_V4S1_0", 4, 1, u"0"},
      {"VXAPSERVO_VX2_V12S34_beta7", 12, 34, u"bet"},  // three characters at most
      {"VXOS_VX2_V4S1", 0, 0, u""},                    // no "_" after the subversion
      {"VXOS_VX2_V41_0", 0, 0, u""},                   // no "S"
      {"VXOS_VX2", 0, 0, u""},                         // no version at all
      {"", 0, 0, u""},
  };
  for (const auto& c : cases) {
    const TTreeInfo tree = Tree(c.name);
    EXPECT_EQ(tree.Version, c.version) << c.name;
    EXPECT_EQ(tree.SubVersion, c.subVersion) << c.name;
    EXPECT_EQ(tree.SubSubVersion, c.subSub) << c.name;
  }
  // A version that is no number raises; what came before it stays.
  TTreeInfo tree{u"VXOS_VX2_V4S1x_0", 0, 0, {}};
  EXPECT_THROW(FillVersions(tree), Exception);
  EXPECT_EQ(tree.Version, 4);
  EXPECT_EQ(tree.SubVersion, 0);
  tree.Name = u"VXOS_VX2_V4-S1_0";
  EXPECT_THROW(FillVersions(tree), Exception);
}

TEST(CompatibleRelease, TreesGroupIntoReleasesNamedByTheHighestSubSubversion) {
  const auto names = [](const std::vector<TTreeInfo>& Releases) {
    std::vector<std::string> list;
    for (const TTreeInfo& r : Releases) list.push_back(WideToAnsi(r.Name));
    return list;
  };
  using L = std::vector<std::string>;
  // Four trees of one release: one install, named by the highest sub-subversion.
  EXPECT_EQ(names(GroupReleases(Tree("VXOS_VX2_V4S1_0"), Tree("VXMC_VX2_V4S1_2"), Tree("VXIFETH_VX2_V4S1_1"),
                                Tree("VXAPSERVO_VX2_V4S1_0"))),
            L{"VXMC_VX2_V4S1_2"});
  // Interface and application of one other release form B.
  EXPECT_EQ(names(GroupReleases(Tree("VXOS_VX2_V4S1_0"), Tree("VXMC_VX2_V4S1_0"), Tree("VXIFETH_VX2_V2S0_0"),
                                Tree("VXAPSERVO_VX2_V2S0_3"))),
            (L{"VXOS_VX2_V4S1_0", "VXAPSERVO_VX2_V2S0_3"}));
  // Motion control of another release is B; interface and application of two more are C and D.
  EXPECT_EQ(names(GroupReleases(Tree("VXOS_VX2_V4S1_0"), Tree("VXMC_VX2_V4S0_0"), Tree("VXIFETH_VX2_V2S0_0"),
                                Tree("VXAPSERVO_VX2_V3S1_0"))),
            (L{"VXOS_VX2_V4S1_0", "VXMC_VX2_V4S0_0", "VXIFETH_VX2_V2S0_0", "VXAPSERVO_VX2_V3S1_0"}));
  // Trees without a version join no release; the OS tree's release stands even without a name.
  EXPECT_EQ(names(GroupReleases(Tree(""), Tree("VXMC_V4S1"), Tree("VXIFETH_VX2_V2S0_0"), Tree(""))),
            (L{"", "VXIFETH_VX2_V2S0_0"}));
}

TEST(CompatibleRelease, TheProgressCreepsAndNeverReachesTheEnd) {
  EXPECT_EQ(ReleaseProgressPosition(11), 2);
  EXPECT_EQ(ReleaseProgressPosition(0), 0);
  EXPECT_LT(ReleaseProgressPosition(1000000), 100);
}

}  // namespace
