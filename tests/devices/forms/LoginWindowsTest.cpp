// The tree dialog and the login information window (offscreen), reached through the
// handlers that the module service calls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <memory>

#include "RuntimeTestUtil.h"
#include "devices/CompatibleRelease.h"
#include "devices/LoginWindows.h"
#include "platform/Dialogs.h"
#include "devices/forms/LoginInfoForm.h"
#include "devices/forms/LoginMessageForm.h"

using namespace vt;

namespace {

class LoginWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    Info = std::make_unique<TLoginInfoForm>();
    InstallLoginWindows([this] { return Info.get(); });
  }
  void TearDown() override {
    SetTreeDialogHandler(nullptr);
    SetLoginInfoHandler(nullptr);
    SetLoginInfoAppendHandler(nullptr);
  }

  // Shows the dialog through the handler; Act runs on it once it is open.
  TTreeDialogResult Show(const TTreeDialogRequest& Request, const std::function<void(QWidget*)>& Act) {
    QTimer::singleShot(0, [&] {
      QWidget* dialog = QApplication::activeModalWidget();
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->objectName(), "LoginMsgForm");
      Act(dialog);
    });
    return ShowTreeDialog(Request);
  }
  template <class T>
  static T* Child(QWidget* Dialog, const char* Name) {
    T* child = Dialog->findChild<T*>(Name);
    EXPECT_NE(child, nullptr) << Name;
    return child;
  }

  std::unique_ptr<TLoginInfoForm> Info;
};

// A compatible tree: the question with Yes and No, the details shown and hidden again.
TEST_F(LoginWindows, TreeDialogAsksAndShowsDetails) {
  const TTreeDialogRequest request{u"Use compatible trees?\rNewer ones exist.", true, u"No",
                                   u"Trees:\r VXOS_VX2_V4S1_5\r\r"};
  const TTreeDialogResult result = Show(request, [](QWidget* dialog) {
    EXPECT_EQ(Child<QLabel>(dialog, "Label1")->text(), "Use compatible trees?\nNewer ones exist.");
    EXPECT_TRUE(Child<QPushButton>(dialog, "Button1")->isVisible());
    EXPECT_EQ(Child<QPushButton>(dialog, "Button2")->text(), "No");
    auto* details = Child<QPushButton>(dialog, "Button4");
    auto* panel = Child<QFrame>(dialog, "MiddlePanel");
    EXPECT_EQ(details->text(), "Show Details");
    EXPECT_FALSE(panel->isVisible());
    details->click();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(Child<QLabel>(dialog, "Label2")->text(), "Trees:\n VXOS_VX2_V4S1_5");
    details->click();
    EXPECT_FALSE(panel->isVisible());
    Child<QPushButton>(dialog, "Button1")->click();
  });
  EXPECT_EQ(result.Result, mrYes);
  EXPECT_FALSE(result.NewOldReleasesFlag);
}

// A missing tree: OK alone, which answers No; closing the window answers nothing.
TEST_F(LoginWindows, TreeDialogWithOkAlone) {
  const TTreeDialogRequest request{u"Unknown firmware.", false, u"OK", u""};
  TTreeDialogResult result = Show(request, [](QWidget* dialog) {
    EXPECT_FALSE(Child<QPushButton>(dialog, "Button1")->isVisible());
    EXPECT_EQ(Child<QPushButton>(dialog, "Button2")->text(), "OK");
    Child<QPushButton>(dialog, "Button2")->click();
  });
  EXPECT_EQ(result.Result, mrNo);
  result = Show(request, [](QWidget* dialog) { dialog->close(); });
  EXPECT_EQ(result.Result, mrNone);
}

// The second button cancels the download under way: the installer hears it, the releases
// after it are not tried and the dialog stays; a close meanwhile waits for the download's end.
TEST_F(LoginWindows, TheSecondButtonCancelsTheDownloadAndACloseWaitsForIt) {
  const TTreeDialogRequest request{u"Unknown firmware.", false, u"OK",
                                   u"Trees:\r VXOS_VX2_V4S1_0\r VXMC_VX2_V4S1_2\r VXIFETH_VX2_V2S0_0\r\r"};
  bool cancelled = false;
  int asked = 0;
  SetReleaseInstallCancel([&] { cancelled = true; });
  SetReleaseInstaller([&](const WideString&, const std::function<void()>&, bool& Found) {
    ++asked;
    cancelled = false;
    Found = true;
    EXPECT_TRUE(WaitUntil([&] { return cancelled; }, std::chrono::seconds(20)));
    return false;
  });
  for (const bool close : {false, true}) {
    asked = 0;
    const TTreeDialogResult result = Show(request, [&](QWidget* dialog) {
      auto* form = static_cast<TLoginMsgForm*>(dialog);
      QTimer::singleShot(50, form, [form, close] {
        EXPECT_EQ(form->Button2->text(), "Cancel");
        EXPECT_TRUE(form->Button2->isEnabled());
        EXPECT_FALSE(form->Button4->isEnabled());
        close ? form->reject() : form->Button2->click();
        EXPECT_TRUE(form->isVisible());  // until the download has let go
      });
      form->downloadBtn->click();
      EXPECT_EQ(asked, 1) << close;
      EXPECT_EQ(form->isVisible(), !close);
      if (close) return;
      EXPECT_EQ(form->Button2->text(), "OK");
      EXPECT_TRUE(form->Label1->text().startsWith("Download of the compatible version was not possible"));
      form->Button2->click();
    });
    EXPECT_FALSE(result.NewOldReleasesFlag);
  }
  SetReleaseInstaller(nullptr);
  SetReleaseInstallCancel(nullptr);
}

