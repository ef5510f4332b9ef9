// The older-releases window and the login's release download; see OldReleaseWindow.h.
#include "update/forms/OldReleaseWindow.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

#include "devices/CompatibleRelease.h"
#include "platform/PathResolver.h"
#include "ui/forms/NamedControl.h"
#include "update/UpdateHost.h"
#include "update/forms/BusyWindow.h"
#include "update/forms/HandlerGuard.h"
#include "update/forms/UpdateDialogs.h"

namespace vt {

namespace {

// prepareShow downloads the matrix into FList and lists it; OKBtnClick then installs the ticked
// rows through HandleUpdateAll. Row i of RelListView stands for FList[i], so the list must not be
// sorted or filtered on its own. While either of them works, done() only cancels the download and
// notes the result in FPendingClose; ClosePending carries the close out afterwards, because the
// work still uses FUpdateReleasesData. InstallReleaseDownload is separate from the window and has
// its own session.
constexpr double StorageWarningMB = 200;
// The progress bar's steps per download: the matrix fills it once, each ticked release once more.
constexpr int ProgressPerDownload = 100;
// The same grey as the style sheet of GreyLbl, the legend for it; change both together.
const QColor PresentColor(0x80, 0x80, 0x80);

// The problem dialog with Message, until the user closes it.
void ShowMatrixProblem(QWidget* Parent, const WideString& Message) {
  TUpdateProbForm form(Parent);
  form.FMessage = Message;
  form.exec();
}

}  // namespace

TOldReleaseWindow::TOldReleaseWindow(QWidget* Parent) : QDialog(Parent) {
  setObjectName("OldReleaseWindow");
  setWindowTitle("Older Releases");
  setProperty("HelpKeyword", "Manual_Downloading");
  const auto button = [this](const char* Name, const char* Caption) {
    return Named(new QPushButton(Caption, this), Name);
  };
  StorageLbl = Named(new QLabel(this), "StorageLbl");
  RelListView = Named(new QListWidget(this), "RelListView");
  RelListView->setFocusPolicy(Qt::NoFocus);
  RelListView->setMinimumSize(360, 240);
  ProgressBar1 = Named(new QProgressBar(this), "ProgressBar1");
  ProgressBar1->setTextVisible(false);
  BlackLbl = Named(new QLabel(this), "BlackLbl");
  GreyLbl = Named(new QLabel(this), "GreyLbl");
  GreyLbl->setStyleSheet("color: #808080");
  SelectAllBtn = button("SelectAllBtn", "Select All");
  UnselAllBtn = button("UnselAllBtn", "Unselect All");
  CancelBtn = button("CancelBtn", "Cancel");
  OKBtn = button("OKBtn", "OK");

  auto* legend = new QVBoxLayout;
  legend->addWidget(BlackLbl);
  legend->addWidget(GreyLbl);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {SelectAllBtn, UnselAllBtn}) buttons->addWidget(b);
  buttons->addStretch();
  for (QPushButton* b : {OKBtn, CancelBtn}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(StorageLbl);
  layout->addWidget(RelListView, 1);
  layout->addWidget(ProgressBar1);
  layout->addLayout(legend);
  layout->addLayout(buttons);

  // Comes for each change of an item, a tick by the user included, so the sum follows at once.
  // Code that changes many items blocks the signal and calculates once at the end.
  connect(RelListView, &QListWidget::itemChanged, this,
          [this] { Guarded(OldReleasesErrorCode, [this] { CalcStorage(); }); });
  connect(SelectAllBtn, &QPushButton::clicked, this,
          [this] { Guarded(OldReleasesListErrorCode, [this] { SetAllChecked(true); }); });
  connect(UnselAllBtn, &QPushButton::clicked, this,
          [this] { Guarded(OldReleasesListErrorCode, [this] { SetAllChecked(false); }); });
  // Unticking does not shorten a running installation, which works on its own copy of the indices;
  // it is reject, through done(), that cancels the download.
  connect(CancelBtn, &QPushButton::clicked, this, [this] {
    Guarded(OldReleasesErrorCode, [this] { SetAllChecked(false); });
    reject();
  });
  connect(OKBtn, &QPushButton::clicked, this, [this] { Guarded(OldReleasesErrorCode, [this] { OKBtnClick(); }); });
  UpdateHTTPClient.OnProgress = [this](std::uint64_t Bytes, std::uint64_t Total) {
    ShowDownloadProgress(Bytes, Total);
  };
}

TOldReleaseWindow::~TOldReleaseWindow() = default;

void TOldReleaseWindow::prepareShow() {
  UpdateHost().UpdateRunningFlag = true;
  FUpdateReleasesData = std::make_unique<TUpdateReleases>(UpdateHTTPClient);
  // Set before the matrix is read, so that a problem met while reading reaches the user.
  FUpdateReleasesData->OnMatrixProblem = [this](const WideString& Message) { ShowMatrixProblem(this, Message); };
  FList.clear();
  FPresentList.clear();
  RelListView->clear();
  FProgressBase = 0;
  ProgressBar1->setRange(0, ProgressPerDownload);
  {
    // The braces end busy before ClosePending is asked: with FBusy still set, done() would only
    // note the close once more.
    const TBusyWindow busy(this, CancelBtn, FBusy, UpdateHTTPClient);
    FUpdateReleasesData->GetAllMatrixData(FList);
  }
  // The close has released FUpdateReleasesData, which the next lines use.
  if (ClosePending()) return;
  // Must precede FillRelListView, which takes the colours from FPresentList.
  Guarded(OldReleasesListErrorCode, [this] { SearchPresent(FUpdateReleasesData->InstallRoot()); });
  Guarded(OldReleasesListErrorCode, [this] { FillRelListView(); });
  ProgressBar1->setValue(0);
  setWindowTitle(UpdateText(u"OldRelform", "Older Releases"));
  BlackLbl->setText(UpdateText(u"OldRelBlackLbl"));
  GreyLbl->setText(UpdateText(u"OldRelGreyLbl"));
  CancelBtn->setText(UpdateText(u"Cancel", "Cancel"));
  SelectAllBtn->setText(UpdateText(u"Select_All", "Select All"));
  UnselAllBtn->setText(UpdateText(u"Deselect_All", "Unselect All"));
  FStorageSum = 0;
  CalcStorage();
  raise();
}

void TOldReleaseWindow::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  // prepareShow has filled the list: filling it again would clear the user's ticks.
  CalcStorage();
  activateWindow();
  raise();
}

