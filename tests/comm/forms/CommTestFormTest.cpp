// The serial protocol test window offscreen: opening and closing a listed port, what a
// send puts on the line, the answers joined on one line, drivesim's rate answer, and the
// refusals of a busy port and of settings changed on an open one.
#include "comm/forms/CommTestForm.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "PseudoTerminal.h"
#include "Screenshots.h"
#include "TalkServiceFixture.h"
#include "TempFolder.h"
#include "comm/ports/CommDriver.h"
#include "comm/ports/CommPortManager.h"
#include "comm/ports/SerialPortList.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "runtime/settings/SettingsTree.h"
#include "sl/values/Arrays.h"
#include "sl/values/Scalars.h"

using namespace vt;

namespace {

// Runs the window against real pseudo terminals or the drive simulator, without showing it. Show
// builds the window; Select, Click and LogLines then work it through its widgets' object names, so
// renaming a widget breaks these tests.
class CommTestFormTest : public TalkServiceFixture {
 protected:
  void SetUp() override {
    TalkServiceFixture::SetUp();
    CreateCommPortManager();
    ProgramRegistry = std::make_unique<TProgramRegistry>();
  }
  void TearDown() override {
    // The window goes first, while the port manager, the settings and the server it was given
    // still exist.
    Form.reset();
    FreeCommPortManager();
    ProgramRegistry.reset();
    TalkServiceFixture::TearDown();
  }
  // A window that lists Paths as the program settings' serial ports.
  TCommTestForm& Show(std::initializer_list<std::string> Paths) {
    // The port list must be in the settings before UpdatePortList reads it. Paths needs at least
    // one entry, as the first is selected at the end.
    auto list = MakeRef<TSLArray>();
    for (const std::string& p : Paths) list->AddObject(MakeRef<TSLString>(Utf8ToWide(p)).get());
    ProgramRegistry->AddObject(SerialPortsKey, list.get());
    Form = std::make_unique<TCommTestForm>(*Server);
    // Not shown: painting offscreen would start Qt's image threads under ThreadSanitizer.
    Form->UpdatePortList();
    // The machine's own serial devices come first.
    Select("PortCbo", std::data(Paths)[0].c_str());
    return *Form;
  }
  template <class T>
  T* Find(const char* Name) const {
    T* w = Form->findChild<T*>(Name);
    EXPECT_NE(w, nullptr) << Name;
    return w;
  }
  void Select(const char* List, const char* Text) {
    auto* box = Find<QComboBox>(List);
    // findText gives -1 for a missing text, which leaves the box with no selection rather than
    // failing here.
    box->setCurrentIndex(box->findText(Text));
  }
  void Click(const char* Button) { QTest::mouseClick(Find<QPushButton>(Button), Qt::LeftButton); }
  // An empty log still counts as one line, because splitting an empty text gives one empty string.
  QStringList LogLines() const { return Find<QPlainTextEdit>("LogMemo")->toPlainText().split('\n'); }

