// The telegram test window offscreen with a drive logged in at drivesim on a
// pseudo-terminal: word reads, block reads, raw frames, the device lists, drives that are no
// longer online or were freed, and bad fields.
#include "devices/forms/TestWindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include "Screenshots.h"
#include "TalkServiceFixture.h"
#include "comm/client/BasicTalkService.h"
#include "devices/Device.h"
#include "devices/DeviceManager.h"

using namespace vt;

namespace {

// Operates the telegram test window through its widgets, found by object name, and checks the
// results in three places: the window's own fields and log, the message boxes collected in Boxes,
// and the frames the simulated drive recorded. SetUp logs a drive in and marks it online before
// the window fills its lists. A click only starts a request, so the tests then step until the log
// or a button shows that the answer has come.
class TestWindowTest : public TalkServiceFixture {
 protected:
  void SetUp() override {
    TalkServiceFixture::SetUp();
    Sim = std::make_unique<drivesim::TDriveSim>(std::vector<std::string>{"--pty"});
    Talk = NewService(PtyLink(*Sim), "guest", "");
    StartUp(Talk, {dsStarting, dsStarted});
    // Needed before the refill below, because the lists take only devices marked online.
    Talk->Device()->SetDeviceType(dtOnline);
    Window = std::make_unique<TTestWindow>();
    // Not shown: painting offscreen would start Qt's image threads under ThreadSanitizer.
    Window->RefillDeviceLists();
  }
  void TearDown() override {
    // TearDown runs before the members are destroyed, so without this reset the window would
    // outlive the fixture's teardown while still listing the drive.
    Window.reset();
    TalkServiceFixture::TearDown();
  }
  // Looks a child up by both class and object name. A miss is recorded as a failure with the name,
  // but null is still returned, so a caller that uses the result at once needs a name that exists.
  template <class T>
  T* Find(const char* Name) const {
    T* w = Window->findChild<T*>(Name);
    EXPECT_NE(w, nullptr) << Name;
    return w;
  }
  void Type(const char* Edit, const char* Text) { Find<QLineEdit>(Edit)->setText(Text); }
  // Empty lines are dropped, so a trailing line break does not count as a line.
  QStringList LogLines() const { return Window->Memo()->toPlainText().split('\n', Qt::SkipEmptyParts); }
  // Steps until the log holds Count lines.
  bool LogReaches(int Count) {
    // More lines than Count also pass; a test that needs the exact number checks it afterwards.
    return StepUntil([&] { return LogLines().size() >= Count; });
  }

  std::unique_ptr<drivesim::TDriveSim> Sim;
  TBasicTalkService* Talk = nullptr;
  std::unique_ptr<TTestWindow> Window;
};

TEST_F(TestWindowTest, ListsOnlineDevicesOnly) {
  // A second device that is marked offline: a count of 1 in each list below then shows that it was
  // left out.
  TDevice* offline = DeviceManager()->CreateDevice("OFF1", "VorlixOnline");
  offline->SetDeviceType(dtOffline);
  Window->RefillDeviceLists();
  for (const char* name : {"BasDevCbo", "BlkDevCbo", "CustDevCbo"}) {
    auto* list = Find<QComboBox>(name);
    ASSERT_EQ(list->count(), 1) << name;
    EXPECT_EQ(list->itemText(0).toStdString(), Talk->Device()->Caption() + " on " + PtyLink(*Sim).Port);
  }
}

// Gone offline, the drive is refused at the next request and the lists are refilled;
// logged out (freed), it leaves the lists at once.
TEST_F(TestWindowTest, ADriveNoLongerOnlineLeavesTheLists) {
  // Adds up the rows of the three lists: 3 when the one drive stands in each of them, 0 when all
  // are empty.
  const auto listed = [&] {
    int rows = 0;
    for (const char* name : {"BasDevCbo", "BlkDevCbo", "CustDevCbo"}) rows += Find<QComboBox>(name)->count();
    return rows;
  };
  TDevice* device = Talk->Device();
  // No refill follows here, so the lists still offer the drive when the button is clicked and the
  // refusal comes from the request itself.
  device->SetDeviceType(dtOffline);
  QTest::mouseClick(Find<QPushButton>("BasReadBtn"), Qt::LeftButton);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], device->Caption() + " is not online");
  EXPECT_EQ(listed(), 0);
  device->SetDeviceType(dtOnline);
  Window->RefillDeviceLists();
  ASSERT_EQ(listed(), 3);
  // The services go before the device they work for. Nothing refills the lists afterwards, so the
  // window has to drop the rows by itself.
  device->FreeServices();
  DeviceManager()->DestroyDevice(device);
  EXPECT_EQ(listed(), 0);
  EXPECT_TRUE(LogLines().isEmpty());
}

