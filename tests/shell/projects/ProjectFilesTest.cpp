// Project containers: what counts as one, the reading errors and the container built
// from the devices' saved configurations.
#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "TestUtil.h"
#include "devices/DeviceManager.h"
#include "shell/projects/ProjectFiles.h"
#include "sl/values/Arrays.h"
#include "sl/values/Dictionary.h"

using namespace vt;

namespace {

class ProjectContainer : public ShellTest {
 protected:
  // Parses the text and casts the result to a dictionary, holding it in a counted reference. Where
  // a test passes Dict(...).get(), the temporary reference lives until the end of that statement,
  // so the raw pointer is good for the call itself.
  TRef<TSLDictionary> Dict(const std::string& Text) {
    return TRef<TSLDictionary>(CheckedCast<TSLDictionary>(Sl(Text)));
  }
};

// The type is compared with letter case, and /Items is not needed. A missing /Info, or one that is
// a string and not a dictionary, has to give false without raising.
TEST_F(ProjectContainer, OnlyTheExactProjectTypeMakesOne) {
  const struct {
    const char* Text;
    bool Project;
  } cases[] = {
      {"[D /Info [D /Type 'Vorlix project' ] /Items [A ] ]", true},
      {"[D /Info [D /Type 'Vorlix project' ] ]", true},
      {"[D /Info [D /Type 'vorlix project' ] /Items [A ] ]", false},
      {"[D /Info [D /Type 'Vorlix configuration' /Version 3 ] ]", false},
      {"[D /Info [D /Version 3 ] ]", false},
      {"[D /Items [A ] ]", false},
      {"[D /Info 'Vorlix project' ]", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(IsProjectContainer(*Dict(c.Text)), c.Project);
  }
}

// A missing file is reported with its full path. Text cut off in the middle and a well-formed
// array share one message, since the top level must be a dictionary.
TEST_F(ProjectContainer, MissingAndUnreadableFilesSayWhy) {
  EXPECT_THROW_MSG(ReadProjectFile(At("none.vxc2")), "File with name " + At("none.vxc2") + " doesn't exist!");
  WriteFile("broken.vxc2", "[D /Info [D /Type 'Vorlix project' ");
  EXPECT_THROW_MSG(ReadProjectFile(At("broken.vxc2")), "File corrupted!");
  WriteFile("array.vxc2", "[A 1 2 ]");
  EXPECT_THROW_MSG(ReadProjectFile(At("array.vxc2")), "File corrupted!");
  // The counterpart to the refusals: a complete container is read and recognized.
  WriteFile("good.vxc2", "[D /Info [D /Type 'Vorlix project' ] /Items [A ] ]");
  EXPECT_TRUE(IsProjectContainer(*ReadProjectFile(At("good.vxc2"))));
}

// What counts is the number of saved items, not their content: BOX2's empty array drops it, while
// BOX4's single empty dictionary keeps it.
TEST_F(ProjectContainer, DevicesWithoutSavedItemsAreLeftOut) {
  CreateDeviceManager(Dict("[D /Profiles [D /VorlixOnline [D /DeviceType 'Online' ] ] ]").get());
  std::vector<TDevice*> devices;
  for (const char* name : {"BOX1", "BOX2", "BOX3", "BOX4"})
    devices.push_back(DeviceManager()->CreateDevice(name, "VorlixOnline"));
  devices[0]->SetDataDict(Dict("[D /Info [D /Port 'COM1' ] /Items [A [D /Info [D /Type 'Parameters' ] ] ] ]").get());
  devices[1]->SetDataDict(Dict("[D /Info [D /Port 'COM2' ] /Items [A ] ]").get());
  // BOX3 has saved nothing.
  devices[3]->SetDataDict(Dict("[D /Info [D /Port 'COM4' ] /Items [A [D ] ] ]").get());
  // The entries keep the order of the devices passed in, so BOX4 directly follows BOX1.
  const TRef<TSLDictionary> container = BuildProjectContainer(devices);
  // Both sides go through the same Text call, so the spacing of the literal doesn't matter.
  EXPECT_EQ(Text(container.get()),
            Text(Dict("[D /Info [D /Type 'Vorlix project' ] /Items [A "
                      "[D /Info [D /Port 'COM1' ] /Items [A [D /Info [D /Type 'Parameters' ] ] ] ] "
                      "[D /Info [D /Port 'COM4' ] /Items [A [D ] ] ] ] ]")
                     .get()));
  // The fixture has no TearDown for the manager. EXPECT lets the test run on to here after a
  // mismatch; an ASSERT above would return early and skip this.
  FreeDeviceManager();
}

}  // namespace
