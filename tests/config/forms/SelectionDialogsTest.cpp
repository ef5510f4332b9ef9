// The save-configuration and raw-data export dialogs offscreen: the save dialog's lines
// for an online and an offline drive, Next in simple mode with a drive unticked, the
// advanced tree of the clicked line and what its ticks leave in the interface-name list,
// a drive freed and an item gone while the dialog is shown, the scroll bar of many lines;
// the raw-data dialog's tree, its press without box, its getters and the Hex choice the
// program reads.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTreeWidget>

#include <filesystem>

#include "DeviceModelTest.h"
#include "Screenshots.h"
#include "config/forms/RawDataCheckForm.h"
#include "config/forms/SaveConfigDialog.h"
#include "devices/Device.h"
#include "ui/ImageList.h"

using namespace vt;

namespace {

// A data interface of items named by the interface and their first index.
class TCountedItems : public TDataInterface {
 public:
  TCountedItems(const char* Caption, int Count, TDataInterfacePermission Export = AllDataPermissions) {
    SetCaption(Caption);
    SetExportPermission(Export);
    for (int i = 0; i < Count; ++i) FNames.push_back(Caption + (" " + std::to_string(i)));
  }
  int GetTypeCount() const override { return 1; }
  AnsiString GetTypeName(int) const override { return Caption(); }
  int GetDataCount() const override { return static_cast<int>(FNames.size()); }
  void Execute(TExecuteControl*) override {}
  void GetDataInfo(int AIndex, TDataItem* ADataItem) override {
    ADataItem->SetDataName(AnsiToWide(FNames.at(static_cast<std::size_t>(AIndex))));
  }
  // The item goes, as a deleted variable section does.
  void Remove(int Index) { FNames.erase(FNames.begin() + Index); }

 private:
  std::vector<AnsiString> FNames;
};

// A press and release on the item, as the mouse gives them.
void Click(QTreeWidget* Tree, QTreeWidgetItem* Item) {
  QWidget* viewport = Tree->viewport();
  const QPoint at = Tree->visualItemRect(Item).center();
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
  }
}

void Press(QWidget* Widget) {
  const QPoint at = Widget->rect().center();
  QMouseEvent event(QEvent::MouseButtonPress, at, Widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(Widget, &event);
}

QTreeWidgetItem* ItemNamed(QTreeWidget* Tree, const char* Text) {
  const auto found = Tree->findItems(Text, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.front();
}

class SelectionDialogs : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    TestApp();
    LoadNumberedImages(*DeviceManager()->ModelManager().ImageList(), std::filesystem::path(VT_DATA_DIR) / "Images",
                       16);
    Online = NewDevice({{"ModuleService"}});
    Online->SetCaption("Drive");
    Online->SetStrVar(u"PortName", u"ETH");
    Online->DeviceIP = 0x7F000001;
    Offline = NewDevice({{"ModuleService"}}, "VorlixOffline");
    Offline->SetCaption("Axis");
    NewDevice({});  // no module service: no line
    for (TDevice* device : {Online, Offline})
      for (TDataInterface* interface : std::initializer_list<TDataInterface*>{&Parameters, &Messages})
        List.push_back({device->GetDeviceLabel() + interface->Caption(), interface});
  }
  void TearDown() override {
    FreeSaveConfDlgForm();
    FreeRawDataCheckForm();
    DeviceTest::TearDown();
  }
  TSaveConfDlgForm& Shown() {
    TSaveConfDlgForm& dialog = SaveConfDlgForm();
    dialog.Init(Online, List, {Online, Offline});
    dialog.show();
    return dialog;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const TIntNameEntry& entry : List) names.push_back(entry.Name);
    return names;
  }

  TCountedItems Parameters{"Parameters", 2};
  TCountedItems Messages{"Messages", 1, DataPermission(ipOffline)};
  TIntNameList List;
  TDevice* Online = nullptr;
  TDevice* Offline = nullptr;
};

