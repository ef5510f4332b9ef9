// The script class "LogMemo": each object owns one "Script window" that the script logs
// into, sets fonts, colours, status and progress on. "Close" lets the window go; after
// it the methods find no window and do nothing, some leaving their argument on the
// stack as scripts have always seen. GUI thread only.
#pragma once

#include <QPointer>

#include "scripting/forms/ScriptLogWindow.h"
#include "sl/interpreter/NativeScriptClass.h"

namespace vt {

class TLogMemoScriptObject {
 public:
  TLogMemoScriptObject();
  // Frees the window unless the script asked it to remain; a remaining window becomes
  // the user's, who closes it.
  ~TLogMemoScriptObject();
  TLogMemoScriptObject(const TLogMemoScriptObject&) = delete;
  TLogMemoScriptObject& operator=(const TLogMemoScriptObject&) = delete;

  // The window, none after "Close" (or once the user closed a window nobody owns).
  TScrLogForm* Window() const { return MemoForm; }
  void Close();
  // Pops a font property into the visible log's attributes (the argument stays when
  // there is no window).
  void SetFontName(TContextInterface* Context);
  void SetFontSize(TContextInterface* Context);
  void SetFontStyle(TContextInterface* Context);
  void SetFontColor(TContextInterface* Context);
  void SetSize(TContextInterface* Context);
  void SetPosition(TContextInterface* Context);
  void GetSize(TContextInterface* Context) const;
  void GetPosition(TContextInterface* Context) const;
  void AbortOnWindowClose(TContextInterface* Context);

  bool FRemain = false;
  // The run of the script that asked to be aborted when the user closes the window; cut
  // once that run ended.
  TContextLink FContext;

 private:
  QPointer<TScrLogForm> MemoForm;
};

class TLogMemoScriptClass : public TNativeScriptClass<TLogMemoScriptObject> {
 protected:
  const std::vector<TMethod>& Methods() const override;
};

}  // namespace vt
