// The script debugger window; see ScriptDebuggerWindow.h.
#include "scripting/forms/ScriptDebuggerWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/Format.h"
#include "platform/PathResolver.h"
#include "platform/TextConversion.h"
#include "runtime/forms/DataImages.h"
#include "scripting/ScriptTask.h"
#include "sl/storage/StorageManager.h"
#include "sl/values/RefCounting.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {

// Draws a debugged script and turns key presses into calls on its task. The model reports a change
// through ScrModelChange, which reads the model's state and updates tabs, text marks, tree views,
// status line or keys to match. Tabs are found by the storage ID kept on their page, views by
// their place in FViews. Key actions go the other way, to the task or the model, and draw nothing
// themselves. The model pointer is borrowed and may be null between debuggers.
constexpr int kButtonPanelHeight = 35;
constexpr int kPageControlHeight = 522;
constexpr int kSplitterWidth = 3;
constexpr int kStatusPanelWidth = 200;
// The dynamic property that holds a page's storage ID on the script tabs, and the index in FViews
// on the views and splitters.
const char* const kTag = "Tag";

// In the order of the even slots of FViews: item k switches the view in slot 2 * k.
// RefreshDbgViews relies on the same order for its collections.
const char* const kViewItems[TScrView::kViewCount] = {"Operand Stack", "Dict Stack", "Exe Stack", "Name Space",
                                                      "Var View"};

// Cuts after the last slash of either kind, so "a\b/c.txt" gives "c.txt". A name without one comes
// back whole, and one that ends in a slash gives an empty string.
AnsiString FileNameOnly(const AnsiString& Name) {
  const auto slash = Name.find_last_of("\\/");
  return slash == AnsiString::npos ? Name : Name.substr(slash + 1);
}


// The file's text as the decoder counts its positions: a line end is one character.
QString ScriptFileText(const AnsiString& FileName) {
  // Binary mode keeps the line ends as stored on every platform, so the replacement below is the
  // one place that shortens them. In "ab\r\ncd" the "c" moves from position 4 to 3, and marks set
  // by position depend on that.
  std::ifstream in(ResolvePath(AnsiToWide(FileName)), std::ios::binary);
  if (!in) throw Exception(Format("Cannot open file \"%s\". %s", AnsiToUtf8(FileName).c_str(), std::strerror(errno)));
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  QString text = AnsiToQString(bytes);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}

QTreeWidget* NewTreeView(QWidget* Parent, const char* Name) {
  auto* view = Named(new QTreeWidget(Parent), Name);
  view->setHeaderHidden(true);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  return view;
}

// A splitter between two of the views: dragged, it widens the view on its left by as
// much as the views' last one (which fills the rest) gives up, each kept at least
// kMinViewWidth wide. The next tiling places the views evenly again.
class TViewSplitter : public QFrame {
 public:
  explicit TViewSplitter(QWidget* Parent) : QFrame(Parent) {
    setFrameShape(QFrame::VLine);
    setFrameShadow(QFrame::Sunken);
    setCursor(Qt::SplitHCursor);
  }

 protected:
  // Global coordinates, because the splitter itself moves under the mouse and local ones would
  // shift with it.
  void mousePressEvent(QMouseEvent* Event) override { FGrab = Event->globalPosition().toPoint().x(); }
  void mouseMoveEvent(QMouseEvent* Event) override {
    if (!(Event->buttons() & Qt::LeftButton)) return;
    const int x = Event->globalPosition().toPoint().x();
    // The grab point follows only a move that took place. While the limit refuses moves, the
    // distance keeps adding up from the old point, so the splitter stays put until the pointer is
    // back in range.
    if (MoveBy(x - FGrab)) FGrab = x;
  }

