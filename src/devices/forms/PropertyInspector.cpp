// The property inspector; see PropertyInspector.h.
#include "devices/forms/PropertyInspector.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/forms/MainImage.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/OpenDocument.h"
#include "platform/PathResolver.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/objects/LookAgain.h"
#include "runtime/settings/ApplicationState.h"
#include "runtime/settings/Translations.h"

namespace vt {

namespace {

// Design sizes and distances, before scaling.
constexpr int MinWidth = 325, MinHeight = 244;
constexpr int DesignWidth = 484, DesignHeight = 361;
constexpr int LabelLeft = 5, LabelWidth = 180;
constexpr int EditLeft = 100, EditWidth = 280;
// A row's top is RowPitch * (i + 1) + RowTop: the type row sits at 10, the first value row at 35
// and the tenth at 260. Drop-downs sit ComboOffset lower than text boxes.
constexpr int RowPitch = 25, RowTop = 10, ComboOffset = 5;
constexpr int DescriptionHeight = 100;
constexpr int RightMargin = 130, BottomMargin = 75;
constexpr int BottomPanelHeight = 29;
constexpr int InfoImage = 114;
constexpr int RichTextPixelSize = 12;

// Owned here and empty until PropertyInspector() is first called after installation.
std::unique_ptr<TPropertyInspector> TheInspector;
bool InspectorInstalled = false;

AnsiString FromText(const QString& Text) { return QStringToAnsi(Text); }

// The translation of AKeyWord, or AFallback when the table has none.
QString Translated(std::u16string_view AKeyWord, const QString& AFallback) {
  const WideString text = GetInfoSysText(AKeyWord);
  // Callers mostly pass the control's present text as the fallback, so a keyword missing from the
  // table leaves the caption as it is instead of blanking it.
  return text.empty() ? AFallback : ToQString(text);
}

template <class T, class... A>
T* Make(QWidget* Parent, const char* Name, A&&... Args) {
  // The parent goes last, after the caption if there is one, as the Qt constructors expect; it
  // then owns the control.
  auto* control = new T(std::forward<A>(Args)..., Parent);
  control->setObjectName(Name);
  return control;
}

// Help texts separate their lines by single carriage returns.
QString HelpParagraph(const AnsiString& Text) {
  QString text = AnsiToQString(Text);
  text.replace('\r', '\n');
  return text;
}

}  // namespace

TPropertyInspector::TPropertyInspector(QWidget* Parent) : QWidget(Parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  FormCreate();
}

int TPropertyInspector::Px(int Distance) const {
  // Rounding up each distance by itself means that sums can differ by a pixel: at 1.25, Px(10) +
  // Px(25) is 13 + 32 = 45, but Px(35) is 44.
  return static_cast<int>(std::ceil(Distance * ScaleMultiplier));
}

// Builds every control once. The scale factor comes first because each Px call uses it, and Clear
// comes last because it touches all the rows.
void TPropertyInspector::FormCreate() {
  setObjectName("PropertyInspector");
  setWindowTitle("Object Inspector");
  // Only the close box among the title bar's buttons.
  setWindowFlags(windowFlags() & ~(Qt::WindowMinMaxButtonsHint));
  // A scale factor of zero or less would collapse every distance, so it falls back to 1.
  ScaleMultiplier = ApplicationState().ScaleFactor > 0 ? ApplicationState().ScaleFactor : 1.0;
  setMinimumSize(Px(MinWidth), Px(MinHeight));
  resize(Px(DesignWidth), Px(DesignHeight));
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  PageControl1 = Make<QTabWidget>(this, "PageControl1");
  layout->addWidget(PageControl1, 1);
  // Both pages start without a parent; addTab hands them to the tab control, which then owns them.
  HelpTab = Make<QWidget>(nullptr, "HelpTab");
  InfoTab = Make<QWidget>(nullptr, "InfoTab");
  PageControl1->addTab(HelpTab, "&Object description");
  PageControl1->addTab(InfoTab, "&What is the Object Inspector?");

  QFont richFont = font();
  richFont.setPixelSize(Px(RichTextPixelSize));
  auto* infoLayout = new QHBoxLayout(InfoTab);
  Panel1 = Make<QWidget>(InfoTab, "Panel1");
  VirtualImage1 = Make<QLabel>(Panel1, "VirtualImage1");
  if (const QPixmap image = MainImage(InfoImage); !image.isNull()) VirtualImage1->setPixmap(image);
  infoLayout->addWidget(Panel1);
  InfoRichEdit = Make<QTextEdit>(InfoTab, "InfoRichEdit");
  InfoRichEdit->setReadOnly(true);
  InfoRichEdit->setFont(richFont);
  infoLayout->addWidget(InfoRichEdit, 1);

  // A row's text box and drop-down share one place. EditObjectProperties shows the one that the
  // item's viewer asks for and hides the other.
  const auto makeRow = [&](const char* Suffix, const QString& Caption) {
    TEditBox row;
    row.InfoLabel = Make<QLabel>(HelpTab, (std::string("InfoLabel") + Suffix).c_str(), Caption);
    row.Edit = Make<QLineEdit>(HelpTab, (std::string("Edit") + Suffix).c_str());
    row.Combo = Make<QComboBox>(HelpTab, (std::string("Combo") + Suffix).c_str());
    row.Combo->setEditable(false);
    return row;
  };
  ObjTypeEditBox = makeRow("ObjType", "Object Type");
  // The type row only displays: it is read-only and gets no event filter, so it never reaches
  // WriteRow.
  ObjTypeEditBox.Edit->setReadOnly(true);
  ObjTypeEditBox.Combo->hide();
  for (int i = 0; i < RowCount; ++i) {
    const std::string n = std::to_string(i + 1);
    TEditBox& row = EditBoxList[i] = makeRow(n.c_str(), QString("Caption%1").arg(i + 1));
    // The filter lets this window see the focus leave a row and Enter pressed in it, which is when
    // values are written.
    row.Edit->installEventFilter(this);
    row.Combo->installEventFilter(this);
    // Qt emits activated only for a choice made by the user, so setCurrentIndex during a refill
    // does not write the value back.
    connect(row.Combo, &QComboBox::activated, this, [this, i] { ComboChange(i); });
  }
  InfoInfoLabel = Make<QLabel>(HelpTab, "InfoInfoLabel", "Description");
  InfoBox = Make<QTextEdit>(HelpTab, "InfoBox");
  InfoBox->setReadOnly(true);
  InfoBox->setFont(richFont);

  // Row i's controls at their design places; only their heights follow the font.
  const auto place = [&](TEditBox& Row, int Top) {
    // The label as high as the text box, its caption level with the value.
    Row.InfoLabel->setGeometry(Px(LabelLeft), Px(Top), Px(LabelWidth), Row.Edit->sizeHint().height());
    Row.InfoLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Row.Edit->setGeometry(Px(EditLeft), Px(Top), Px(EditWidth), Row.Edit->sizeHint().height());
    Row.Combo->setGeometry(Px(EditLeft), Px(Top + ComboOffset), Px(EditWidth), Row.Combo->sizeHint().height());
  };
  place(ObjTypeEditBox, RowTop);
  for (int i = 0; i < RowCount; ++i) place(EditBoxList[i], RowPitch * (i + 1) + RowTop);
  // The zero tops of the description label and box are provisional; PlaceDescription moves both
  // below the last row shown.
  InfoInfoLabel->setGeometry(Px(LabelLeft), 0, Px(LabelWidth), InfoInfoLabel->sizeHint().height());
  InfoBox->setGeometry(Px(EditLeft), 0, Px(EditWidth), Px(DescriptionHeight));

  // The bottom panel lies outside the tab control, so its link, check box and button stay visible
  // on both pages.
  Panel2 = Make<QWidget>(this, "Panel2");
  Panel2->setFixedHeight(Px(BottomPanelHeight));
  layout->addWidget(Panel2);
  auto* bottom = new QHBoxLayout(Panel2);
  bottom->setContentsMargins(Px(5), 0, Px(3), 0);
  MoreLbl = Make<QLabel>(Panel2, "MoreLbl", "<a href=\"more\">More...</a>");
  // The target "more" is no address: the label reports the click through linkActivated, and
  // MoreLblClick decides what opens.
  MoreLbl->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  MoreLbl->hide();
  connect(MoreLbl, &QLabel::linkActivated, this, [this] { MoreLblClick(); });
  ShowCheckBox = Make<QCheckBox>(Panel2, "ShowCheckBox", "Show Object Inspector after Login");
  connect(ShowCheckBox, &QCheckBox::clicked, this, [this] { ShowCheckBoxClick(); });
  Button1 = Make<QPushButton>(Panel2, "Button1", "Close");
  connect(Button1, &QPushButton::clicked, this, &QWidget::close);
  bottom->addWidget(MoreLbl);
  bottom->addStretch(1);
  bottom->addWidget(ShowCheckBox);
  bottom->addWidget(Button1);

  // Connected only now, when both pages and their controls exist, since adding the first tab
  // already changes the current page.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
  Clear();
}

// ---- Showing an object ----

void TPropertyInspector::EditObjectProperties(TPropertyObject AObject, TPropertyList* AList,
                                              const std::optional<TObjectHelp>& AHelp) {
  // A row losing the focus while it is refilled must not write into the new object.
  const TBusy busy(FBusy);
  PageControl1->setCurrentWidget(HelpTab);
  // The new object is recorded before its getters run. If one throws, the rows are only partly
  // refilled, and the busy flag is still restored on the way out.
  FPropertyList = AList;
  FEditObject = AObject;
  FHelp = AHelp;
  ObjTypeEditBox.Edit->setText(AnsiToQString(AList->FObjType));
  ObjTypeEditBox.InfoLabel->show();
  ObjTypeEditBox.Edit->show();
  // A list holds at most ten items; more have no row.
  const int shown = std::min(AList->GetCount(), RowCount);
  for (int i = 0; i < shown; ++i) {
    const TPropertyItem* item = AList->GetItemAtIndex(i);
    TEditBox& row = EditBoxList[i];
    row.InfoLabel->setText(AnsiToQString(item->GetCaption()));
    if (item->FViewer == "EDIT") {
      row.Combo->hide();
      row.Edit->show();
      row.Edit->setReadOnly(item->FReadOnly);
      row.InfoLabel->show();
      row.Edit->setText(AnsiToQString(item->GetValue(AObject)));
    } else if (item->FViewer == "COMBO") {
      row.Combo->clear();
      // A drop-down has no read-only state, so a read-only item disables it; ComboChange tests the
      // same flag before writing.
      row.Combo->setEnabled(!item->FReadOnly);
      // Splitting an empty string yields one empty entry, which would show up as a blank choice.
      if (!item->FComboListStr.empty())
        for (const QString& choice : AnsiToQString(item->FComboListStr).split(',')) row.Combo->addItem(choice);
      row.Combo->show();
      row.Edit->hide();
      row.InfoLabel->show();
      // A value that is not among the choices gives index -1, which leaves the drop-down without a
      // selection.
      row.Combo->setCurrentIndex(row.Combo->findText(AnsiToQString(item->GetValue(AObject)), Qt::MatchExactly));
    }
  }
  // Rows beyond the new list may still show the previous object's values.
  for (int i = shown; i < RowCount; ++i) {
    EditBoxList[i].InfoLabel->hide();
    EditBoxList[i].Edit->hide();
    EditBoxList[i].Combo->hide();
  }
  InfoBox->clear();
  MoreLbl->hide();
  // The box was emptied just before because help text is appended. The placing must then precede
  // FormResize, which works out the box's height from its top.
  FillHelp(true);
  PlaceDescription(shown);
  FormResize();
}

void TPropertyInspector::FillHelp(bool AlwaysAddParameterText) {
  if (!FHelp) {
    // Without separate help, the text comes from the shown list itself, so FPropertyList must be
    // set here; both callers see to that.
    FUPIDHelpString.clear();
    AddHelpText(FPropertyList->GetInfoStr(ApplicationState().LanguageName));
    return;
  }
  const AnsiString& keyword = FHelp->HelpKeyWord;
  // The keyword "0" hides the link for a drive variable only. For a parameter it stays, and
  // MoreLblClick later replaces it with "Overview".
  const bool none = keyword.empty() || (FHelp->Variable && keyword == "0");
  FUPIDHelpString = none ? AnsiString() : keyword;
  MoreLbl->setVisible(!none);
  const AnsiString text = FHelp->Info ? FHelp->Info->GetInfoStr(ApplicationState().LanguageName) : AnsiString();
  // An empty text is appended only for a parameter and only when the object is first shown;
  // UpdateInfoText passes false and skips it.
  if (!text.empty() || (AlwaysAddParameterText && !FHelp->Variable)) AddHelpText(text);
}

// Each call adds a paragraph after the existing text, so callers clear the box first.
void TPropertyInspector::AddHelpText(const AnsiString& AText) { InfoBox->append(HelpParagraph(AText)); }

void TPropertyInspector::PlaceDescription(int ShownRows) {
  // With no value rows the description follows the type row. The label is the reference because a
  // drop-down would sit ComboOffset lower.
  const QLabel* last = ShownRows > 0 ? EditBoxList[ShownRows - 1].InfoLabel : ObjTypeEditBox.InfoLabel;
  // At scale 1 with three rows, the last label is at 85 and the description lands at 110.
  const int top = last->y() + Px(RowPitch);
  InfoInfoLabel->move(InfoInfoLabel->x(), top);
  InfoBox->move(InfoBox->x(), top);
  InfoInfoLabel->show();
  InfoBox->show();
}

// Also runs when the shown list is freed, so it only drops the pointers and asks nothing of the
// list. Hiding a focused row makes it lose the focus, and the busy flag keeps that from writing.
void TPropertyInspector::Clear() {
  const TBusy busy(FBusy);
  FPropertyList = nullptr;
  FEditObject = nullptr;
  FHelp.reset();
  FUPIDHelpString.clear();
  MoreLbl->hide();
  ObjTypeEditBox.InfoLabel->hide();
  ObjTypeEditBox.Edit->hide();
  for (TEditBox& row : EditBoxList) {
    row.InfoLabel->hide();
    row.Edit->hide();
    row.Combo->hide();
  }
  InfoInfoLabel->hide();
  InfoBox->hide();
  InfoBox->clear();
}

void TPropertyInspector::UpdateInfoText() {
  // Hidden first; FillHelp shows the link again if the object has a keyword.
  MoreLbl->hide();
  setWindowTitle(Translated(u"Object_Inspector", windowTitle()));
  // FillHelp reads the shown list, so the object's part is skipped when nothing is shown.
  if (FPropertyList) {
    InfoBox->clear();
    FillHelp(false);
    ObjTypeEditBox.InfoLabel->setText(Translated(u"Object_Type", ObjTypeEditBox.InfoLabel->text()));
    InfoInfoLabel->setText(Translated(u"Description", InfoInfoLabel->text()));
  }
  InfoRichEdit->setPlainText(Translated(u"ObjectInspectorHelpText", InfoRichEdit->toPlainText()));
  PageControl1->setTabText(0, Translated(u"ObjectDescription", PageControl1->tabText(0)));
  PageControl1->setTabText(1, Translated(u"WhatIsObjectInspector", PageControl1->tabText(1)));
  // setChecked does not emit clicked, so taking over the stored setting does not run
  // ShowCheckBoxClick.
  ShowCheckBox->setChecked(ApplicationState().ShowObjectInspector);
  ShowCheckBox->setText(Translated(u"ShowObjectInspector", ShowCheckBox->text()));
  Button1->setText(Translated(u"CloseObjectInspector", Button1->text()));
  // The label interprets its text as rich text, so the translation is escaped before it goes
  // inside the link.
  if (const WideString more = GetInfoSysText(u"MoreLblText"); !more.empty())
    MoreLbl->setText("<a href=\"more\">" + ToQString(more).toHtmlEscaped() + "</a>");
  // Refilling can leave the box scrolled down; the reader should start at the first line.
  InfoBox->verticalScrollBar()->setValue(0);
}

// ---- Window events ----

void TPropertyInspector::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  FormShow();
}

