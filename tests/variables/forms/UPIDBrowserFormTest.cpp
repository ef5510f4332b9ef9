// The UPID browser offscreen on a device in memory with a small parameter tree and
// variable sections: the texts of its rows, the positioning on a UPID given or typed, the
// user's level hiding what it may not read, the choice returned, and multi-selection.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

#include "Screenshots.h"
#include "VariableServiceFixture.h"
#include "devices/forms/ModelTreeWidget.h"
#include "runtime/settings/ApplicationState.h"
#include "variables/forms/UPIDBrowserForm.h"

namespace vt::test {
namespace {

// Drives the modal UPID browser through Browse, which queues a callback, opens the dialog and
// gives back what GetUPID returns. Inside the callback the small static helpers click buttons,
// type UPIDs and read the list, path and edit. Tests copy those texts into locals there and
// compare them after the dialog has closed. SetUp builds one parameter tree and two variable
// sections with differing read permissions, and starts each test as DEVELOPER, so a test of
// another level calls SetUser before it browses.
class UPIDBrowserTest : public VariableServiceTest {
 protected:
  void SetUp() override {
    TestApp();
    VariableServiceTest::SetUp();
    TModelManager& model = DeviceManager()->ModelManager();
    model.Root()->AddChild(Device->Model());
    Device->SetCaption("BOX1");
    // The second argument is the depth, so each level 2 record lands in the nearest level 1
    // directory above it: Speed is Parameters\Motion\Speed. Secret carries permission 48 instead
    // of the default 85, which lets DEVELOPER read it but not GUEST. First and Second have
    // neighbouring UPIDs for the multi-selection test.
    Load({Record("Directory", 1, 1, "Motion"), UInt16(0x12, 2, "Speed", 0x0C), UInt16(0x1A2B, 2, "Target", 0x0F),
          Record("String", 0x2000, 2, "Label", {{"DefValue", "''"}, {"MaxSize", "10"}, {"AddrUsage", "259"}}),
          UInt16(100, 2, "First", 5), UInt16(101, 2, "Second", 5), Record("Directory", 0x30, 1, "Factory"),
          UInt16(0x31, 2, "Secret", 5, 48)});
    Build({Section(70000, 1, "Drive"), Variable("UInt16", 0x3000, "Early"), Section(70001, 1, "Locked", 48),
           Variable("UInt16", 0x3001, "Hidden")});
    ASSERT_TRUE(Shown.empty()) << Shown.front();
    Variables->Model()->Show();  // as the profile's "Visible" shows it
    SetUser(u"DEVELOPER");
  }
  static std::string UInt16(int UPID, int Level, const std::string& Caption, int Usage, int Permission = 85) {
    return Record("UInt16", UPID, Level, Caption,
                                     {{"UUID", "0"},
                                      {"MinValue", "0"},
                                      {"MaxValue", "65535"},
                                      {"DefValue", "0"},
                                      {"AddrUsage", std::to_string(Usage)},
                                      {"Permission", std::to_string(Permission)}});
  }
  // The form is used again by each Browse of a test and has been handed Device, so it goes before
  // the base fixture takes the device down.
  void TearDown() override {
    FreeUPIDBrowserForm();
    VariableServiceTest::TearDown();
  }

  // Hides the base's SetUser: a new level reaches the variables only once the service has updated
  // their visibility, so a test calling the base version would browse with the old one.
  void SetUser(const char16_t* Name) {
    ParameterTreeTest::SetUser(Name);
    Service->UpdateVisibility();
    Steps(4);
  }

