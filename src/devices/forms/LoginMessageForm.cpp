// The tree dialog; see LoginMessageForm.h.
#include "devices/forms/LoginMessageForm.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <string>

#include "platform/Dialogs.h"
#include "runtime/diagnostics/ErrorCodeGuard.h"

namespace vt {

namespace {

// Puts a login question to the user, with details on demand and a download of matching releases.
// Setup fills the texts, and ShowModal runs the dialog and reduces its result to yes, no or none.
// A download takes the tree names from the details, groups them into releases and installs one
// after another while events are still processed. FDownloading, FCancelled and FPendingClose
// coordinate this: a cancel stops the loop between releases, and a request to close waits until
// the download has returned.
QString Lines(const WideString& Text) {
  QString s = ToQString(Text);
  // The pair has to be replaced before the single CR: the other way round, "a\r\nb" would become
  // "a\n\nb" and show an empty line.
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QChar(u'\r'), QChar(u'\n'));
  return s.trimmed();
}

constexpr char16_t LoginMsgErrorCode[] = u"Error code 4C6F67696E4D7367";

// The kinds of tree in the order the download takes them: OS, motion control, interface,
// application, by our drive family's prefixes.
constexpr const char16_t* TreePrefixes[] = {u"VXOS", u"VXMC", u"VXIF", u"VXAP"};

QLabel* NewLabel(const char* Name, QWidget* Parent) {
  auto* label = new QLabel(Parent);
  label->setObjectName(QString::fromLatin1(Name));
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

QPushButton* NewButton(const char* Name, const QString& Caption, QWidget* Parent) {
  auto* button = new QPushButton(Caption, Parent);
  button->setObjectName(QString::fromLatin1(Name));
  return button;
}

}  // namespace

TLoginMsgForm::TLoginMsgForm(QWidget* Parent) : QDialog(Parent) {
  setObjectName(QStringLiteral("LoginMsgForm"));
  setWindowTitle(QStringLiteral("Login"));
  setProperty("HelpKeyword", "Downloading_by_login");

  auto* icon = new QLabel(this);
  const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(size, size));
  icon->setAlignment(Qt::AlignTop);
  Label1 = NewLabel("Label1", this);
  // A wrapped label takes the narrowest width it can; the texts are a few sentences.
  Label1->setMinimumWidth(420);
  TopPanel = new QWidget(this);
  TopPanel->setObjectName(QStringLiteral("TopPanel"));
  // Icon and label move into TopPanel, so hiding that one panel during a download removes both.
  icon->setParent(TopPanel);
  Label1->setParent(TopPanel);
  auto* top = new QHBoxLayout(TopPanel);
  top->setContentsMargins(0, 0, 0, 0);
  top->addWidget(icon);
  top->addWidget(Label1, 1);

  DownLoadPanel = new QFrame(this);
  DownLoadPanel->setObjectName(QStringLiteral("DownLoadPanel"));
  InfoLbl = NewLabel("InfoLbl", DownLoadPanel);
  InfoLbl->setText(QStringLiteral("Download the matching files."));
  DownloadProgBar = new QProgressBar(DownLoadPanel);
  DownloadProgBar->setObjectName(QStringLiteral("DownloadProgBar"));
  DownloadProgBar->setRange(0, 100);
  auto* download = new QVBoxLayout(DownLoadPanel);
  download->addWidget(InfoLbl);
  download->addWidget(DownloadProgBar);
  DownLoadPanel->hide();

  MiddlePanel = new QFrame(this);
  MiddlePanel->setObjectName(QStringLiteral("MiddlePanel"));
  MiddlePanel->setFrameShape(QFrame::StyledPanel);
  Label2 = NewLabel("Label2", MiddlePanel);
  auto* middle = new QVBoxLayout(MiddlePanel);
  middle->addWidget(Label2);
  MiddlePanel->hide();

