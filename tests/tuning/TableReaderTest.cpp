// The correction-table reader on a drive logged in to drivesim: a read whose drive logs out
// between two blocks refuses the next block, as for a drive that is not online, instead of
// reaching the talk service that went with the device.
#include <gtest/gtest.h>

#include <string>

#include "ParameterDriveFixture.h"
#include "comm/client/BasicTalkService.h"
#include "runtime/tasks/Tasks.h"
#include "tuning/TableReader.h"
#include "tuning/TuningLimits.h"

namespace {

using namespace vt;

class TableReaderTest : public ParameterDriveFixture {};

TEST_F(TableReaderTest, ADriveLoggedOutBetweenTwoBlocksIsNotOnline) {
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* device = LoginDevice(Udp4Link(sim));
  TMxSignal signal;
  TCorrectionTableReader reader(signal);
  reader.Begin(device->Sibling<TBasicTalkService>("TalkService"), RelTableRam);
  while (reader.Phase() != rpWait) reader.Step();
  ASSERT_TRUE(StepUntil([&] { return reader.Phase() == rpRec; }));
  // The log-out as the commander's: stopped, the services freed, the device gone.
  StopDevice(device);
  device->FreeServices();
  DeviceManager()->DestroyDevice(device);
  std::string refusal;
  try {
    while (reader.Phase() != rpWait) reader.Step();
  } catch (const std::exception& e) {
    refusal = e.what();
  }
  EXPECT_EQ(refusal, "TBlockReader.Put: device is not online");
  EXPECT_EQ(reader.Phase(), rpRead);
  EXPECT_EQ(reader.Counter(), 1u);  // the first header block, and no other
}

}  // namespace
