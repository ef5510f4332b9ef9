// The default-parameters dialog offscreen: the instance mask its choices give, ticking a
// box choosing "Selected Instances", the safety box offered or not, its captions from
// the translation table; the defaults wait window with a clock ticked by hand: it closes
// on the first tick after the defaults flag drops or after FTimeout + 1 ticks, and the
// user cannot close it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "ParameterTreeFixture.h"
#include "Screenshots.h"
#include "parameters/forms/DefaultParametersForm.h"
#include "parameters/forms/DefaultsWaitForm.h"
#include "parameters/forms/ParameterDialogs.h"
#include "runtime/settings/Translations.h"

using namespace vt;
using namespace vt::test;

namespace {

QCheckBox* Box(QWidget* Form, const char* Name) { return Form->findChild<QCheckBox*>(Name); }

// Clicks: the boxes clicked in order (a name with a leading '!' chooses that radio
// button instead), and the mask OK gives.
TEST(DefaultParametersForm, InstanceMaskByChoice) {
  TestApp();
  const struct {
    const char* name;
    std::vector<const char*> clicks;
    bool offerSafety;
    std::uint8_t mask;
    bool selected;
  } cases[] = {
      {"all instances", {}, true, 0x1F, false},
      {"ticking MC chooses selected instances", {"MCSoftwareCB"}, true, 0x02, true},
      {"APP and safety", {"AppSoftwareCB", "SafetyCB"}, true, 0x18, true},
      {"each software instance",
       {"OSSoftwareCB", "MCSoftwareCB", "IntfSoftwareCB", "AppSoftwareCB"},
       false,
       0x0F,
       true},
      {"unticking keeps all instances", {"MCSoftwareCB", "!AllInstancesRB", "MCSoftwareCB"}, true, 0x1F, false},
      {"selected with nothing ticked", {"!SelectedInstRB"}, true, 0x00, true},
      {"unticked again", {"OSSoftwareCB", "OSSoftwareCB"}, true, 0x00, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDefParsForm form;
    form.OfferInstances(c.offerSafety);
    for (const char* click : c.clicks) {
      if (click[0] == '!')
        form.findChild<QRadioButton*>(click + 1)->click();
      else
        Box(&form, click)->click();
    }
    EXPECT_EQ(form.SelectedInstRB->isChecked(), c.selected);
    EXPECT_EQ(form.InstanceMask(), c.mask);
  }
}

// Not offered, the safety box is hidden and unticked, so it adds nothing.
TEST(DefaultParametersForm, SafetyOnlyWhenOffered) {
  TestApp();
  TDefParsForm form;
  form.OfferInstances(true);
  Box(&form, "SafetyCB")->click();
  EXPECT_EQ(form.InstanceMask(), 0x10);
  form.OfferInstances(false);
  EXPECT_TRUE(Box(&form, "SafetyCB")->isHidden());
  EXPECT_FALSE(Box(&form, "SafetyCB")->isChecked());
  EXPECT_EQ(form.InstanceMask(), 0x00);
}

// The modal dialog's answer: Continue gives the mask, Cancel none; the captions come from
// the bundled table in the user's language, the check boxes keep theirs.
TEST(DefaultParametersForm, AsksInTheUsersLanguage) {
  TestApp();
  LanguageManager = std::make_unique<TLanguageManager>();
  LanguageManager->InitWithFile(AnsiToWide(VT_DATA_DIR) + u"/LanguageDef/LanguageDef.csv");
  OnGetInfoSysLang = [] { return WideString(u"German"); };
  const struct {
    const char* button;
    std::uint8_t mask;
  } cases[] = {{"Button2", 0x04}, {"Button1", 0x00}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    QString title, warning, all, os, stop;
    QTimer::singleShot(0, [&] {
      auto* form = QApplication::activeModalWidget();
      ASSERT_NE(form, nullptr);
      title = form->windowTitle();
      warning = form->findChild<QLabel*>("Label1")->text();
      stop = form->findChild<QLabel*>("Label3")->text();
      all = form->findChild<QRadioButton*>("AllInstancesRB")->text();
      os = Box(form, "OSSoftwareCB")->text();
      Box(form, "IntfSoftwareCB")->click();
      KeepScreenshot(form, "DefParsForm");
      form->findChild<QPushButton*>(c.button)->click();
    });
    EXPECT_EQ(AskInstancesToDefault(true), c.mask);
    EXPECT_EQ(title, "Standardparameter-Prozedur");
    EXPECT_TRUE(warning.startsWith("Die Standardparameter-Prozedur löscht")) << warning.toStdString();
    EXPECT_EQ(stop, "Die Firmware wird zu Beginn der Standardparameter-Prozedur angehalten!");
    EXPECT_EQ(all, "Alle Instanzen");
    EXPECT_EQ(os, "OS Software");
  }
  OnGetInfoSysLang = nullptr;
  LanguageManager.reset();
}

// A clock that ticks when the test says.
class TManualClock final : public TBlockClock {
 public:
  void Start() override { Started = true; }
  void Stop() override { Started = false; }
  bool Running() const override { return Started; }
  void Tick() { OnTick(); }
  bool Started = false;
};

class DefaultsWaitForm : public ParameterTreeTest {
 protected:
  void SetUp() override {
    ParameterTreeTest::SetUp();
    TestApp();
    auto clock = std::make_unique<TManualClock>();
    Clock = clock.get();
    Form = std::make_unique<TParDefBlockerForm>(std::move(clock));
  }
  void TearDown() override {
    Form.reset();
    ParameterTreeTest::TearDown();
  }
  // Shows the window for Waited with FTimeout 60 and ticks until it closes or Ticks have
  // passed; AtTick runs before each tick. The ticks it took, 0 when it stayed open.
  int TicksToClose(TDevice* Waited, int Ticks, const std::function<void(int Tick)>& AtTick = {}) {
    Form->Device = Waited;
    Form->FTimeout = 60;
    int closedAt = 0;
    QTimer::singleShot(0, [&] {
      EXPECT_TRUE(Clock->Started);
      EXPECT_FALSE(Form->FCloseFlag);
      for (int tick = 1; tick <= Ticks && Form->isVisible(); ++tick) {
        if (AtTick) AtTick(tick);
        Clock->Tick();
        if (!Form->isVisible()) closedAt = tick;
      }
      if (Form->isVisible()) {
        Form->FCloseFlag = true;  // lets the test go on
        Form->close();
      }
    });
    Form->exec();
    EXPECT_FALSE(Clock->Started);
    return closedAt;
  }
  TManualClock* Clock = nullptr;
  std::unique_ptr<TParDefBlockerForm> Form;
};

// With the defaults flag kept set the window waits 60 ticks and closes at the 61st; the
// signal alternates meanwhile.
TEST_F(DefaultsWaitForm, ClosesAfterTheTimeout) {
  Service->FDefaultFlag = true;
  std::vector<int> counts;
  EXPECT_EQ(TicksToClose(Device, 70, [&](int Tick) {
              if (Tick == 2) KeepScreenshot(Form.get(), "ParDefBlockerForm");
              counts.push_back(Form->FCounter);
            }),
            61);
  EXPECT_EQ(counts.back(), 60);
  EXPECT_TRUE(Form->FCloseFlag);
}

// The first tick after the flag drops closes it; a device without a parameter service
// closes it at the first tick.
TEST_F(DefaultsWaitForm, ClosesWhenTheDefaultsEnd) {
  Service->FDefaultFlag = true;
  EXPECT_EQ(TicksToClose(Device, 70, [&](int Tick) {
              if (Tick == 6) Service->FDefaultFlag = false;
            }),
            6);
  TDevice* bare = DeviceManager()->CreateDevice("BOX2", "VorlixOnline");
  EXPECT_EQ(TicksToClose(bare, 70), 1);
  EXPECT_EQ(TicksToClose(nullptr, 70), 1);
}

// Neither the close button nor Escape closes the waiting window.
TEST_F(DefaultsWaitForm, TheUserCannotCloseIt) {
  Service->FDefaultFlag = true;
  EXPECT_EQ(TicksToClose(Device, 3, [&](int) {
              Form->close();
              Form->reject();
              EXPECT_TRUE(Form->isVisible());
            }),
            0);
}

}  // namespace