  Button4 = NewButton("Button4", QStringLiteral("Show Details"), this);
  downloadBtn = NewButton("downloadBtn", QStringLiteral("Try download"), this);
  downloadBtn->setToolTip(QStringLiteral("Try download the missing files from the internet"));
  Button1 = NewButton("Button1", QStringLiteral("Yes"), this);
  Button2 = NewButton("Button2", QStringLiteral("No"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Button4);
  buttons->addWidget(downloadBtn);
  buttons->addStretch(1);
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(TopPanel);
  layout->addWidget(DownLoadPanel);
  layout->addWidget(MiddlePanel, 1);
  layout->addLayout(buttons);
  // The dialog follows its size hint, so it grows and shrinks as the panels are shown and hidden;
  // the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(Button1, &QPushButton::clicked, this, [this] { done(mrYes); });
  // One button with two roles: during a download it cancels and leaves the dialog open, otherwise
  // it answers no.
  connect(Button2, &QPushButton::clicked, this, [this] { FDownloading ? CancelDownload() : done(mrNo); });
  connect(Button4, &QPushButton::clicked, this, [this] { ToggleDetails(); });
  connect(downloadBtn, &QPushButton::clicked, this, [this] { downloadBtnClick(); });
}

void TLoginMsgForm::showEvent(QShowEvent* Event) {
  // Each showing starts without a success, so a result from an earlier run cannot be reported
  // again.
  FNewOldReleasesFlag = false;
  downloadBtn->setText(QStringLiteral("Check for compatible version"));
  // Without the update functions there is nothing to download from.
  downloadBtn->setVisible(static_cast<bool>(ReleaseInstaller()));
  QDialog::showEvent(Event);
}

void TLoginMsgForm::downloadBtnClick() {
  QApplication::setOverrideCursor(Qt::BusyCursor);
  // Keeps the dialog from narrowing when this panel takes the place of the top one.
  DownLoadPanel->setMinimumWidth(TopPanel->width());
  TopPanel->hide();
  DownLoadPanel->show();
  DownloadProgBar->setValue(0);
  FProgBarCounter = 0;
  // The buttons wait while the download runs the event loop, but the second one, which
  // cancels it; the dialog itself stays enabled, as the installer's own dialogs open on it
  // and must be answerable.
  SetButtonsEnabled(false);
  // Setup chose this text for the current question, so it is remembered rather than rebuilt.
  const QString second = Button2->text();
  Button2->setText(QStringLiteral("Cancel"));
  Button2->setEnabled(true);
  // From here on done() only notes a request to close. Clearing FCancelled as well lets the user
  // try again after a cancelled download.
  FDownloading = true;
  FCancelled = false;
  Guarded(LoginMsgErrorCode, [this] {
    TTreeInfo trees[4];
    for (int i = 0; i < 4; ++i) {
      // The order of TreePrefixes must match the arguments of EvalandDownloadTrees below: index 0
      // is passed as OS, 1 as MC, 2 as Interface and 3 as Application.
      trees[i].Name = GetTree(FDetails, TreePrefixes[i]);
      Guarded(LoginMsgErrorCode, [&] { FillVersions(trees[i]); });
    }
    EvalandDownloadTrees(trees[0], trees[1], trees[2], trees[3]);
  });
  FDownloading = false;
  Button2->setText(second);
  SetButtonsEnabled(true);
  DownLoadPanel->hide();
  TopPanel->show();
  QApplication::restoreOverrideCursor();
  // Carries out a close requested during the download. FDownloading must be false by now, or
  // done() would put the request off again; the exchange empties FPendingClose before the dialog
  // closes.
  if (FPendingClose) done(*std::exchange(FPendingClose, std::nullopt));
}

void TLoginMsgForm::CancelDownload() {
  // Keeps the loop in EvalandDownloadTrees from starting the next release; the call below is for
  // the one in progress.
  FCancelled = true;
  CancelReleaseInstall();
}

void TLoginMsgForm::done(int Result) {
  // Buttons and Escape alike end in done(), so this one override catches them all. During a
  // download the result is kept for downloadBtnClick, which first restores the dialog; if several
  // requests arrive, the last one counts.
  if (!FDownloading) return QDialog::done(Result);
  CancelDownload();
  FPendingClose = Result;
}

void TLoginMsgForm::EvalandDownloadTrees(const TTreeInfo& OS, const TTreeInfo& MC, const TTreeInfo& Interface,
                                         const TTreeInfo& Application) {
  const std::vector<TTreeInfo> releases = GroupReleases(OS, MC, Interface, Application);
  // One step for each of the four trees, so the installer's progress calls continue from a count
  // of 4.
  for (int i = 0; i < 4; ++i) SetProgBar();
  // Every release is tried; one that failed makes the whole download fail.
  // Decided only once every release was tried: an installer that raises leaves no success behind.
  FNewOldReleasesFlag = false;
  // With no releases the loop does not run and done stays true, so found has to start false to
  // prevent a reported success.
  bool done = true, found = !releases.empty();
  for (const TTreeInfo& release : releases) {
    // Tested between releases, so those installed before the cancel stay installed, but the
    // download as a whole counts as failed.
    if (FCancelled) {
      done = false;
      break;
    }
    bool foundThis = false;
    // The result gets its own variable so that the installer runs even after an earlier failure;
    // written straight into the && below, it would be skipped. Without an installer the first
    // operand is false and the release counts as not installed.
    const bool installed = ReleaseInstaller() && ReleaseInstaller()(release.Name, [this] { SetProgBar(); }, foundThis);
    done = done && installed;
    // Two releases, the first found and the second not, give true and then false, so no new login
    // is offered.
    found = found && foundThis;
  }
  // A release not installed offers no new login.
  FNewOldReleasesFlag = found && done;
  // The failure text names the OS tree's version whichever release failed: Version 3 and
  // SubVersion 5 read as "3.5".
  Label1->setText(FNewOldReleasesFlag
                      ? QStringLiteral("Download of the compatible version was successful. Click the Ok/Yes button to "
                                       "continue.")
                      : QStringLiteral("Download of the compatible version was not possible, please look on the "
                                       "homepage or contact the Vorlix-Support or download manual an Older Releases "
                                       "with the version %1.%2 to login.")
                            .arg(OS.Version)
                            .arg(OS.SubVersion));
}

void TLoginMsgForm::SetButtonsEnabled(bool Enabled) {
  for (QPushButton* button : {Button1, Button2, Button4, downloadBtn}) button->setEnabled(Enabled);
}

void TLoginMsgForm::SetProgBar() {
  ++FProgBarCounter;
  DownloadProgBar->setValue(ReleaseProgressPosition(FProgBarCounter));
  // Paints at once instead of waiting for the event loop, which may not run between two steps.
  DownloadProgBar->repaint();
}

void TLoginMsgForm::Setup(const TTreeDialogRequest& Request) {
  Label1->setText(Lines(Request.TopText));
  // Kept unchanged for the download, which looks for the tree names here and not in the label's
  // reformatted text.
  FDetails = Request.Details;
  Label2->setText(Lines(Request.Details));
  Button1->setVisible(Request.FirstButtonVisible);
  Button2->setText(ToQString(Request.SecondButton));
  (Request.FirstButtonVisible ? Button1 : Button2)->setDefault(true);
}

TModalResult TLoginMsgForm::ShowModal() {
  const int result = exec();
  // Escape ends exec() with QDialog::Rejected, which is neither answer, so the caller gets mrNone
  // and can tell it from a no.
  return result == mrYes || result == mrNo ? static_cast<TModalResult>(result) : mrNone;
}

void TLoginMsgForm::ToggleDetails() {
  // isHidden() reports the panel's own state, so the toggle is right even while the dialog itself
  // is not on screen.
  const bool show = MiddlePanel->isHidden();
  MiddlePanel->setVisible(show);
  Button4->setText(show ? QStringLiteral("Hide Details") : QStringLiteral("Show Details"));
}

}  // namespace vt
