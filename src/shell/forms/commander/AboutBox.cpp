// The About and release-info windows; see AboutBox.h.
#include "shell/forms/commander/AboutBox.h"

#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/PathResolver.h"
#include "platform/TextConversion.h"
#include "runtime/files/ProgramFolders.h"
#include "sl/values/Arrays.h"
#include "sl/values/Dictionary.h"
#include "sl/values/Scalars.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {

// Absence is not an error here: a null dictionary or an entry that is not a string gives an empty
// text, so the labels just stay blank.
QString TextOf(const TSLDictionary* Dict, const char* Name) {
  const auto* text = Dict ? dynamic_cast<const TSLString*>(Dict->FindObjectAnsi(Name)) : nullptr;
  return text ? ToQString(text->StringValue()) : QString();
}

// Gives 0 for a null dictionary or an entry of another type, which never matches the ID 1 tested
// in showEvent.
std::int64_t CompanyID(const TSLDictionary* Dict) {
  const auto* id = Dict ? dynamic_cast<const TSLLongint*>(Dict->FindObjectAnsi("CompanyID")) : nullptr;
  return id ? id->GetLongintValue() : 0;
}

// One line per text of each contact, an empty line after each.
QStringList ContactLines(const TSLDictionary* Dict) {
  QStringList lines;
  const auto* contacts = Dict ? dynamic_cast<const TSLArray*>(Dict->FindObjectAnsi("Contacts")) : nullptr;
  // The test of contacts is part of the loop condition, so a missing list gives no lines at all.
  for (int i = 0; contacts && i < contacts->GetCount(); ++i) {
    // Entries of an unexpected type are skipped without a message. The contacts [[A, B], [C]] give
    // the lines A, B, empty, C, empty.
    if (const auto* contact = dynamic_cast<const TSLArray*>(contacts->GetObjAtIndex(i)))
      for (int j = 0; j < contact->GetCount(); ++j)
        if (const auto* text = dynamic_cast<const TSLString*>(contact->GetObjAtIndex(j)))
          lines << ToQString(text->StringValue());
    // Added even for an entry that is not an array, so such an entry still shows as a blank line.
    lines << QString();
  }
  return lines;
}

}  // namespace

TVersionInfoForm::TVersionInfoForm(QWidget* Parent) : QDialog(Parent) {
  setObjectName("VersionInfoForm");
  setWindowTitle("Release Info");
  Memo1 = Named(new QPlainTextEdit(this), "Memo1");
  Memo1->setReadOnly(true);
  // The panel has no layout of its own; the button inside it is placed by resizeEvent.
  Panel1 = Named(new QWidget(this), "Panel1");
  Panel1->setFixedHeight(40);
  OKBtn = Named(new QPushButton("&OK", Panel1), "OKBtn");
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Memo1, 1);
  layout->addWidget(Panel1);
  resize(600, 400);
}

// The file is read again on each show, so the window follows a changed file. Clearing first keeps
// a second show from appending the text twice.
void TVersionInfoForm::showEvent(QShowEvent* Event) {
  Memo1->clear();
  const WideString file = WorkDir + u"ReleaseInfo.txt";
  const std::filesystem::path path = ResolvePath(file);
  std::error_code ec;
  // The overload with an error code does not throw when the path cannot be examined; that case,
  // like a missing file, leaves the memo empty.
  if (std::filesystem::exists(path, ec)) {
    // Binary mode hands over the line ends untouched, so the loop below treats files with either
    // kind of line end alike.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      // A file that exists but cannot be opened puts the system's reason and the file name into
      // the memo in place of the text.
      Memo1->appendPlainText(QString::fromStdString(std::strerror(errno)) + ": " + ToQString(file));
    } else {
      for (std::string line; std::getline(in, line);) {
        // getline removes only the line feed: "Text\r" becomes "Text", and a line holding just the
        // carriage return becomes empty but is still shown.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        Memo1->appendPlainText(AnsiToQString(line));
      }
    }
  }
  QDialog::showEvent(Event);
}

void TVersionInfoForm::resizeEvent(QResizeEvent* Event) {
  QDialog::resizeEvent(Event);
  // Centres the button in the panel: with a panel 580 wide and a button 80 wide, x is 290 - 40 =
  // 250; with heights 40 and 24, y is 8.
  OKBtn->move(Panel1->width() / 2 - OKBtn->width() / 2, (Panel1->height() - OKBtn->height()) / 2);
}

