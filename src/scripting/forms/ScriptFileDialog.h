// The script class "FileDialog": the open-file or save-file dialog a script asks the user
// for a file name with. Qt's own dialog, not the desktop's, so that it looks and acts
// the same everywhere. Filters are kept as the scripts know them, description and mask
// joined by "|", and handed to Qt as its "description (mask)" filters. GUI thread only.
#pragma once

#include <QFileDialog>

#include "platform/TextConversion.h"
#include "scripting/forms/ScriptDialogWait.h"
#include "sl/interpreter/NativeScriptClass.h"

namespace vt {

class TScriptFileDialog : public QFileDialog, public TScriptDialogWait {
 public:
  // Pops the type: 0 open, 1 save; else raises "invalid FileDialog type".
  explicit TScriptFileDialog(TContextInterface* Creator);

  // Shows the dialog modally and waits (see ScriptDialogWait.h); then pushes 1 when the
  // user confirmed a file, 0 when cancelled.
  void Execute(TContextInterface* Context);
  // Empties the filters, the default extension and the file name; the title stays.
  void Clear();
  void SetFileName(const AnsiString& Name);
  AnsiString GetFileName() const { return FFileName; }
  // Pops the description, then the mask.
  void AddFilter(TContextInterface* Context);
  // The filter text as scripts see it.
  const AnsiString& Filter() const { return FFilter; }

 private:
  AnsiString FFilter;
  AnsiString FFileName;
};

class TFileDlgScriptClass : public TScriptDialogClass<TScriptFileDialog> {
 protected:
  const std::vector<TMethod>& Methods() const override;
};

}  // namespace vt
