// The recording settings dialog: its timing grid, sample-buffer estimate and trigger
// events as tables of cases, and the dialog itself offscreen, opened from the graph
// window's tool bar on a drive of drivesim, edited by object name and confirmed or left.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "GraphViewFixture.h"
#include "Screenshots.h"
#include "oscilloscope/OscilloscopeLimits.h"
#include "oscilloscope/RecordingTiming.h"
#include "oscilloscope/VariableChoices.h"
#include "oscilloscope/forms/OsciSetView.h"

namespace {

using namespace vt;

constexpr double I = 0.001;

// Entries in seconds with I = 0.001 and 101 samples: more than a tenth over a multiple
// goes up, else down, at least one increment; about -Tmin and below is refused.
TEST(RecordingTiming, TheRecordingTimeLiesOnTheIncrementGrid) {
  const struct {
    double Entered;
    double Time;  // < 0: refused
  } cases[] = {{0, 0.1}, {0.105, 0.1}, {-0.05, 0.1}, {0.115, 0.2}, {0.199999999, 0.2}, {-0.25, -1}, {1.0, 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Entered);
    const std::optional<TTimingResult> time = RecordingTimeFor(c.Entered, I, 101, kMaxIncrementsWide);
    ASSERT_EQ(time.has_value(), c.Time > 0);
    if (time) {
      EXPECT_NEAR(time->Value, c.Time, 1e-12);
    }
  }
  // The increments per sample the version counts: 65535 before 50, 2^32 - 1 from 50 on.
  EXPECT_EQ(MaxIncrementsPerSample(49), 65535.0);
  EXPECT_EQ(MaxIncrementsPerSample(50), 4294967295.0);
  const std::optional<TTimingResult> capped = RecordingTimeFor(100000 * I * 100, I, 101, MaxIncrementsPerSample(49));
  ASSERT_TRUE(capped);
  EXPECT_TRUE(capped->Capped);
  EXPECT_NEAR(capped->Value, 65535 * I * 100, 1e-9);
  EXPECT_FALSE(RecordingTimeFor(100000 * I * 100, I, 101, MaxIncrementsPerSample(50))->Capped);
}

TEST(RecordingTiming, SamplePeriodsDelaysAndTheBuffer) {
  // Whole increments, a half to the even neighbour; below one increment refused.
  const struct {
    double Entered, Period;
  } periods[] = {{0.99999995 * I, I}, {2.5 * I, 2 * I}, {3.5 * I, 4 * I}, {0.9 * I, -1}};
  for (const auto& c : periods) {
    SCOPED_TRACE(c.Entered);
    const std::optional<TTimingResult> period = SamplePeriodFor(c.Entered, I, kMaxIncrementsWide);
    ASSERT_EQ(period.has_value(), c.Period > 0);
    if (period) {
      EXPECT_NEAR(period->Value, c.Period, 1e-15);
    }
  }
  EXPECT_TRUE(SamplePeriodFor(70000 * I, I, MaxIncrementsPerSample(49))->Capped);
  // A delay of 32768 increments is too long before version 52.
  EXPECT_EQ(DelayIncrementsFor(32768 * I, I), 32768);
  EXPECT_LT(MaxDelayIncrements(51), 32768);
  EXPECT_GE(MaxDelayIncrements(52), 32768);
  // Byte and word rings round up: 16000 - 3 - 2 bytes for sizes 2, 2, 1 and 1001 samples.
  EXPECT_EQ(MaxNumberOfSamples(16000, 1001, {2, 2, 1}), 3199);
  EXPECT_EQ(MaxNumberOfSamples(16000, 1001, {}), 16000);
  EXPECT_EQ(FormatSettingNumber(0.1), "0.1");
  EXPECT_EQ(FormatSettingNumber(0.000000001), "0");
  EXPECT_EQ(FormatSettingNumber(-2.5), "-2.5");
}

std::vector<std::string> Captions(const std::vector<TTrigEvent>& Events) {
  std::vector<std::string> captions;
  for (const TTrigEvent& e : Events) captions.emplace_back(e.Caption);
  return captions;
}

TEST(VariableChoices, TypesAndEventsFollowTheScopeVersion) {
  // Numeric triggers: 8 comparisons, then "Not Equal" and "Change" (35 to 47, 53 on), the
  // differences (36, 54 on) and the rest from 54.
  const struct {
    std::int32_t Version;
    std::size_t Count;
  } numeric[] = {{40, 10}, {36, 12}, {50, 8}, {54, 16}};
  for (const auto& c : numeric) EXPECT_EQ(TriggerEventsFor(vtcSInt32, c.Version).size(), c.Count) << c.Version;
  // A float at 52: the comparisons and "Change".
  const std::vector<TTrigEvent> floats = TriggerEventsFor(vtcFloat, 52);
  ASSERT_EQ(floats.size(), 9u);
  EXPECT_EQ(floats.back().Value, 11);
  EXPECT_TRUE(TriggerEventsFor(vtcFloat, 50).empty());
  EXPECT_EQ(Captions(TriggerEventsFor(vtcBool16, 40)),
            (std::vector<std::string>{"Rising edge", "Falling edge", "Any edge", "True", "False"}));
  // String, SInt48 and UInt32 Enumerator never; SInt64 triggers from 64, floats from 51.
  for (const std::int32_t never : {8, 5, 18}) {
    EXPECT_FALSE(ChannelTypeAllowed(never)) << never;
    EXPECT_FALSE(TriggerTypeAllowed(never, 64)) << never;
  }
  EXPECT_TRUE(ChannelTypeAllowed(vtcSInt64));
  EXPECT_FALSE(TriggerTypeAllowed(vtcSInt64, 63));
  EXPECT_TRUE(TriggerTypeAllowed(vtcSInt64, 64));
  EXPECT_FALSE(TriggerTypeAllowed(vtcFloat, 50));
  EXPECT_TRUE(TriggerTypeAllowed(vtcFloat, 51));
}

class SettingsDialog : public GraphViewFixture {
 protected:
  // Clicks the tool bar's settings button; While runs in the open dialog.
  void OpenSettings(const std::function<void(TOsciSetView&)>& While) { OpenSetView("SetTtb", While); }
};

TEST_F(SettingsDialog, TheToolBarOpensTheRecordingSettingsAndOkTakesThem) {
  drivesim::TDriveSim sim({"--udp4"});
  TOsciGraphView* view = Show(sim);
  ASSERT_NE(view, nullptr);
  TOsciClient& client = *Service->GetClient(0);
  view->UpdateActions();
  ASSERT_TRUE(view->SettingAct->isEnabled());
  TGeneralSettings& settings = *client.FGeneralSettings;
  settings.FIncrTime = I;
  settings.FNrOfSamples = 101;
  settings.FRecTimeDispUnit = "s";
  std::string firstSection;
  OpenSettings([&](TOsciSetView& dialog) {
    QTabWidget* pages = In<QTabWidget>(dialog, "PageControl");
    EXPECT_TRUE(pages->isTabVisible(pages->indexOf(dialog.General)));
    EXPECT_TRUE(pages->isTabVisible(pages->indexOf(dialog.Advanced)));
    // The recording time on the grid; -0.25 s is refused naming the shortest.
    QLineEdit* recTime = In<QLineEdit>(dialog, "RecTimeEdt");
    Enter(recTime, "0.115");
    EXPECT_EQ(recTime->text(), "0.2");
    Enter(recTime, "-0.25");
    EXPECT_EQ(Boxes, (std::vector<std::string>{"Recording time must be greater than 0.1 s"}));
    EXPECT_EQ(recTime->text(), "0.1");
    EXPECT_NEAR(dialog.FSettings->FRecordingTime, 0.2, 1e-12);
    Enter(recTime, "0.2");
    Boxes.clear();
    // 201 samples keep the sample period: the recording time doubles.
    Enter(In<QLineEdit>(dialog, "NrOfSampEdt"), "201");
    EXPECT_NEAR(dialog.FSettings->FRecordingTime, 0.4, 1e-12);
    // Refused, the edit shows 2 with the old number kept until it is left again.
    Enter(In<QLineEdit>(dialog, "NrOfSampEdt"), "1");
    EXPECT_EQ(Boxes, (std::vector<std::string>{"The minimal number of samples is 2."}));
    EXPECT_EQ(In<QLineEdit>(dialog, "NrOfSampEdt")->text(), "2");
    EXPECT_EQ(dialog.FSettings->FNrOfSamples, 201);
    Enter(In<QLineEdit>(dialog, "NrOfSampEdt"), "201");
    Boxes.clear();
    // The pretrigger takes 0 to 100 only.
    Choose(In<QComboBox>(dialog, "TrigCondCbo"), "A");
    QCheckBox* pretrigger = In<QCheckBox>(dialog, "PretChk");
    EXPECT_TRUE(pretrigger->isEnabled());
    pretrigger->setChecked(true);
    for (const char* wrong : {"101", "-1"}) Enter(In<QLineEdit>(dialog, "PretEdt"), wrong);
    Enter(In<QLineEdit>(dialog, "PretEdt"), "100");
    EXPECT_EQ(Boxes, (std::vector<std::string>(2, "Pretrigger value must be between 0 and 100 %")));
    EXPECT_EQ(dialog.FSettings->FPretValue, 100);
    Boxes.clear();
    // "None" unticks and disables the pretrigger.
    Choose(In<QComboBox>(dialog, "TrigCondCbo"), "None");
    EXPECT_FALSE(pretrigger->isEnabled());
    EXPECT_FALSE(dialog.FSettings->FPretrigger);
    // Two trigger channels: every condition; a channel takes the variable chosen.
    EXPECT_EQ(In<QComboBox>(dialog, "TrigCondCbo")->count(), 5);
    Choose(In<QComboBox>(dialog, "TrigCondCbo"), "A");
    QComboBox* sections = In<QComboBox>(dialog, "Ch3DirCbo");
    ASSERT_GT(sections->count(), 0);
    firstSection = sections->itemText(0).toStdString();
    In<QCheckBox>(dialog, "Ch3Chk")->setChecked(true);
    Choose(sections, sections->itemText(0));
    QComboBox* variables = In<QComboBox>(dialog, "Ch3VarCbo");
    ASSERT_GT(variables->count(), 0);
    Choose(variables, variables->itemText(variables->count() - 1));
    for (QWidget* page : {dialog.General, dialog.Trigger, dialog.Advanced}) {
      pages->setCurrentWidget(page);
      QApplication::processEvents();
      KeepScreenshot(&dialog, "osci-settings-" + page->objectName().toStdString());
    }
    In<QPushButton>(dialog, "OkBtn")->click();
  });
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
  EXPECT_EQ(settings.FNrOfSamples, 201);
  EXPECT_NEAR(settings.FRecordingTime, 0.4, 1e-12);
  EXPECT_EQ(settings.FTrigCond, tcTrigA);
  EXPECT_TRUE(settings.GetTriggerSettings(0).FTriggerOn);
  const TChannelSettings& third = settings.GetChannelSettings(2);
  EXPECT_TRUE(third.FChannelOn);
  EXPECT_EQ(third.FDirCaption, firstSection);
  EXPECT_FALSE(third.FVarCaption.empty());
  EXPECT_GT(third.FVarSize, 0);
}

// A wrong entry left for "Cancel" shows nothing, and Cancel keeps the recording's settings.
TEST_F(SettingsDialog, AWrongEntryThenCancelClosesSilently) {
  drivesim::TDriveSim sim({"--udp4"});
  ASSERT_NE(Show(sim), nullptr);
  TGeneralSettings& settings = *Service->GetClient(0)->FGeneralSettings;
  const double time = settings.FRecordingTime;
  OpenSettings([&](TOsciSetView& dialog) {
    QLineEdit* recTime = In<QLineEdit>(dialog, "RecTimeEdt");
    recTime->setFocus();
    recTime->setText("abc");
    QPushButton* cancel = In<QPushButton>(dialog, "CancelBtn");
    cancel->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), cancel);
    cancel->click();
  });
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
  EXPECT_EQ(settings.FRecordingTime, time);
  // Left for another control, the same entry is refused and the time shown again.
  OpenSettings([&](TOsciSetView& dialog) {
    QLineEdit* recTime = In<QLineEdit>(dialog, "RecTimeEdt");
    const QString shown = recTime->text();
    Enter(recTime, "abc");
    EXPECT_EQ(Boxes, (std::vector<std::string>{"'abc' is not a valid floating point value"}));
    EXPECT_EQ(recTime->text(), shown);
  });
}

}  // namespace

