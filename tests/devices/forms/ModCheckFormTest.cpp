// The configuration item selection offscreen: the export tree of two devices with its
// separator, the ticks a click passes up and down, what OK and Cancel leave in the
// interface-name list and the import/export lists, an interface that only offline
// devices export, and the import tree that removes unticked items.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

#include "DeviceModelTest.h"
#include "Screenshots.h"
#include "devices/Device.h"
#include "sl/values/Arrays.h"
#include "devices/forms/ModCheckForm.h"
#include "services/RecordingInterface.h"

using namespace vt;

namespace {

// Drives the selection form with mouse events and reads the outcome from the tree items' states,
// List and the import/export flags of two recording interfaces. SetUp pairs two devices with two
// interfaces in List and hands it to InitExport; the form edits that same list, so its size tells
// what was dropped. Both devices point at the same interface objects, so their choices meet in one
// set of flags. States read 1 for ticked, 2 for unticked and 0 for the separator. Clicks need a
// shown form, because they are aimed at the nodes' positions on screen.
class ModCheckFormTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    TestApp();
    FormPtr = std::make_unique<TModCheckForm>();
    Online = NewDevice({});
    Online->SetCaption("Drive");
    Offline = NewDevice({}, "VorlixOffline");
    Offline->SetCaption("Axis");
    // Gives the Parameters node three children in the tree, hence the three-element state vectors
    // below.
    Parameters.DataCount = 3;
    OfflineOnly.SetExportPermission(DataPermission(ipOffline));
    // Devices are the outer loop, so List holds both drive entries before the axis's. The form
    // later finds four entries and keeps three, because OfflineOnly does not apply to the online
    // device.
    for (TDevice* device : {Online, Offline})
      for (TDataInterface* interface : std::initializer_list<TDataInterface*>{&Parameters, &OfflineOnly})
        List.push_back({device->GetDeviceLabel() + interface->Caption(), interface});
    Form().InitExport(List, {Online, Offline});
  }

  TModCheckForm& Form() const { return *FormPtr; }
  QTreeWidgetItem* Root() const { return Form().TreeView()->topLevelItem(0); }
  // A real click on the node: press selects it, then the dialog acts.
  void Click(QTreeWidgetItem* Node) {
    // Item views take mouse input on their viewport, and visualItemRect is in viewport
    // coordinates. A node under a collapsed parent has no valid rectangle, so the click would miss
    // it.
    QWidget* viewport = Form().TreeView()->viewport();
    const QPoint at = Form().TreeView()->visualItemRect(Node).center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(viewport, &event);
    }
  }
  // Collects the direct children only, in tree order.
  static std::vector<int> States(QTreeWidgetItem* Node) {
    std::vector<int> states;
    for (int i = 0; i < Node->childCount(); ++i) states.push_back(TModCheckForm::StateOf(Node->child(i)));
    return states;
  }
  // Button is the object name, not the caption, and must exist: findChild returns null otherwise.
  void Close(const char* Button) { Form().findChild<QPushButton*>(Button)->click(); }

  // Declared ahead of the interfaces that are constructed with it. FormPtr comes last, so the form
  // is destroyed while List and the interfaces still exist.
  std::vector<std::string> Journal;
  test::TRecordingInterface Parameters{"Parameters", Journal};
  test::TRecordingInterface OfflineOnly{"Messages", Journal};
  TIntNameList List;
  TDevice* Online = nullptr;
  TDevice* Offline = nullptr;
  std::unique_ptr<TModCheckForm> FormPtr;
};