  // Runs GetUPID; Act sees the dialog once it is positioned and closes it, else Cancel does.
  std::int32_t Browse(std::int32_t Initial, int Mode, TUPIDList* List,
                      const std::function<void(QDialog&)>& Act) {
    // Queued before GetUPID is called, because that call runs the dialog modally and returns only
    // after it closes; the timer fires inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      EXPECT_TRUE(StepUntil([&] { return dialog->findChild<QWidget*>("MainPanel")->isVisible(); }));
      Act(*dialog);
      // Without this click a callback that leaves the dialog open would keep GetUPID from
      // returning. After OkBtn the dialog is hidden and the choice stands.
      if (dialog->isVisible()) Click(*dialog, "Button2");
    });
    return UPIDBrowserForm().GetUPID(Device, Initial, Mode, List);
  }
  static void Click(QDialog& Dialog, const char* Name) { Dialog.findChild<QPushButton*>(Name)->click(); }
  static QTreeWidget& List(QDialog& Dialog) { return *Dialog.findChild<QTreeWidget*>("ListView"); }
  static QString Path(QDialog& Dialog) { return Dialog.findChild<QLabel*>("PathLbl")->text(); }
  static QString Edit(QDialog& Dialog) { return Dialog.findChild<QLineEdit*>("UPIDEdt")->text(); }
  static bool OkEnabled(QDialog& Dialog) { return Dialog.findChild<QPushButton*>("OkBtn")->isEnabled(); }
  // A row's cells joined by "|".
  static std::string Row(QDialog& Dialog, const QString& Caption) {
    // Looks only at the list's top-level rows, the content of the folder now open. A caption not
    // listed gives "", which tests use to prove a row absent.
    for (int i = 0; i < List(Dialog).topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = List(Dialog).topLevelItem(i);
      if (item->text(0) != Caption) continue;
      return (item->text(0) + "|" + item->text(1) + "|" + item->text(2) + "|" + item->text(3)).toStdString();
    }
    return "";
  }
  static QString Selected(QDialog& Dialog) {
    const auto rows = List(Dialog).selectedItems();
    return rows.isEmpty() ? QString() : rows.front()->text(0);
  }
  static void Type(QDialog& Dialog, const QString& Text) {
    auto* edit = Dialog.findChild<QLineEdit*>("UPIDEdt");
    edit->setText(Text);
    // The text alone commits nothing; Return does. sendEvent delivers the key at once, so the new
    // selection and path can be read as soon as Type returns.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edit, &press);
  }
  static void DoubleClick(QDialog& Dialog, const QString& Caption) {
    QTreeWidget& list = List(Dialog);
    const auto rows = list.findItems(Caption, Qt::MatchExactly, 0);
    ASSERT_FALSE(rows.isEmpty()) << Caption.toStdString();
    // Emitting the signal by hand does not move the current row as a real double click would, so
    // it is set first.
    list.setCurrentItem(rows.front());
    emit list.itemDoubleClicked(rows.front(), 0);
  }
};

TEST(UPIDBrowserTexts, UPIDAndAccess) {
  TestApp();
  ApplicationState().UPIDDispMode = "HEX";
  EXPECT_EQ(IntToUPIDStr(0), "");
  EXPECT_EQ(IntToUPIDStr(0x12), "0012h");
  // 0 and 10000h both give an empty text: a UPID is shown only from 1 to FFFFh.
  EXPECT_EQ(IntToUPIDStr(0x10000), "");
  ApplicationState().UPIDDispMode = "DEC";
  EXPECT_EQ(IntToUPIDStr(0x12), "18");
  ApplicationState().UPIDDispMode = "HEX";
  // Bits 1 and 2 are reading and writing in RAM, 4 and 8 the same in ROM, and 100h adds "(Live)".
  // So 103h = 100h + 2 + 1 reads "RAM RW (Live)". -1 has every bit set, yet gives no text.
  const struct {
    int usage;
    const char* text;
  } cases[] = {{0, ""},         {-1, ""},          {0x0C, "ROM RW"},      {0x0F, "ROM RW, RAM RW"},
               {0x103, "RAM RW (Live)"}, {0x04, "ROM R"}, {0x02, "RAM W"}, {0x108, "ROM W (Live)"}};
  for (const auto& c : cases) EXPECT_EQ(IntToAccessStr(c.usage), c.text) << c.usage;
}