namespace {

// Before a start, settings that differ from the drive's variable list ask whether to edit
// them: Ignore holds until the variable service reports news; a channel's missing
// section asks, also for a channel that is off, a trigger's does not; Yes opens the
// dialog and its Ok takes the settings.
TEST_F(SettingsDialog, SettingsThatDifferFromTheVariablesAskBeforeAStart) {
  drivesim::TDriveSim sim({"--udp4"});
  TOsciGraphView* view = Show(sim);
  ASSERT_NE(view, nullptr);
  TGeneralSettings& settings = *Service->GetClient(0)->FGeneralSettings;
  std::vector<TModalResult> answers;
  int asked = 0;
  SetMessageDlgHandler([&](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons Buttons) {
    EXPECT_EQ(WideToUtf8(Text),
              "The variables of the recording settings differ from the variables of the drive.\r\n"
              "Do you want to check the settings now?");
    EXPECT_EQ(Buttons, MsgDlgButton(mbYes) | MsgDlgButton(mbIgnore));
    ++asked;
    const TModalResult answer = answers.empty() ? mrNone : answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    return answer;
  });
  const auto newsOfTheVariables = [&] {
    TServiceProvider& provider = Service->VariableService()->Provider();
    provider.BeginUpdate();
    provider.EndOfUpdate();
    Steps(4);
  };
  view->CheckSettings();
  EXPECT_EQ(asked, 0);  // the bundled recording matches the drive
  settings.GetTriggerSettings(1).FDirName = "gone";
  newsOfTheVariables();
  view->CheckSettings();
  EXPECT_EQ(asked, 0);
  // Compared once per news of the variables.
  settings.GetChannelSettings(6).FDirName = "gone";
  view->CheckSettings();
  EXPECT_EQ(asked, 0);
  newsOfTheVariables();
  answers = {mrIgnore};
  view->CheckSettings();
  EXPECT_EQ(asked, 1);
  // Ignore holds until the next news, also when the window is shown again.
  view->ApplicationExecute(vaHide);
  view->ApplicationExecute(vaShow);
  view->CheckSettings();
  EXPECT_EQ(asked, 1);
  newsOfTheVariables();
  answers = {mrYes};
  bool opened = false;
  QTimer::singleShot(0, [&] {
    TOsciSetView& dialog = OsciSetView(nullptr);
    opened = dialog.isVisible();
    EXPECT_EQ(dialog.FClient, nullptr);
    // The lost section falls back to the first; Ok takes it.
    dialog.OkBtn->click();
  });
  view->CheckSettings();
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(opened);
  EXPECT_NE(settings.GetChannelSettings(6).FDirName, "gone");
  newsOfTheVariables();
  view->CheckSettings();
  EXPECT_EQ(asked, 2);
  SetMessageDlgHandler(nullptr);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

}  // namespace

namespace {

using namespace vt;

// A drive of four channels: row 3's math lists leave out its own channel, "Ghost" lists
// the recordings, and a math row does not count towards the sample buffer.
TEST_F(SettingsDialog, MathRowsOfferTheOtherChannelsOrTheRecordings) {
  drivesim::TDriveSim sim({"--udp4", "--scope-channels=4"});
  TOsciGraphView* view = Show(sim);
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(Service->GetNumOfChan(), 4);
  TGeneralSettings& settings = *Service->GetClient(0)->FGeneralSettings;
  for (int i = 0; i < 4; ++i) settings.GetChannelSettings(i).FChannelOn = true;
  settings.GetChannelSettings(1).FMathChannelOn = true;
  settings.GetChannelSettings(2).FMathChannelOn = false;
  OpenSettings([&](TOsciSetView& dialog) {
    // Stored as a math channel, row 2 shows its math lists at once.
    EXPECT_TRUE(In<QComboBox>(dialog, "MathFunctionCbo2")->isVisibleTo(&dialog));
    EXPECT_EQ(In<QLabel>(dialog, "Ch2GroupLbl")->text(), "Function");
    EXPECT_FALSE(In<QComboBox>(dialog, "MathFunctionCbo3")->isVisibleTo(&dialog));
    const std::int32_t samples = dialog.FMaxNumberofSamples;
    In<QCheckBox>(dialog, "MathChannel3ChB")->click();
    EXPECT_GT(dialog.FMaxNumberofSamples, samples);
    EXPECT_TRUE(In<QComboBox>(dialog, "MathFunctionCbo3")->isVisibleTo(&dialog));
    EXPECT_FALSE(In<QComboBox>(dialog, "Ch3DirCbo")->isVisibleTo(&dialog));
    EXPECT_EQ(In<QLabel>(dialog, "Ch3VarLbl")->text(), "Channel setting");
    const auto items = [&](const char* Name) {
      std::vector<std::string> texts;
      QComboBox* list = In<QComboBox>(dialog, Name);
      for (int i = 0; i < list->count(); ++i) texts.push_back(list->itemText(i).toStdString());
      return texts;
    };
    Choose(In<QComboBox>(dialog, "MathFunctionCbo3"), "Addition");
    const std::vector<std::string> others{"Channel 1", "Channel 2", "Channel 4"};
    EXPECT_EQ(items("MathChannel1Cbo3"), others);
    EXPECT_EQ(items("MathChannel2Cbo3"), others);
    Choose(In<QComboBox>(dialog, "MathChannel1Cbo3"), "Channel 4");
    EXPECT_EQ(dialog.FSettings->GetChannelSettings(2).FMathChannel1, 2);
    Choose(In<QComboBox>(dialog, "MathFunctionCbo3"), "Ghost");
    std::vector<std::string> names;
    for (int i = 0; i < Service->GetClientsCount(); ++i) names.push_back(Service->GetClient(i)->FName);
    EXPECT_EQ(items("MathChannel1Cbo3"), names);
    EXPECT_EQ(items("MathChannel2Cbo3"),
              (std::vector<std::string>{"Channel 1", "Channel 2", "Channel 3", "Channel 4"}));
    EXPECT_EQ(dialog.FSettings->GetChannelSettings(2).FMathChannel1, 0);
    EXPECT_EQ(dialog.FSettings->GetChannelSettings(2).FMathFunction, 3);
    KeepScreenshot(&dialog, "osci_math_rows");
    In<QCheckBox>(dialog, "MathChannel3ChB")->click();
    EXPECT_EQ(dialog.FMaxNumberofSamples, samples);
    EXPECT_EQ(In<QLabel>(dialog, "Ch3GroupLbl")->text(), "Group");
  });
}

}  // namespace
