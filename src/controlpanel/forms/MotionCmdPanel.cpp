// The motion command panel; see MotionCmdPanel.h.
#include "controlpanel/forms/MotionCmdPanel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

#include "controlpanel/ControlPanelManagers.h"
#include "controlpanel/ControlPanelService.h"
#include "controlpanel/forms/ControlPanelView.h"
#include "devices/Device.h"
#include "devices/forms/PropertyInspector.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/IntegerParameterBase.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "ui/ScaleResult.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {

// Passed as the unit key to Factor in IncPosBtnClick, which scales the increments with the result.
constexpr int PositionUUID = 5;
// Texts of this length or longer do not fit their box: they show as its hint.
constexpr int CategoryHintLength = 51, CmdHintLength = 79;
// One width per list column in header order, at scale 1. SetScale reads exactly six, so a new
// column needs an entry here and a higher bound there. They add up to 642, one less than the
// list's design width of 643.
constexpr int MotionColumnWidths[] = {63, 44, 185, 112, 112, 126};

// The panel's design size at scale 1 and the height of its boxes.
constexpr int PanelWidth = 720, PanelHeight = 400, ComboHeight = 24, CheckSize = 12;

// The box starts disabled and stays so until ShowStarted enables it.
QComboBox* NewCombo(TDesignLayout& Layout, QWidget* Parent, const char* Name, int X, int Y, int Width) {
  auto* combo = Named(new QComboBox(Parent), Name);
  Layout.Add(combo, {X, Y, Width, ComboHeight});
  combo->setEnabled(false);
  return combo;
}

QLabel* NewLabel(TDesignLayout& Layout, QWidget* Parent, const char* Name, const char* Text, int X, int Y) {
  auto* label = Named(new QLabel(Text, Parent), Name);
  Layout.Add(label, {X, Y, 0, 0});
  return label;
}

QPushButton* NewButton(TDesignLayout& Layout, QWidget* Parent, const char* Name, const char* Text, QRect Place) {
  auto* button = Named(new QPushButton(Text, Parent), Name);
  Layout.Add(button, Place);
  return button;
}

// A check box here is two images at one place, each with a fixed state. A click does not turn the
// image over: ShowLive shows whichever of the two matches the service's flag.
TCheckImage* NewCheck(TDesignLayout& Layout, QWidget* Parent, const char* Name, bool Checked, int X, int Y) {
  auto* image = Named(new TCheckImage(Parent, Checked), Name);
  Layout.Add(image, {X, Y, CheckSize, CheckSize});
  return image;
}

QString Dec(std::int64_t Value) { return QString::number(Value); }

// The type decides the form of the hex text, so callers pass the parameter's own type, or one
// chosen for the header.
QString Hex(TParType Type, std::int64_t Value) {
  return AnsiToQString(ControlPanelManager->GetHexString(Type, Value));
}

// An edit over the list in the highlight colours, or white with black text while it is
// being edited. Through the palette: a style sheet would keep the edit's font from
// following the page's scale.
void SetEditColours(QLineEdit* Edit, bool Highlight) {
  // Starts from the edit's own palette so that the roles not set here are kept; the highlight
  // colours come from the application palette.
  QPalette palette = Edit->palette();
  const QPalette& list = QApplication::palette();
  palette.setColor(QPalette::Base, Highlight ? list.color(QPalette::Highlight) : QColor(Qt::white));
  palette.setColor(QPalette::Text, Highlight ? list.color(QPalette::HighlightedText) : QColor(Qt::black));
  Edit->setPalette(palette);
}

// Qt does not support exceptions passing through its event handlers, so the handlers that can fail
// catch them and show the text here.
void ShowError(const std::exception& Error) {
  MessageDlg(Utf8ToWide(Error.what()), mtError, MsgDlgButton(mbOK));
}

}  // namespace

// ---- The overlay edit ----

void TValEdit::keyPressEvent(QKeyEvent* Event) {
  // The handlers only move the focus to the list. The real work follows in focusOutEvent, whose
  // OnExit takes the text: Return thus commits, while Escape restores the old text first and so
  // leaves nothing to commit. Without a handler the key goes to the normal edit.
  if ((Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) && OnReturn) return OnReturn();
  if (Event->key() == Qt::Key_Escape && OnEscape) return OnEscape();
  QLineEdit::keyPressEvent(Event);
}

// The base class runs first so that the caret and focus state are set before OnEnter changes
// colours and hides the neighbours.
void TValEdit::focusInEvent(QFocusEvent* Event) {
  QLineEdit::focusInEvent(Event);
  if (OnEnter) OnEnter();
}