// One line per drive with a module service, all ticked; simple mode saves the ticked
// drives with every item; the interface the online drive may not export is gone.
TEST_F(SelectionDialogs, SimpleModeSavesTheTickedDrives) {
  TSaveConfDlgForm& dialog = Shown();
  ASSERT_EQ(dialog.LineCount(), 2);
  EXPECT_EQ(dialog.Line(0)->NameLabel->text(), "Drive");
  EXPECT_EQ(dialog.Line(0)->PortLabel->text(), "ETH 127.0.0.1");
  EXPECT_EQ(dialog.Line(1)->PortLabel->text(), "offline");
  EXPECT_FALSE(dialog.Line(1)->DevLineStateImage->pixmap().isNull());
  EXPECT_TRUE(dialog.SelectAllChkBox->isChecked());
  EXPECT_TRUE(dialog.Line(1)->DevCheckBox->isChecked());
  EXPECT_FALSE(dialog.TreeView->isVisible());
  EXPECT_FALSE(dialog.ReadVarBtn->isVisible());
  EXPECT_FALSE(dialog.DriveScrollBar->isVisible());
  EXPECT_EQ(dialog.property("HelpKeyword").toString(), "Export Configuration");
  KeepScreenshot(&dialog, "SaveConfDlgForm");
  EXPECT_EQ(Names(), (std::vector<std::string>{"001Drive ETH127.0.0.1Parameters", "002Axis offlineParameters",
                                               "002Axis offlineMessages"}));

  dialog.Line(1)->DevCheckBox->click();
  dialog.NextBtn->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(Online->SaveSelected);
  EXPECT_FALSE(Offline->SaveSelected);
  EXPECT_EQ(Names().size(), 3u);
  for (int i = 0; i < Parameters.ImpExpCount(); ++i) EXPECT_TRUE(Parameters.GetImpExpDataAt(i));
  EXPECT_EQ(dialog.LineCount(), 0);  // closing frees the lines

  // "Select All" unticks every line; Cancel leaves the flags alone.
  Shown().SelectAllChkBox->click();
  EXPECT_FALSE(dialog.Line(0)->DevCheckBox->isChecked());
  dialog.CancelBtn->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_TRUE(Online->SaveSelected);
}

// The advanced option shows the first line's tree; a click on another line shows its
// own; unticking an item and an interface ends in the flags and the list.
TEST_F(SelectionDialogs, AdvancedTreeOfTheClickedLine) {
  TSaveConfDlgForm& dialog = Shown();
  dialog.AdvancedOptionChkBox->click();
  ASSERT_TRUE(dialog.TreeView->isVisible());
  EXPECT_TRUE(dialog.ReadVarBtn->isVisible());
  EXPECT_TRUE(dialog.Line(0)->Selected);
  QTreeWidgetItem* root = dialog.TreeView->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->text(0), "Export All");
  ASSERT_EQ(root->childCount(), 1);  // the online drive has no "Messages"
  EXPECT_EQ(root->child(0)->text(0), "Parameters");

  Press(dialog.Line(1)->NameLabel);
  EXPECT_TRUE(dialog.Line(1)->Selected);
  EXPECT_FALSE(dialog.Line(0)->Selected);
  EXPECT_EQ(dialog.Line(1)->palette().color(QPalette::Window), dialog.AccentColor);
  root = dialog.TreeView->topLevelItem(0);
  ASSERT_EQ(root->childCount(), 2);
  Click(dialog.TreeView, ItemNamed(dialog.TreeView, "Messages"));
  Click(dialog.TreeView, ItemNamed(dialog.TreeView, "Parameters 1"));
  EXPECT_FALSE(dialog.Line(1)->TRootNode.ChildList.at(1).second->Selected);
  KeepScreenshot(&dialog, "SaveConfDlgFormAdvanced");

  dialog.NextBtn->click();
  EXPECT_EQ(Names(), (std::vector<std::string>{"001Drive ETH127.0.0.1Parameters", "002Axis offlineParameters"}));
  // The interface is shared by both drives here: the offline drive's choice came last.
  EXPECT_TRUE(Parameters.GetImpExpDataAt(0));
  EXPECT_FALSE(Parameters.GetImpExpDataAt(1));
}

// A drive freed while the dialog is shown (logged out) closes it as cancelled: Next
// afterwards reaches no line's drive and leaves the choice as it was.
TEST_F(SelectionDialogs, ADriveFreedWhileShownCancels) {
  TSaveConfDlgForm& dialog = Shown();
  dialog.AdvancedOptionChkBox->click();
  Press(dialog.Line(1)->NameLabel);
  Click(dialog.TreeView, ItemNamed(dialog.TreeView, "Parameters 1"));
  DeviceManager()->DestroyDevice(Offline);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  dialog.NextBtn->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_FALSE(Online->SaveSelected);
  EXPECT_TRUE(Parameters.GetImpExpDataAt(1));
  EXPECT_EQ(Names().size(), 3u);
}

