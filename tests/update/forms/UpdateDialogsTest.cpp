// The ask-path dialog's acceptance of local packages (typed and browsed), its cancel,
// the update problem dialog's way to it, and the server key window.
#include "update/forms/UpdateDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "PackageServer.h"
#include "RuntimeTestUtil.h"
#include "Screenshots.h"
#include "platform/PathResolver.h"
#include "update/UpdateHost.h"

using namespace vt;
using namespace vt::test;

namespace {

// Acts once on the modal dialog of that class when it appears.
template <class T>
void WhenModal(std::function<void(T*)> Act) {
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [timer, Act = std::move(Act)] {
    if (auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget()); dialog && dialog->isVisible()) {
      timer->stop();
      timer->deleteLater();
      Act(dialog);
    }
  });
  timer->start(10);
}

class UpdateDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    TUpdateHost& host = UpdateHost();
    host = TUpdateHost{};
    host.LocalUpdate = &LocalUpdate;
    host.LocalUpdatePath = &LocalUpdatePath;
    host.ServerKey = &ServerKey;
    host.CheckUpdateOption = [this] { ++Ticked; };
    WriteFile(Folder.Path() / "flat/trunk/MotorLog.txt", "update_20240301\r\n");
    WriteFile(Folder.Path() / "nested/Motoren_7/trunk/MotorLog.txt", "update_20240301\r\n");
    WriteFile(Folder.Path() / "matrix/OlderReleases/OlderReleasesMatrix/OlderReleasesMatrix_6_11_https.csv", "x");
  }
  void TearDown() override { UpdateHost() = TUpdateHost{}; }
  std::string Dir(const char* Name) const { return (Folder.Path() / Name).string(); }

  TempFolder Folder;
  std::int32_t LocalUpdate = 0;
  AnsiString LocalUpdatePath = "/old/", ServerKey = "K3Y-1234";
  int Ticked = 0;
};

TEST_F(UpdateDialogs, PackagesAreFoundInEachLayoutBehindTheSeparator) {
  const struct {
    std::string path;
    bool accepted;
  } cases[] = {{Dir("flat") + "/", true},    {Dir("nested") + "/", true}, {Dir("matrix") + "/", true},
               {Dir("flat"), false},         {Dir("") , false},           {"", false}};
  for (const auto& c : cases) EXPECT_EQ(TryPath(Utf8ToWide(c.path)), c.accepted) << c.path;
}

TEST_F(UpdateDialogs, AskPathTakesAnAcceptedFolderOnly) {
  TAskPathWindow ask;
  ask.show();
  EXPECT_EQ(ask.PathEdt->text(), "/old/");
  EXPECT_EQ(ask.MsgLbl->text(), "EnterPath");
  ask.PathEdt->setText(QString::fromStdString(Dir("flat")));  // no separator at its end
  ask.OkBtn->click();
  EXPECT_TRUE(ask.isVisible());
  EXPECT_EQ(ask.MsgLbl->text(), "NoPackageatPath");
  EXPECT_EQ(LocalUpdate, 0);
  KeepScreenshot(&ask, "AskPath");
  // "Browse" adds the separator. The folder is chosen as the one the dialog shows, with
  // no name typed: a name selected would be matched against the folder's listing, which
  // the dialog reads on a thread of its own, later or sooner.
  WhenModal<QFileDialog>([this](QFileDialog* Dialog) {
    Dialog->setDirectory(QString::fromStdString(Dir("flat")));
    Dialog->findChild<QLineEdit*>("fileNameEdit")->clear();
    QMetaObject::invokeMethod(Dialog, "accept");
  });
  ask.BrowseBtn->click();
  EXPECT_EQ(ask.PathEdt->text().toStdString(), Dir("flat") + "/");
  ask.OkBtn->click();
  EXPECT_FALSE(ask.isVisible());
  EXPECT_EQ(LocalUpdate, 1);
  EXPECT_EQ(LocalUpdatePath, Dir("flat") + "/");
  EXPECT_EQ(Ticked, 1);
}

TEST_F(UpdateDialogs, CancelFromTheProblemDialogKeepsTheSource) {
  TUpdateProbForm problem;
  problem.FMessage = u"ErrorMotorLogFile";
  problem.show();
  EXPECT_EQ(problem.MsgLbl->text(), "ErrorMotorLogFile");
  EXPECT_EQ(problem.ChangeToLocalBtn->text(), "Change to local Package");
  WhenModal<TAskPathWindow>([](TAskPathWindow* Ask) {
    Ask->PathEdt->setText("/somewhere/");
    Ask->CancelBtn->click();
  });
  problem.ChangeToLocalBtn->click();
  EXPECT_FALSE(problem.isVisible());
  EXPECT_EQ(LocalUpdate, 0);
  EXPECT_EQ(LocalUpdatePath, "/old/");
  EXPECT_EQ(Ticked, 0);
}

TEST_F(UpdateDialogs, ServerKeyWindowShowsTheKeyInBold) {
  TServerIdInfoForm info;
  info.show();
  EXPECT_TRUE(info.FServerIdRunning);
  EXPECT_EQ(info.KeyLbl->text(), "K3Y-1234");
  EXPECT_TRUE(info.KeyLbl->font().bold());
  EXPECT_FALSE(info.OverAllLbl->font().bold());
  KeepScreenshot(&info, "ServerKey");
  info.OkBtn->click();
  EXPECT_FALSE(info.FServerIdRunning);
  EXPECT_EQ(info.result(), 1);
}

}  // namespace