TEST_F(UPIDBrowserTest, PositionsOnTheInitialParameterAndReturnsTheChoice) {
  QString path, edit, title;
  std::string speed, label;
  const std::int32_t result = Browse(0x1A2B, ubParametersAndVariables, nullptr, [&](QDialog& d) {
    title = d.windowTitle();
    path = Path(d);
    edit = Edit(d);
    speed = Row(d, "Speed");
    label = Row(d, "Label");
    KeepScreenshot(&d, "UPIDBrowser");
    Click(d, "OkBtn");
  });
  EXPECT_EQ(result, 0x1A2B);
  EXPECT_EQ(title, "UPID Browser, Device: BOX1");
  EXPECT_EQ(path, "Path: Parameters\\Motion\\Target");
  EXPECT_EQ(edit, "1A2Bh");
  EXPECT_EQ(speed, "Speed|0012h|UInt16|ROM RW");
  // The string occupies more than its own UPID: with MaxSize 10 the row also names the three
  // stringlets that follow 2000h.
  EXPECT_EQ(label, "Label|2000h (Stringlets 2001h..2003h)|String|RAM RW (Live)");

  // Cancelled: -1 whatever was chosen.
  EXPECT_EQ(Browse(0x12, ubParametersAndVariables, nullptr, [](QDialog&) {}), -1);
}

TEST_F(UPIDBrowserTest, NodesOtherThanFoldersClearTheChoice) {
  bool okAtRoot = true;
  QString atRoot, varPath;
  std::string early;
  Browse(0x3000, ubParametersAndVariables, nullptr, [&](QDialog& d) {
    varPath = Path(d);
    early = Row(d, "Early");
    auto* tree = d.findChild<TModelTreeWidget*>("MainTreeView");
    // The top node has no UPID, so selecting it must replace the path by the prompt and disable
    // OK, although a valid variable was chosen a moment before.
    tree->Select(tree->TopNode());
    atRoot = Path(d);
    okAtRoot = OkEnabled(d);
  });
  EXPECT_EQ(varPath, "Path: Variables\\Drive\\Early");
  EXPECT_EQ(early, "Early|3000h|UInt16|ROM R, RAM R");
  EXPECT_EQ(atRoot, "Please select an item with UPID!");
  EXPECT_FALSE(okAtRoot);
}

TEST_F(UPIDBrowserTest, VariablesOnlyStartAtTheVariableService) {
  QString path;
  std::string drive, parameters;
  // Initial 0 names no item, so the browser opens at its default place with nothing chosen.
  Browse(0, ubVariablesOnly, nullptr, [&](QDialog& d) {
    path = Path(d);
    drive = Row(d, "Drive");
    parameters = Row(d, "Parameters");
    DoubleClick(d, "Drive");
    // The double click has opened the section, so the list now holds its variables. That "Drive"
    // itself was listed is checked inside DoubleClick.
    drive = Row(d, "Early");
  });
  EXPECT_EQ(path, "Please select an item with UPID!");
  EXPECT_EQ(parameters, "");
  EXPECT_EQ(drive, "Early|3000h|UInt16|ROM R, RAM R");
}

TEST_F(UPIDBrowserTest, TypedUPIDs) {
  // Hexadecimal input may have a "$" or an "h", either case and blanks around it: 1A2Bh = 4096 +
  // 2560 + 32 + 11 = 6699, the decimal case. Rejected are an empty text, digits wrong for the
  // mode, values above FFFFh (70000, and 10000h = 65536) and 4321h, which no item has.
  const struct {
    const char* mode;
    const char* typed;
    const char* selected;  // empty: rejected, the dialog as it was
  } cases[] = {{"HEX", "1a2bh", "Target"}, {"HEX", " 1A2B\t", "Target"}, {"HEX", "$1a2b", "Target"},
               {"DEC", "6699", "Target"},  {"HEX", "0012H", "Speed"},    {"DEC", "70000", ""},
               {"HEX", "x", ""},           {"HEX", "", ""},              {"HEX", "10000", ""},
               {"HEX", "4321", ""},        {"DEC", "1a2b", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " '" + c.typed + "'");
    ApplicationState().UPIDDispMode = c.mode;
    QString before, after, path;
    // Starts on First, which no case types, so an unchanged selection can be told from an accepted
    // one.
    Browse(100, ubParametersAndVariables, nullptr, [&](QDialog& d) {
      before = Selected(d);
      Type(d, c.typed);
      after = Selected(d);
      path = Path(d);
    });
    EXPECT_EQ(before, "First");
    EXPECT_EQ(after, *c.selected ? c.selected : "First");
    if (!*c.selected) {
      EXPECT_EQ(path, "Path: Parameters\\Motion\\First");
    }
  }
}

