// The parameter comparison window in process, offscreen, on devices without parameters:
// it does not open without a device, offers one device on both sides, and a device that
// goes while the window is open is no longer read.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "OnlineDevicesFixture.h"
#include "devices/Device.h"
#include "shell/forms/devices/CompareParametersForm.h"
#include "variables/forms/ExpListView.h"

using namespace vt;

namespace {

class CompareParametersWindow : public OnlineDevicesTest {
 protected:
  void SetUp() override {
    OnlineDevicesTest::SetUp();
    TestApp();
  }
  void TearDown() override {
    FreeCompPar1();
    OnlineDevicesTest::TearDown();
  }
  // Runs Step once the window shows, then closes it; false when it never showed.
  bool WhileShown(const std::function<void(TCompPar1&)>& Step) {
    bool shown = false;
    QTimer::singleShot(0, [&] {
      shown = CompPar1().isVisible();
      if (shown) Step(CompPar1());
      CompPar1().Close->click();
    });
    CompPar1().ShowM();
    return shown;
  }
};

TEST_F(CompareParametersWindow, OpensOnlyWithADeviceAndReadsOnlyThoseThatStay) {
  CompPar1().ShowM();  // no device, no window: it returns at once
  EXPECT_FALSE(CompPar1().isVisible());

  TDevice* first = DeviceManager()->CreateDevice("Box1", "VorlixOnline");
  EXPECT_TRUE(WhileShown([](TCompPar1& W) {
    EXPECT_EQ(W.ComboBox1->count(), 1);
    EXPECT_EQ(W.ComboBox2->currentIndex(), 0);
    W.Compare->click();
    EXPECT_TRUE(W.Label3->isVisible());
    EXPECT_EQ(W.Label3->text(), "No differences were found.");
    EXPECT_TRUE(W.Save->isVisible());
  }));

  TDevice* second = DeviceManager()->CreateDevice("Box2", "VorlixOnline");
  EXPECT_TRUE(WhileShown([&](TCompPar1& W) {
    EXPECT_EQ(W.ComboBox2->currentIndex(), 1);
    EXPECT_FALSE(W.Save->isVisible()) << "nothing compared in this showing yet";
    DeviceManager()->DestroyDevice(second);
    W.ComboBox1->setCurrentIndex(1);  // the device that went
    W.Compare->click();
    EXPECT_EQ(W.DiffListView1->topLevelItemCount(), 0);
  }));
  EXPECT_EQ(DeviceManager()->GetDeviceAtIndex(0), first);
}

}  // namespace