TEST_F(TestWindowTest, ReadsAWordAndLogsIt) {
  Type("EdAddress", "1000");
  QTest::mouseClick(Find<QPushButton>("BasReadBtn"), Qt::LeftButton);
  // The answer is handled only while the test steps, so right after the click the request is still
  // open and the button must be locked.
  EXPECT_FALSE(Find<QPushButton>("BasReadBtn")->isEnabled());
  ASSERT_TRUE(LogReaches(2));
  EXPECT_EQ(LogLines()[0].toStdString(), "(read)->1000");
  EXPECT_TRUE(LogLines()[1].startsWith("(read)<-OK, ")) << LogLines()[1].toStdString();
  // The prefix "(read)<-OK, " is 12 characters long; at least four more must follow it.
  EXPECT_GE(LogLines()[1].size() - 12, 4);
  EXPECT_EQ(Find<QLineEdit>("EdResult")->text().toStdString(), "00");
  EXPECT_TRUE(Find<QPushButton>("BasReadBtn")->isEnabled());
  KeepScreenshot(Window.get(), "test_window");
}

TEST_F(TestWindowTest, BlockReadLogsSixteenBytesALine) {
  Find<QTabWidget>("TestTabs")->setCurrentIndex(1);
  Type("EdBlockAddress", "2000");
  // The size is read as hexadecimal: 24 means 36 bytes, which fill two lines of 16 and leave 4 for
  // the third.
  Type("EdBlockSize", "24");
  QTest::mouseClick(Find<QPushButton>("BlkReadBtn"), Qt::LeftButton);
  ASSERT_TRUE(LogReaches(3));
  const QStringList lines = LogLines();
  ASSERT_EQ(lines.size(), 3);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(lines[i].count(' '), 17) << i;  // a blank first, one after each byte
  EXPECT_TRUE(lines[0].startsWith(' '));
  // simplified() removes the outer blanks, so the split yields one part for each of the 4
  // remaining bytes.
  EXPECT_EQ(lines[2].simplified().split(' ').size(), 4);
  EXPECT_EQ(Find<QLineEdit>("EdBlockResult")->text().toStdString(), "00");
  // Shift+Read: from the next address, shown in eight digits.
  Type("EdBlockAddress", "FF");
  Type("EdBlockSize", "4");
  // FF plus one is 100 in hexadecimal. The field is checked without stepping, so it must be
  // rewritten by the click and not by the answer.
  QTest::mouseClick(Find<QPushButton>("BlkReadBtn"), Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(Find<QLineEdit>("EdBlockAddress")->text().toStdString(), "00000100");
  // Waits for the read to end, so that no request is still open when the window is freed.
  ASSERT_TRUE(StepUntil([&] { return Find<QPushButton>("BlkReadBtn")->isEnabled(); }));
}

TEST_F(TestWindowTest, RawRequestGoesOutAsTyped) {
  Type("EdRequestId", "80");
  // Each group becomes one byte: "1" is padded to 01, and "abc" keeps only its low byte, BC. The
  // window's log repeats the text as typed, while the drive receives 80 01 02 BC.
  Type("EdRequest", "1 02 abc");
  QTest::mouseClick(Find<QPushButton>("SendBtn"), Qt::LeftButton);
  ASSERT_TRUE(LogReaches(2));
  EXPECT_EQ(LogLines()[0].toStdString(), ">>80 1 02 abc");
  EXPECT_TRUE(LogLines()[1].startsWith("<<")) << LogLines()[1].toStdString();
  ASSERT_TRUE(StepUntil([&] { return FramesIn(*Sim, "pty0").back() == "80 01 02 BC"; }));
}

TEST_F(TestWindowTest, BadFieldsAndEmptyListsSendNothing) {
  // Taken before the first click and compared after the last, so one check covers all three
  // refusals.
  const std::size_t before = FramesIn(*Sim, "pty0").size();
  Type("EdAddress", "12G4");
  QTest::mouseClick(Find<QPushButton>("BasReadBtn"), Qt::LeftButton);
  // The field is refused before a request begins, so the button must not stay locked.
  EXPECT_TRUE(Find<QPushButton>("BasReadBtn")->isEnabled());
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "'12G4' is not a valid integer value");
  Find<QComboBox>("CustDevCbo")->clear();
  QTest::mouseClick(Find<QPushButton>("SendBtn"), Qt::LeftButton);
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[1], "No online device in the list");
  // The block reader refuses a size of no whole data words.
  Type("EdBlockSize", "3");
  QTest::mouseClick(Find<QPushButton>("BlkReadBtn"), Qt::LeftButton);
  ASSERT_EQ(Boxes.size(), 3u);
  EXPECT_EQ(Boxes[2], "TBlockReader.Put: data word size error");
  EXPECT_EQ(FramesIn(*Sim, "pty0").size(), before);
  EXPECT_TRUE(LogLines().isEmpty());
}

}  // namespace