// Accept, reject and the window's close button all end here. While busy the window stays open and
// the result is kept; a later close in the same work replaces it. Otherwise the matrix data is
// released, and a new show needs prepareShow again.
void TOldReleaseWindow::done(int Result) {
  if (FBusy) {
    UpdateHTTPClient.Cancel();
    FPendingClose = Result;
    return;
  }
  FUpdateReleasesData.reset();
  FList.clear();
  FPresentList.clear();
  UpdateHost().UpdateRunningFlag = false;
  QDialog::done(Result);
}

// Call it only after the work has ended and while FUpdateReleasesData exists, since the work
// folder is asked from it. After true the data is gone and the caller must not touch it.
bool TOldReleaseWindow::ClosePending() {
  if (!FPendingClose) return false;
  // What the cancelled download left goes with the window.
  DeleteWorkFolder(FUpdateReleasesData->WorkFolder());
  // The exchange empties FPendingClose before the window closes, so the next show does not find an
  // old close. The optional is needed because a rejected dialog has the result 0, which is a real
  // close too.
  done(*std::exchange(FPendingClose, std::nullopt));
  return true;
}

void TOldReleaseWindow::ShowDownloadProgress(std::uint64_t Bytes, std::uint64_t Total) {
  // A total of 0 gives no share to show, and the bar stays where it is. Multiplying first keeps
  // the whole-number division useful: 50 of 200 bytes give 50 * 100 / 200 = 25, and with a base of
  // 100 the bar stands at 125.
  if (Total != 0) ProgressBar1->setValue(FProgressBase + static_cast<int>(Bytes * ProgressPerDownload / Total));
}