void TValEdit::focusOutEvent(QFocusEvent* Event) {
  QLineEdit::focusOutEvent(Event);
  if (OnExit) OnExit();
}

// The base class would select only the word under the mouse; a value with a sign or a decimal
// point is to be replaced whole.
void TValEdit::mouseDoubleClickEvent(QMouseEvent*) { selectAll(); }

// ---- The panel ----

TMotionCmdPanel::TMotionCmdPanel(QWidget* Parent) : QWidget(Parent) {
  setObjectName("Panel60");
  resize(PanelWidth, PanelHeight);
  // A child widget paints its own Window colour only with this set; without it the white below
  // would not show.
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  PCCmdIntfLabel = NewLabel(FLayout, this, "PCCmdIntfLabel", "Enable Manual Override:", 39, 13);
  PCCmdIntfChecked = NewCheck(FLayout, this, "PCCmdIntfChecked", true, 170, 15);
  PCCmdIntfUnChecked = NewCheck(FLayout, this, "PCCmdIntfUnChecked", false, 170, 15);
  // The click changes the flag in the service only; the image follows when ShowLive next reads it.
  PCCmdIntfChecked->OnClick = [this] {
    if (Alive()) FService->ClearMotionCmdOverrideFlag();
    setFocus();
  };
  PCCmdIntfUnChecked->OnClick = [this] {
    if (Alive()) FService->SetMotionCmdOverrideFlag();
    setFocus();
  };
  // Direction and Large are handed to IncrementMovePars. The order of the rows must match the
  // Linear and Degrees captions in ShowLive, which are assigned by index.
  static const struct {
    const char *Name, *Text, *Hint;
    int X, Direction;
    bool Large;
  } buttons[] = {{"IncPosN10Btn", "-10 mm", "Incr. Pos  -10mm", 258, -1, true},
                 {"IncPosN1Btn", "-1 mm", "Incr. Pos -1mm", 326, -1, false},
                 {"IncPosP1Btn", "+1 mm", "Incr. Pos +1mm", 415, 1, false},
                 {"IncPosP10Btn", "+10 mm", "Incr. Pos +10mm", 485, 1, true}};
  for (std::size_t i = 0; i < IncPosBtn.size(); ++i) {
    const auto& b = buttons[i];
    IncPosBtn[i] = NewButton(FLayout, this, b.Name, b.Text, {b.X, 5, 64, 30});
    IncPosBtn[i]->setToolTip(b.Hint);
    // The row is captured by value, so the handler does not depend on the loop's reference.
    QObject::connect(IncPosBtn[i], &QPushButton::clicked, [this, b] {
      if (Alive()) IncPosBtnClick(b.Direction, b.Large);
    });
  }
  NewLabel(FLayout, this, "Label3", "Command Category:", 39, 74);
  CategoryCombo = NewCombo(FLayout, this, "CategoryCombo", 164, 70, 504);
  NewLabel(FLayout, this, "Label26", "Command Type:", 39, 106);
  CmdCombo = NewCombo(FLayout, this, "CmdCombo", 164, 103, 504);
  auto* help = Named(new TClickImage(this), "CmdHelpIco");
  help->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(20, 20));
  help->setScaledContents(true);
  FLayout.Add(help, {674, 99, 20, 20});
  help->OnClick = [this] {
    CmdCombo->setFocus();
    // An index of -1 makes the call return without touching the inspector.
    SetObjPropEditorForComboCmd(Alive() ? FService->FMotionCmdIndex : -1);
    if (TPropertyInspector* inspector = PropertyInspector()) inspector->show();
  };
  NewLabel(FLayout, this, "Label28", "Count Nibble (Toggle Bits):", 39, 134);
  CountNibbleCombo = NewCombo(FLayout, this, "CountNibbleCombo", 200, 128, 67);
  // The index of an item is its nibble value, which both the refresh and the change handler rely
  // on. The upper-casing also hits the suffix, so that is put back: 10 gives "ah", then "AH", then
  // "Ah".
  for (int i = 0; i < 16; ++i) CountNibbleCombo->addItem(QString("%1h").arg(i, 0, 16).toUpper().replace("H", "h"));
  AutoIncChecked = NewCheck(FLayout, this, "AutoIncChecked", true, 308, 133);
  AutoIncUnChecked = NewCheck(FLayout, this, "AutoIncUnChecked", false, 308, 133);
  AutoIncLabel = NewLabel(FLayout, this, "AutoIncLabel", "Auto Increment Count Nibble", 326, 132);
  // ShowStarted runs at once so that the count box is enabled or disabled without waiting for the
  // next pass.
  AutoIncChecked->OnClick = [this] {
    if (Alive()) FService->ClearAutoIncCountNibble();
    ShowStarted();
  };
  AutoIncUnChecked->OnClick = [this] {
    if (Alive()) FService->SetAutoIncCountNibble();
    ShowStarted();
  };
  CmdListView = Named(new QTreeWidget(this), "CmdListView");
  FLayout.Add(CmdListView, {39, 180, 643, 161});
  CmdListView->setRootIsDecorated(false);
  // The tree's own editors stay off because the three overlay edits do the editing.
  CmdListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  CmdListView->setHeaderLabels(
      {"Name", "Offs.", "Description", "Scaled Value", "Int. Value (Dec)", "Int. Value (Hex)"});
  // The user cannot drag the columns, so the overlay edits stay aligned with the widths set in
  // SetScale.
  CmdListView->header()->setSectionResizeMode(QHeaderView::Fixed);
  CmdListView->setEnabled(false);
  QObject::connect(CmdListView, &QTreeWidget::itemSelectionChanged, [this] {
    if (Alive()) SelectCmdItem();
  });
  for (QWidget* box : {static_cast<QWidget*>(CmdListView), static_cast<QWidget*>(CategoryCombo),
                       static_cast<QWidget*>(CmdCombo), static_cast<QWidget*>(CountNibbleCombo)})
    box->installEventFilter(this);
  // The edits are children of the viewport, not of the tree, because visualItemRect gives viewport
  // coordinates and PlaceEdits uses them unchanged.
  ScaledValEdt = Named(new TValEdit(CmdListView->viewport()), "ScaledValEdt");
  IntValDecEdt = Named(new TValEdit(CmdListView->viewport()), "IntValDecEdt");
  IntValHexEdt = Named(new TValEdit(CmdListView->viewport()), "IntValHexEdt");
  for (TValEdit* edit : {ScaledValEdt, IntValDecEdt, IntValHexEdt}) {
    SetEditColours(edit, true);
    edit->hide();
    edit->OnEnter = [this, edit] { ValEdtEnter(edit); };
    edit->OnExit = [this, edit] { ValEdtExit(edit); };
    edit->OnReturn = [this] { CmdListView->setFocus(); };
    // The text must be restored before the focus moves: ValEdtExit then finds it equal to the
    // list's cell and sends nothing.
    edit->OnEscape = [this, edit] {
      RestoreEdit(edit);
      CmdListView->setFocus();
    };
  }
  ReadCmdBtn = NewButton(FLayout, this, "ReadCmdBtn", "Read Command", {374, 355, 139, 32});
  SendCmdBtn = NewButton(FLayout, this, "SendCmdBtn", "Send Command", {535, 355, 139, 32});
  SendCmdBtn->setEnabled(false);
  QObject::connect(ReadCmdBtn, &QPushButton::clicked, [this] {
    if (Alive()) FService->ReadMotionCmd();
  });
  QObject::connect(SendCmdBtn, &QPushButton::clicked, [this] {
    if (Alive()) FService->SendMotionCmd();
  });
  // The activated signal comes only from a choice by the user, not from setCurrentIndex, so a
  // refresh does not send the service's own state back to it.
  QObject::connect(CategoryCombo, &QComboBox::activated, [this](int Index) {
    if (Alive()) CategoryComboChanged(Index);
  });
  QObject::connect(CmdCombo, &QComboBox::activated, [this](int Index) {
    if (Alive()) CmdComboChanged(Index);
  });
  QObject::connect(CountNibbleCombo, &QComboBox::activated, [this](int Index) {
    if (Alive()) CountNibbleComboChange(Index);
  });
  // The panel starts with nothing usable until the page calls ShowLive and ShowStarted. SetScale
  // comes last because it lays out and measures the controls made above.
  SetDisabled();
  SetNotStarted();
  SetScale(ScaleResult());
}

