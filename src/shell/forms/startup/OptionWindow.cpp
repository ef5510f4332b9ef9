// The option window; see OptionWindow.h.
#include "shell/forms/startup/OptionWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <optional>

#include "comm/SharedLinkState.h"
#include "platform/Dialogs.h"
#include "platform/NumberText.h"
#include "runtime/settings/ApplicationState.h"
#include "runtime/settings/Translations.h"
#include "shell/ShellLimits.h"
#include "shell/commander/CommanderRules.h"
#include "shell/startup/ViewSettings.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {

// Builds a two-tab window over the view settings it holds by reference. Each show event runs
// FormShow, which fetches the translated captions and fills the fields from FSettings. What the
// user then types or picks lives in the widgets alone until CloseAndSaveBtnClick reads them back,
// stores them in FSettings and hands the link values on to the running program. In between, the
// exit handlers tidy the two size edits, and a choice in one of the combo boxes brings up the
// restart warning.
QString Text(const char16_t* Key) { return ToQString(GetInfoSysText(Key)); }

// Parses in 64 bits first, so that a number too large for 32 bits is noticed rather than cut off:
// "3000000000" parses, exceeds 2147483647 and gives nullopt, just as "abc" does. The caller
// therefore needs only one test for both cases.
std::optional<std::int32_t> IntegerOf(const QLineEdit* Edit) {
  const std::optional<std::int64_t> value = TryStrToInt64(Edit->text().toStdString());
  if (!value || *value < INT32_MIN || *value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(*value);
}

}  // namespace

