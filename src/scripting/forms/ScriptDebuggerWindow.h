// The "Script Debugger" window: the files of a task run in debug mode in tabs, the next
// instruction in bold, breakpoints in red, the interpreter's stacks in tree views, and the
// keys Run, Step Into, Step Over and Toggle Break. It redraws only in answer to its
// model's change events; its keys call the debugged task and the model. Without a model
// (its debugger is gone) it keeps what it shows and its keys do nothing.
#pragma once

#include <QWidget>

#include <array>
#include <memory>

#include "scripting/ScriptDebuggerModel.h"
#include "scripting/forms/Outliner.h"

class QAction;
class QLabel;
class QMenu;
class QTabWidget;
class QTextEdit;
class QTreeWidget;

namespace vt {

class TScrView : public QWidget {
 public:
  static constexpr int kViewCount = 5;

  TScrView();
  const char* ClassName() const { return "TScrView"; }

  // Set by the debugger; nil once the debugger is gone.
  void SetScrModel(TScrModel* Model);
  TScrModel* ScrModel() const { return FScrModel; }

  void ScrModelChange(TScrModel* Sender);
  void TileDbgViews();
  void RefreshDbgViews();
  void EnableKeys(bool Enable);

  void RunActionExecute();
  void StepIntoActionExecute();
  void StepOverActionExecute();
  void ToggleBreakActionExecute();
  // Inverts the check of View item Index, then tiles the views again.
  void ViewMenuHandler(int Index);

  QMenu* PopupMenu() const { return FPopupMenu; }

 protected:
  void closeEvent(QCloseEvent* Event) override;

 private:
  class TViewsPanel;

  void CreateButtonPanel(QWidget* Parent);
  void CreateViews(QWidget* Parent);
  void CreatePopupMenu();
  QAction* NewAction(const char* Name, const char* Caption, Qt::Key Key, void (TScrView::*Execute)());
  void ClearTabs();
  void AddTabSheet();
  QWidget* GetPageForID(std::uint16_t StorageID) const;
  QTextEdit* GetEditForID(std::uint16_t StorageID) const;
  // The tab of StorageID made the active one; its text view.
  QTextEdit* ActivateEdit(std::uint16_t StorageID);
  void SelectNextInstruction(const TScriptSelection* Selection);
  void DeselectNextInstruction(const TScriptSelection* Selection);
  void DisableNextInstruction(const TScriptSelection* Selection);
  void DeselectBreak(const TScriptSelection* Selection);
  void SelectBreak(const TScriptSelection* Selection);
  void SetCaption();
  TScriptTask* Task() const { return FScrModel ? FScrModel->ScrTask() : nullptr; }

  TScrModel* FScrModel = nullptr;
  TOutliner Outliner;
  QWidget* FDbgViews;
  QTabWidget* FScriptPgCtrl;
  QLabel* FStatusPanel;
  std::array<QWidget*, 2 * kViewCount - 1> FViews{};  // by tag: views and splitters
  std::array<QAction*, kViewCount> FViewItems{};
  std::array<QAction*, 4> FKeys{};
  QMenu* FPopupMenu;
};

}  // namespace vt
