// The update dialogs; see UpdateDialogs.h.
#include "update/forms/UpdateDialogs.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/PathResolver.h"
#include "runtime/settings/Translations.h"
#include "ui/forms/NamedControl.h"
#include "update/UpdateHost.h"

namespace vt {

namespace {

// The leading stretch takes up the spare width, so the buttons stand at the right in the order
// given. The row comes back without a parent; the caller's addLayout() takes ownership of it.
QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> Buttons) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (QPushButton* button : Buttons) row->addWidget(button);
  return row;
}

}  // namespace

// A lookup that yields nothing or the keyword itself counts as a missing text. An empty Fallback
// is the same as none, so UpdateText(u"UpdateMotHelp", "") shows "UpdateMotHelp" while the table
// has no such entry.
QString UpdateText(const char16_t* Keyword, const QString& Fallback) {
  const WideString text = GetInfoSysText(Keyword);
  return text.empty() || text == Keyword ? (Fallback.isEmpty() ? ToQString(Keyword) : Fallback) : ToQString(text);
}

bool TryPath(const WideString& Path) {
  // Packages carry their motor data at the root or below "Motoren_7/"; the older-release
  // matrix comes for plain or secured servers.
  static constexpr const char16_t* Marks[] = {
      u"Motoren_7/trunk/MotorLog.txt", u"trunk/MotorLog.txt",
      u"OlderReleases/OlderReleasesMatrix/OlderReleasesMatrix_6_11.csv",
      u"OlderReleases/OlderReleasesMatrix/OlderReleasesMatrix_6_11_https.csv"};
  // With an empty path the marks would be looked up as relative names, without a folder in front.
  if (Path.empty()) return false;
  // No separator is added: "D:/pkg/" is tested as "D:/pkg/trunk/MotorLog.txt", but "D:/pkg" as
  // "D:/pkgtrunk/MotorLog.txt", which fails. One hit is enough.
  for (const char16_t* mark : Marks)
    if (FileExists(Path + mark)) return true;
  return false;
}

