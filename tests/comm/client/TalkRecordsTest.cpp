// The records of a talk service that went, end to end against drivesim: a drive's talk
// service freed with a record pending, and the next drive's service made in its place, as
// a release build's allocator hands a freed service's memory to the next one of its size.
// The record's answer is not read through the new service, and a record not yet sent is
// never sent to the new drive.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "TalkServiceFixture.h"
#include "TestUtil.h"
#include "comm/CommLimits.h"
#include "comm/client/TalkActor.h"
#include "comm/client/TalkClient.h"
#include "sl/values/Dictionary.h"
#include "sl/values/Scalars.h"

using namespace vt;

namespace {

constexpr std::int32_t ReleaseTextAddress = static_cast<std::int32_t>(0xA2001F48);

// Its talk services are made one after the other in one slot, so that a service made
// after another is freed takes its place for certain.
class TalkRecordsTest : public TalkServiceFixture {
 protected:
  void TearDown() override {
    FreeSlot();
    TalkServiceFixture::TearDown();
  }

  // A new device on Link with its talk service in the slot, logged in as GUEST.
  TBasicTalkService* LoggedInSlot(const TLink& Link) {
    auto settings = MakeRef<TSLDictionary>();
    settings->AddObject(u"Name", new TSLString(false, u"TalkService"));
    FService = new (FSlot) TBasicTalkService(NewDevice(Link, "GUEST", ""), settings.get());
    FService->Initialize();
    Watch(FService);
    StartUp(FService, Started);
    return FService;
  }
  void FreeSlot() {
    if (FService) std::exchange(FService, nullptr)->~TBasicTalkService();
  }

  // An actor with a word read of the release text, put by Service.
  static std::unique_ptr<TTalkActor> ReleaseTextRead(const TBasicTalkService& Service) {
    std::unique_ptr<TTalkActor> actor = TalkClient()->GetActor();
    Service.FGetMemoryWord->Put(*actor, ReleaseTextAddress, 0);
    return actor;
  }

 private:
  alignas(TBasicTalkService) std::byte FSlot[sizeof(TBasicTalkService)];
  TBasicTalkService* FService = nullptr;
};

// The second drive has narrower fields: an answer read through its service would be cut.
const std::vector<std::string> NarrowDrive{"--udp4", "--addr-size=3", "--data-size=2"};

TEST_F(TalkRecordsTest, AnAnswerComingAfterItsServiceWentIsNotReadThroughTheNextOne) {
  drivesim::TDriveSim wide({"--udp4"}), narrow(NarrowDrive);
  const TBasicTalkService* first = LoggedInSlot(Udp4Link(wide));
  std::unique_ptr<TTalkActor> actor = ReleaseTextRead(*first);
  bool answered = false;
  actor->OnResponse = [&](TTalkActor*) { answered = true; };
  actor->Execute();
  // Freed while the request is on its way, the next drive's service in its place.
  FreeSlot();
  ASSERT_EQ(LoggedInSlot(Udp4Link(narrow)), first);
  ASSERT_TRUE(StepUntil([&] { return answered; }));
  EXPECT_EQ(actor->GetResult(), StatusNoLink);
  TalkClient()->PutActor(actor);
}

TEST_F(TalkRecordsTest, ARecordOfALoggedOutDriveIsNeverSentToTheDriveLoggedInAfterIt) {
  drivesim::TDriveSim wide({"--udp4"}), narrow(NarrowDrive);
  TBasicTalkService* first = LoggedInSlot(Udp4Link(wide));
  std::unique_ptr<TTalkActor> actor = ReleaseTextRead(*first);
  ShutDown(first, {dsStopping, dsStopped});
  FreeSlot();
  ASSERT_EQ(LoggedInSlot(Udp4Link(narrow)), first);
  const std::vector<std::string> heard = FramesIn(narrow, "udp4-0");
  EXPECT_THROW_MSG(actor->Execute(), "TTalkClient.PutRequestData: the record's talk service went");
  Steps(50);
  EXPECT_EQ(FramesIn(narrow, "udp4-0"), heard);
  EXPECT_FALSE(actor->IsBusy());
}

}  // namespace