// Settings is kept as a reference and must outlive the window. The widgets get this window as
// parent, so Qt deletes them with it. Most captions stay empty here because FormShow sets them;
// only the texts given in the constructor are fixed.
TOptionWindow::TOptionWindow(TViewSettings& Settings, QWidget* Parent)
    : QWidget(Parent, Qt::Window), FSettings(Settings) {
  setObjectName("OptionWindow");
  setMinimumWidth(OptionWindowWidth);
  TitleLbl = Named(new QLabel(this), "TitleLbl");
  CheckSumChkBox = Named(new QCheckBox(this), "CheckSumChkBox");
  MaxNumLbl = Named(new QLabel(this), "MaxNumLbl");
  MaxNumEdt = Named(new QLineEdit(this), "MaxNumEdt");
  MaxBufferSizeLbl = Named(new QLabel(this), "MaxBufferSizeLbl");
  MaxBufferSizeEdt = Named(new QLineEdit(this), "MaxBufferSizeEdt");
  MultiReadLbl = Named(new QLabel(this), "MultiReadLbl");
  MultiReadEdt = Named(new QLineEdit(this), "MultiReadEdt");
  VisualOptionsLbl = Named(new QLabel(this), "VisualOptionsLbl");
  ColorLbl = Named(new QLabel(this), "ColorLbl");
  ComboBox1 = Named(new QComboBox(this), "ComboBox1");
  // The position in the list is what gets stored in FSettings.ButtonColor, so reordering the
  // entries would change the meaning of saved settings. New entries belong at the end.
  ComboBox1->addItems({"Colorful", "Red", "Blue "});
  FontLbl = Named(new QLabel(this), "FontLbl");
  ComboBox2 = Named(new QComboBox(this), "ComboBox2");
  RenderLbl = Named(new QLabel("Dashboard graph render:", this), "RenderLbl");
  ComboBox3 = Named(new QComboBox(this), "ComboBox3");
  // Stored by position as well: GPU is 0 and CPU is 1 in FSettings.SkiaGraphRender.
  ComboBox3->addItems({"GPU", "CPU"});
  PreviewLbl = Named(new QLabel("The quick brown fox jumps over the lazy dog", this), "PreviewLbl");
  WarningImage = Named(new QLabel(this), "WarningImage");
  WarningImage->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(24, 24));
  RestartLbl = Named(new QLabel(this), "RestartLbl");
  RestartLbl->setWordWrap(true);
  CloseAndSaveBtn = Named(new QPushButton(this), "CloseAndSaveBtn");
  CancelBtn = Named(new QPushButton(this), "CancelBtn");

  // The activated signal comes only from a choice by the user. With currentIndexChanged, the
  // setCurrentIndex calls in FormShow would bring up the warning as well.
  connect(ComboBox1, &QComboBox::activated, this, [this] { ShowRestartWarning(); });
  connect(ComboBox3, &QComboBox::activated, this, [this] { ShowRestartWarning(); });
  connect(ComboBox2, &QComboBox::activated, this, [this] {
    ShowRestartWarning();
    PreviewLbl->setFont(QFont(ComboBox2->currentText()));
  });
  connect(MaxBufferSizeEdt, &QLineEdit::editingFinished, this, [this] { MaxBufferSizeEdtExit(); });
  connect(MultiReadEdt, &QLineEdit::editingFinished, this, [this] { MultiReadEdtExit(); });
  connect(CloseAndSaveBtn, &QPushButton::clicked, this, [this] { CloseAndSaveBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, &QWidget::close);

  // Both pages are made without a parent; addTab below hands them to the tab widget. Adding the
  // rows moves the controls from the window to their page, while the member pointers stay valid.
  auto* communication = new QWidget;
  auto* link = new QFormLayout(communication);
  link->addRow(CheckSumChkBox);
  link->addRow(MaxNumLbl, MaxNumEdt);
  link->addRow(MaxBufferSizeLbl, MaxBufferSizeEdt);
  link->addRow(MultiReadLbl, MultiReadEdt);
  auto* appearance = new QWidget;
  auto* look = new QFormLayout(appearance);
  look->addRow(VisualOptionsLbl);
  look->addRow(ColorLbl, ComboBox1);
  look->addRow(RenderLbl, ComboBox3);
  look->addRow(FontLbl, ComboBox2);
  look->addRow(PreviewLbl);
  auto* warning = new QHBoxLayout;
  warning->addWidget(WarningImage);
  warning->addWidget(RestartLbl, 1);
  look->addRow(warning);
  auto* tabs = Named(new QTabWidget(this), "PageControl");
  tabs->addTab(communication, "Communication");
  tabs->addTab(appearance, "Appearance");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(CloseAndSaveBtn);
  buttons->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(TitleLbl);
  layout->addWidget(tabs, 1);
  layout->addLayout(buttons);
}

// Refilling on each show means that edits abandoned with "Close" are gone when the window is
// opened again, and that a language changed meanwhile shows in the captions.
void TOptionWindow::showEvent(QShowEvent* Event) {
  FormShow();
  QWidget::showEvent(Event);
}

void TOptionWindow::FormShow() {
  setWindowTitle(Text(u"Option_Window"));
  TitleLbl->setText(Text(u"Opt_Win_Options"));
  CheckSumChkBox->setText(Text(u"Opt_Win_EnablCheckSum"));
  MaxNumLbl->setText(Text(u"Opt_Win_MaxNum"));
  MaxBufferSizeLbl->setText(Text(u"Opt_Win_MaxBufferSize"));
  CloseAndSaveBtn->setText(Text(u"Opt_Win_CloseSave"));
  CancelBtn->setText(Text(u"OsciInfoClose"));
  VisualOptionsLbl->setText(Text(u"Opt_Win_Visual_Options"));
  ColorLbl->setText(Text(u"Opt_Win_Choose_color"));
  RestartLbl->setText(Text(u"Opt_Win_Needs_restart"));
  FontLbl->setText(Text(u"Opt_Win_Choose_Font"));
  MultiReadLbl->setText(Text(u"Opt_Win_MutiRead"));
  ComboBox1->setCurrentIndex(FSettings.ButtonColor);
  ComboBox3->setCurrentIndex(FSettings.SkiaGraphRender);
  // The same window can be shown repeatedly, so the list is emptied first; otherwise addItems
  // would append all families a second time.
  ComboBox2->clear();
  ComboBox2->addItems(QFontDatabase::families());
  // A stored font that is not installed gives -1 from findText, which clears the selection
  // addItems made on its first entry. Without a selection the save leaves MainFont as it was.
  ComboBox2->setCurrentIndex(ComboBox2->findText(QString::fromStdString(FSettings.MainFont)));
  PreviewLbl->setFont(QFont(ComboBox2->currentText()));
  CheckSumChkBox->setChecked(FSettings.RepeatChecksum);
  MaxNumEdt->setText(QString::number(FSettings.MaxNumberOfTries));
  MaxBufferSizeEdt->setText(QString::number(FSettings.ManualBufferSize));
  MultiReadEdt->setText(QString::number(FSettings.MultiReadSize));
  RestartLbl->hide();
  WarningImage->hide();
}