// Each showing returns to the description page and fetches the texts again, so a language changed
// while the window was hidden takes effect.
void TPropertyInspector::FormShow() {
  PageControl1->setCurrentWidget(HelpTab);
  UpdateInfoText();
  FormResize();
}

void TPropertyInspector::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  FormResize();
}

void TPropertyInspector::FormResize() {
  // Without a list all the rows are hidden, and the next EditObjectProperties call sizes them
  // itself.
  if (FPropertyList) {
    // The controls on the help page have no layout, so their widths follow the window here: at
    // scale 1, a width of 484 gives 484 - 130 = 354.
    const int w = width() - Px(RightMargin);
    ObjTypeEditBox.Edit->resize(w, ObjTypeEditBox.Edit->height());
    for (TEditBox& row : EditBoxList) {
      row.InfoLabel->resize(w, row.InfoLabel->height());
      row.Edit->resize(w, row.Edit->height());
      row.Combo->resize(w, row.Combo->height());
    }
    // At scale 1 and height 361, three rows put the box at 110 and leave 361 - 75 - 110 - 29 =
    // 147. Ten rows put it at 285, which would give -28, so the height stops at 0.
    InfoBox->resize(w, std::max(0, height() - Px(BottomMargin) - InfoBox->y() - Panel2->height()));
  }
  // The close button keeps 3 pixels from the bottom panel's right edge: the panel's
  // layout does it.
}

