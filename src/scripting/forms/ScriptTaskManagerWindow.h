// The "Script task manager" window: the running script tasks with their number, script
// and interpreter state, and "Abort task" for the selected one after a warning. A task of
// its own on the main scheduler rebuilds the list at once when a task comes or goes or
// the window is shown, and every second while it is shown; the task manager's notice
// only wakes it.
#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>

#include "runtime/tasks/Tasks.h"

class QPushButton;
class QTreeWidget;

namespace vt {

class TScriptTaskManager;

class TScrTaManForm : public QWidget {
 public:
  // Needs the main scheduler and the script task manager.
  TScrTaManForm();
  ~TScrTaManForm() override;

  void UpdateScriptTaskList(TScriptTaskManager& Manager);
  void AbortBitBtnClick();

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void FormCreate();
  void FormDestroy();
  void TaskListChanged(TScriptTaskManager* Sender);
  void Work();
  // Path to fit Width pixels of the list's font, inner folders given up first.
  QString ShortenedName(const QString& Path, int Width) const;

  QTreeWidget* FScriptTaskList;
  QPushButton* FAbortBitBtn;
  std::unique_ptr<TMxTask> WorkTask;
  std::uint8_t WorkState = 0;
  std::unique_ptr<TMxSignal> WorkSignal;
  std::int32_t UpdateTime = 0;
};

}  // namespace vt
