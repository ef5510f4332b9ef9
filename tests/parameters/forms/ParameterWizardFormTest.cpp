// The parameter wizard offscreen on a small tree: the depth-first sequence as Forward
// and Backward walk it (parameters the device lacks or the user may not write left out,
// a parameter named again moved up, stale steps taken out on a second visit), the
// buttons' enabling, the view told of each step, per kind of parameter what the value
// controls show and what Apply writes, and the wizard closed by a log-out.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "ParameterTreeFixture.h"
#include "Screenshots.h"
#include "parameters/forms/ParameterDialogs.h"
#include "parameters/forms/ParameterWizardForm.h"
#include "parameters/values/EnumParameters.h"
#include "parameters/values/RadioParameters.h"

using namespace vt;
using namespace vt::test;

namespace {

// The parameter view's side: the steps it was asked to show and the writes it got, each
// converted by the parameter's class as the view's write does (the class's refusal, or the
// value it took).
class TStandInView final : public TParWizardView {
 public:
  void SetParameterFocus(TParameter* P) override { Focused.push_back(P->Caption()); }
  void ModifyParameterValue(TParameter* P, const AnsiString& Value) override {
    Writes.push_back(P->Caption() + "=" + Value);
    try {
      P->SetScaledValue(Value, usMetric, P->GetDisplayModeStr());
      P->CopyTempToData();
      Taken.push_back(P->GetIntValue());
    } catch (const Exception& e) {
      Refused.push_back(e.Message());
    }
  }
  std::vector<std::string> Focused, Writes, Refused;
  std::vector<std::int64_t> Taken;
};

constexpr char LengthUnit[] =
    "/Units [A [D /UUID 1 /UnitName 'Length' /SICaption 'mm' /SIOffset 0.0 /SIScale 1.0"
    " /MetricCaption 'mm' /MetricOffset 0.0 /MetricScale 1.0 /ImperialCaption 'in' /ImperialOffset 0.0"
    " /ImperialScale 1.0]]";

class ParameterWizardForm : public ParameterTreeTest {
 protected:
  void SetUp() override {
    ParameterTreeTest::SetUp();
    TestApp();
  }
  // A writable UInt16 in mm at level 2 with an optional wizard list.
  static std::string Number(int UPID, const std::string& Caption, const std::string& List = "",
                            const std::string& Permission = "255") {
    return Record("UInt16", UPID, 2, Caption,
                  {{"Permission", Permission}, {"AddrUsage", "15"}, {"DisplayMode", "'SCALED'"}, {"UUID", "1"},
                   {"MinValue", "0"}, {"MaxValue", "1000"}, {"DefValue", "5"},
                   {"WizardUPIDList", List.empty() ? "" : "[A " + List + "]"}});
  }
  static std::string Folder() {
    return Record("Directory", 0x10000, 1, "Setup", {{"Permission", "255"}, {"AddrUsage", "0"}});
  }

  // Walks the shown wizard: Steps is a text of '>' (Forward) and '<' (Backward); the
  // captions shown, the start's first.
  std::vector<std::string> Walk(TParameter* Start, const std::string& Steps) {
    std::vector<std::string> shown;
    QTimer::singleShot(0, [&] {
      auto* form = dynamic_cast<TParWizardForm*>(QApplication::activeModalWidget());
      ASSERT_NE(form, nullptr);
      const auto name = [&] { shown.push_back(form->NameEdit->text().toStdString()); };
      name();
      for (const char step : Steps) {
        QToolButton* button = form->findChild<QToolButton*>(step == '>' ? "Forward" : "Backward");
        ASSERT_TRUE(button->isEnabled()) << shown.size();
        button->click();
        name();
      }
      Enabled = {form->findChild<QToolButton*>("Backward")->isEnabled(),
                 form->findChild<QToolButton*>("Forward")->isEnabled()};
      Sequence.clear();
      for (const auto& [key, step] : form->FVisitedParList) Sequence.push_back(step.Parameter->Caption());
      Keys.clear();
      for (const auto& [key, step] : form->FVisitedParList) Keys.push_back(key);
      form->findChild<QPushButton*>("Button1")->click();
    });
    ExecuteParameterWizard(Start, Service, &View, ServiceMask);
    return shown;
  }