TMotionCmdPanel::~TMotionCmdPanel() = default;

void TMotionCmdPanel::SetScale(double Scale) {
  // Apply must come first: it puts the boxes back at their design place, and the line below reads
  // that and the caption's new width. A caption 140 wide at x 39 ends at 178, so with a gap of 6
  // the boxes go to 185 instead of 170.
  FLayout.Apply(Scale);
  // The box follows its caption, however wide the font draws it.
  const int boxX = std::max(PCCmdIntfChecked->x(), PCCmdIntfLabel->geometry().right() + 1 + ScaleUp(6, Scale));
  for (TCheckImage* box : {PCCmdIntfChecked, PCCmdIntfUnChecked}) box->move(boxX, box->y());
  for (int c = 0; c < 6; ++c) CmdListView->setColumnWidth(c, ScaleUp(MotionColumnWidths[c], Scale));
  // The columns have just changed width, so open edits are placed again over the selected row.
  if (ScaledValEdt->isVisible()) SelectCmdItem();
}

int TMotionCmdPanel::DesignWidth(double Scale) { return ScaleUp(PanelWidth, Scale); }

// Null without a device, its unit service or the control panel service. Callers must cope: the
// list then shows raw values, the increments use factor 1 and a scaled entry is refused.
std::unique_ptr<TMotionCmdUnits> TMotionCmdPanel::Units() const {
  auto* units = FDevice ? FDevice->Sibling<TUnitService>("UnitService") : nullptr;
  if (!units || !FService) return nullptr;
  return std::make_unique<TMotionCmdUnits>(*units, FDevice->Sibling<TParameterService>("ParameterService"), *FService);
}

