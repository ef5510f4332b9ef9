// The variable list and the section list on a device in memory, in the stand-in
// commander window (offscreen): the rows each user level sees, every cell's text, a
// refresh that writes only the changed cells, rows trimmed from the end, the selection
// after a removal, and the divider events of the list.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QMouseEvent>
#include <QTest>
#include <QTreeWidget>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "Screenshots.h"
#include "StandInService.h"
#include "VariableViewsFixture.h"
#include "ViewHostWindow.h"
#include "devices/forms/PropertyInspector.h"
#include "platform/Dialogs.h"
#include "runtime/settings/ApplicationState.h"
#include "variables/forms/ExpListView.h"
#include "variables/forms/InputDialog.h"
#include "variables/forms/UserdefvarDialog.h"
#include "variables/forms/VarAppView.h"
#include "variables/forms/VarDirView.h"

namespace vt::test {
namespace {

// Each level sees the sections its read mask shares a bit with, never a deleted one;
// the attributes tell the user's own from the system's, and a parameter tree's mirror.
TEST_F(VariableViews, SectionListShowsWhatTheUserReads) {
  struct TCase {
    const char16_t* User;
    std::vector<std::string> Rows;
  };
  const TCase cases[] = {{u"USER", {"User Defined", "Motion"}},
                         {u"SERVICE", {"User Defined", "Motion", "Service"}},
                         {u"DEVELOPER", {"User Defined", "Motion", "Service", "Factory"}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.User));
    Open(SectionRecords(), c.User);
    {
      TUpdateBracket<TServiceProvider> bracket(&Variables->Provider());
      Variables->FindDirWithCaption("Gone")->Delete();
      Variables->FindDirWithCaption("Motion")->SetFlag(dfParTree);
    }
    auto* form = Shows<TVarDirViewForm>("");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Column(form->ListView, 0), c.Rows);
    const std::vector<std::string> attributes = Column(form->ListView, 1);
    EXPECT_EQ(attributes.front(), "User Defined");
    if (attributes.size() > 1) {
      EXPECT_EQ(attributes[1], "SystemP");
    }
    if (attributes.size() > 2) {
      EXPECT_EQ(attributes[2], "System");
    }
    Host.reset();
  }
}

// The UPID column in both display modes and for both kinds of users, the value cells of
// a variable not read, scale and offset with the unit, and the access.
TEST_F(VariableViews, CellsOfARow) {
  struct TCase {
    const char16_t* User;
    const char* Mode;
    std::string UPID;
  };
  const TCase cases[] = {{u"DEVELOPER", "HEX", "1A2Bh (0A2Bh)"},
                         {u"SERVICE", "HEX", "1A2Bh"},
                         {u"DEVELOPER", "DEC", "6699 (2603)"},
                         {u"USER", "DEC", "6699"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Mode) + " " + WideToUtf8(c.User));
    ApplicationState().UPIDDispMode = c.Mode;
    Open({Section(70000, 1, "Motion"), Variable("UInt16", 2603, "Word", {{"DEVICE_UPID", "6699"}}),
          Variable("UInt8", 18, "Small")},
         c.User);
    auto* form = Shows<TVarAppViewForm>("\\Motion");
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->ListView->topLevelItemCount(), 2);
    const QTreeWidgetItem* row = form->ListView->topLevelItem(0);
    EXPECT_EQ(row->text(TVarAppViewForm::colUPID).toStdString(), c.UPID);
    EXPECT_EQ(row->text(TVarAppViewForm::colValue).toStdString(), "---");
    EXPECT_EQ(row->text(TVarAppViewForm::colRawData).toStdString(), "---");
    EXPECT_EQ(row->text(TVarAppViewForm::colType).toStdString(), "UInt16");
    EXPECT_EQ(row->text(TVarAppViewForm::colScale).toStdString(), "1 ");
    EXPECT_EQ(row->text(TVarAppViewForm::colOffset).toStdString(), "0 ");
    // Permission 55h grants reading to every level and writing to none.
    EXPECT_EQ(row->text(TVarAppViewForm::colAttr).toStdString(), "R");
    if (std::string(c.Mode) == "HEX") {
      EXPECT_EQ(form->ListView->topLevelItem(1)->text(TVarAppViewForm::colUPID).toStdString(), "0012h");
    }
    Host.reset();
  }
}