 private:
  // Finds the neighbours by position: the nearest visible child on the left grows by Dx,
  // everything on the right shifts by Dx, and the rightmost gives up Dx so that its right edge
  // stays where it was. With Dx = 10, widths 438 and 440 become 448 and 430. A negative Dx works
  // the other way round.
  bool MoveBy(int Dx) {
    QWidget* left = nullptr;
    QWidget* last = nullptr;
    std::vector<QWidget*> right;
    for (QWidget* child : parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      // Hidden views and splitters keep old geometry from an earlier tiling and must not count as
      // neighbours.
      if (!child->isVisibleTo(parentWidget()) || child == this) continue;
      if (child->x() < x()) {
        if (!left || child->x() > left->x()) left = child;
      } else {
        right.push_back(child);
        if (!last || child->x() > last->x()) last = child;
      }
    }
    // Tested before anything is moved, so a refused drag leaves the whole row unchanged.
    if (!left || !last || left->width() + Dx < kMinViewWidth || last->width() - Dx < kMinViewWidth) return false;
    left->resize(left->width() + Dx, left->height());
    move(x() + Dx, y());
    for (QWidget* child : right) child->move(child->x() + Dx, child->y());
    last->resize(last->width() - Dx, last->height());
    return true;
  }

  static constexpr int kMinViewWidth = 20;
  int FGrab = 0;
};

QWidget* NewSplitter(QWidget* Parent, const char* Name) { return Named(new TViewSplitter(Parent), Name); }

// Selects the range, changes its character format, and leaves the caret at its start.
void StyleRange(QTextEdit* Edit, std::int32_t Pos, std::int32_t Len, const QTextCharFormat& Format) {
  // characterCount includes the document's closing paragraph mark, so the last valid cursor
  // position is one less. For a text of 100 characters, Pos 90 and Len 20 style 90 to 100.
  const int end = Edit->document()->characterCount() - 1;
  const int from = std::clamp(Pos, 0, end);
  QTextCursor cursor(Edit->document());
  cursor.setPosition(from);
  // The sum is taken in 64 bits so that a large Pos and Len cannot overflow before the clamp. A
  // negative Len ends up as an empty range.
  cursor.setPosition(static_cast<int>(std::clamp<std::int64_t>(std::int64_t{Pos} + Len, from, end)),
                     QTextCursor::KeepAnchor);
  // Merging changes only the properties set in Format: bold leaves the colour alone and a colour
  // leaves the weight alone, so a breakpoint can be red and bold at once.
  cursor.mergeCharFormat(Format);
  cursor.setPosition(from);
  Edit->setTextCursor(cursor);
}

void SetStyle(QTextEdit* Edit, const TTextSelection& Sel, bool Bold) {
  QTextCharFormat format;
  format.setFontWeight(Bold ? QFont::Bold : QFont::Normal);
  StyleRange(Edit, Sel.Pos, Sel.Len, format);
}

void SetColor(QTextEdit* Edit, const TTextSelection& Sel, const QColor& Color) {
  QTextCharFormat format;
  format.setForeground(Color);
  StyleRange(Edit, Sel.Pos, Sel.Len, format);
}

}  // namespace

// The views' panel places its children by hand and again whenever it changes size.
class TScrView::TViewsPanel : public QWidget {
 public:
  TViewsPanel(TScrView* AOwner, QWidget* Parent) : QWidget(Parent), Owner(AOwner) {}

 protected:
  void resizeEvent(QResizeEvent*) override { Owner->TileDbgViews(); }

 private:
  TScrView* const Owner;
};

