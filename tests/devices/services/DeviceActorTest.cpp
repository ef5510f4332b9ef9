// The device actor's job queue against drivesim over a pseudo-terminal: jobs go out one
// at a time in the order queued, each callback before the next request; a full queue
// refuses; a failed read reports its status; a job queued from a callback follows; the
// jobs of a drive logged out on the way are answered without it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TalkServiceFixture.h"
#include "devices/services/DeviceActor.h"
#include "comm/CommLimits.h"
#include "devices/DeviceManager.h"
#include "platform/Exceptions.h"

using namespace vt;

namespace {

class DeviceActorTest : public TalkServiceFixture {
 protected:
  void SetUp() override {
    TalkServiceFixture::SetUp();
    // Address size 3, data size 2: the frames read short.
    Sim = std::make_unique<drivesim::TDriveSim>(
        std::vector<std::string>{"--pty", "--addr-size=3", "--data-size=2", "--status-word=0x8008"});
    Talk = NewService(PtyLink(*Sim), "guest", "");
    StartUp(Talk, {dsStarting, dsStarted});
    Before = FramesIn(*Sim, "pty0").size();
  }
  std::vector<std::string> NewFrames() const {
    const std::vector<std::string> all = FramesIn(*Sim, "pty0");
    return {all.begin() + static_cast<long>(Before), all.end()};
  }
  // A callback that records its job's answer and the requests the drive had by then.
  TStartResp Record(const char* Name) {
    return [this, Name](std::uint8_t Result, std::int32_t User) {
      Answers.push_back(std::string(Name) + " " + std::to_string(Result) + " " + std::to_string(User) + " after " +
                        std::to_string(NewFrames().size()));
    };
  }

  std::unique_ptr<drivesim::TDriveSim> Sim;
  TBasicTalkService* Talk = nullptr;
  std::size_t Before = 0;
  std::vector<std::string> Answers;
};

// Every kind, queued at once: each request leaves only after the previous callback
// returned; a job without a callback is done silently.
TEST_F(DeviceActorTest, JobsRunOneAfterTheOtherInOrder) {
  TDeviceActor actor(100);
  actor.Write(Talk, 0x2000, 0x1234, 1, Record("write"));
  actor.Read(Talk, 0x2000, 2, [this](std::uint8_t Result, std::int32_t Data, std::int32_t User) {
    Answers.push_back("read " + std::to_string(Result) + " " + std::to_string(Data) + " " + std::to_string(User));
  });
  actor.Flash(Talk, 0x3000, 0x5678, 3, Record("flash"));
  actor.Erase(Talk, 0x3000, 4, Record("erase"));
  actor.Start(Talk, 0x4000, 5, Record("start"));
  actor.Stop(Talk, 6, nullptr);
  actor.Reset(Talk, 7, Record("reset"));
  ASSERT_TRUE(StepUntil([&] { return Answers.size() == 6 && actor.Queue().Empty(); }));
  EXPECT_EQ(Answers, (std::vector<std::string>{"write 0 1 after 1", "read 0 4660 2", "flash 0 3 after 3",
                                               "erase 0 4 after 4", "start 0 5 after 5", "reset 0 7 after 7"}));
  // The start address stays in the job.
  EXPECT_EQ(NewFrames(), (std::vector<std::string>{"11 00 20 00 34 12", "10 00 20 00", "12 00 30 00 78 56",
                                                   "23 00 30 00", "20", "21", "22"}));
}

// With room for 100 jobs, the 101st is refused while the first is on the way; a failed
// read gives its status and 0.
TEST_F(DeviceActorTest, AFullQueueRefusesAndAFailedReadGivesItsStatus) {
  TDeviceActor actor(100);
  std::vector<std::int32_t> data;
  std::vector<std::uint8_t> results;
  const auto read = [&](std::uint8_t Result, std::int32_t Data, std::int32_t) {
    results.push_back(Result);
    data.push_back(Data);
  };
  Sim->Set("error-status=0x85");
  for (int i = 0; i < 100; ++i) actor.Read(Talk, 0x2000, i, read);
  try {
    actor.Read(Talk, 0x2000, 100, read);
    ADD_FAILURE() << "the 101st job was queued";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "TClientJobQueue.GetNewJob: FULL");
  }
  ASSERT_TRUE(StepUntil([&] { return results.size() == 100; }));
  EXPECT_EQ(results, std::vector<std::uint8_t>(100, 0x85));
  EXPECT_EQ(data, std::vector<std::int32_t>(100, 0));
  EXPECT_EQ(NewFrames().size(), 100u);
  // The ring is whole again.
  Sim->Set("error-status=-1");
  actor.Read(Talk, 0x2000, 101, read);
  ASSERT_TRUE(StepUntil([&] { return results.size() == 101; }));
  EXPECT_EQ(results.back(), 0);
}

// A job queued from a callback runs once, after the jobs queued before it, and the
// finished job is not sent again.
TEST_F(DeviceActorTest, AJobQueuedFromACallbackFollows) {
  TDeviceActor actor(2);
  actor.Write(Talk, 0x2000, 1, 1, [&](std::uint8_t Result, std::int32_t User) {
    Record("first")(Result, User);
    actor.Write(Talk, 0x2004, 3, 3, Record("third"));
  });
  actor.Write(Talk, 0x2002, 2, 2, Record("second"));
  ASSERT_TRUE(StepUntil([&] { return Answers.size() == 3 && actor.Queue().Empty(); }));
  EXPECT_EQ(Answers, (std::vector<std::string>{"first 0 1 after 1", "second 0 2 after 2", "third 0 3 after 3"}));
  EXPECT_EQ(NewFrames(), (std::vector<std::string>{"11 00 20 00 01 00", "11 02 20 00 02 00", "11 04 20 00 03 00"}));
}

// The drive is logged out (its services freed, then the device) while its first job is on
// the way: that one and the queued ones are answered with "no link", and the actor serves
// the next drive's job.
TEST_F(DeviceActorTest, JobsOfALoggedOutDriveAreAnsweredWithoutIt) {
  auto other = std::make_unique<drivesim::TDriveSim>(std::vector<std::string>{"--pty"});
  TBasicTalkService* next = NewService(PtyLink(*other), "guest", "");
  StartUp(next, {dsStarting, dsStarted});
  TDeviceActor actor(100);
  std::vector<std::string> answers;
  const auto record = [&](const char* Name) {
    return [&answers, Name](std::uint8_t Result, std::int32_t) { answers.push_back(Name + std::to_string(Result)); };
  };
  actor.Write(Talk, 0x2000, 1, 0, record("write "));
  actor.Read(Talk, 0x2000, 0, [&](std::uint8_t Result, std::int32_t, std::int32_t) {
    answers.push_back("read " + std::to_string(Result));
  });
  actor.Reset(Talk, 0, record("reset "));
  actor.Stop(next, 0, record("next "));
  TDevice* device = Talk->Device();
  device->FreeServices();
  DeviceManager()->DestroyDevice(device);
  ASSERT_TRUE(StepUntil([&] { return answers.size() == 4; }));
  const std::string noLink = std::to_string(StatusNoLink);
  EXPECT_EQ(answers, (std::vector<std::string>{"write " + noLink, "read " + noLink, "reset " + noLink, "next 0"}));
}

}  // namespace