TEST_F(ModCheckFormTest, ExportTreeAndClicks) {
  Form().resize(360, 420);
  Form().show();
  ASSERT_EQ(Root()->childCount(), 3);
  EXPECT_EQ(Form().windowTitle(), "Select the data to be exported.");
  EXPECT_EQ(Root()->text(0), "Export All");
  QTreeWidgetItem* drive = Root()->child(0);
  QTreeWidgetItem* separator = Root()->child(1);
  QTreeWidgetItem* axis = Root()->child(2);
  EXPECT_EQ(drive->text(0), QString::fromStdString(Online->GetDeviceLabel()));
  EXPECT_EQ(separator->text(0), "-------------------------------------------");
  // The offline-only interface is gone under the online device only.
  ASSERT_EQ(drive->childCount(), 1);
  EXPECT_EQ(axis->childCount(), 2);
  EXPECT_EQ(List.size(), 3u);
  QTreeWidgetItem* parameters = drive->child(0);
  EXPECT_EQ(States(parameters), (std::vector<int>{1, 1, 1}));

  Click(separator);
  EXPECT_EQ(TModCheckForm::StateOf(separator), 0);
  // Each click toggles one item. After the third, no ticked child is left, so Parameters and then
  // the drive turn to 2.
  for (int i = 0; i < 3; ++i) Click(parameters->child(i));
  EXPECT_EQ(States(parameters), (std::vector<int>{2, 2, 2}));
  EXPECT_EQ(TModCheckForm::StateOf(parameters), 2);
  EXPECT_EQ(TModCheckForm::StateOf(drive), 2);
  EXPECT_EQ(TModCheckForm::StateOf(Root()), 1);  // the other device is still ticked
  // One ticked item of three is enough to tick every ancestor up to the drive again.
  Click(parameters->child(1));
  EXPECT_EQ(TModCheckForm::StateOf(parameters), 1);
  EXPECT_EQ(TModCheckForm::StateOf(drive), 1);
  // A click on a parent passes its new state down to the items two levels below.
  Click(axis);
  EXPECT_EQ(States(axis->child(0)), (std::vector<int>{2, 2, 2}));
  KeepScreenshot(&Form(), "ModCheckForm");

  Close("OkBtn");
  EXPECT_EQ(Form().result(), mrOk);
  // Three entries less the axis's two; the drive's stays because one of its three items is ticked.
  ASSERT_EQ(List.size(), 1u);  // the axis's interfaces are unticked
  EXPECT_EQ(List[0].Name, Online->GetDeviceLabel() + "Parameters");
  // The drive's choice, in the interface both devices share.
  EXPECT_FALSE(Parameters.GetImpExpDataAt(0));
  // The axis had this item unticked in the same interface, so true here shows that its dropped
  // entry did not overwrite the drive's choice.
  EXPECT_TRUE(Parameters.GetImpExpDataAt(1));
  EXPECT_FALSE(Parameters.GetImpExpDataAt(2));
}

TEST_F(ModCheckFormTest, CancelKeepsEverything) {
  Form().show();
  // Unticks the drive's first Parameters item, which OK would have stored as false at index 0.
  Click(Root()->child(0)->child(0)->child(0));
  Close("CancelBtn");
  EXPECT_EQ(List.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Parameters.GetImpExpDataAt(i)) << i;
}

TEST_F(ModCheckFormTest, ImportRemovesUntickedItems) {
  auto items = MakeRef<TSLArray>();
  // Downloaded has three cases: -1 leaves out the Data dictionary, 0 stores false and 1 stores
  // true.
  const auto add = [&](const char16_t* Type, const char16_t* Name, int Downloaded) {
    TDataItem item;
    item.CreateDataDict();
    item.SetTypeName(Type);
    item.SetDataName(Name);
    if (Downloaded >= 0) {
      auto info = MakeRef<TSLDictionary>();
      info->SetBoolWithName(u"Downloaded", Downloaded == 1);
      auto data = MakeRef<TSLDictionary>();
      data->SetObjWithName(u"Info", info.get());
      item.DataDict()->SetObjWithName(u"Data", data.get());
    }
    items->AddObject(item.DataDict());
  };
  add(u"Parameters", u"Servo", -1);
  add(u"Curves", u"Lift", 1);
  add(u"Curves", u"Help 1", 0);
  add(u"Parameters", u"Motor", -1);
  Form().InitImport(items.get());
  Form().show();
  EXPECT_EQ(Form().windowTitle(), "Select the data to be imported.");
  // Only neighbours of one type share a node, so the types Parameters, Curves, Curves, Parameters
  // give three nodes, not two.
  ASSERT_EQ(Root()->childCount(), 3);  // Parameters, Curves, Parameters again
  QTreeWidgetItem* curves = Root()->child(1);
  ASSERT_EQ(curves->childCount(), 2);
  // The Downloaded flag picks the group: true puts Lift here, false puts Help 1 in the next one.
  EXPECT_EQ(curves->child(0)->text(0), "Download Curve");
  EXPECT_EQ(curves->child(1)->text(0), "Help Curve");
  Click(curves->child(0)->child(0));  // "Lift"
  Click(Root()->child(2));
  Close("OkBtn");
  // Four items less Lift and Motor; the caller's array itself shrinks and keeps its order.
  ASSERT_EQ(items->GetCount(), 2);
  TDataItem first(CheckedCast<TSLDictionary>(items->GetObjAtIndex(0)));
  TDataItem second(CheckedCast<TSLDictionary>(items->GetObjAtIndex(1)));
  EXPECT_EQ(first.GetDataName(), u"Servo");
  EXPECT_EQ(second.GetDataName(), u"Help 1");
}

}  // namespace