TScrView::TScrView() : QWidget(nullptr, Qt::Window) {
  setObjectName("ScrView");
  setWindowTitle("Script Debugger");
  resize(882, 784);
  // After the resize, since rect() must already have the final size for the window to be centred.
  move(screen()->availableGeometry().center() - rect().center());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* top = Named(new QFrame(this), "LogDbgSplit");
  top->setFixedHeight(kSplitterWidth);
  layout->addWidget(top);

  auto* panel = Named(new QWidget(this), "DbgPanel");
  layout->addWidget(panel, 1);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Comes before the button panel and the views: the buttons take their actions from FKeys, and
  // tiling reads the checks in FViewItems.
  CreatePopupMenu();
  CreateButtonPanel(panel);
  column->addWidget(panel->findChild<QWidget*>("ButtonPanel"));

  auto* split = Named(new QSplitter(Qt::Vertical, panel), "ScrCtxSplit");
  split->setHandleWidth(kSplitterWidth);
  split->setChildrenCollapsible(false);
  FScriptPgCtrl = Named(new QTabWidget(split), "ScriptPgCtrl");
  CreateViews(split);
  split->setSizes({kPageControlHeight, 784 - kPageControlHeight - kButtonPanelHeight});
  column->addWidget(split, 1);

  auto* status = Named(new QStatusBar(panel), "StatusBar");
  status->setSizeGripEnabled(false);
  FStatusPanel = Named(new QLabel(status), "StatusPanel");
  FStatusPanel->setMinimumWidth(kStatusPanelWidth);
  status->addWidget(FStatusPanel, 1);
  column->addWidget(status);

  panel->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(panel, &QWidget::customContextMenuRequested, this,
          [this, panel](const QPoint& At) { FPopupMenu->popup(panel->mapToGlobal(At)); });
  // The keys stay off until the model reports a state in which the script waits for one.
  EnableKeys(false);
}

// Makes one action that the menu and a button share, so enabling or disabling it changes both and
// its shortcut too. The icon's name comes from the action's: "RunAction" loads
// "Debugger_RunAction.svg".
QAction* TScrView::NewAction(const char* Name, const char* Caption, Qt::Key Key, void (TScrView::*Execute)()) {
  auto* action = Named(new QAction(QString::fromLatin1(Caption), this), Name);
  action->setToolTip(QString::fromLatin1(Caption));
  action->setShortcut(QKeySequence(Key));
  action->setShortcutContext(Qt::WindowShortcut);
  action->setIcon(DataImage(u"Debugger_" + AnsiToWide(Name) + u".svg"));
  connect(action, &QAction::triggered, this, Execute);
  // Added to the window itself, so the shortcut works without the menu being open.
  addAction(action);
  return action;
}

void TScrView::CreatePopupMenu() {
  FKeys = {NewAction("RunAction", "Run", Qt::Key_F9, &TScrView::RunActionExecute),
           NewAction("StepIntoAction", "Step Into", Qt::Key_F7, &TScrView::StepIntoActionExecute),
           NewAction("StepOverAction", "Step Over", Qt::Key_F8, &TScrView::StepOverActionExecute),
           NewAction("ToggleBreakAction", "Toggle Break", Qt::Key_F5, &TScrView::ToggleBreakActionExecute)};
  FPopupMenu = Named(new QMenu(this), "PopupMenu");
  QMenu* view = FPopupMenu->addMenu("View");
  view->setObjectName("ViewMenu");
  for (int i = 0; i < kViewCount; ++i) {
    FViewItems[i] = view->addAction(QString::fromLatin1(kViewItems[i]));
    FViewItems[i]->setCheckable(true);
    // The operand and dictionary stacks are shown at first, the other three views are not.
    FViewItems[i]->setChecked(i < 2);
    // The menu has inverted the check already.
    connect(FViewItems[i], &QAction::triggered, this, &TScrView::TileDbgViews);
  }
  for (QAction* key : FKeys) FPopupMenu->addAction(key);
}

void TScrView::CreateButtonPanel(QWidget* Parent) {
  auto* panel = Named(new QWidget(Parent), "ButtonPanel");
  panel->setFixedHeight(kButtonPanelHeight);
  struct TButton {
    const char* Name;
    int Left, Width;
  };
  const TButton buttons[] = {
      {"RunBtn", 3, 55}, {"StepIntoBtn", 58, 80}, {"StepOverBtn", 132, 85}, {"TglBrkBtn", 217, 100}};
  // Pairs buttons with FKeys by index, so both lists must keep the same order and length.
  for (std::size_t i = 0; i < FKeys.size(); ++i) {
    auto* button = Named(new QToolButton(panel), buttons[i].Name);
    button->setDefaultAction(FKeys[i]);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setGeometry(buttons[i].Left, 5, buttons[i].Width, 25);
  }
}