bool TMotionCmdPanel::Rotary() const {
  const auto units = Units();
  return units && units->System() == usRotDegree;
}

// Ties the panel to a service and its drive and fills the boxes from the catalogue. Without a
// catalogue the boxes keep their old content.
void TMotionCmdPanel::Bind(TControlPanelService* AService, TDevice* ADevice) {
  FService = AService;
  FDevice = ADevice;
  // The same value that UpdateCmdListView uses for "no units", so the next refresh with units sees
  // a change and rebuilds the list.
  oldUnitSystem = -1;
  if (!FService || !FService->Catalogue()) return;
  const TMotionCmdCatalogue& catalogue = *FService->Catalogue();
  // While set, the change handlers of the boxes return at once, so filling them is not taken for a
  // user's choice.
  FUpdating = true;
  CategoryCombo->clear();
  for (int i = 0; i < catalogue.GetNoOfCPCategories(); ++i)
    CategoryCombo->addItem(AnsiToQString(catalogue.GetCPCategoryCaption(i)));
  // The order matters: an index beyond the end of a box selects nothing, so the command box must
  // hold this category's commands before its index is set.
  SetCategoryComboItemIndex(FService->FCategoryIndex);
  UpdateCmdCombo(FService->FCategoryIndex);
  SetCmdComboItemIndex(FService->FMotionCmdIndex);
  FUpdating = false;
  for (TValEdit* edit : {ScaledValEdt, IntValDecEdt, IntValHexEdt}) edit->hide();
}

// ---- Enabling ----

void TMotionCmdPanel::ShowLive(bool W) {
  // FService must be set here. The override flag and W together decide whether sending and the
  // increments are possible; reading a command stays enabled without them.
  const bool override = FService->GetMotionCmdOverrideFlag();
  PCCmdIntfChecked->setVisible(override && W);
  PCCmdIntfUnChecked->setVisible(!override && W);
  PCCmdIntfLabel->setVisible(W);
  const bool autoInc = FService->FAutoIncCountNibble;
  AutoIncChecked->setVisible(autoInc && W);
  AutoIncUnChecked->setVisible(!autoInc && W);
  AutoIncLabel->setVisible(W);
  ReadCmdBtn->setEnabled(true);
  SendCmdBtn->setEnabled(override && W);
  // The captions follow the unit system on each pass, because it can change while the panel is
  // open. Large and small steps are 10 and 1 mm, or 360 and 10 degrees.
  const bool rotary = Rotary();
  static const char* const Linear[] = {"-10 mm", "-1 mm", "+1 mm", "+10 mm"};
  static const char* const Degrees[] = {"-360°", "-10°", "+10°", "+360°"};
  for (std::size_t i = 0; i < IncPosBtn.size(); ++i) {
    IncPosBtn[i]->setEnabled(override && W);
    IncPosBtn[i]->setText(QString::fromUtf8(rotary ? Degrees[i] : Linear[i]));
  }
}

void TMotionCmdPanel::ShowStarted() {
  if (!FService) return;
  CategoryCombo->setEnabled(true);
  CmdCombo->setEnabled(true);
  CmdListView->setEnabled(true);
  // The count is locked only while auto increment is both shown and on. isVisibleTo asks whether
  // the label itself was hidden, so the answer is the same when the whole page is out of sight.
  CountNibbleCombo->setEnabled(!(AutoIncLabel->isVisibleTo(this) && FService->FAutoIncCountNibble));
  UpdateCmdListView();
}

