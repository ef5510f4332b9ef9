// The project file's name as a drive holds it.
#include <gtest/gtest.h>

#include "devices/ProjectFileName.h"

using namespace vt;

namespace {

TEST(ProjectFileName, WithoutFolderAndUpTo32Characters) {
  EXPECT_EQ(ProjectFileNameOnly("/home/user/Configurations/ProjectOfTwoDrivesSavedForTheTest01.vxc2"),
            "ProjectOfTwoDrivesSavedForTheTes");
  EXPECT_EQ(ProjectFileNameOnly("C:\\Configs\\line.vxc2"), "line.vxc2");
  EXPECT_EQ(ProjectFileNameOnly("plain.vxc2"), "plain.vxc2");
}

}  // namespace
