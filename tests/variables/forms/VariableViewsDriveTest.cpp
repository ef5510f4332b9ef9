// The variable views against drivesim, in the stand-in commander window (offscreen), as a
// user works with them: the section list with a section of his own added, refused twice
// and deleted, a section opened with Enter, one captioned as another refused; Read All
// showing the drive's values; cyclic reading row by row and through the multi-value
// reader, stopped offline and waiting while the connection is lost; a typed value that
// changes only the cache until Write Variable sends it; the CSV file of Ctrl+Read All.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>

#include "FileText.h"
#include "PdfText.h"
#include "Screenshots.h"
#include "VariableDriveViewsFixture.h"
#include "ViewHostWindow.h"
#include "devices/forms/PropertyInspector.h"
#include "devices/services/MultiValueReader.h"
#include "platform/Dialogs.h"
#include "platform/Format.h"
#include "runtime/pagelayout/PrintDialog.h"
#include "runtime/settings/ApplicationState.h"
#include "variables/VariableManager.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"
#include "variables/forms/ExpListView.h"
#include "variables/forms/UPIDBrowserForm.h"
#include "variables/forms/VarAppView.h"
#include "variables/forms/VarDirView.h"
#include "variables/forms/VariableViews.h"

using namespace vt;

namespace {

class VariableViewsOnDrive : public VariableDriveViewsFixture {
 protected:
  void SetUp() override {
    VariableDriveViewsFixture::SetUp();
    SetShowMessageHandler([this](const std::u16string& Text) { Shown.push_back(WideToUtf8(Text)); });
    CreatePropertyInspector();
  }
  void TearDown() override {
    Host.reset();
    FreePropertyInspector();
    SetShowMessageHandler(nullptr);
    SetSaveDialogHandler(nullptr);
    SetInputQueryHandler(nullptr);
    SetPrintDialogHandler(nullptr);
    VariableDriveViewsFixture::TearDown();
  }

  void Open(drivesim::TDriveSim& Sim) {
    Device = LoginDevice(Udp4Link(Sim), u"USER", u"user");
    ASSERT_EQ(Device->State(), dstStarted);
    Variables = Device->Sibling<TVariableService>("VariableService");
    ASSERT_NE(Variables, nullptr);
    AddToProjectTree(*Device);
    Host = std::make_unique<TViewHostWindow>(&DeviceManager()->ModelManager());
    Host->resize(1000, 420);
    Host->show();
    Host->activateWindow();
    QApplication::processEvents();
    Steps(6);
  }
  template <class TForm>
  TForm* Shown_() const {
    for (const auto& form : Host->FormList)
      if (auto* f = dynamic_cast<TForm*>(form.get()); f && f->AppView == Host->CurrentView) return f;
    return nullptr;
  }
  TVarDirViewForm* ShowSections() {
    Host->Select("Project:\\\\" + Device->GetDevicePath() + "\\Variables");
    return Shown_<TVarDirViewForm>();
  }
  TVarAppViewForm* ShowSection(const AnsiString& Caption) {
    Host->Select("Project:\\\\" + Device->GetDevicePath() + "\\Variables\\" + Caption);
    return Shown_<TVarAppViewForm>();
  }
  // Shows "Drive clock", which the multi-value reader reads: Clock and Reader then hold them.
  TVarAppViewForm* ShowClock() {
    TVarAppViewForm* form = ShowSection("Drive clock");
    Clock = Variables->FindDirWithCaption("Drive clock");
    Reader = Variables->ReadMultValue();
    return form;
  }
  static QTreeWidgetItem* Row(const QTreeWidget* List, const char* Caption) {
    const QList<QTreeWidgetItem*> rows = List->findItems(Caption, Qt::MatchExactly);
    return rows.isEmpty() ? nullptr : rows.front();
  }
  // The input dialog answered as a user does: Text and OK, or Cancel.
  void AnswerInput(const std::u16string& Text, bool Ok) {
    SetInputQueryHandler([this, Text, Ok](const WideString& Caption, WideString& Typed) {
      Asked.push_back(WideToUtf8(Caption));
      if (Ok) Typed = Text;
      return Ok;
    });
  }
  // A key typed into Target, as the keyboard sends it to the widget with the focus.
  static void Key(QWidget* Target, int Code, const QString& Text = {}) {
    QKeyEvent press(QEvent::KeyPress, Code, Qt::NoModifier, Text);
    QApplication::sendEvent(Target, &press);
  }
  // "D4 30 00 00": the bytes as drivesim's dump writes them.
  static std::string Bytes(const std::string& Raw) {
    std::string text;
    for (const unsigned char c : Raw) text += (text.empty() ? "" : " ") + Format("%.2x", c);
    return text;
  }