  TStandInView View;
  std::pair<bool, bool> Enabled;  // Backward, Forward
  std::vector<std::string> Sequence, Keys;
};

// Start names A, a UPID the device lacks, one the user may only read, and B; A names C:
// the walk is start, A, C, B, and back again; the view follows every step.
TEST_F(ParameterWizardForm, DepthFirstWithAWayBack) {
  Load({Folder(), Number(100, "Start", "101 999 104 102"), Number(101, "A", "103"), Number(102, "B"),
        Number(103, "C"), Number(104, "ReadOnly", "", "85")},
       LengthUnit);
  ASSERT_TRUE(Shown.empty()) << Shown.front();
  EXPECT_TRUE(CanStartParameterWizard(Find(100)));
  EXPECT_FALSE(CanStartParameterWizard(Find(102)));

  EXPECT_EQ(Walk(Find(100), ""), (std::vector<std::string>{"Start"}));
  EXPECT_EQ(Sequence, (std::vector<std::string>{"Start", "A", "B"}));
  EXPECT_EQ(Enabled, std::make_pair(false, true));
  EXPECT_EQ(Keys.front(), "Project:\\\\" + Device->GetDevicePath() + "\\Parameters\\Setup\\Start");

  EXPECT_EQ(Walk(Find(100), ">>><<<"), (std::vector<std::string>{"Start", "A", "C", "B", "C", "A", "Start"}));
  EXPECT_EQ(Sequence, (std::vector<std::string>{"Start", "A", "C", "B"}));
  EXPECT_EQ(View.Focused, (std::vector<std::string>{"A", "C", "B", "C", "A", "Start"}));
  EXPECT_EQ(Enabled, std::make_pair(false, true));
  EXPECT_EQ(Walk(Find(100), ">>>"), (std::vector<std::string>{"Start", "A", "C", "B"}));
  EXPECT_EQ(Enabled, std::make_pair(true, false));
  EXPECT_TRUE(View.Writes.empty());
}

// Start names A, B and C; A names C again, which moves up ahead of B. Coming back to A
// takes out what the earlier visits inserted after it (C's own D among them) first.
TEST_F(ParameterWizardForm, ANamedParameterMovesUp) {
  Load({Folder(), Number(100, "Start", "101 102 103"), Number(101, "A", "103"), Number(102, "B"),
        Number(103, "C", "104"), Number(104, "D")},
       LengthUnit);
  EXPECT_EQ(Walk(Find(100), ">"), (std::vector<std::string>{"Start", "A"}));
  EXPECT_EQ(Sequence, (std::vector<std::string>{"Start", "A", "C", "B"}));
  EXPECT_EQ(Walk(Find(100), ">>"), (std::vector<std::string>{"Start", "A", "C"}));
  EXPECT_EQ(Sequence, (std::vector<std::string>{"Start", "A", "C", "D", "B"}));
  EXPECT_EQ(Walk(Find(100), ">><<>"), (std::vector<std::string>{"Start", "A", "C", "A", "Start", "A"}));
  EXPECT_EQ(Sequence, (std::vector<std::string>{"Start", "A", "C", "B"}));
}

// What the value controls show for each kind of start parameter, and what Apply writes
// after the user's change.
TEST_F(ParameterWizardForm, ValueAndApplyByKind) {
  Load({Folder(), Number(100, "Length"), Number(101, "Unread"),
        Record("UInt16", 104, 2, "Mask",
               {{"Permission", "255"},
                {"AddrUsage", "15"},
                {"DisplayMode", "'HEX'"},
                {"UUID", "1"},
                {"MinValue", "0"},
                {"MaxValue", "65535"},
                {"DefValue", "0"}}),
        Record("RadioDir32", 102, 2, "Mode",
               {{"Permission", "255"}, {"AddrUsage", "15"}, {"DisplayMode", "'SCALED'"}, {"DefValue", "0"}}),
        Record("RadioChild32", 110, 3, "Manual", {{"Permission", "255"}, {"AddrUsage", "15"}, {"ChildValue", "0"}}),
        Record("RadioChild32", 111, 3, "Auto", {{"Permission", "255"}, {"AddrUsage", "15"}, {"ChildValue", "1"}}),
        Record("EnumDir8", 103, 2, "Speed",
               {{"Permission", "255"}, {"AddrUsage", "15"}, {"DisplayMode", "'SCALED'"}, {"DefValue", "0"}}),
        Record("EnumChild8", 112, 3, "Slow", {{"Permission", "255"}, {"AddrUsage", "15"}, {"ChildValue", "0"}}),
        Record("EnumChild8", 113, 3, "Fast", {{"Permission", "255"}, {"AddrUsage", "15"}, {"ChildValue", "7"}})},
       LengthUnit);
  ASSERT_TRUE(Shown.empty()) << Shown.front();
  Find(100)->SetIntValue(usMetric, 12);
  Find(104)->SetIntValue(usMetric, 1234);
  Find(104)->CopyTempToData();
  dynamic_cast<TRadioDir32Parameter*>(Find(102))->SetValue(1);
  dynamic_cast<TEnumDir8Parameter*>(Find(103))->SetValue(7);
  for (const std::int32_t upid : {100, 102, 103}) Find(upid)->CopyTempToData();

  const struct {
    std::int32_t upid;
    bool list;
    const char* shown;  // the edit's text, or the list's choice
    const char* unit;
    std::vector<std::string> entries;
    const char* entered;  // typed, or chosen in the list
    const char* written;  // none: nothing written
    std::int64_t taken;   // the value the class took
  } cases[] = {
      {100, false, "12", "mm", {}, "20", "Length=20", 20},
      {101, false, "***", "", {}, "3", "Unread=3", 3},
      {102, true, "Auto", "", {"Manual", "Auto"}, "Manual", "Mode=0", 0},
      {111, false, "Off", "", {"On", "Off"}, "On", nullptr, 0},  // Manual was chosen above
      {103, true, "Fast", "", {"Slow", "Fast"}, "Slow", "Speed=0", 0},
      {104, false, "04D2h", "", {}, "04D3h", "Mask=04D3h", 0x04D3},  // "HEX" as it is shown
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.upid);
    View.Writes.clear();
    View.Taken.clear();
    QTimer::singleShot(0, [&] {
      auto* form = dynamic_cast<TParWizardForm*>(QApplication::activeModalWidget());
      ASSERT_NE(form, nullptr);
      EXPECT_EQ(form->ValueComboBox->isVisible(), c.list);
      EXPECT_EQ(form->ValueEdit->isVisible(), !c.list);
      std::vector<std::string> entries;
      for (int i = 0; i < form->ValueComboBox->count(); ++i)
        entries.push_back(form->ValueComboBox->itemText(i).toStdString());
      EXPECT_EQ(entries, c.entries);
      if (c.list) {
        EXPECT_EQ(form->ValueComboBox->currentText().toStdString(), c.shown);
        form->ValueComboBox->setCurrentText(c.entered);
      } else {
        EXPECT_EQ(form->ValueEdit->text().toStdString(), c.shown);
        EXPECT_EQ(form->UnitLabel->text().toStdString(), c.unit);
        form->ValueEdit->setText(c.entered);
      }
      if (c.upid == 102) KeepScreenshot(form, "ParWizardForm");
      form->findChild<QPushButton*>("ApplyChanges")->click();
      form->findChild<QPushButton*>("Button1")->click();
    });
    TParWizardForm form;
    form.Init(Find(c.upid), Service, &View, ServiceMask);
    form.exec();
    EXPECT_EQ(View.Writes, c.written ? std::vector<std::string>{c.written} : std::vector<std::string>{});
    EXPECT_EQ(View.Taken, c.written ? std::vector<std::int64_t>{c.taken} : std::vector<std::int64_t>{});
  }
  EXPECT_EQ(View.Refused, std::vector<std::string>{});
}

// A log-out while the wizard is open (a script's: the wizard does not stop the scheduler)
// frees the parameter service with its parameters, then the device. The wizard closes, and
// its buttons, pressed once more, reach none of what went.
TEST_F(ParameterWizardForm, ALogOutClosesTheWizard) {
  Load({Folder(), Number(100, "Start", "101 102"), Number(101, "A"), Number(102, "B")}, LengthUnit);
  bool closed = false;
  QTimer::singleShot(0, [&] {
    auto* form = dynamic_cast<TParWizardForm*>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    form->findChild<QToolButton*>("Forward")->click();  // at A: both ways open
    Device->FreeServices();
    DeviceManager()->DestroyDevice(Device);
    closed = !form->isVisible();
    for (const char* step : {"Forward", "Backward"}) form->findChild<QToolButton*>(step)->click();
    form->findChild<QPushButton*>("ApplyChanges")->click();
    form->reject();
  });
  ExecuteParameterWizard(Find(100), Service, &View, ServiceMask);
  EXPECT_TRUE(closed);
  EXPECT_EQ(View.Focused, std::vector<std::string>{"A"});
  EXPECT_TRUE(View.Writes.empty());
}

}  // namespace