// A memory variable shows its address; a value read shows its text and raw data; a
// refresh in which one value changed writes that row's two value cells only; hidden
// variables' rows go from the end; a removal selects the row above, or the next one
// for the first row.
TEST_F(VariableViews, RefreshReusesRowsAndRemovalMovesTheSelection) {
  ApplicationState().RawDataDispMode = "HEX";
  Open({Variable("UInt16", 301, "A"), Variable("UInt16", 302, "B"), Variable("UInt16", 303, "C")}, u"USER");
  TDirItem* user = Variables->FindDirWithCaption("User Defined");
  TVarItem* memory = user->CreateVar("M", "M", "UInt16", -1, vstMemory);
  memory->SetAddress(0x1A000);
  auto* form = Shows<TVarAppViewForm>("\\User Defined");
  ASSERT_NE(form, nullptr);
  ASSERT_EQ(Column(form->ListView, 0), (std::vector<std::string>{"A", "B", "C", "M"}));
  EXPECT_EQ(form->ListView->topLevelItem(3)->text(TVarAppViewForm::colUPID).toStdString(), "0001:A000h (Address)");

  for (int i = 0; i < 3; ++i) user->GetVarItem(i)->SetDataCache(std::string("\x34\x12", 2));
  form->UpdateListView();
  EXPECT_EQ(form->ListView->topLevelItem(0)->text(TVarAppViewForm::colRawData).toStdString(), "1234h");
  const std::uint64_t before = form->FCellWrites;
  user->GetVarItem(1)->SetDataCache(std::string("\x35\x12", 2));
  form->UpdateListView();
  EXPECT_EQ(form->FCellWrites - before, 2u);

  {
    TUpdateBracket<TServiceProvider> bracket(&Variables->Provider());
    user->GetVarItem(3)->ClearFlag(vfVisible);
  }
  Steps(10);
  EXPECT_EQ(Column(form->ListView, 0), (std::vector<std::string>{"A", "B", "C"}));

  const auto removeRow = [&](int Row) {
    form->ListView->setCurrentItem(form->ListView->topLevelItem(Row));
    form->Request(TVarAppViewForm::stRemoveVar);
    EXPECT_TRUE(StepUntil([&] { return form->FStatus == TVarAppViewForm::stReady; }));
    Steps(10);
  };
  removeRow(2);
  EXPECT_EQ(Column(form->ListView, 0), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(form->SelectedVar()->FCaption, "B");
  removeRow(0);
  EXPECT_EQ(Column(form->ListView, 0), (std::vector<std::string>{"B"}));
  EXPECT_EQ(form->SelectedVar()->FCaption, "B");
}

// Pressing on a divider, three steps of the drag and the release: begin, three resizes,
// end, each with the column and its width.
TEST_F(VariableViews, DividerDragGivesBeginStepsAndEnd) {
  TExpListView list;
  list.setHeaderLabels({"Name", "Value"});
  list.setColumnWidth(0, 100);
  list.resize(400, 200);
  list.show();
  std::vector<std::string> events;
  const auto record = [&events](const char* Kind) {
    return [&events, Kind](TExpListView*, std::int32_t Column, std::int32_t Width) {
      events.push_back(std::string(Kind) + " " + std::to_string(Column) + " " + std::to_string(Width));
    };
  };
  list.OnBeginColumnResize = record("begin");
  list.OnColumnResize = record("resize");
  list.OnEndColumnResize = record("end");
  QWidget* header = list.header()->viewport();
  const int y = list.header()->height() / 2;
  QTest::mousePress(header, Qt::LeftButton, Qt::NoModifier, QPoint(100, y));
  for (int x : {110, 120, 130}) {
    QMouseEvent move(QEvent::MouseMove, QPointF(x, y), header->mapToGlobal(QPointF(x, y)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header, &move);
  }
  QTest::mouseRelease(header, Qt::LeftButton, Qt::NoModifier, QPoint(130, y));
  EXPECT_EQ(events, (std::vector<std::string>{"begin 0 100", "resize 0 110", "resize 0 120", "resize 0 130",
                                              "end 0 130"}));
}

// The input dialog shows the start text; OK takes the typed text, Cancel leaves it.
TEST_F(VariableViews, InputDialogTakesTheTextOnlyOnOk) {
  TInputDialog dialog;
  for (const bool ok : {false, true}) {
    dialog.FInputString = u"Start";
    dialog.show();
    EXPECT_EQ(dialog.EdInpStr->text().toStdString(), "Start");
    dialog.EdInpStr->setText("Tests");
    (ok ? dialog.OKBtn : dialog.CancelBtn)->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), ok ? QDialog::Accepted : QDialog::Rejected);
    EXPECT_EQ(WideToUtf8(dialog.FInputString), ok ? "Tests" : "Start");
  }
}