  std::unique_ptr<TViewHostWindow> Host;
  TDevice* Device = nullptr;
  TVariableService* Variables = nullptr;
  std::vector<std::string> Shown;
  std::vector<std::string> Asked;
  TDirItem* Clock = nullptr;
  TReadMultValue* Reader = nullptr;
};

TEST_F(VariableViewsOnDrive, SectionsAreAddedRefusedDeletedAndOpened) {
  drivesim::TDriveSim sim({"--udp4"});
  Open(sim);
  TVarDirViewForm* form = ShowSections();
  ASSERT_NE(form, nullptr);
  QTreeWidget* list = form->ListView;
  ASSERT_NE(Row(list, "User Defined"), nullptr);
  ASSERT_NE(Row(list, "Drive state"), nullptr);
  EXPECT_EQ(Row(list, "Service data"), nullptr);  // the service's level only
  const int sections = list->topLevelItemCount();

  AnswerInput(u"Tests", true);
  form->AcAddSect->trigger();
  ASSERT_TRUE(StepUntil([&] { return Row(list, "Tests") != nullptr; }));
  EXPECT_EQ(Row(list, "Tests")->text(1).toStdString(), "User Defined");
  KeepScreenshot(Host.get(), "VariableSections");

  AnswerInput(u"Tests", true);
  form->AcAddSect->trigger();
  const auto refused = [&] {
    return std::any_of(Shown.begin(), Shown.end(), [](const std::string& Text) {
      return Text.find(".CreateDir: variable section with name 'Tests' allready exists") != std::string::npos;
    });
  };
  EXPECT_TRUE(StepUntil(refused));
  AnswerInput(u"Other", false);
  form->AcAddSect->trigger();
  Steps(10);
  EXPECT_EQ(list->topLevelItemCount(), sections + 1);
  EXPECT_EQ(Asked, std::vector<std::string>(3, "Create New Variable Section"));

  // Only the user's own sections are deleted, and without a question.
  list->setCurrentItem(Row(list, "Drive state"));
  Steps(2);
  EXPECT_FALSE(form->AcDelSect->isEnabled());
  list->setCurrentItem(Row(list, "Tests"));
  Steps(2);
  ASSERT_TRUE(form->AcDelSect->isEnabled());
  form->AcDelSect->trigger();
  ASSERT_TRUE(StepUntil([&] { return Row(list, "Tests") == nullptr; }));
  EXPECT_EQ(list->topLevelItemCount(), sections);

  // The tree follows the sections once the model's task has run.
  Steps(10);
  list->setCurrentItem(Row(list, "Drive state"));
  list->setFocus();
  Key(list, Qt::Key_Return);
  auto* section = Shown_<TVarAppViewForm>();
  ASSERT_NE(section, nullptr);
  EXPECT_NE(Row(section->ListView, "Status word"), nullptr);
}

// A section is found by its caption (the tree's path, a configuration): one captioned as
// another section is refused with the reason, and the list keeps one row of that
// caption. A caption of its own is taken.
TEST_F(VariableViewsOnDrive, ASectionCaptionedAsAnotherIsRefused) {
  drivesim::TDriveSim sim({"--udp4"});
  Open(sim);
  TVarDirViewForm* form = ShowSections();
  ASSERT_NE(form, nullptr);
  QTreeWidget* list = form->ListView;
  const int sections = list->topLevelItemCount();
  for (const char16_t* taken : {u"Drive state", u"Service data"}) {  // the second the user cannot see
    SCOPED_TRACE(WideToUtf8(taken));
    Shown.clear();
    AnswerInput(taken, true);
    form->AcAddSect->trigger();
    EXPECT_TRUE(StepUntil([&] { return !Shown.empty(); }));
    EXPECT_EQ(Shown, std::vector<std::string>{"TVariableService.CreateDir: variable section with name '" +
                                              WideToUtf8(taken) + "' allready exists"});
    Steps(10);
    EXPECT_EQ(list->topLevelItemCount(), sections);
  }
  EXPECT_EQ(list->findItems("Drive state", Qt::MatchExactly).size(), 1);

  AnswerInput(u"Drive state 2", true);
  form->AcAddSect->trigger();
  ASSERT_TRUE(StepUntil([&] { return Row(list, "Drive state 2") != nullptr; }));
  EXPECT_EQ(Row(list, "Drive state 2")->text(1).toStdString(), "User Defined");
}

// Read All shows the drive's values; a typed value changes the cache only, Write
// Variable then the drive; Read All with saving (Ctrl+Read All) saves the list once it
// is read, a cancelled dialog writes nothing.
TEST_F(VariableViewsOnDrive, ReadWriteAndSave) {
  ApplicationState().MultiReadActive = false;
  drivesim::TDriveSim sim({"--udp4"});
  Open(sim);
  TVarAppViewForm* form = ShowSection("Motion state");
  ASSERT_NE(form, nullptr);
  QTreeWidget* list = form->ListView;
  EXPECT_EQ(Row(list, "Demand position")->text(TVarAppViewForm::colValue).toStdString(), "---");
  form->AcReadAll->trigger();
  TVarItem* demand = Variables->FindVarWithDeviceUPID(0x1601);
  ASSERT_TRUE(StepUntil([&] { return demand->GetValid(); }));
  Steps(5);
  EXPECT_EQ(Bytes(demand->GetDataCache()), DriveValue(sim, 0x1601, true));
  EXPECT_EQ(Row(list, "Demand position")->text(TVarAppViewForm::colValue).toStdString(), demand->GetValueStr());
  // The buttons for the user's own sections are hidden on a system section.
  const auto shown = [&](const char* Button) {
    const auto* button = form->MainPanel->findChild<QToolButton*>(Button);
    for (QAction* entry : form->ToolBar1->actions())
      if (form->ToolBar1->widgetForAction(entry) == button) return entry->isVisible();
    return false;
  };
  EXPECT_FALSE(shown("ToolButton3"));
  EXPECT_TRUE(shown("CycReadBtn"));

  // Typed into the list, the value goes to the editor; Enter keeps it in the cache.
  list->setCurrentItem(Row(list, "Demand position"));
  list->setFocus();
  ASSERT_TRUE(form->ValueEditor->isVisible());
  KeepScreenshot(Host.get(), "VariableList");
  Key(list, 0, "2");
  ASSERT_TRUE(form->ValueEditor->hasFocus());
  Key(form->ValueEditor, 0, "0");
  Key(form->ValueEditor, Qt::Key_Return);
  EXPECT_TRUE(Shown.empty()) << Shown.front();
  const std::string typed = demand->GetDataCache();
  EXPECT_NE(Bytes(typed), DriveValue(sim, 0x1601, true));
  Steps(10);
  EXPECT_NE(Bytes(typed), DriveValue(sim, 0x1601, true));

  form->AcWriteVar->trigger();
  EXPECT_TRUE(StepUntil([&] { return DriveValue(sim, 0x1601, true) == Bytes(typed); }));

  // A text the variable cannot take is shown; the editor keeps it and the focus.
  list->setFocus();
  Key(list, 0, "a");
  Key(form->ValueEditor, Qt::Key_Return);
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(form->ValueEditor->text().toStdString(), "a");
  EXPECT_TRUE(form->ValueEditor->hasFocus());
  Key(form->ValueEditor, Qt::Key_Escape);

  // Ctrl+Read All: the save dialog first, the file once the values are read; nothing on a
  // cancel.
  TVarAppViewForm* config = ShowSection("Configuration");
  ASSERT_NE(config, nullptr);
  const std::string file = (Folder / "values.csv").string();
  int asked = 0;
  std::u16string answer;
  SetSaveDialogHandler([&](const std::u16string& Filter, const std::u16string& Ext, const std::u16string&) {
    ++asked;
    EXPECT_EQ(WideToUtf8(Filter), "Variable values(*.csv)|*.csv");
    EXPECT_EQ(WideToUtf8(Ext), ".csv");
    return answer;
  });
  config->ReadAllAndSave();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(config->FStatus, TVarAppViewForm::stReady);

  answer = Utf8ToWide(file);
  config->ReadAllAndSave();
  EXPECT_EQ(asked, 2);
  ASSERT_TRUE(StepUntil([&] { return std::filesystem::exists(file); }));
  EXPECT_EQ(FileText(file),
            "Caption;UPID;Value;RAWData\r\n"
            "Configuration ID;131;00C0FFEEh;00C0FFEEh\r\n"
            "Configuration revision;130;7;00000007h\r\n");
}

// A parameter typed in the UPID browser becomes a variable of the user's section, which
// reads the drive's value.
TEST_F(VariableViewsOnDrive, VariableFromATypedUPIDReadsTheDrive) {
  drivesim::TDriveSim sim({"--udp4"});
  Open(sim);
  TVarAppViewForm* form = ShowSection("User Defined");
  ASSERT_NE(form, nullptr);
  TDirItem* user = Variables->FindDirWithCaption("User Defined");
  const int before = user->GetCount();
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(StepUntil([&] { return dialog->findChild<QWidget*>("MainPanel")->isVisible(); }));
    auto* edit = dialog->findChild<QLineEdit*>("UPIDEdt");
    edit->setText("1234h");
    Key(edit, Qt::Key_Return);
    KeepScreenshot(dialog, "UPIDBrowserOnDrive");
    dialog->findChild<QPushButton*>("OkBtn")->click();
  });
  form->AcNewWithUPID->trigger();
  FreeUPIDBrowserForm();
  ASSERT_EQ(user->GetCount(), before + 1);
  TVarItem* made = user->GetVarItem(before);
  EXPECT_EQ(made->FCaption, "Position window_(1234h)");
  ASSERT_TRUE(StepUntil([&] { return form->SelectedVar() == made; }));
  form->UpdateActions();
  ASSERT_TRUE(form->AcReadVar->isEnabled());
  form->AcReadVar->trigger();
  ASSERT_TRUE(StepUntil([&] { return made->GetValid(); }));
  EXPECT_EQ(Bytes(made->GetDataCache()), DriveValue(sim, 0x1234, true));
}