void TMotionCmdPanel::SetDisabled() {
  // Only the controls that need live data are switched off; the boxes and the list belong to
  // SetNotStarted.
  for (QWidget* w : {static_cast<QWidget*>(PCCmdIntfChecked), static_cast<QWidget*>(PCCmdIntfUnChecked),
                     static_cast<QWidget*>(PCCmdIntfLabel), static_cast<QWidget*>(AutoIncChecked),
                     static_cast<QWidget*>(AutoIncUnChecked), static_cast<QWidget*>(AutoIncLabel)})
    w->hide();
  ReadCmdBtn->setEnabled(false);
  SendCmdBtn->setEnabled(false);
  for (QPushButton* button : IncPosBtn) button->setEnabled(false);
}

void TMotionCmdPanel::SetNotStarted() {
  for (QWidget* w : {static_cast<QWidget*>(CategoryCombo), static_cast<QWidget*>(CmdCombo),
                     static_cast<QWidget*>(CountNibbleCombo), static_cast<QWidget*>(CmdListView)})
    w->setEnabled(false);
}

// ---- Combos ----

void TMotionCmdPanel::UpdateCmdCombo(int Category) {
  // With a service set, its catalogue must exist too. An unknown category leaves the box as it is.
  const auto* commands = FService ? FService->Catalogue()->GetMotionCmdListOfCPCategory(Category) : nullptr;
  if (!commands) return;
  // The old state is put back at the end rather than cleared, so a caller that is itself updating,
  // such as Bind, stays protected.
  const bool updating = FUpdating;
  FUpdating = true;
  const int n = static_cast<int>(commands->size());
  // Items are overwritten in place, since clearing the box would lose its current index. Going
  // from five commands to three, items 0 to 2 get new text and data, then items 4 and 3 are
  // removed.
  for (int i = 0; i < n; ++i) {
    const TMotionCmd* cmd = (*commands)[i];
    const QString text = AnsiToQString(cmd->FCaption + " (" + FService->Catalogue()->GetHeaderValStr(*cmd) + ")");
    // The item carries a bare pointer to the catalogue's command, which
    // SetObjPropEditorForComboCmd casts back. The catalogue must therefore outlive the items.
    const QVariant data = QVariant::fromValue(static_cast<void*>(const_cast<TMotionCmd*>(cmd)));
    if (i < CmdCombo->count()) {
      CmdCombo->setItemText(i, text);
      CmdCombo->setItemData(i, data);
    } else {
      CmdCombo->addItem(text, data);
    }
  }
  while (CmdCombo->count() > n) CmdCombo->removeItem(CmdCombo->count() - 1);
  FUpdating = updating;
}

namespace {

void SelectWithHint(QComboBox* Combo, int Index, int HintLength) {
  // An index past the end selects nothing. The hint is tested on the text now shown: with a limit
  // of 51, a text of 51 characters becomes the hint and one of 50 clears it.
  Combo->setCurrentIndex(Index < Combo->count() ? Index : -1);
  const QString text = Combo->currentText();
  // Set anew on every pass of the live view: only a change may reach the window.
  const QString hint = text.size() >= HintLength ? text : QString();
  if (Combo->toolTip() != hint) Combo->setToolTip(hint);
}

}  // namespace

void TMotionCmdPanel::SetCategoryComboItemIndex(int Index) { SelectWithHint(CategoryCombo, Index, CategoryHintLength); }

void TMotionCmdPanel::SetCmdComboItemIndex(int Index) { SelectWithHint(CmdCombo, Index, CmdHintLength); }

void TMotionCmdPanel::SetObjPropEditorForComboCmd(int Index) {
  TPropertyInspector* inspector = PropertyInspector();
  // The command is looked up in the box, so the box must already hold the commands of the category
  // that Index refers to.
  if (!inspector || Index < 0 || Index >= CmdCombo->count()) return;
  auto* cmd = static_cast<TMotionCmd*>(CmdCombo->itemData(Index).value<void*>());
  // Focus changes call this often; a command already in the inspector is not loaded again.
  if (cmd && !inspector->IsAssignedTo(&cmd->FPropList)) inspector->EditObjectProperties(cmd, &cmd->FPropList);
}

void TMotionCmdPanel::CategoryComboChanged(int Index) {
  if (!FService || FUpdating) return;
  // Done before the comparison so that the hint is right even when the same category is picked
  // again.
  SetCategoryComboItemIndex(Index);
  if (Index == FService->FCategoryIndex) return;
  // The new commands must be in the box before the inspector looks one up, and the command index
  // is read only after the service has taken the new category.
  UpdateCmdCombo(Index);
  FService->SetNewCategoryIndex(Index);
  SetObjPropEditorForComboCmd(FService->FMotionCmdIndex);
}