TAskPathWindow::TAskPathWindow(QWidget* Parent) : QDialog(Parent) {
  setObjectName("AskPathWindow");
  setWindowTitle("AskPathWindow");
  MsgLbl = Named(new QLabel(this), "MsgLbl");
  MsgLbl->setWordWrap(true);
  PathEdt = Named(new QLineEdit(this), "PathEdt");
  PathEdt->setMinimumWidth(420);
  BrowseBtn = Named(new QPushButton("Browse", this), "BrowseBtn");
  OkBtn = Named(new QPushButton("OK", this), "OkBtn");
  CancelBtn = Named(new QPushButton("Cancel", this), "CancelBtn");
  connect(BrowseBtn, &QPushButton::clicked, this, [this] { Browse(); });
  connect(OkBtn, &QPushButton::clicked, this, [this] { Ok(); });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  auto* pathRow = new QHBoxLayout;
  pathRow->addWidget(PathEdt, 1);
  pathRow->addWidget(BrowseBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(MsgLbl);
  layout->addLayout(pathRow);
  layout->addLayout(ButtonRow({OkBtn, CancelBtn}));
}

// Refilling at show time starts the field from the host's stored path and replaces a
// "NoPackageatPath" message left by an earlier attempt.
void TAskPathWindow::showEvent(QShowEvent* Event) {
  const TUpdateHost& host = UpdateHost();
  PathEdt->setText(host.LocalUpdatePath ? AnsiToQString(*host.LocalUpdatePath) : QString());
  MsgLbl->setText(UpdateText(u"EnterPath"));
  BrowseBtn->setText(UpdateText(u"Browse", "Browse"));
  QDialog::showEvent(Event);
}

void TAskPathWindow::Browse() {
  QFileDialog dialog(this, BrowseBtn->text(), PathEdt->text());
  dialog.setObjectName("BrowseDialog");
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  QString folder = dialog.selectedFiles().first();
  // Qt returns a chosen folder without a closing slash, except for a root such as "/", and TryPath
  // needs one.
  if (!folder.endsWith('/')) folder += '/';
  PathEdt->setText(folder);
}

// A folder without a package leaves the window open and the host's settings untouched, so the user
// can correct the path or cancel.
void TAskPathWindow::Ok() {
  const WideString path = FromQString(PathEdt->text());
  if (!TryPath(path)) {
    FMsg = FromQString(UpdateText(u"NoPackageatPath"));
    MsgLbl->setText(ToQString(FMsg));
    return;
  }
  TUpdateHost& host = UpdateHost();
  // Both settings are pointers that may be null and are skipped then. LocalUpdate = 1 is what
  // TUpdateMotorForm::FetchPackage tests to copy from this path instead of downloading.
  if (host.LocalUpdatePath) *host.LocalUpdatePath = QStringToAnsi(PathEdt->text());
  if (host.LocalUpdate) *host.LocalUpdate = 1;
  accept();
  // accept() hides the window but returns here first, so the callback runs with both settings
  // stored and before exec() gives control back to its caller.
  if (host.CheckUpdateOption) host.CheckUpdateOption();
}

TUpdateProbForm::TUpdateProbForm(QWidget* Parent) : QDialog(Parent) {
  setObjectName("UpdateProbForm");
  setWindowTitle("Update Problem Dialog");
  setProperty("HelpKeyword", "Problem_with_updates");
  MsgLbl = Named(new QLabel(this), "MsgLbl");
  MsgLbl->setWordWrap(true);
  MsgLbl->setMinimumWidth(360);
  OkBtn = Named(new QPushButton("OK", this), "OkBtn");
  ChangeToLocalBtn = Named(new QPushButton("Change to local Package", this), "ChangeToLocalBtn");
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  // The problem window closes however the path dialog ends, by "Cancel" as well.
  connect(ChangeToLocalBtn, &QPushButton::clicked, this, [this] {
    TAskPathWindow ask(this);
    ask.exec();
    accept();
  });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(MsgLbl);
  layout->addLayout(ButtonRow({ChangeToLocalBtn, OkBtn}));
}

// FMessage is read here, so a text assigned while the window is open does not reach the label
// before the next show event.
void TUpdateProbForm::showEvent(QShowEvent* Event) {
  MsgLbl->setText(ToQString(FMessage));
  setWindowTitle(UpdateText(u"Update_Problem", "Update Problem Dialog"));
  ChangeToLocalBtn->setText(UpdateText(u"ChangeToLocalPackage", "Change to local Package"));
  QDialog::showEvent(Event);
}

TServerIdInfoForm::TServerIdInfoForm(QWidget* Parent) : QDialog(Parent) {
  setObjectName("ServerIdInfoForm");
  setProperty("HelpKeyword", "Problem_with_updates");
  auto* layout = new QVBoxLayout(this);
  // Each pair joins the address of a label member with its object name; the order of the pairs is
  // the order from top to bottom.
  for (auto [label, name] : {std::pair{&OverAllLbl, "OverAllLbl"}, {&Point1Lbl, "Point1Lbl"},
                             {&Point2Lbl, "Point2Lbl"}, {&TitleKeyLbl, "TitleKeyLbl"}, {&KeyLbl, "KeyLbl"}}) {
    *label = Named(new QLabel(this), name);
    (*label)->setWordWrap(true);
    layout->addWidget(*label);
  }
  QFont bold = KeyLbl->font();
  bold.setBold(true);
  KeyLbl->setFont(bold);
  KeyLbl->setTextInteractionFlags(Qt::TextSelectableByMouse);
  OkBtn = Named(new QPushButton("OK", this), "OkBtn");
  connect(OkBtn, &QPushButton::clicked, this, [this] { done(1); });
  layout->addLayout(ButtonRow({OkBtn}));
  setMinimumWidth(420);
}

// FServerIdRunning is true from here until done() clears it.
void TServerIdInfoForm::showEvent(QShowEvent* Event) {
  FServerIdRunning = true;
  setWindowTitle(UpdateText(u"ServerIDTitle"));
  OverAllLbl->setText(UpdateText(u"ServerIDOverAll"));
  Point1Lbl->setText(UpdateText(u"ServerID1Point"));
  Point2Lbl->setText(UpdateText(u"ServerID2Point"));
  TitleKeyLbl->setText(UpdateText(u"ServerIDTitleKey"));
  const TUpdateHost& host = UpdateHost();
  KeyLbl->setText(host.ServerKey ? AnsiToQString(*host.ServerKey) : QString());
  QDialog::showEvent(Event);
  raise();
  activateWindow();
}

// OK, Escape and the title bar's close button all end in done(), so the flag is cleared here for
// each of them. A plain hide() would leave it set.
void TServerIdInfoForm::done(int Result) {
  FServerIdRunning = false;
  QDialog::done(Result);
}

}  // namespace vt