// A memory variable made in the user's section, addressed in the property inspector,
// reads the drive's word there (the release text's first two bytes); its copy, two
// addresses on, reads the text's bytes 8 and 9, as this drive's address counts words of 4 bytes.
TEST_F(VariableViewsOnDrive, MemoryVariableAddressedInTheInspectorReadsTheDrive) {
  drivesim::TDriveSim sim({"--udp4", "--release=VX2 4.1.0 Sim"});
  Open(sim);
  TVarAppViewForm* form = ShowSection("User Defined");
  ASSERT_NE(form, nullptr);
  TDirItem* user = Variables->FindDirWithCaption("User Defined");
  form->ListView->clearSelection();
  form->ListView->setCurrentItem(nullptr);
  auto* newWord = form->MainPanel->findChild<QAction*>("AcNewUInt16Var");
  ASSERT_NE(newWord, nullptr);
  form->UpdateActions();
  ASSERT_TRUE(newWord->isEnabled());
  newWord->trigger();
  TVarItem* word = user->GetVarItem(user->GetCount() - 1);
  ASSERT_EQ(word->FVarSourceType, vstMemory);
  ASSERT_TRUE(StepUntil([&] { return form->SelectedVar() == word; }));

  // Enter shows the variable in the inspector, where its address is typed.
  form->ListView->setFocus();
  Key(form->ListView, Qt::Key_Return);
  TPropertyInspector* inspector = PropertyInspector();
  ASSERT_EQ(inspector->EditObject(), word);
  QLineEdit* address = nullptr;
  for (const auto& row : inspector->EditBoxList)
    if (row.InfoLabel->text() == "Address (HEX)") address = row.Edit;
  ASSERT_NE(address, nullptr);
  address->setFocus();
  address->setText("A200:1F48");
  Key(address, Qt::Key_Return);
  EXPECT_EQ(word->FAddress, 0xA2001F48u);

  form->UpdateActions();
  ASSERT_TRUE(form->AcReadVar->isEnabled());
  form->AcReadVar->trigger();
  ASSERT_TRUE(StepUntil([&] { return word->GetValid(); }));
  EXPECT_EQ(Bytes(word->GetDataCache()), "56 58");  // "VX"

  form->AcCopyVar->trigger();
  TVarItem* copy = form->SelectedVar();
  ASSERT_TRUE(StepUntil([&] { copy = form->SelectedVar(); return copy && copy != word; }));
  EXPECT_EQ(copy->FAddress, 0xA2001F4Au);
  form->AcReadVar->trigger();
  ASSERT_TRUE(StepUntil([&] { return copy->GetValid(); }));
  EXPECT_EQ(Bytes(copy->GetDataCache()), "30 20");  // "0 " of "4.1.0 Sim"
  EXPECT_TRUE(Shown.empty()) << Shown.front();
}

