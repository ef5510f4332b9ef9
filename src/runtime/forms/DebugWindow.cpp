// The debug window; see DebugWindow.h.
#include "runtime/forms/DebugWindow.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

#include "platform/AtomicFile.h"
#include "platform/Dialogs.h"
#include "platform/PathResolver.h"

namespace vt {

namespace {

// A panel whose controls stand in a row, left to right.
QHBoxLayout* NewPanel(QWidget* Parent, const char* Name) {
  // The caller gets the row, not the panel; the panel is reached again through the row's
  // parentWidget(), which is how the constructor puts it into the window.
  auto* panel = new QWidget(Parent);
  panel->setObjectName(QString::fromLatin1(Name));
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(4, 4, 4, 4);
  return row;
}

template <class Control>
Control* AddControl(QHBoxLayout* Row, const char* Name, const char* Caption) {
  // Control needs a constructor taking a text and a parent, as QPushButton and QCheckBox have. The
  // panel is the parent and so deletes the control.
  auto* control = new Control(QString::fromLatin1(Caption), Row->parentWidget());
  control->setObjectName(QString::fromLatin1(Name));
  Row->addWidget(control);
  return control;
}

}  // namespace

TDebugWindow::TDebugWindow(const TDebugLineBuffer* Earlier) : QWidget(nullptr, Qt::Window) {
  setObjectName("DebugWindow");
  setWindowTitle("Debug Window");
  setProperty("HelpKeyword", QStringLiteral("Debug Window"));
  resize(720, 480);

  QHBoxLayout* top = NewPanel(this, "TopPanel");
  struct TButton {
    const char* Name;
    const char* Caption;
    void (TDebugWindow::*Click)();
  };
  // Object name, caption and handler of each button, in the order they stand in the row.
  const TButton buttons[] = {{"Button1", "Clear", &TDebugWindow::Button1Click},
                             {"BtSave", "Save...", &TDebugWindow::BtSaveClick},
                             {"Button5", "Go to Top", &TDebugWindow::Button5Click},
                             {"Button4", "Go to Bottom", &TDebugWindow::Button4Click},
                             {"Button7", "Show/Hide Status Request", &TDebugWindow::BtFilterClick}};
  for (const TButton& b : buttons)
    connect(AddControl<QPushButton>(top, b.Name, b.Caption), &QPushButton::clicked, this, b.Click);
  FCheckBox1 = AddControl<QCheckBox>(top, "CheckBox1", "Enable Debug Mode");
  // clicked comes from the user's click, not from setChecked, so showEvent can set the box without
  // running CheckBox1Click.
  connect(FCheckBox1, &QCheckBox::clicked, this, &TDebugWindow::CheckBox1Click);
  top->addStretch();

  FDebugOutput1 = new QPlainTextEdit(this);
  FDebugOutput1->setObjectName("DebugOutput1");
  FDebugOutput1->setReadOnly(true);
  FDebugOutput1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FDebugOutput1->setPlainText("Debug Window");
  // Earlier may be null. Its lines go below the "Debug Window" line and are copied, so the buffer
  // is not needed after the constructor.
  if (Earlier)
    for (const AnsiString& line : Earlier->Lines()) AppendLine(line);

  QHBoxLayout* bottom = NewPanel(this, "BottomPanel");
  FStayOnTopChkBox = AddControl<QCheckBox>(bottom, "StayOnTopChkBox", "Stay on Top");
  connect(FStayOnTopChkBox, &QCheckBox::clicked, this, &TDebugWindow::StayOnTopChkBoxClick);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(top->parentWidget());
  layout->addWidget(FDebugOutput1, 1);
  layout->addWidget(bottom->parentWidget());

  // Registered last, when FDebugOutput1 exists and the earlier lines are in it: LineCount,
  // AppendLine and DeleteOldestLines all use that control.
  if (TDebugManager* manager = DebugManager()) manager->SetDebugMemo(this);
}

TDebugWindow::~TDebugWindow() {
  TDebugManager* manager = DebugManager();
  // Another window may have registered itself since; only this window's own entry is taken back,
  // so that the other keeps its place.
  if (manager && manager->DebugMemo() == this) manager->SetDebugMemo(nullptr);
}

int TDebugWindow::LineCount() const {
  // An empty document still has one block, so blockCount() alone would report 1 where there is no
  // line.
  return FDebugOutput1->document()->isEmpty() ? 0 : FDebugOutput1->document()->blockCount();
}

void TDebugWindow::DeleteOldestLines(int Count) {
  QTextCursor cursor(FDebugOutput1->document());
  cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, Count);
  cursor.removeSelectedText();
}

void TDebugWindow::AppendLine(const AnsiString& Line) { FDebugOutput1->appendPlainText(AnsiToQString(Line)); }

void TDebugWindow::MoveToLine(int Line) {
  // Line counts from 0. The new cursor replaces the control's own, so a selection the user made is
  // lost.
  QTextCursor cursor(FDebugOutput1->document()->findBlockByNumber(Line));
  FDebugOutput1->setTextCursor(cursor);
  FDebugOutput1->ensureCursorVisible();
}

void TDebugWindow::showEvent(QShowEvent* Event) {
  // The mode belongs to the manager and may have changed while the window was hidden, so the box
  // is set from it at each show.
  if (TDebugManager* manager = DebugManager()) FCheckBox1->setChecked(manager->DebugingEnabled());
  QWidget::showEvent(Event);
}

void TDebugWindow::Button1Click() { FDebugOutput1->clear(); }

void TDebugWindow::BtSaveClick() {
  const WideString fileName = ExecuteSaveDialog(u"Debug Text (*.txt)|*.txt", u"txt");
  if (!fileName.empty()) SaveLines(ToQString(fileName));
}

// The shown lines in the 8-bit code page, each ended by CR LF. Written aside and then
// put in place, so that a failure leaves an existing file as it was.
void TDebugWindow::SaveLines(const QString& FileName) {
  AnsiString text;
  // Without this check the single block of an empty document would be saved as a lone CR LF.
  if (LineCount() > 0)
    for (QTextBlock block = FDebugOutput1->document()->begin(); block.isValid(); block = block.next())
      text.append(QStringToAnsi(block.text())).append("\r\n");
  // A failed save ends in a message here, since an exception must not leave a slot and pass
  // through Qt's event loop.
  try {
    WriteFileAtomically(WideToPath(FromQString(FileName)), text);
  } catch (const std::exception& e) {
    ShowMessage(Utf8ToWide(e.what()));
  }
}

void TDebugWindow::Button5Click() { MoveToLine(0); }

// Blocks are numbered from 0, so the last is one below the count; a document has at least one
// block, which keeps the number from going negative.
void TDebugWindow::Button4Click() { MoveToLine(FDebugOutput1->document()->blockCount() - 1); }

void TDebugWindow::BtFilterClick() {
  if (TDebugManager* manager = DebugManager()) manager->Filters().DenyAllowStatusFilter();
}

void TDebugWindow::CheckBox1Click() {
  if (TDebugManager* manager = DebugManager()) manager->SetDebugingEnabled(FCheckBox1->isChecked());
}

void TDebugWindow::StayOnTopChkBoxClick() {
  // Has to be read before the flag changes, as isVisible() is false afterwards and a shown window
  // would stay hidden. A window that was hidden already is not brought up.
  const bool shown = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, FStayOnTopChkBox->isChecked());
  // Changing a window flag hides the window.
  if (shown) show();
}

}  // namespace vt