// "Check for compatible version" hands each release of the drive's trees to the update
// functions' installer once and says whether all were found and installed. A stand-in
// installer records the names and answers a dialog of its own, as the real one's matrix
// problem; the real one is tested with the whole program.
TEST_F(LoginWindows, TheDownloadInstallsEachReleaseOnceAndSaysWhetherAllWereFound) {
  const TTreeDialogRequest request{u"Unknown firmware.", false, u"OK",
                                   u"Trees:\r VXOS_VX2_V4S1_0\r VXMC_VX2_V4S1_2\r VXIFETH_VX2_V2S0_0\r"
                                   u" VXAPSERVO_VX2_V3S1_0\r\rFound:\r VXOS_VX2_V4S1_0.IN2\r\r"};
  std::vector<WideString> asked;
  std::vector<std::string> shown;
  SetShowMessageHandler([&](const std::u16string& Text) { shown.push_back(WideToUtf8(Text)); });
  const struct {
    const char16_t* missing;  // the release the installer does not find
    const char16_t* failing;  // the release whose install fails
    bool found;
  } cases[] = {{u"", u"", true}, {u"VXIFETH_VX2_V2S0_0", u"", false}, {u"", u"VXMC_VX2_V4S1_2", false}};
  for (const auto& c : cases) {
    asked.clear();
    int steps = 0;
    SetReleaseInstaller([&](const WideString& Tree, const std::function<void()>& Step, bool& Found) {
      asked.push_back(Tree);
      for (int i = 0; i < 7; ++i, ++steps) Step();
      Found = Tree != c.missing;
      // The installer's own dialogs open on the login dialog and must take a click.
      QDialog problem(QApplication::activeModalWidget());
      auto* ok = new QPushButton("OK", &problem);
      QObject::connect(ok, &QPushButton::clicked, &problem, &QDialog::accept);
      QTimer::singleShot(0, &problem, [&] { ok->isEnabled() ? ok->click() : problem.reject(); });
      EXPECT_EQ(problem.exec(), QDialog::Accepted);
      return Tree != c.failing;
    });
    const TTreeDialogResult result = Show(request, [&](QWidget* dialog) {
      auto* form = static_cast<TLoginMsgForm*>(dialog);
      EXPECT_EQ(form->downloadBtn->text(), "Check for compatible version");
      form->downloadBtn->click();
      EXPECT_EQ(form->FProgBarCounter, 4 + steps);
      EXPECT_EQ(form->DownloadProgBar->value(), ReleaseProgressPosition(4 + steps));
      EXPECT_FALSE(form->DownLoadPanel->isVisible());
      EXPECT_EQ(form->Label1->text().startsWith("Download of the compatible version was successful."), c.found);
      if (!c.found) {
        EXPECT_TRUE(form->Label1->text().endsWith("with the version 4.1 to login."))
            << form->Label1->text().toStdString();
      }
      form->Button2->click();
    });
    EXPECT_EQ(result.NewOldReleasesFlag, c.found);
    EXPECT_EQ(asked, (std::vector<WideString>{u"VXMC_VX2_V4S1_2", u"VXIFETH_VX2_V2S0_0", u"VXAPSERVO_VX2_V3S1_0"}));
  }
  // A version that is no number is said by the window's code; the tree joins no release.
  asked.clear();
  Show({u"Unknown firmware.", false, u"OK", u"Trees:\r VXOS_VX2_V4S1_0\r VXAPSERVO_VX2_V3xS1_0\r"},
       [](QWidget* dialog) {
         static_cast<TLoginMsgForm*>(dialog)->downloadBtn->click();
         static_cast<TLoginMsgForm*>(dialog)->Button2->click();
       });
  EXPECT_EQ(shown, std::vector<std::string>{"Error code 4C6F67696E4D7367"});
  EXPECT_EQ(asked, std::vector<WideString>{u"VXOS_VX2_V4S1_0"});
  SetReleaseInstaller(nullptr);
  SetShowMessageHandler(nullptr);
  // Without an installer there is nothing to download from.
  Show(request, [](QWidget* dialog) {
    EXPECT_FALSE(static_cast<TLoginMsgForm*>(dialog)->downloadBtn->isVisible());
    static_cast<TLoginMsgForm*>(dialog)->Button2->click();
  });
}

TEST_F(LoginWindows, InfoWindowShowsTheLines) {
  EXPECT_FALSE(Info->isVisible());
  AddLoginInfoLine(u"Search for parameter trees in the drive.");
  AddLoginInfoLine(u"");
  AddLoginInfoLine(u"in2 file found: VXOS_VX2_V4S1_0.IN2");
  EXPECT_TRUE(Info->isVisible());
  EXPECT_EQ(Info->findChild<QPlainTextEdit*>("Memo1")->toPlainText(),
            "Search for parameter trees in the drive.\n\nin2 file found: VXOS_VX2_V4S1_0.IN2");
  // The lines stand in columns.
  EXPECT_TRUE(QFontInfo(Info->Memo()->font()).fixedPitch());
  Info->Clear();
  EXPECT_EQ(Info->Memo()->toPlainText(), "");
}

}  // namespace