void TPropertyInspector::PageControl1Change() {
  if (PageControl1->currentWidget() == InfoTab)
    InfoRichEdit->setPlainText(Translated(u"ObjectInspectorHelpText", InfoRichEdit->toPlainText()));
}

void TPropertyInspector::ShowCheckBoxClick() { ApplicationState().ShowObjectInspector = ShowCheckBox->isChecked(); }

void TPropertyInspector::MoreLblClick() {
  const AnsiString keyword =
      !FUPIDHelpString.empty() && FUPIDHelpString != "0" ? FUPIDHelpString : AnsiString("Overview");
  // The help file belongs to a device and is chosen by the tree name's first letter, so both must
  // be present before that letter is read.
  if (!FHelp || !FHelp->Device || FHelp->TreeName.empty()) return;
  int kind;
  switch (FHelp->TreeName[0]) {
    case 'M': kind = 0; break;
    case 'I': kind = 1; break;
    case 'A': kind = 2; break;
    default: return;
  }
  const AnsiString file = FHelp->Device->GetHTMLHelp(kind, ApplicationState().LanguageName);
  if (file.empty()) return;
  LogInfo("Help file " + file + ", keyword " + keyword);
  OpenDocument(ResolvePath(AnsiToWide(file)));
}

// ---- Writing values ----

