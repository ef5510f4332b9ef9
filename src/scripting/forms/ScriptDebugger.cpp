// The script debugger; see ScriptDebugger.h.
#include "scripting/forms/ScriptDebugger.h"

#include <QCoreApplication>

#include "scripting/ScriptTask.h"
#include "scripting/forms/ScriptDebuggerWindow.h"

namespace vt {

// Joins a model to the window that draws it. Calls from the task and the interpreter go to the
// model, whose OnChange then makes the window redraw, so the two must be linked before the first
// call.
TScriptDebugger::TScriptDebugger() : DebuggerModel(std::make_unique<TScrModel>()), FDebuggerForm(new TScrView()) {
  FDebuggerForm->SetScrModel(DebuggerModel.get());
  DebuggerModel->OnChange = [form = FDebuggerForm](TScrModel* Sender) { form->ScrModelChange(Sender); };
}

TScriptDebugger::~TScriptDebugger() {
  // The window may outlive the model, so both ways between them are cut before the members are
  // destroyed.
  DebuggerModel->OnChange = nullptr;
  FDebuggerForm->SetScrModel(nullptr);
  if (!FDebuggerForm->isVisible()) {
    delete FDebuggerForm;
    return;
  }
  // Shown: it keeps its contents until the user closes it, or the program ends.
  FDebuggerForm->setAttribute(Qt::WA_DeleteOnClose);
  if (QCoreApplication* app = QCoreApplication::instance())
    QObject::connect(app, &QCoreApplication::aboutToQuit, FDebuggerForm, &QObject::deleteLater);
}

TSLContext* TScriptDebugger::GetContext() { return DebuggerModel->Context(); }

void TScriptDebugger::SetContext(TSLContext* Context) {
  DebuggerModel->SetContext(CheckedCast<TSLContextImplementation>(Context));
}

TScriptTaskInterface* TScriptDebugger::GetScriptTask() { return DebuggerModel->ScrTask(); }

void TScriptDebugger::SetScriptTask(TScriptTaskInterface* Task) {
  // The cast gives null for a null task as well, so passing none also raises.
  auto* task = dynamic_cast<TScriptTask*>(Task);
  if (!task) RaiseInvalidCast();
  DebuggerModel->SetScrTask(task);
}

void InstallScriptDebugger() {
  TScriptDebuggerFactory::Announce([] { return std::make_unique<TScriptDebugger>(); });
}

}  // namespace vt