TEST_F(UPIDBrowserTest, AGuestSeesOnlyWhatItMayRead) {
  SetUser(u"GUEST");
  QString typedSecret, typedHidden, path;
  std::string folder;
  Browse(0x12, ubParametersAndVariables, nullptr, [&](QDialog& d) {
    Type(d, "0031h");  // a developer's parameter: as if it did not exist
    typedSecret = Path(d);
    // A variable of a section the guest may not read: found, but shown at the default path.
    Type(d, "3001h");
    typedHidden = Path(d);
    folder = Row(d, "Factory");
  });
  // The rejected UPID leaves the browser on the initial parameter, 12h.
  EXPECT_EQ(typedSecret, "Path: Parameters\\Motion\\Speed");
  EXPECT_EQ(typedHidden, "Please select an item with UPID!");
  // The folder stays listed for the guest although the parameter in it is hidden. A folder has no
  // type, hence the empty cell between the bars.
  EXPECT_EQ(folder, "Factory|0030h||ROM R, RAM R");

  SetUser(u"DEVELOPER");
  // The same UPID opens for a developer, so it was the level and not a missing parameter that hid
  // it above.
  Browse(0x31, ubParametersAndVariables, nullptr, [&](QDialog& d) { path = Path(d); });
  EXPECT_EQ(path, "Path: Parameters\\Factory\\Secret");
}

TEST_F(UPIDBrowserTest, AnUnknownUserLevelReadsAsAGuest) {
  SetUser(u"DEVELOPER");
  // The form has now shown the secret parameter once; the next Browse must not keep the
  // developer's view of the tree.
  Browse(0x31, ubParametersAndVariables, nullptr, [](QDialog&) {});
  SetUser(u"");
  QString path;
  Browse(0x12, ubParametersAndVariables, nullptr, [&](QDialog& d) {
    Type(d, "0031h");
    path = Path(d);
  });
  EXPECT_EQ(path, "Path: Parameters\\Motion\\Speed");
}

TEST_F(UPIDBrowserTest, MultiSelectionCollects) {
  TUPIDList list;
  QString label;
  bool shown = false;
  // Passing a list turns multi-selection on: each double click on a parameter adds it and the
  // dialog stays open until OK.
  const std::int32_t result = Browse(100, ubParametersAndVariables, &list, [&](QDialog& d) {
    shown = d.findChild<QLabel*>("TextUPIDListLabel")->isVisible();
    DoubleClick(d, "First");
    DoubleClick(d, "Second");
    label = d.findChild<QLabel*>("TextUPIDListLabel")->text();
    Click(d, "OkBtn");
  });
  EXPECT_TRUE(shown);
  EXPECT_EQ(label, "0064h, 0065h");
  // With several collected the return value is the last one, 101; the whole choice is in the list.
  EXPECT_EQ(result, 101);
  ASSERT_EQ(list.size(), 2u);
  // The key is the decimal UPID, while the label shows the same one as 0064h.
  EXPECT_EQ(list[0].Key, "100");
  EXPECT_EQ(list[1].Parameter->Caption(), "Second");

  // Cancel empties the caller's list, and the label is empty next time.
  Browse(100, ubParametersAndVariables, &list, [&](QDialog& d) {
    // Read before the double click, since that would fill the label again. The list still holds
    // the two entries of the first run when this Browse begins.
    label = d.findChild<QLabel*>("TextUPIDListLabel")->text();
    DoubleClick(d, "First");
  });
  EXPECT_EQ(label, "");
  EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace vt::test