// An item that goes while the tree is shown (a variable section deleted meanwhile) takes
// no other item's tick with it: each item left keeps its own, found by its name.
TEST_F(SelectionDialogs, AnItemGoneWhileTheTreeIsShownLeavesTheOthersTheirTicks) {
  TCountedItems sections("Variables", 3);
  List.push_back({Online->GetDeviceLabel() + sections.Caption(), &sections});
  TSaveConfDlgForm& dialog = Shown();
  dialog.AdvancedOptionChkBox->click();
  Click(dialog.TreeView, ItemNamed(dialog.TreeView, "Variables 1"));
  sections.Remove(0);
  dialog.NextBtn->click();
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(sections.GetImpExpDataAt(0)) << "Variables 1, unticked";
  EXPECT_TRUE(sections.GetImpExpDataAt(1)) << "Variables 2";
}

// Lines beyond the panel's height bring the scroll bar and leave it its room.
TEST_F(SelectionDialogs, ScrollBarForManyLines) {
  for (int i = 0; i < 14; ++i) NewDevice({{"ModuleService"}});
  TSaveConfDlgForm& dialog = Shown();
  QApplication::processEvents();
  ASSERT_EQ(dialog.LineCount(), 16);
  EXPECT_TRUE(dialog.DriveScrollBar->isVisible());
  EXPECT_EQ(dialog.Line(0)->width(), dialog.DrivePanel->width() - 17);
  dialog.DriveScrollBar->setValue(dialog.Line(0)->height());
  EXPECT_EQ(dialog.Line(1)->y(), 0);
  dialog.reject();
}

// Without a parameter service "Parameters" has no box: a press says so and changes
// nothing. The getters read the tree; Hex holds until the user picks Dec, which the
// program's raw-data texts then follow.
// The program sets the accent colour at its start, before the dialog is made on first use.
TEST_F(SelectionDialogs, TheAccentColourHoldsForTheDialogMadeLater) {
  SetSaveConfDlgAccentColor(QColor(0x11, 0x22, 0x33));
  EXPECT_EQ(SaveConfDlgForm().AccentColor, QColor(0x11, 0x22, 0x33));
  SetSaveConfDlgAccentColor(QColor(0x44, 0x55, 0x66));
  EXPECT_EQ(SaveConfDlgForm().AccentColor, QColor(0x44, 0x55, 0x66));
  FreeSaveConfDlgForm();
  EXPECT_EQ(SaveConfDlgForm().AccentColor, QColor(0x44, 0x55, 0x66));
}

TEST_F(SelectionDialogs, RawDataDialog) {
  TMessageCatcher shown;
  TRawDataCheckForm& dialog = RawDataCheckForm();
  EXPECT_TRUE(RawDataExportInHex());
  dialog.InitExportRawData(nullptr);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "Select the data to be exported.");
  EXPECT_TRUE(dialog.GetExportRawData());
  EXPECT_FALSE(dialog.GetExportParameters());
  EXPECT_TRUE(dialog.GetExportParametersAll());
  EXPECT_FALSE(dialog.GetExportCurves());
  EXPECT_FALSE(dialog.GetExportCommandTable());
  EXPECT_FALSE(dialog.GetExportHelpCurveWithIndex(0));
  EXPECT_FALSE(dialog.GetExportDownloadCurveWithIndex(5));
  KeepScreenshot(&dialog, "RawDataCheckForm");
  Click(dialog.TreeView, ItemNamed(dialog.TreeView, "Parameters"));
  EXPECT_EQ(shown.Messages, std::vector<std::string>{"Unknown state index!"});
  Click(dialog.TreeView, ItemNamed(dialog.TreeView, "Export Raw Data"));
  EXPECT_FALSE(dialog.GetExportRawData());
  EXPECT_FALSE(dialog.GetExportParameters());
  dialog.DecReadio->click();
  dialog.OkBtn->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(RawDataExportInHex());
}

}  // namespace