// The commander's print action (its tag) prints the list shown: a cancelled dialog
// nothing; to a PDF file the head naming the device and the section, the column heads
// and each row's caption, UPID and value as the list shows them.
TEST_F(VariableViewsOnDrive, PrintsTheListShown) {
  ApplicationState().MultiReadActive = false;
  drivesim::TDriveSim sim({"--udp4"});
  Open(sim);
  TVarAppViewForm* form = ShowSection("Configuration");
  ASSERT_NE(form, nullptr);
  form->AcReadAll->trigger();
  const auto row = [&](int Index) { return form->ListView->topLevelItem(Index); };
  ASSERT_EQ(form->ListView->topLevelItemCount(), 2);
  ASSERT_TRUE(StepUntil([&] {
    return row(0)->text(TVarAppViewForm::colValue) != "---" && row(1)->text(TVarAppViewForm::colValue) != "---";
  }));

  QAction print;
  SetActionTag(&print, PrintActionTag);
  print.setEnabled(false);
  bool handled = false;
  Host->CurrentView->ActionUpdate(&print, handled);
  EXPECT_TRUE(handled && print.isEnabled());
  QAction other;
  handled = false;
  Host->CurrentView->ActionExecute(&other, handled);
  EXPECT_FALSE(handled);

  const std::string pdf = (Folder / "variables.pdf").string();
  int asked = 0;
  bool answer = false;
  SetPrintDialogHandler([&](QPrinter& Printer) {
    ++asked;
    Printer.setOutputFormat(QPrinter::PdfFormat);
    Printer.setOutputFileName(QString::fromStdString(pdf));
    return answer;
  });
  Host->CurrentView->ActionExecute(&print, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(std::filesystem::exists(pdf));

  answer = true;
  Host->CurrentView->ActionExecute(&print, handled);
  ASSERT_TRUE(std::filesystem::exists(pdf));
  KeepFile(pdf, "variable_list.pdf");
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("Device Name: ", text.find("Variables")), std::string::npos) << text;
  EXPECT_NE(text.find(Device->Caption()), std::string::npos) << text;
  // The section's label wraps in its column.
  EXPECT_NE(text.find("Variable Directory      Configuration"), std::string::npos) << text;
  EXPECT_NE(text.find("Variable Name"), std::string::npos) << text;
  // Each row as the list shows it, in order below the heads.
  std::size_t at = text.find("Variable Value");
  ASSERT_NE(at, std::string::npos) << text;
  for (int i = 0; i < 2; ++i) {
    for (const int column : {TVarAppViewForm::colName, TVarAppViewForm::colUPID, TVarAppViewForm::colValue}) {
      at = text.find(row(i)->text(column).toStdString(), at);
      EXPECT_NE(at, std::string::npos) << row(i)->text(column).toStdString() << "\n" << text;
    }
  }
  EXPECT_NE(text.find("00C0FFEEh"), std::string::npos) << text;
}