void TMotionCmdPanel::CmdComboChanged(int Index) {
  if (!FService || FUpdating) return;
  SetCmdComboItemIndex(Index);
  // Picking the current command again sends no request.
  if (Index == FService->FMotionCmdIndex) return;
  FService->SetNewMotionCmdIndex(Index);
  SetObjPropEditorForComboCmd(Index);
}

void TMotionCmdPanel::CountNibbleComboChange(int Index) {
  if (!FService || FUpdating) return;
  // A toggle size of 4 gives the mask 15; with header 0112h the current count is 2, so picking
  // "2h" returns without a request.
  const std::uint32_t mask = (1u << FService->Catalogue()->FMotCmdToggleSize) - 1;
  if (static_cast<std::uint32_t>(Index) == (FService->FMotionCmdHeader & mask)) return;
  FService->SetNewMotionCmdCountNibble(Index);
}

// ---- The list ----

void TMotionCmdPanel::UpdateCmdListView() {
  // Called even without a service, before any of the early returns.
  if (OnRefresh) OnRefresh();
  if (!FService) return;
  FUpdating = true;
  // Clears the flag on each way out, including the returns for an open box; left set, it would
  // make the boxes ignore the user.
  struct TDone {
    bool& Flag;
    ~TDone() { Flag = false; }
  } done{FUpdating};
  // An open list is left alone, and so is everything after it.
  if (CategoryCombo->view()->isVisible()) return;
  // The service may have moved to another category, for instance after a typed header. The command
  // box is refilled first, because the command index below counts within the category.
  if (CategoryCombo->currentIndex() != FService->FCategoryIndex) {
    SetCategoryComboItemIndex(FService->FCategoryIndex);
    UpdateCmdCombo(FService->FCategoryIndex);
  }
  if (CmdCombo->view()->isVisible()) return;
  SetCmdComboItemIndex(FService->FMotionCmdIndex);
  if (CountNibbleCombo->view()->isVisible()) return;
  // The low four bits are the item index: header 0112h selects "2h".
  CountNibbleCombo->setCurrentIndex(static_cast<int>(FService->FMotionCmdHeader & 0x0F));
  const TDisplayRounding rounding = DisplayRounding();
  const auto units = Units();
  const int system = units ? static_cast<int>(units->System()) : -1;
  // A change of units or rounding alters the scaled texts but not the raw values, so
  // ListMatchesService cannot see it and it must force the rebuild.
  bool rebuild = system != oldUnitSystem || rounding.BeautifulviewZeros != oldBeautifulViewZeros ||
                 rounding.Beautifulview != oldBeautifulView;
  oldUnitSystem = system;
  oldBeautifulViewZeros = rounding.BeautifulviewZeros;
  oldBeautifulView = rounding.Beautifulview;
  // Rebuilding drops the selection and hides the edits, so doing it on each pass would cut off the
  // user's typing.
  if (rebuild || !ListMatchesService()) RebuildList();
}

bool TMotionCmdPanel::ListMatchesService() const {
  // Compares the raw values and captions kept by RebuildList, not the cell texts, which are
  // rounded. The extra row is the header; the sizes are checked first so that the loop can index
  // both lists.
  const auto& values = FService->FMotionCmdParValueList;
  if (CmdListView->topLevelItemCount() != static_cast<int>(values.size()) + 1 || FShownPars.size() != values.size() ||
      FShownHeader != static_cast<std::int64_t>(FService->FMotionCmdHeader))
    return false;
  for (std::size_t i = 0; i < values.size(); ++i)
    if (FShownPars[i].Caption != values[i].FMotionCmdPar->FCaption || FShownPars[i].Value != values[i].FActInt64Value)
      return false;
  return true;
}

void TMotionCmdPanel::RebuildList() {
  const auto& values = FService->FMotionCmdParValueList;
  const auto units = Units();
  const std::int64_t header = FService->FMotionCmdHeader;
  // A first parameter at byte 2 means that the header fills two bytes and is shown as 16 bits; at
  // another offset it is shown as 32. Without parameters it counts as short.
  const bool shortHeader = values.empty() || values.front().FMotionCmdPar->FByteOffset == 2;
  // Hidden before the rows go: ValEdtExit takes no value from an edit that is not visible.
  for (TValEdit* edit : {ScaledValEdt, IntValDecEdt, IntValHexEdt}) edit->hide();
  CmdListView->setUpdatesEnabled(false);
  // Clearing the tree changes the selection; unblocked, that signal would run SelectCmdItem in the
  // middle of the rebuild.
  const QSignalBlocker blocker(CmdListView);
  CmdListView->clear();
  FShownHeader = header;
  FShownPars.clear();
  CmdListView->addTopLevelItem(
      new QTreeWidgetItem(QStringList{"Header", "0", AnsiToQString(FService->GetMotionCmdCaption()), Dec(header),
                                      Dec(header), Hex(shortHeader ? Uint16 : UInt32, header)}));
  for (std::size_t i = 0; i < values.size(); ++i) {
    const TMotionCmdPar& par = *values[i].FMotionCmdPar;
    const std::int64_t raw = values[i].FActInt64Value;
    // The raw value is remembered for the next comparison. Parameter i lands in row i + 1, below
    // the header row, and ValEdtExit undoes that shift.
    FShownPars.push_back({par.FCaption, raw});
    const QString scaled = units ? AnsiToQString(units->ScaledText(par, raw)) : Dec(raw);
    CmdListView->addTopLevelItem(new QTreeWidgetItem(QStringList{QString("%1. Par").arg(i + 1), Dec(par.FByteOffset),
                                                                 AnsiToQString(par.FCaption), scaled, Dec(raw),
                                                                 Hex(par.FParType, raw)}));
  }
  CmdListView->setUpdatesEnabled(true);
}

