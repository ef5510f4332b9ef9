// Unpacking a package: a good archive lands below the folder, names that would leave it
// and links are refused before anything is unpacked, a broken archive is reported.
#include "update/PackageDownload.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "PackageServer.h"
#include "RuntimeTestUtil.h"
#include "platform/PathResolver.h"

using namespace vt;
using namespace vt::test;

namespace {

TEST(PackageUnpack, GoodArchivesUnpackAndBadOnesAreRefused) {
  TestApp();
  TempFolder folder;
  const fs::path into = folder.Path() / "into";
  WriteFile(folder.Path() / "src/trunk/MotorLog.txt", "update_20240301\r\n");
  PackFolder(folder.Path() / "src", folder.Path() / "good.tgz");
  PackMember(folder.Path() / "up.tgz", "trunk/../../x");
  PackMember(folder.Path() / "absolute.tgz", "/tmp/x");
  fs::create_directories(folder.Path() / "linked");
  fs::create_directory_symlink("/", folder.Path() / "linked/root");
  RunCommand("tar -czf '" + (folder.Path() / "link.tgz").string() + "' -C '" + (folder.Path() / "linked").string() +
             "' root");
  WriteFile(folder.Path() / "broken.tgz", "<html>404</html>");
  const struct {
    const char* archive;
    std::string problem;  // its start
  } cases[] = {{"good.tgz", ""},
               {"up.tgz", "The package holds a name outside its folder: trunk/../../x"},
               {"absolute.tgz", "The package holds a name outside its folder: /tmp/x"},
               {"link.tgz", "The package holds a link: "},
               {"broken.tgz", "The package cannot be read: "}};
  for (const auto& c : cases) {
    fs::remove_all(into);
    fs::create_directories(into);
    const std::string problem =
        WideToUtf8(UnpackPackage(PathToWide(folder.Path() / c.archive), PathToWide(into) + u"/"));
    EXPECT_EQ(problem.substr(0, c.problem.size()), c.problem) << c.archive;
    EXPECT_EQ(problem.empty(), c.problem.empty()) << problem;
    EXPECT_EQ(fs::exists(into / "trunk/MotorLog.txt"), c.problem.empty()) << c.archive;
    EXPECT_FALSE(fs::exists(into / "root")) << c.archive;
  }
  EXPECT_FALSE(fs::exists(folder.Path() / "x"));
}

// The link check reads the long listing: a listing that fails there is no clean package,
// though the names read before were fine.
TEST(PackageUnpack, ALinkListingThatFailsRefusesThePackage) {
  TestApp();
  TempFolder folder;
  WriteFile(folder.Path() / "src/trunk/MotorLog.txt", "update_20240301\r\n");
  PackFolder(folder.Path() / "src", folder.Path() / "good.tgz");
  // A tar in front of the real one whose long listing fails.
  const std::string path = std::getenv("PATH");
  WriteFile(folder.Path() / "bin/tar", "#!/bin/sh\ncase \"$1\" in -tvzf) echo 'listing broken' >&2; exit 2;; esac\n"
                                       "PATH='" + path + "' exec tar \"$@\"\n");
  fs::permissions(folder.Path() / "bin/tar", fs::perms::owner_all);
  setenv("PATH", ((folder.Path() / "bin").string() + ":" + path).c_str(), 1);
  const std::string problem =
      WideToUtf8(UnpackPackage(PathToWide(folder.Path() / "good.tgz"), PathToWide(folder.Path() / "into") + u"/"));
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(problem, "The package cannot be read: listing broken");
  EXPECT_FALSE(fs::exists(folder.Path() / "into/trunk"));
}

}  // namespace