void TOldReleaseWindow::SearchPresent(const WideString& Folder) {
  FPresentList.clear();
  // A missing install root holds nothing; the process's current folder stays as it is.
  const QDir root(QString::fromStdString(ResolvePath(Folder).string()));
  // Files and hidden entries count as well as folders; only the names are compared later.
  if (root.exists()) FPresentList = root.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

void TOldReleaseWindow::FillRelListView() {
  // Setting the check state and the colour would otherwise run CalcStorage several times per row.
  const QSignalBlocker quiet(RelListView);
  RelListView->clear();
  for (const TPath& release : FList) {
    auto* item = new QListWidgetItem(AnsiToQString(release.Name), RelListView);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    // A release counts as present when an entry of the install root bears its name in any case. It
    // is only shown grey and can still be ticked.
    item->setForeground(FPresentList.contains(item->text(), Qt::CaseInsensitive) ? PresentColor : QColor(Qt::black));
  }
}

// Adds up from zero each time instead of adding and subtracting single ticks, so a missed signal
// cannot leave a wrong sum behind.
void TOldReleaseWindow::CalcStorage() {
  FStorageSum = 0;
  for (int i = 0; i < RelListView->count() && i < static_cast<int>(FList.size()); ++i)
    if (RelListView->item(i)->checkState() == Qt::Checked) FStorageSum += FList[i].Storage;
  // Up to 15 significant digits without trailing zeros: 12.5 and 30 show as "42.5 MB".
  const QString sum = QString::number(FStorageSum, 'g', 15);
  // Exactly 200 MB still shows black and without the warning text.
  const bool large = FStorageSum > StorageWarningMB;
  StorageLbl->setStyleSheet(large ? "color: #FF0000" : "color: #000000");
  StorageLbl->setText(large ? sum + " MB, " + UpdateText(u"OldRel_StorageText") : sum + " MB");
}

void TOldReleaseWindow::SetAllChecked(bool Checked) {
  {
    const QSignalBlocker quiet(RelListView);
    for (int i = 0; i < RelListView->count(); ++i)
      RelListView->item(i)->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
  }
  CalcStorage();
}

void TOldReleaseWindow::OKBtnClick() {
  // After done() there is no matrix data to install from.
  if (!FUpdateReleasesData) return;
  // The indices are copied before the downloads start, because "Cancel" clears the ticks while the
  // loop runs.
  std::vector<int> ticked;
  for (int i = 0; i < RelListView->count() && i < static_cast<int>(FList.size()); ++i)
    if (RelListView->item(i)->checkState() == Qt::Checked) ticked.push_back(i);
  // Three ticked releases give the range 0 to 300. The minimum of 1 matters with none ticked: a
  // range of 0 to 0 would turn the bar into a moving busy display.
  ProgressBar1->setRange(0, std::max<int>(1, static_cast<int>(ticked.size())) * ProgressPerDownload);
  ProgressBar1->setValue(0);
  {
    const TBusyWindow busy(this, CancelBtn, FBusy, UpdateHTTPClient);
    // FProgressBase is a member because ShowDownloadProgress adds the share of the current
    // download to it.
    for (FProgressBase = 0; const int index : ticked) {
      // After a cancel the releases not yet begun are left out.
      if (UpdateHTTPClient.CancelRequested()) break;
      FUpdateReleasesData->HandleUpdateAll(FList[index]);
      FProgressBase += ProgressPerDownload;
      ProgressBar1->setValue(FProgressBase);
    }
  }
  // Comes before the close in either form, as done() releases the object that knows the folder.
  DeleteWorkFolder(FUpdateReleasesData->WorkFolder());
  if (!ClosePending()) accept();
}

// The session is static because both handlers outlive this call and use it: the first cancels what
// the second downloads.
void InstallReleaseDownload() {
  // One login dialog downloads at a time; its cancel reaches the session of the program.
  static TDownloadSession session;
  SetReleaseInstallCancel([] { session.Cancel(); });
  SetReleaseInstaller([](const WideString& TreeName, const std::function<void()>& Step, bool& Found) {
    session.Restart();  // the dialog itself stops at a cancel between two releases
    TUpdateReleases releases(session);
    releases.OnStep = Step;
    // There is no window of its own here, so the problem dialog belongs to whichever modal dialog
    // is active.
    releases.OnMatrixProblem = [](const WideString& Message) {
      ShowMatrixProblem(QApplication::activeModalWidget(), Message);
    };
    const bool done = releases.HandleUpdate(TreeName);
    // Read only after HandleUpdate has run; the caller gets it beside the return value.
    Found = releases.FFound;
    return done;
  });
}

}  // namespace vt