bool TPropertyInspector::eventFilter(QObject* Watched, QEvent* Event) {
  for (int i = 0; i < RowCount; ++i) {
    const TEditBox& row = EditBoxList[i];
    if (Watched == row.Edit) {
      // The event is not swallowed: the text box still has to handle its own loss of focus.
      if (Event->type() == QEvent::FocusOut) EditExit(i);
      if (Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(Event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
          EditExit(i);
          // Enter has done its work by writing the value, so the key goes no further.
          return true;
        }
      }
    }
    // A drop-down is thus written on leaving as well as on a choice.
    if (Watched == row.Combo && Event->type() == QEvent::FocusOut) ComboChange(i);
  }
  return QWidget::eventFilter(Watched, Event);
}

void TPropertyInspector::EditExit(int I) {
  QLineEdit* edit = EditBoxList[I].Edit;
  if (edit->isReadOnly()) return;
  // Reload runs inside WriteRow while the row still exists, so capturing the bare pointer is
  // enough.
  WriteRow(I, edit->text(), [edit](const AnsiString& Value) { edit->setText(AnsiToQString(Value)); });
}

void TPropertyInspector::ComboChange(int I) {
  QComboBox* combo = EditBoxList[I].Combo;
  if (!combo->isEnabled()) return;
  WriteRow(I, combo->currentText(), [combo](const AnsiString& Value) {
    combo->setCurrentIndex(combo->findText(AnsiToQString(Value), Qt::MatchExactly));
  });
}