void TMotionCmdPanel::PlaceEdits(int Top) {
  // With the widths at scale 1 the scaled edit starts at 2 + 63 + 44 + 185 = 294 and the decimal
  // one at 294 + 112 = 406. The header's offset is taken off so that the edits follow a list
  // scrolled sideways.
  int left = 2;
  for (int c = 0; c < colScaled; ++c) left += CmdListView->columnWidth(c);
  left -= CmdListView->header()->offset();
  for (TValEdit* edit : {ScaledValEdt, IntValDecEdt, IntValHexEdt}) {
    const int width = CmdListView->columnWidth(ColumnOf(edit));
    edit->setGeometry(left, Top, width, CmdListView->visualItemRect(CmdListView->topLevelItem(0)).height() + 2);
    left += width;
  }
}

void TMotionCmdPanel::SelectCmdItem() {
  QTreeWidgetItem* item = CmdListView->currentItem();
  // The signal also comes when a row is deselected; the current item can then remain without being
  // selected.
  if (!item || !item->isSelected()) return;
  // The row that RestoreEdit, ValEdtExit and CheckEdit work on until the next selection.
  SelectedRowIndex = CmdListView->indexOfTopLevelItem(item);
  PlaceEdits(CmdListView->visualItemRect(item).top());
  for (TValEdit* edit : {ScaledValEdt, IntValDecEdt, IntValHexEdt}) {
    edit->setText(item->text(ColumnOf(edit)));
    edit->show();
  }
  // The focus comes after all three are shown, because a hidden edit cannot take it. ValEdtEnter
  // then hides the other two, leaving the scaled one open.
  ScaledValEdt->setFocus();
  ScaledValEdt->selectAll();
}

TMotionCmdPanel::TColumn TMotionCmdPanel::ColumnOf(const TValEdit* Edit) const {
  return Edit == ScaledValEdt ? colScaled : Edit == IntValDecEdt ? colDec : colHex;
}

bool TMotionCmdPanel::eventFilter(QObject* Watched, QEvent* Event) {
  // Entering a command box or the list shows the command being edited.
  const bool box =
      Watched == CategoryCombo || Watched == CmdCombo || Watched == CountNibbleCombo || Watched == CmdListView;
  // The event is only observed here and still reaches the control.
  if (box && Event->type() == QEvent::FocusIn) SetObjPropEditorForComboCmd(Alive() ? FService->FMotionCmdIndex : -1);
  if (Watched == CmdListView && Event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(Event)->key() == Qt::Key_F2 && ScaledValEdt->isVisible()) {
    // After Return or Escape the focus is on the list with the edits still showing; F2 goes back
    // into the scaled one. The key is consumed so that the tree does not handle it as well.
    ScaledValEdt->setFocus();
    ScaledValEdt->selectAll();
    return true;
  }
  return QWidget::eventFilter(Watched, Event);
}

void TMotionCmdPanel::ValEdtEnter(TValEdit* Edit) {
  SetEditColours(Edit, false);
  // Only the edit in use stays visible; ValEdtExit brings the others back.
  for (TValEdit* other : {ScaledValEdt, IntValDecEdt, IntValHexEdt})
    if (other != Edit) other->hide();
}

void TMotionCmdPanel::RestoreEdit(TValEdit* Edit) {
  // The cell text is the last value shown from the service; a row that no longer exists gives null
  // and the edit is left alone.
  QTreeWidgetItem* item = CmdListView->topLevelItem(SelectedRowIndex);
  if (item) Edit->setText(item->text(ColumnOf(Edit)));
}