// Only builds the controls; the texts are filled in by showEvent. Either dictionary may be null,
// which leaves the texts taken from it empty.
TAboutBoxForm::TAboutBoxForm(const TSLDictionary* CompanyInfo, const TSLDictionary* ProductInfo, QWidget* Parent)
    : QDialog(Parent), FCompanyInfo(CompanyInfo), FProductInfo(ProductInfo) {
  setObjectName("AboutBoxForm");
  setWindowTitle("About ");
  ProgramLbl = Named(new QLabel(this), "ProgramLbl");
  QFont bold = ProgramLbl->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.3);
  ProgramLbl->setFont(bold);
  CopyrightLbl = Named(new QLabel(this), "CopyrightLbl");
  HomeLbl = Named(new QLabel(this), "HomeLbl");
  ContactsMemo = Named(new QPlainTextEdit(this), "ContactsMemo");
  ContactsMemo->setReadOnly(true);
  Image1 = Named(new QLabel(this), "Image1");
  VorlixImage = Named(new QLabel("VORLIX", this), "VorlixImage");
  // A QLabel has no clicked signal, so the three labels that act as links send their events
  // through eventFilter.
  for (QLabel* link : {HomeLbl, Image1, VorlixImage}) {
    link->setCursor(Qt::PointingHandCursor);
    link->installEventFilter(this);
  }
  OKBtn = Named(new QPushButton("&OK", this), "OKBtn");
  OKBtn->setDefault(true);
  HomePageBtn = Named(new QPushButton("&Home Page", this), "HomePageBtn");
  ReleaseInfoBtn = Named(new QPushButton("&Release Info", this), "ReleaseInfoBtn");
  LicenseBtn = Named(new QPushButton("&Show License", this), "LicenseBtn");
  // Made once as a child, so it is deleted with this dialog; the Release Info button only shows it
  // again.
  VersionInfo = new TVersionInfoForm(this);
  connect(OKBtn, &QPushButton::clicked, this, [this] { CloseBoth(); });
  // accept does not emit rejected, which is why OK goes through CloseBoth while leaving by reject
  // is handled here. Without both, the release info could stay open alone.
  connect(this, &QDialog::rejected, this, [this] { VersionInfo->close(); });  // Escape
  connect(HomePageBtn, &QPushButton::clicked, this, [this] { OpenHomePage(); });
  connect(ReleaseInfoBtn, &QPushButton::clicked, this, [this] { VersionInfo->show(); });
  connect(LicenseBtn, &QPushButton::clicked, this, [this] { ShowLicense(); });
  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {HomePageBtn, ReleaseInfoBtn, LicenseBtn}) buttons->addWidget(button);
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  auto* head = new QHBoxLayout;
  head->addWidget(Image1);
  head->addWidget(ProgramLbl, 1);
  head->addWidget(VorlixImage);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(head);
  layout->addWidget(CopyrightLbl);
  layout->addWidget(HomeLbl);
  layout->addWidget(ContactsMemo, 1);
  layout->addLayout(buttons);
  resize(480, 320);
}

void TAboutBoxForm::showEvent(QShowEvent* Event) {
  // With the name "Abc" and the caption "V7" the label reads "Abc - V7"; the dash stays even if
  // one part is empty.
  ProgramLbl->setText(TextOf(FProductInfo, "ProgramName") + " - " + TextOf(FProductInfo, "ProgramVersionCaption"));
  HomeLbl->setText(TextOf(FCompanyInfo, "HomePage"));
  // Only company ID 1 shows this label; a missing ID counts as 0 and hides it.
  VorlixImage->setVisible(CompanyID(FCompanyInfo) == 1);
  CopyrightLbl->setText(TextOf(FProductInfo, "CopyrightText"));
  ContactsMemo->setPlainText(ContactLines(FCompanyInfo).join('\n'));
  QDialog::showEvent(Event);
}

// Acts on the release of any mouse button over one of the three labels. The event is then passed
// on rather than consumed, so the label still handles it as usual.
bool TAboutBoxForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::MouseButtonRelease &&
      (Watched == HomeLbl || Watched == Image1 || Watched == VorlixImage))
    OpenHomePage();
  return QDialog::eventFilter(Watched, Event);
}

void TAboutBoxForm::OpenHomePage() {
  // A failure of the desktop's opener is not reported.
  QDesktopServices::openUrl(QUrl(TextOf(FCompanyInfo, "HomePage")));
}

void TAboutBoxForm::ShowLicense() {
  // The license is looked for in the program's own folder; when the file is not there, the button
  // does nothing.
  const std::filesystem::path license = ResolvePath(WorkDir + u"dravex_eula.pdf");
  std::error_code ec;
  if (std::filesystem::exists(license, ec))
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(license.string())));
}

// The release info is a window of its own, shown without blocking, so it is closed explicitly
// before this dialog ends with the accepted result.
void TAboutBoxForm::CloseBoth() {
  VersionInfo->close();
  accept();
}

}  // namespace vt
