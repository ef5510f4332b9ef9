// The window "Older Releases" offscreen against a release repository the test serves on
// 127.0.0.1 over HTTPS with its own CA: the matrix listed, the installed release grey,
// the size sum and its warning, a ticked release installed; a server of another CA; a
// server that never answers, whose download "Cancel" ends while the window goes on.
#include "update/forms/OldReleaseWindow.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "EventLoopWatchdog.h"
#include "FileText.h"
#include "LocalHttpServer.h"
#include "PackageServer.h"
#include "ReleaseRepository.h"
#include "RuntimeTestUtil.h"
#include "Screenshots.h"
#include "devices/CompatibleRelease.h"
#include "platform/Dialogs.h"
#include "platform/PathResolver.h"
#include "update/UpdateHost.h"
#include "update/forms/UpdateDialogs.h"

using namespace vt;
using namespace vt::test;

namespace {

// Closes the update problem dialog once it shows, keeping its message.
void CloseProblemDialog(QString& Message) {
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [timer, &Message] {
    if (auto* form = dynamic_cast<TUpdateProbForm*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      Message = form->MsgLbl->text();
      form->OkBtn->click();
    }
  });
  timer->start(10);
}

class OldReleaseWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    SetShowMessageHandler([this](const std::u16string& Text) { Messages.push_back(WideToUtf8(Text)); });
    TUpdateHost& host = OlderReleasesHost(Home.Path());
    host.CAFile = CA.CAFile();
  }
  void TearDown() override {
    SetShowMessageHandler(nullptr);
    UpdateHost() = TUpdateHost{};
  }
  // Serves three releases of 100, 100 and 0.1 MB.
  void Serve(const TPackageServer& Server) {
    const std::vector<TTestRelease> releases = {
        {"V3S1", "0", "VX2_V3S1", "100", {{"VXAPSERVO_VX2_V3S1_0.IN2", "servo 3.1"}}},
        {"V2S0", "0", "VX2_V2S0", "100", {{"VXIFETH_VX2_V2S0_0.IN2", "eth 2.0"}}},
        {"V1S0", "0", "VX2_V1S0", "0.1", {{"VXOS_VX2_V1S0_0.IN2", "os 1.0"}}}};
    std::string matrix = MatrixHeader("6.11");
    for (const TTestRelease& r : releases) matrix += MatrixRow(r, Server);
    WriteReleasePackages(Served.Path(), releases, matrix);
    WriteMatrixRepo(Home.Path() / "RepoData", Server.URL("Matrix.tgz"));
  }
  static void Tick(TOldReleaseWindow& Window, std::initializer_list<int> Rows) {
    for (int row : Rows) Window.RelListView->item(row)->setCheckState(Qt::Checked);
  }
  fs::path Installed() const { return Home.Path() / "Firmware/OlderReleases"; }

  TTestCA CA;
  TempFolder Home, Served;
  std::vector<std::string> Messages;
};

TEST_F(OldReleaseWindow, ListsTheMatrixGreysTheInstalledAndInstallsTheTicked) {
  TPackageServer server(Served.Path(), &CA);
  Serve(server);
  WriteFile(Installed() / "vx2_v2s0/Notes.txt", "mine");
  TOldReleaseWindow window;
  window.prepareShow();
  window.show();
  EXPECT_TRUE(UpdateHost().UpdateRunningFlag);
  ASSERT_EQ(window.RelListView->count(), 3);
  EXPECT_EQ(window.RelListView->item(0)->text(), "VX2_V3S1");
  EXPECT_EQ(window.RelListView->item(0)->foreground().color(), QColor(Qt::black));
  EXPECT_EQ(window.RelListView->item(1)->foreground().color(), QColor(0x80, 0x80, 0x80));  // letter case aside
  EXPECT_EQ(window.StorageLbl->text(), "0 MB");
  // 200.0 MB stays black; 200.1 MB turns red with the warning.
  Tick(window, {0, 1});
  EXPECT_EQ(window.StorageLbl->text(), "200 MB");
  EXPECT_FALSE(window.StorageLbl->styleSheet().contains("FF0000"));
  Tick(window, {2});
  EXPECT_TRUE(window.StorageLbl->text().startsWith("200.1 MB, ")) << window.StorageLbl->text().toStdString();
  EXPECT_TRUE(window.StorageLbl->styleSheet().contains("FF0000"));
  KeepScreenshot(&window, "OlderReleases");
  // Shown again, as after being minimised, it keeps the ticks.
  window.hide();
  window.show();
  EXPECT_EQ(window.RelListView->item(2)->checkState(), Qt::Checked);
  EXPECT_TRUE(window.StorageLbl->text().startsWith("200.1 MB, "));
  window.UnselAllBtn->click();
  EXPECT_EQ(window.StorageLbl->text(), "0 MB");
  Tick(window, {0, 1});
  window.OKBtn->click();
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(UpdateHost().UpdateRunningFlag);
  EXPECT_EQ(FileText(Installed() / "VX2_V3S1/VXAPSERVO_VX2_V3S1_0.IN2"), "servo 3.1");
  // The installed release is the same folder, whatever its letter case: the missing file is
  // added, the user's own stays.
  EXPECT_EQ(FileText(Installed() / "vx2_v2s0/VXIFETH_VX2_V2S0_0.IN2"), "eth 2.0");
  EXPECT_EQ(FileText(Installed() / "vx2_v2s0/Notes.txt"), "mine");
  EXPECT_FALSE(fs::exists(Installed() / "VX2_V1S0"));
  EXPECT_FALSE(fs::exists(Home.Path() / "Motors_7/Temp"));
  EXPECT_TRUE(Messages.empty()) << Messages[0];
}

