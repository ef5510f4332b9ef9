// Which files dropped on a commander open: one configuration file, in any case of its
// extension; several files or another kind do nothing.
#include "shell/commander/DroppedFiles.h"

#include <gtest/gtest.h>

using namespace vt;

namespace {

TEST(DroppedFiles, OneConfigurationFileInAnyCase) {
  const struct {
    std::vector<WideString> files;
    WideString opened;
  } cases[] = {
      {{u"/tmp/drive.vxc2"}, u"/tmp/drive.vxc2"},
      {{u"/tmp/DRIVE.VXC2"}, u"/tmp/DRIVE.VXC2"},
      {{u"/tmp/a.b/drive.VxC2"}, u"/tmp/a.b/drive.VxC2"},
      {{u"/tmp/one.vxc2", u"/tmp/two.vxc2"}, u""},  // two at once
      {{u"/tmp/login.vws"}, u""},                   // a workspace
      {{u"/tmp/drive.vxc"}, u""},
      {{u"/tmp/vxc2"}, u""},  // no extension
      {{}, u""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DroppedConfigurationFile(c.files), c.opened) << WideToUtf8(c.files.empty() ? u"" : c.files.front());
}

}  // namespace