// Without the multi-value reader the cycle reads a row per request: the drive's read
// counter climbs. Offline stops the cycle; a lost connection keeps it waiting; showing
// the view again restarts it.
TEST_F(VariableViewsOnDrive, CyclicReadingRowByRow) {
  ApplicationState().MultiReadActive = false;
  drivesim::TDriveSim sim({"--udp4"});
  Open(sim);
  TVarAppViewForm* form = ShowSection("Drive clock");
  ASSERT_NE(form, nullptr);
  form->CycReadBtn->click();
  ASSERT_TRUE(form->CycReadBtn->isChecked());
  // The row shows each value read; the drive counts the reads that reach the counter.
  const auto shown = [&] { return Row(form->ListView, "Read counter")->text(TVarAppViewForm::colValue); };
  ASSERT_TRUE(StepUntil([&] { return shown() != "---"; }));
  const QString first = shown();
  ASSERT_TRUE(StepUntil([&] { return shown() != first; }));

  Device->SetDeviceType(dtConnectionLost);
  Steps(20);
  EXPECT_EQ(form->WorkState, TVarAppViewForm::wsShow);
  Device->SetDeviceType(dtOffline);
  ASSERT_TRUE(StepUntil([&] { return form->WorkState == TVarAppViewForm::wsReady; }));
  Device->SetDeviceType(dtOnline);
  Steps(5);
  const QString stopped = shown();
  Steps(30);
  EXPECT_EQ(shown(), stopped);
  ShowSection("Configuration");
  ASSERT_EQ(ShowSection("Drive clock"), form);
  EXPECT_TRUE(StepUntil([&] { return shown() != stopped && shown() != "---"; }));
}