// The control panel's list of extra variables, as the dialog hands them over.
class TRecordingPanel : public TStandInService, public TExtraVariableList {
 public:
  using TStandInService::TStandInService;
  void AddVarToAddVarList(TVariableEntry* Variable) override { Added.push_back(Variable); }
  std::vector<TVariableEntry*> Added;
};

// A memory variable by name, address and type into "User Defined" and to the control
// panel; the same again adds nothing, another address a second one; an address that is
// not 8 hexadecimal digits, 0, or a drive without a control panel is refused.
TEST_F(VariableViews, UserVariableDialogAddsMemoryVariables) {
  SetUser(u"DEVELOPER");
  Build({});
  TDirItem* user = Variables->FindDirWithCaption("User Defined");
  TUserdefvarDialog dialog;
  dialog.FDevice = Device;
  EXPECT_EQ(dialog.VarTypeCmBox->currentText().toStdString(), "UInt32");
  const auto enter = [&](const char* Name, const char* Address, const char* Type) {
    dialog.show();
    dialog.VarNameEdt->setText(Name);
    dialog.VarAddrEdt->setText(Address);
    dialog.VarTypeCmBox->setCurrentText(Type);
    KeepScreenshot(&dialog, "UserVariableDialog");
    dialog.OkButton->click();
    EXPECT_FALSE(dialog.isVisible());
  };
  enter("Probe", "0001A000", "UInt16");
  EXPECT_EQ(Shown, std::vector<std::string>{"Address is not correct"});  // no control panel
  EXPECT_EQ(user->GetCount(), 0);

  DeviceManager()->RegisterServiceClass("ControlPanelService", DeviceServiceClassOf<TRecordingPanel>());
  auto* panel = static_cast<TRecordingPanel*>(
      Device->CreateService("ControlPanelService", NamedSettings(u"ControlPanelService").get()));
  Shown.clear();
  enter("Probe", "0001A000", "UInt16");
  ASSERT_EQ(user->GetCount(), 1);
  TVarItem* probe = user->GetVarItem(0);
  EXPECT_EQ(probe->FCaption, "Probe");
  EXPECT_EQ(probe->FVarSourceType, vstMemory);
  EXPECT_EQ(probe->GetAddrStr(), "0001:A000");
  EXPECT_EQ(VarTypeToStr(probe->GetVarType()), "UInt16");
  enter("Probe", "0001a000", "UInt16");
  EXPECT_EQ(user->GetCount(), 1);
  EXPECT_EQ(panel->Added, (std::vector<TVariableEntry*>{probe, probe}));
  enter("Probe", "0001B000", "SInt8");
  ASSERT_EQ(user->GetCount(), 2);
  EXPECT_EQ(user->GetVarItem(1)->GetAddrStr(), "0001:B000");
  EXPECT_TRUE(Shown.empty());

  // The list shows the section; choosing a row fills the edits.
  dialog.show();
  ASSERT_EQ(dialog.UserDefListView->count(), 2);
  dialog.UserDefListView->setCurrentRow(0);
  EXPECT_EQ(dialog.VarAddrEdt->text().toStdString(), "1A000");
  EXPECT_EQ(dialog.VarTypeCmBox->currentText().toStdString(), "UInt16");
  EXPECT_EQ(dialog.FVarItem, probe);
  dialog.CancelButton->click();

  for (const char* refused : {"0001A00", "0001A0000", "00000000", "0001ZZZZ"}) {
    SCOPED_TRACE(refused);
    Shown.clear();
    enter("Other", refused, "UInt8");
    EXPECT_EQ(Shown, std::vector<std::string>{"Address is not correct"});
    EXPECT_EQ(user->GetCount(), 2);
  }
  EXPECT_EQ(UserVariableAddress(" 1 2ABcd"), 0x0012ABCDu);
}

}  // namespace
}  // namespace vt::test