  std::unique_ptr<TCommTestForm> Form;
};

TEST_F(CommTestFormTest, SendsWithChecksumAndJoinsTheAnswer) {
  TPseudoTerminal line;
  Show({line.Path});
  ASSERT_EQ(Find<QComboBox>("PortCbo")->currentText().toStdString(), line.Path);
  EXPECT_FALSE(Find<QPushButton>("SendBtn")->isEnabled());
  Click("OpenBtn");
  EXPECT_TRUE(Find<QPushButton>("SendBtn")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>("OpenBtn")->isEnabled());
  Select("CSType", "Add");
  Find<QLineEdit>("Edit1")->setText("02 10 20 03");
  Click("SendBtn");
  // The checksum goes in ahead of the last byte, as two bytes with the low one first. It leaves
  // out the first byte and the last: 10 + 20 = 30, sent as 30 00. The length 6 is given because
  // the literal contains a zero byte.
  EXPECT_EQ(line.Read(6), std::string("\x02\x10\x20\x30\x00\x03", 6));
  // The answer's bytes one at a time still make one line.
  line.Write("\x0F");
  // Waiting for the first byte to show before writing the second makes them arrive separately, so
  // the next wait proves that the line is extended.
  ASSERT_TRUE(QTest::qWaitFor([&] { return LogLines().back() == "Rx: 0F "; }, 10000));
  line.Write(std::string(1, '\0'));
  ASSERT_TRUE(QTest::qWaitFor([&] { return LogLines().back() == "Rx: 0F 00 "; }, 10000));
  EXPECT_EQ(LogLines(), (QStringList{"Port " + QString::fromStdString(line.Path) + " opened.",
                                     "Tx: 02 10 20 03 CRC: 0x30", "Rx: 0F 00 "}));
  // Empty data with a checksum sends nothing.
  Find<QLineEdit>("Edit1")->clear();
  Click("SendBtn");
  // Still the three lines from before: no Tx line was added.
  EXPECT_EQ(LogLines().size(), 3);
  KeepScreenshot(Form.get(), "qelrs_test_tool");
  Click("CloseBtn");
  EXPECT_EQ(LogLines().back().toStdString(), "Port " + line.Path + " closed.");
  EXPECT_TRUE(Find<QPushButton>("OpenBtn")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>("SendBtn")->isEnabled());
  Click("SendBtn");  // no port: nothing
  // The fourth line is the closing message; the click on the disabled button added none.
  EXPECT_EQ(LogLines().size(), 4);
}

TEST_F(CommTestFormTest, DriveAnswersTheRateRequest) {
  drivesim::TDriveSim sim({"--pty"});
  Show({PtyLink(sim).Port});
  Click("OpenBtn");
  Find<QLineEdit>("MessageEdt")->setText("0F 00");
  Click("MsgToDataBtn");
  // The message stands unchanged at the end, behind three bytes that the button puts in front.
  EXPECT_EQ(Find<QLineEdit>("Edit1")->text().toStdString(), "A5 02 0F 0F 00");
  Click("SendBtn");
  // The answer may arrive in pieces. "Rx: " has 4 characters and each byte adds 3, so more than 15
  // means at least four bytes.
  ASSERT_TRUE(QTest::qWaitFor([&] { return LogLines().size() == 3 && LogLines()[2].size() > 15; }, 10000));
  EXPECT_TRUE(LogLines()[2].startsWith("Rx: A5 ")) << LogLines()[2].toStdString();
  // The simulator records the bare message, without the three bytes in front, so the frame was
  // accepted as a whole.
  EXPECT_EQ(FramesIn(sim, "pty0").back(), "0F 00");
}

TEST_F(CommTestFormTest, ABusyPortShowsTheDriversMessageAndKeepsNoDriver) {
  TPseudoTerminal line;
  Show({line.Path});
  // A second driver holds the port, so the window's own attempt to open it must fail and report in
  // one message box.
  auto holder = CommPortManager()->CreateCommDriver();
  holder->SetPortIdent(line.Path);
  holder->Open();
  Click("OpenBtn");
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_TRUE(Find<QPushButton>("OpenBtn")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>("SendBtn")->isEnabled());
  holder->Close();
  Click("OpenBtn");
  // With the port free again the same button works, and the count stays at the one box from the
  // failed attempt.
  EXPECT_EQ(Boxes.size(), 1u);
  EXPECT_TRUE(Find<QPushButton>("CloseBtn")->isEnabled());
}

TEST_F(CommTestFormTest, SaveWritesTheLog) {
  TPseudoTerminal line;
  Show({line.Path});
  Click("OpenBtn");
  TempFolder folder;
  const std::string file = (folder.Path() / "log.txt").string();
  std::u16string filter;
  // Stands in for the file dialog: it keeps the filter it was offered and answers with the path in
  // the temporary folder.
  SetSaveDialogHandler([&](const std::u16string& Filter, const std::u16string&, const std::u16string&) {
    filter = Filter;
    return Utf8ToWide(file);
  });
  Click("SaveBtn");
  // The handler refers to local variables of this test, so it is removed before they go out of
  // scope.
  SetSaveDialogHandler(nullptr);
  EXPECT_EQ(WideToUtf8(filter), "QelRS Debug(*.txt)|*.txt");
  std::ifstream in(file);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "Port " + line.Path + " opened.");
}

}  // namespace