void TScrView::CreateViews(QWidget* Parent) {
  FDbgViews = Named(new TViewsPanel(this, Parent), "DbgViews");
  // Views sit in the even slots and the splitter to the right of each in the odd slot after it.
  // The last view has none, which makes 2 * 5 - 1 = 9 entries.
  FViews = {NewTreeView(FDbgViews, "OpStkView"),     NewSplitter(FDbgViews, "DVSplitter1"),
            NewTreeView(FDbgViews, "DictStkView"),   NewSplitter(FDbgViews, "DVSplitter2"),
            NewTreeView(FDbgViews, "CallStkView"),   NewSplitter(FDbgViews, "DVSplitter3"),
            NewTreeView(FDbgViews, "NameSpaceView"), NewSplitter(FDbgViews, "Splitter1"),
            NewTreeView(FDbgViews, "VarView")};
  auto* vars = static_cast<QTreeWidget*>(FViews[8]);
  vars->setHeaderHidden(false);
  vars->setHeaderLabels({"Name", "Value"});
  vars->setColumnWidth(0, 100);
  vars->setColumnWidth(1, 52);
  vars->setRootIsDecorated(false);
  vars->setSelectionBehavior(QAbstractItemView::SelectRows);
  for (std::size_t tag = 0; tag < FViews.size(); ++tag) FViews[tag]->setProperty(kTag, static_cast<int>(tag));
}

void TScrView::SetScrModel(TScrModel* Model) {
  FScrModel = Model;
  // Without a model the keys have nothing to call. Setting a model does not enable them; a later
  // change event does.
  if (!Model) EnableKeys(false);
}

void TScrView::EnableKeys(bool Enable) {
  for (QAction* key : FKeys) key->setEnabled(Enable);
}

// Hides everything, then places the checked views side by side in equal shares, which also undoes
// any dragging. In a panel 882 wide, two views get a share of 441: the first covers 1 to 438, its
// splitter 439 to 441, and the second starts at 442.
void TScrView::TileDbgViews() {
  for (QWidget* child : FViews) {
    child->hide();
    child->setEnabled(false);
  }
  const int n = static_cast<int>(
      std::count_if(FViewItems.begin(), FViewItems.end(), [](QAction* A) { return A->isChecked(); }));
  // With nothing checked all stay hidden, and the division below is not reached with zero.
  if (n == 0) return;
  const int width = FDbgViews->width();
  const int height = FDbgViews->height();
  const int share = width / n;
  int j = 0;
  for (int k = 0; k < kViewCount; ++k) {
    if (!FViewItems[k]->isChecked()) continue;
    QWidget* view = FViews[2 * k];
    const int left = share * j + 1;
    const bool last = j + 1 == n;
    // The last view takes the rest of the width, including what the integer division left over.
    view->setGeometry(left, 0, last ? width - left : share - kSplitterWidth, height);
    view->show();
    view->setEnabled(true);
    if (n > 1 && !last && 2 * k + 1 < static_cast<int>(FViews.size())) {
      QWidget* splitter = FViews[2 * k + 1];
      splitter->setGeometry(share * (j + 1) - 2, 0, kSplitterWidth, height);
      splitter->show();
      splitter->setEnabled(true);
    }
    ++j;
  }
}

// Rebuilds the checked views from the interpreter's present state. Without a context the old
// contents stay, and an unchecked view is skipped and keeps its earlier rows.
void TScrView::RefreshDbgViews() {
  TSLContextImplementation* context = FScrModel ? FScrModel->Context() : nullptr;
  if (!context) return;
  TSLCollection* shown[] = {context->OperandStackObj(), context->DictStackObj(), context->ExecutionStackObj(),
                            context->NameSpaceDict()};
  for (int k = 0; k < 4; ++k)
    if (FViewItems[k]->isChecked()) Outliner.OutlineCollection(shown[k], static_cast<QTreeWidget*>(FViews[2 * k]));
  if (!FViewItems[4]->isChecked()) return;
  auto* vars = static_cast<QTreeWidget*>(FViews[8]);
  vars->clear();
  new QTreeWidgetItem(vars, {"ObjectCount", QString::number(RefObjManager().ObjCount())});
  new QTreeWidgetItem(vars, {"RefCount", QString::number(RefObjManager().RefCount())});
}

