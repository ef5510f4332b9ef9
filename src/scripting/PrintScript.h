// The script class "PrintService": a script builds a text document (header, body and
// footer of words, texts, tabs and breaks in fonts of its own) and prints it on the
// printer the user picks in the program's print dialog. Lengths are 1/100 mm. Methods
// that need a document raise a script exception when there is none. GUI thread only.
#pragma once

#include <QPrinter>

#include <memory>

#include "runtime/pagelayout/Document.h"
#include "runtime/pagelayout/PrintContext.h"
#include "sl/interpreter/NativeScriptClass.h"

namespace vt {

class TPrintScriptObject {
 public:
  const char* ClassName() const { return "TPrintScriptObject"; }
  // An open job is aborted, its partial file removed.
  ~TPrintScriptObject() { DestroyDoc(); }

  // Pushes nothing when a document exists; else the dialog's answer.
  void CreateDoc(TContextInterface* Context);
  void DestroyDoc();
  // The methods below raise a script exception without a document; each takes its
  // arguments first, so the stack is the same either way.
  void BeginPrint(TContextInterface* Context);
  void AbortPrint(TContextInterface* Context);
  void FinishPrint(TContextInterface* Context);
  void AddText(TContextInterface* Context);
  void AddWord(TContextInterface* Context);
  void AddBreak(TContextInterface* Context);
  void SetFont(TContextInterface* Context);
  void CreateFont(TContextInterface* Context);
  void ClearFont(TContextInterface* Context);
  void SetSection(TContextInterface* Context);
  void SetHorzAlign(TContextInterface* Context);
  void AddTabs(TContextInterface* Context);

 private:
  // The document, or none after raising the exception for Method.
  TPLDocument* Document(TContextInterface* Context, const char* Method);
  TPLTextBox* Section(TContextInterface* Context, const char* Method);

  std::shared_ptr<QPrinter> FPrinter;
  std::unique_ptr<TPLPrintContext> FPrintContext;
  TRef<TPLDocument> FPrintDoc;
  std::int32_t FSection = 1;
};

class TPrintScriptClass : public TNativeScriptClass<TPrintScriptObject> {
 protected:
  const std::vector<TMethod>& Methods() const override;
};

}  // namespace vt