// A single-row cycle whose list shrank below its index starts again at row 0.
TEST_F(VariableViewsOnDrive, ShrunkListRestartsTheCycle) {
  ApplicationState().MultiReadActive = false;
  drivesim::TDriveSim sim({"--udp4"});
  Open(sim);
  TVarAppViewForm* form = ShowSection("Drive clock");
  ASSERT_NE(form, nullptr);
  form->CycUpdateIndex = 7;
  form->CycReadBtn->click();
  ASSERT_TRUE(StepUntil([&] { return form->WaitFlag || form->CycUpdateIndex == 1; }));
  EXPECT_TRUE(StepUntil([&] { return Variables->FindVarWithDeviceUPID(0x263)->GetValid(); }));
}

// A log-out frees the drive's services while a section is shown; the tree update hides it
// afterwards, which must not reach the freed reader (the sanitizer run).
TEST_F(VariableViewsOnDrive, HidingAfterTheServicesWereFreedLeavesThemAlone) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3"});
  Open(sim);
  TVarAppViewForm* form = ShowSection("Drive clock");
  ASSERT_NE(form, nullptr);
  form->CycReadBtn->click();
  Device->FreeServices();
  Host->CurrentView->HideView();
  EXPECT_EQ(form->WorkState, TVarAppViewForm::wsReady);
}

// With the multi-value reader the section joins its cyclic list and leaves it on hide.
TEST_F(VariableViewsOnDrive, CyclicReadingThroughTheReader) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3"});
  Open(sim);
  TVarAppViewForm* form = ShowClock();
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(Reader->GetMultValuesEnabled(Clock));
  TVarItem* counter = Variables->FindVarWithDeviceUPID(0x643);
  form->CycReadBtn->click();
  ASSERT_TRUE(StepUntil([&] { return Reader->ExistinCyclicList(Clock); }));
  ASSERT_TRUE(StepUntil([&] { return counter->GetValid(); }));
  const AnsiString first = counter->GetValueStr();
  EXPECT_TRUE(StepUntil([&] { return counter->GetValueStr() != first; }));
  ShowSection("Drive state");
  EXPECT_FALSE(Reader->ExistinCyclicList(Clock));
}

// The cycle follows the button: released while the cycle's request still waits, the
// section leaves the reader's cyclic list and stays out; the view then sleeps, and a new
// press starts the reading again at once.
TEST_F(VariableViewsOnDrive, TheCycleFollowsTheButton) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3"});
  Open(sim);
  TVarAppViewForm* form = ShowClock();
  ASSERT_NE(form, nullptr);
  form->CycReadBtn->click();
  ASSERT_TRUE(StepUntil([&] { return form->FStatus == TVarAppViewForm::stCycledUpdate; }));
  form->CycReadBtn->click();
  ASSERT_FALSE(form->CycReadBtn->isChecked());
  const auto stopped = [&] { return form->FStatus == TVarAppViewForm::stReady && !Reader->ExistinCyclicList(Clock); };
  ASSERT_TRUE(StepUntil(stopped));
  const auto later = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
  ASSERT_TRUE(StepUntil([&] { return std::chrono::steady_clock::now() > later; }));
  EXPECT_FALSE(Reader->ExistinCyclicList(Clock));
  form->CycReadBtn->click();
  EXPECT_TRUE(StepUntil([&] { return Reader->ExistinCyclicList(Clock); }));
}

}  // namespace
