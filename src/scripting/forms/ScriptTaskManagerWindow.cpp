// The script task manager window; see ScriptTaskManagerWindow.h.
#include "scripting/forms/ScriptTaskManagerWindow.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/Dialogs.h"
#include "platform/TextConversion.h"
#include "runtime/forms/DataImages.h"
#include "scripting/ScriptTaskManager.h"
#include "scripting/ScriptingLimits.h"
#include "sl/interpreter/Interpreter.h"
#include "sl/interpreter/ScriptTask.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {

// Shows the running script tasks in a list and aborts the selected one once the user confirms.
// UpdateScriptTaskList fills the list, called by Work in the turns of WorkTask; the manager's
// notices and showEvent only make WorkSignal ready, and the wait's time-out refreshes the states
// in between. The abort button goes by the task number in the row's text and looks it up anew in
// the manager, so no task pointer is kept between turns. FormCreate sets up signal, task and
// listener; FormDestroy must take the listener away first.
constexpr int kNameMargin = 12;

// Two interpreter states share "Running", and a value without a case ends as "Unknown".
const char* StateText(TContextState State) {
  switch (State) {
    case isIdle:
      return "Idle";
    case isExecuting:
    case isWaitZero:
      return "Running";
    case isWaiting:
      return "Waiting";
    case isContinuing:
      return "Continuing";
    case isBreakpoint:
      return "Breakpoint";
    case isFinished:
      return "Finished";
  }
  return "Unknown";
}

// Null when no task has the number, which callers must test for.
TScriptTaskInterface* TaskWithID(TScriptTaskManager& Manager, int ID) {
  for (int i = 0; i < Manager.GetCount(); ++i)
    if (Manager.GetTask(i)->GetTaskID() == ID) return Manager.GetTask(i);
  return nullptr;
}

const char16_t* const kAbortQuestion =
    u"WARNING: Terminating a script can cause undesired results including loss of data and program instability. "
    u"Are you sure you want to terminate the script?";

}  // namespace

TScrTaManForm::TScrTaManForm() : QWidget(nullptr, Qt::Window) {
  setObjectName("ScrTaManForm");
  setWindowTitle("Script task manager");
  resize(324, 187);
  move(screen()->availableGeometry().center() - rect().center());
  FScriptTaskList = Named(new QTreeWidget(this), "ScriptTaskList");
  FScriptTaskList->setFrameShape(QFrame::NoFrame);
  FScriptTaskList->setRootIsDecorated(false);
  FScriptTaskList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FScriptTaskList->setSelectionBehavior(QAbstractItemView::SelectRows);
  FScriptTaskList->setHeaderLabels({"ID", "Name", "State"});
  FScriptTaskList->setColumnWidth(0, 40);
  FScriptTaskList->setColumnWidth(1, 200);
  FScriptTaskList->setColumnWidth(2, 80);

  auto* panel = Named(new QWidget(this), "Panel1");
  panel->setFixedHeight(41);
  FAbortBitBtn = Named(new QPushButton("Abort task", panel), "AbortBitBtn");
  FAbortBitBtn->setFixedSize(99, 25);
  FAbortBitBtn->setIcon(DataImage(u"AbortTask.svg"));
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(8, 8, 8, 8);
  row->addStretch();
  row->addWidget(FAbortBitBtn, 0, Qt::AlignTop);
  connect(FAbortBitBtn, &QPushButton::clicked, this, &TScrTaManForm::AbortBitBtnClick);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(FScriptTaskList, 1);
  layout->addWidget(panel);
  FormCreate();
}

TScrTaManForm::~TScrTaManForm() { FormDestroy(); }

// Called last by the constructor, when the list that Work fills exists.
void TScrTaManForm::FormCreate() {
  UpdateTime = kTaskListUpdateTime;
  WorkSignal = std::make_unique<TMxSignal>();
  WorkTask = std::make_unique<TMxTask>("ScrTaMan.FormCreate");
  WorkTask->Start();
  WorkState = 0;
  WorkTask->WaitFor(WorkSignal.get(), UpdateTime);
  WorkTask->OnExecute = [this](TMxTask*) { Work(); };
  // The window's address is the key FormDestroy removes the listener by. A notice uses WorkSignal,
  // so that has to exist before this call.
  TheScriptTaskManager().AddOnChangeListener(this, [this](TScriptTaskManager* Sender) { TaskListChanged(Sender); });
}

// The listener goes first: a notice after the resets would reach a null WorkSignal.
void TScrTaManForm::FormDestroy() {
  if (TScriptTaskManager* manager = ScriptTaskManager()) manager->RemoveOnChangeListener(this);
  // The task leaves the scheduler before the signal it waits on goes.
  WorkTask.reset();
  // Left to the destructor, the members would go in reverse order of declaration, WorkSignal
  // before WorkTask; hence the explicit resets.
  WorkSignal.reset();
}