void TMotionCmdPanel::ValEdtExit(TValEdit* Edit) {
  SetEditColours(Edit, true);
  // Leaving because the list was rebuilt: nothing to take.
  if (!Edit->isVisible() || !FService) return;
  for (TValEdit* other : {ScaledValEdt, IntValDecEdt, IntValHexEdt}) other->show();
  // An edit left as the list shows it takes nothing: a rounded scaled text read back
  // would change the value.
  QTreeWidgetItem* item = CmdListView->topLevelItem(SelectedRowIndex);
  if (!item || Edit->text() == item->text(ColumnOf(Edit))) return;
  std::int64_t value = 0;
  AnsiString shown;
  // CheckEdit has already reported a bad entry, so only the old text is put back and the service
  // is not called.
  if (!CheckEdit(Edit, value, shown)) return RestoreEdit(Edit);
  Edit->setText(AnsiToQString(shown));
  try {
    // Row 0 is the header; the others are parameters, so row 3 is parameter index 2.
    if (SelectedRowIndex == 0) {
      FService->SetMotionCmdHeaderIntValue(static_cast<std::int32_t>(value));
      // A new header can mean another command, so the index is read again after the call.
      SetObjPropEditorForComboCmd(FService->FMotionCmdIndex);
    } else {
      FService->SetMotionCmdParInt64Value(SelectedRowIndex - 1, value);
    }
  } catch (const std::exception& e) {
    ShowError(e);
  }
}

// Reads the edit by its column's format into Value and gives the text to show for it in Shown. On
// false neither may be used.
bool TMotionCmdPanel::CheckEdit(TValEdit* Edit, std::int64_t& Value, AnsiString& Shown) {
  const auto& values = FService->FMotionCmdParValueList;
  // The header row gives -1 and so has no parameter: it is then read as 16 bits, with unit key 0
  // and no gear.
  const int index = SelectedRowIndex - 1;
  if (index >= static_cast<int>(values.size())) return false;
  const TMotionCmdPar* par = index >= 0 ? values[index].FMotionCmdPar : nullptr;
  const TParType type = par ? par->FParType : Uint16;
  const AnsiString text = QStringToAnsi(Edit->text());
  try {
    switch (ColumnOf(Edit)) {
      case colDec:
        Value = DecEntryValue(type, text);
        Shown = Format("%lld", static_cast<long long>(Value));
        break;
      case colHex:
        Value = HexEntryValue(type, text);
        Shown = ControlPanelManager->GetHexString(type, Value);
        break;
      default: {
        const auto units = Units();
        // Without units a scaled text cannot be turned into a raw value, so the entry is dropped
        // with no message.
        if (!units) return false;
        Value = units->ScaledEntryValue(type, par ? par->FUUID : 0, par && par->FIsGear, text, Shown);
      }
    }
  } catch (const std::exception& e) {
    ShowError(e);
    return false;
  }
  return true;
}

// ---- Increment buttons ----

void TMotionCmdPanel::IncPosBtnClick(int Direction, bool Large) {
  if (!FService || !FService->Catalogue()) return;
  const TMotionCmdCatalogue& c = *FService->Catalogue();
  // The relative move (master 01h, sub 1) with the drive's last count, in the catalogue's
  // header layout: a fixed 0110h would name another command in a wider header.
  const std::uint32_t toggle = ((1u << c.FMotCmdToggleSize) - 1) << c.FMotCmdToggleOffset;
  const std::uint32_t header = (static_cast<std::uint32_t>(FService->FActMotionCmdHeader) & toggle) |
                               1u << c.FMotCmdMasterIDOffset | 1u << c.FMotCmdSubIDOffset;
  try {
    // The header goes first because it chooses the command, whose parameters are read and filled
    // below.
    FService->SetMotionCmdHeaderIntValue(static_cast<std::int32_t>(header));
    const auto& values = FService->FMotionCmdParValueList;
    const auto units = Units();
    const bool gear = !values.empty() && values.front().FMotionCmdPar->FIsGear;
    const double f = units ? units->Factor(gear, PositionUUID) : 1.0;
    const auto pars = IncrementMovePars(Direction, Large, Rotary(), f);
    // Stops at the shorter list, so a command with fewer parameters is not written past its end.
    for (std::size_t i = 0; i < pars.size() && i < values.size(); ++i)
      FService->SetMotionCmdParInt64Value(static_cast<int>(i), pars[i]);
    // Sent last, once all values are in place; an exception above skips it, so a half-filled move
    // is not sent.
    FService->SendPredefMotionCmd();
  } catch (const std::exception& e) {
    ShowError(e);
  }
}

}  // namespace vt