// Once shown, the warning stays until the next FormShow hides it, even when the user picks the
// former entry again.
void TOptionWindow::ShowRestartWarning() {
  RestartLbl->setText("For the change to take effect the program must be restarted!");
  RestartLbl->show();
  WarningImage->show();
}

// The last argument is the fallback. It is still the value of the last save, because typed text
// reaches FSettings only through CloseAndSaveBtnClick; here just the edit's text changes.
void TOptionWindow::MaxBufferSizeEdtExit() {
  MaxBufferSizeEdt->setText(QString::fromStdString(ClampedNumberText(
      MaxBufferSizeEdt->text().toStdString(), MinManualBufferSize, MaxManualBufferSize, FSettings.ManualBufferSize)));
}

void TOptionWindow::MultiReadEdtExit() {
  MultiReadEdt->setText(QString::fromStdString(ClampedNumberText(MultiReadEdt->text().toStdString(), MinMultiReadSize,
                                                                 MaxMultiReadSize, FSettings.MultiReadSize)));
}

// Validation and storing alternate, so there is no rollback. With "abc" in MultiReadEdt, the
// checksum, tries, buffer size and look are already stored when the message appears, MultiReadSize
// keeps its old value and the window stays open.
void TOptionWindow::CloseAndSaveBtnClick() {
  // Stored in this order: a field that is not a number stops here, the ones before it stay stored.
  const auto notANumber = [] { ShowMessage(u"There is a value that is not a number"); };
  FSettings.RepeatChecksum = CheckSumChkBox->isChecked();
  // The link values go to two places, the settings that FormShow reads back and the setter. Both
  // must get the same value, or the window would show something other than what was set.
  SetRepeatChecksum(FSettings.RepeatChecksum);
  const std::optional<std::int32_t> tries = IntegerOf(MaxNumEdt);
  if (!tries) return notANumber();
  FSettings.MaxNumberOfTries = *tries;
  SetMaxNumberOfTries(*tries);
  const std::optional<std::int32_t> buffer = IntegerOf(MaxBufferSizeEdt);
  if (!buffer) return notANumber();
  FSettings.ManualBufferSize = *buffer;
  SetManualBufferSize(*buffer);
  // The look goes into the settings alone, with no setter call, in keeping with the restart
  // warning.
  FSettings.ButtonColor = ComboBox1->currentIndex();
  FSettings.SkiaGraphRender = ComboBox3->currentIndex();
  // Index -1 means the stored font was not found and none was picked; its name is then kept
  // instead of being overwritten with an empty one.
  if (ComboBox2->currentIndex() >= 0) FSettings.MainFont = ComboBox2->currentText().toStdString();
  const std::optional<std::int32_t> multiRead = IntegerOf(MultiReadEdt);
  if (!multiRead) return notANumber();
  FSettings.MultiReadSize = *multiRead;
  ApplicationState().MultiReadSize = *multiRead;
  close();
}

}  // namespace vt