void TScrView::ViewMenuHandler(int Index) {
  // toggle() does not emit triggered, so the tiling that a menu click starts has to be called
  // here. An index out of range, negative ones included, makes at() throw.
  FViewItems.at(static_cast<std::size_t>(Index))->toggle();
  TileDbgViews();
}

void TScrView::RunActionExecute() {
  if (TScriptTask* task = Task()) task->Run();
}

void TScrView::StepIntoActionExecute() {
  if (TScriptTask* task = Task()) task->StepInto();
}

void TScrView::StepOverActionExecute() {
  if (TScriptTask* task = Task()) task->StepOver();
}

void TScrView::ToggleBreakActionExecute() {
  QWidget* page = FScriptPgCtrl->currentWidget();
  if (!FScrModel || !page) return;
  // The caret's position, or the lower end of a selection, goes to the model, which answers with a
  // change event that draws the mark.
  auto* edit = page->findChild<QTextEdit*>();
  FScrModel->ToggleBreak(static_cast<std::uint16_t>(page->property(kTag).toInt()), edit->textCursor().selectionStart());
}

void TScrView::closeEvent(QCloseEvent* Event) {
  // Closing the window ends the debugged run. Without a model or a task it just closes.
  if (TScriptTask* task = Task()) task->Abort();
  Event->accept();
}

void TScrView::ClearTabs() {
  while (FScriptPgCtrl->count() > 0) {
    QWidget* page = FScriptPgCtrl->widget(0);
    // removeTab only takes the page out of the tab control, so the page is deleted separately,
    // together with its text view.
    FScriptPgCtrl->removeTab(0);
    delete page;
  }
}

void TScrView::SetCaption() {
  TSLContextImplementation* context = FScrModel->Context();
  const AnsiString name = context ? FileNameOnly(context->FScriptName) : AnsiString();
  setWindowTitle(AnsiToQString("ScriptDebugger - [" + name + "]"));
}

void TScrView::AddTabSheet() {
  const std::uint16_t id = FScrModel->StorageID();
  const AnsiString name = StorageIDManager().GetIDInfo(id).Name;
  auto* page = new QWidget();
  // GetPageForID finds the tab by this number later, and ToggleBreakActionExecute passes it back
  // to the model.
  page->setProperty(kTag, static_cast<int>(id));
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* edit = Named(new QTextEdit(page), "ScriptEdit");
  edit->setReadOnly(true);
  edit->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit->setLineWrapMode(QTextEdit::NoWrap);
  edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  layout->addWidget(edit);
  FScriptPgCtrl->addTab(page, AnsiToQString(FileNameOnly(name)));
  edit->setPlainText(ScriptFileText(name));
}

QWidget* TScrView::GetPageForID(std::uint16_t StorageID) const {
  for (int i = 0; i < FScriptPgCtrl->count(); ++i)
    if (FScriptPgCtrl->widget(i)->property(kTag).toInt() == StorageID) return FScriptPgCtrl->widget(i);
  return nullptr;
}

QTextEdit* TScrView::GetEditForID(std::uint16_t StorageID) const {
  QWidget* page = GetPageForID(StorageID);
  // Marks may only be drawn in a file that was added before; an unknown ID raises.
  if (!page) throw Exception(Format("%s.GetEditForID: internal error", ClassName()));
  return page->findChild<QTextEdit*>();
}

QTextEdit* TScrView::ActivateEdit(std::uint16_t StorageID) {
  QTextEdit* edit = GetEditForID(StorageID);
  // The text view was created as a child of its page, so its parent is the tab to show.
  FScriptPgCtrl->setCurrentWidget(edit->parentWidget());
  return edit;
}