TEST_F(OldReleaseWindow, AServerOfAnotherAuthorityIsNotCertified) {
  TTestCA other;
  TPackageServer server(Served.Path(), &other);
  Serve(server);
  TOldReleaseWindow window;
  QString problem;
  CloseProblemDialog(problem);
  window.prepareShow();
  EXPECT_EQ(window.RelListView->count(), 0);
  // Each try says so; the problem dialog comes between them.
  EXPECT_EQ(Messages, (std::vector<std::string>{"NoCertificatedServer", "NoCertificatedServer"}));
  EXPECT_EQ(problem, "ErrorOldRelMatrixFile");
  // A missing install root lists nothing as present.
  EXPECT_TRUE(window.FPresentList.isEmpty());
  window.CancelBtn->click();
  EXPECT_FALSE(UpdateHost().UpdateRunningFlag);
}

// The matrix's server accepts and never answers; so does a release's, once listed.
TEST_F(OldReleaseWindow, CancelEndsADownloadThatNeverAnswersAndClosesTheWindow) {
  TPackageServer server(Served.Path(), &CA);
  Serve(server);
  TLocalHttpServer silent;
  silent.SetSilent();
  // Cancel half a second after the window's download began; the time of the click.
  const auto cancelSoon = [](TOldReleaseWindow& Window, std::chrono::steady_clock::time_point& At) {
    QTimer::singleShot(OperationTime, &Window, [&Window, &At] {
      EXPECT_FALSE(Window.OKBtn->isEnabled());
      At = std::chrono::steady_clock::now();
      Window.CancelBtn->click();
    });
  };
  std::chrono::steady_clock::time_point cancelled;
  for (const bool matrix : {true, false}) {
    WriteMatrixRepo(Home.Path() / "RepoData", matrix ? silent.URL() + "/Matrix.tgz" : server.URL("Matrix.tgz"));
    TOldReleaseWindow window;
    window.show();
    if (matrix) cancelSoon(window, cancelled);
    const TEventLoopWatchdog watchdog;
    window.prepareShow();
    if (!matrix) {
      ASSERT_EQ(window.RelListView->count(), 3);
      window.FList[0].Path = silent.URL() + "/Release.tgz";
      Tick(window, {0, 1});
      cancelSoon(window, cancelled);
      window.OKBtn->click();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, MaxCancelTime) << matrix;
    EXPECT_LT(watchdog.LongestStall(), MaxStall) << matrix;
    EXPECT_FALSE(window.isVisible()) << matrix;
    EXPECT_FALSE(UpdateHost().UpdateRunningFlag) << matrix;
    EXPECT_TRUE(Messages.empty()) << Messages[0];
    EXPECT_FALSE(fs::exists(Installed() / "VX2_V2S0")) << "the release after the cancelled one";
    EXPECT_FALSE(fs::exists(Home.Path() / "Motors_7/Temp")) << matrix;
  }
}

// The login's download of a compatible release ends at the login dialog's cancel.
TEST_F(OldReleaseWindow, TheLoginsReleaseDownloadEndsAtItsCancel) {
  TLocalHttpServer silent;
  silent.SetSilent();
  WriteMatrixRepo(Home.Path() / "RepoData", silent.URL() + "/Matrix.tgz");
  InstallReleaseDownload();
  std::chrono::steady_clock::time_point cancelled;
  QTimer::singleShot(OperationTime, qApp, [&] {
    cancelled = std::chrono::steady_clock::now();
    CancelReleaseInstall();
  });
  const TEventLoopWatchdog watchdog;
  bool found = true;
  EXPECT_FALSE(ReleaseInstaller()(u"VXOS_VX2_V1S0_0", [] {}, found));
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled, MaxCancelTime);
  EXPECT_LT(watchdog.LongestStall(), MaxStall);
  EXPECT_FALSE(found);
  EXPECT_TRUE(Messages.empty()) << Messages[0];  // neither the matrix problem nor a failure
  EXPECT_FALSE(fs::exists(Home.Path() / "Motors_7/Temp"));
  SetReleaseInstaller(nullptr);
  SetReleaseInstallCancel(nullptr);
}

}  // namespace