void TPropertyInspector::WriteRow(int I, const QString& Text, const std::function<void(const AnsiString&)>& Reload) {
  // The busy flag stops writes caused by refilling, clearing or the error message. The count
  // guards against rows that have no item in the current list.
  if (FBusy || !FPropertyList || I >= FPropertyList->GetCount()) return;
  // The message box takes the focus: that leaving writes nothing again.
  const TBusy busy(FBusy);
  TPropertyItem* item = FPropertyList->GetItemAtIndex(I);
  try {
    // The text goes to the setter even when the user changed nothing. A refusal arrives as an
    // exception, and the row then returns to the item's value.
    item->SetValue(FEditObject, FromText(Text));
  } catch (const Exception& e) {
    // The box lets events run: the list goes with its object.
    if (TLookAgain(FPropertyList).Run([&] {
          ShowMessage(AnsiToWide(e.Message()));
          return true;
        }))
      Reload(item->GetValue(FEditObject));
  }
}

// ---- The program's one inspector ----

TPropertyInspector* PropertyInspector() {
  // Callers must expect null: nothing is made before installation or after FreePropertyInspector.
  if (!TheInspector && InspectorInstalled) TheInspector = std::make_unique<TPropertyInspector>();
  return TheInspector.get();
}

void CreatePropertyInspector() { InspectorInstalled = true; }

void FreePropertyInspector() {
  // Cleared before the window is destroyed, so that a PropertyInspector() call during its
  // destruction cannot create a new one.
  InspectorInstalled = false;
  TheInspector.reset();
}

}  // namespace vt