void TScrView::SelectNextInstruction(const TScriptSelection* Selection) {
  QTextEdit* edit = ActivateEdit(Selection->FStorageID);
  SetStyle(edit, Selection->FNISel, true);
  // Works because StyleRange left the caret at the start of the instruction.
  edit->ensureCursorVisible();
}

void TScrView::DeselectNextInstruction(const TScriptSelection* Selection) {
  QTextEdit* edit = ActivateEdit(Selection->FStorageID);
  SetStyle(edit, Selection->FNISel, false);
  // The text gets its colour back according to its breakpoint, which also replaces the grey of a
  // disabled instruction.
  const bool breakpoint = Selection->BreakSet(Selection->FNISel.Pos);
  SetColor(edit, Selection->FNISel, breakpoint ? QColor(Qt::red) : QColor(Qt::black));
}

void TScrView::DisableNextInstruction(const TScriptSelection* Selection) {
  SetColor(ActivateEdit(Selection->FStorageID), Selection->FNISel, palette().color(QPalette::Disabled, QPalette::Text));
}

void TScrView::DeselectBreak(const TScriptSelection* Selection) {
  // When the next instruction is marked disabled, the text goes back to grey instead of black.
  // BrkIndex must still name a break of this selection when the event arrives.
  const bool disabled = Selection->FNISel.UserData == TTextSelection::kMarkDisabled;
  SetColor(ActivateEdit(Selection->FStorageID), *Selection->GetBrkSel(FScrModel->BrkIndex()),
           disabled ? palette().color(QPalette::Disabled, QPalette::Text) : QColor(Qt::black));
}

void TScrView::SelectBreak(const TScriptSelection* Selection) {
  SetColor(ActivateEdit(Selection->FStorageID), *Selection->GetBrkSel(FScrModel->BrkIndex()), QColor(Qt::red));
}

void TScrView::ScrModelChange(TScrModel* Sender) {
  // Accepts events only from the model now set, which also guarantees that FScrModel is not null
  // in the handlers below.
  if (!Sender || Sender != FScrModel) throw Exception(Format("%s.ScrModelChange: internal error", ClassName()));
  const TScriptSelection* selection = FScrModel->GetScrSel(FScrModel->StorageID());
  // The marks' states name a file: one without a selection has no tab to draw in.
  const auto marks = [&] {
    // Checked only when a mark is drawn, since states such as smsClear may come with no selection
    // at all.
    if (!selection) throw Exception(Format("%s.GetEditForID: internal error", ClassName()));
    return selection;
  };
  switch (FScrModel->GetState()) {
    // A new session: the tabs of the last one go, the keys wait for the script, and a window that
    // was closed is shown again.
    case smsClear:
      ClearTabs();
      EnableKeys(false);
      TileDbgViews();
      show();
      FStatusPanel->clear();
      SetCaption();
      break;
    case smsAddFile:
      AddTabSheet();
      break;
    case smsWaitForStep:
    case smsRun:
      // Off while the script runs, so that no step or run can be asked for until it stops again.
      EnableKeys(false);
      break;
    case smsStepDone:
      // The views are filled before the keys come on, so the user decides on the state just
      // reached.
      RefreshDbgViews();
      EnableKeys(true);
      break;
    case smsRefreshDbgViews:
      RefreshDbgViews();
      break;
    case smsRunDone:
      // The final state stays on view, but there is nothing left to step through.
      RefreshDbgViews();
      EnableKeys(false);
      break;
    case smsWaitForKey:
      EnableKeys(true);
      break;
    case smsSelectNextInstruction:
      SelectNextInstruction(marks());
      break;
    case smsDeselectNextInstruction:
      DeselectNextInstruction(marks());
      break;
    case smsDisableNextInstruction:
      DisableNextInstruction(marks());
      break;
    case smsDeselectBreak:
      DeselectBreak(marks());
      break;
    case smsSelectBreak:
      SelectBreak(marks());
      break;
    case smsSetStatusLine:
      FStatusPanel->setText(AnsiToQString(FScrModel->StatusLine()));
      break;
  }
}

}  // namespace vt