// Several notices before the task's next turn end in one rebuild.
void TScrTaManForm::TaskListChanged(TScriptTaskManager*) { WorkSignal->SetReady(true); }

void TScrTaManForm::Work() {
  if (WorkState == 0)
    if (TScriptTaskManager* manager = ScriptTaskManager()) UpdateScriptTaskList(*manager);
  // Still ready, the signal would end the next wait at once.
  WorkSignal->SetReady(false);
  // Hidden, the list follows the manager's notices only and is brought up to date as it
  // is shown: the period would wake an idle program for a list nobody sees.
  WorkTask->WaitFor(WorkSignal.get(), isVisible() ? UpdateTime : MxNoTimeout);
}

void TScrTaManForm::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  // The wait set while hidden has no time-out; this ends it, and Work then goes back to the
  // period.
  WorkSignal->SetReady(true);
}

QString TScrTaManForm::ShortenedName(const QString& Path, int Width) const {
  const QFontMetrics metrics = FScriptTaskList->fontMetrics();
  if (metrics.horizontalAdvance(Path) <= Width) return Path;
  QStringList parts = Path.split(QRegularExpression(R"([\\/])"));
  const QChar separator = Path.contains('\\') ? QChar('\\') : QChar('/');
  // The first folder (after the root of a rooted path) and the file stay; the folders
  // between go one by one.
  const int head = parts.first().isEmpty() ? 2 : 1;
  // "C:\a\b\x.sl" has head 1 and is tried as "C:\...\b\x.sl", then "C:\...\x.sl". "/home/u/s/x.sl"
  // splits with an empty first part, so head is 2 and "/home" stays.
  while (parts.size() > head + 1) {
    parts.removeAt(head);
    const QString shorter = QStringList(parts.mid(0, head)).join(separator) + separator + "..." + separator +
                            QStringList(parts.mid(head)).join(separator);
    if (metrics.horizontalAdvance(shorter) <= Width) return shorter;
  }
  // Reached when even the shortest form is too wide, or there was no inner folder to drop: the
  // start of the full path is cut, which keeps the file name's end.
  return metrics.elidedText(Path, Qt::ElideLeft, Width);
}

void TScrTaManForm::UpdateScriptTaskList(TScriptTaskManager& Manager) {
  const int running = Manager.GetCountRunning();
  while (FScriptTaskList->topLevelItemCount() < running) new QTreeWidgetItem(FScriptTaskList, {QString(), {}, {}});
  while (FScriptTaskList->topLevelItemCount() > running) delete FScriptTaskList->takeTopLevelItem(0);
  // The name column's current width less the margin: 200 - 12 = 188 pixels as the window opens.
  const int width = FScriptTaskList->columnWidth(1) - kNameMargin;
  int row = 0;
  // Rows are reused and count only running tasks, so row lags behind i. The bound on row keeps
  // topLevelItem from giving null should more tasks run than were counted.
  for (int i = 0; i < Manager.GetCount() && row < running; ++i) {
    TScriptTaskInterface* task = Manager.GetTask(i);
    if (!task->GetRunning()) continue;
    QTreeWidgetItem* item = FScriptTaskList->topLevelItem(row++);
    item->setText(0, QString::number(task->GetTaskID()));
    // Null for a task without a context as well as for a context of another type; both get the
    // placeholder texts.
    auto* context = dynamic_cast<TSLContextImplementation*>(task->GetContext());
    if (context) {
      item->setText(1, ShortenedName(AnsiToQString(context->FScriptName), width));
      item->setText(2, StateText(context->GetState()));
    } else {
      item->setText(1, "-- no context --");
      item->setText(2, "-");
    }
  }
}

void TScrTaManForm::AbortBitBtnClick() {
  QTreeWidgetItem* row = FScriptTaskList->currentItem();
  TScriptTaskManager& manager = TheScriptTaskManager();
  // The current row need not be selected, so both are tested. Without a selection the number is 0.
  const int id = row && row->isSelected() ? row->text(0).toInt() : 0;
  if (!TaskWithID(manager, id)) return Beep();
  if (MessageDlg(kAbortQuestion, mtWarning, MsgDlgButton(mbYes) | MsgDlgButton(mbNo)) != mrYes) return;
  // The task may have gone while the question was open; numbers are never given twice.
  if (TScriptTaskInterface* task = TaskWithID(manager, id)) task->Abort();
}

}  // namespace vt
