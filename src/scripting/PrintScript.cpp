// The PrintService script class; see PrintScript.h.
#include "scripting/PrintScript.h"

#include "platform/Format.h"
#include "runtime/pagelayout/Canvas.h"
#include "runtime/pagelayout/PrintDialog.h"
#include "runtime/pagelayout/TextBox.h"
#include "scripting/ScriptingLimits.h"
#include "sl/interpreter/ScriptQuestion.h"

namespace vt {

namespace {

// Holds one print document for a script object and passes the script's calls on to it. CreateDoc
// lets the user pick a printer and then builds the print context and the document on it;
// DestroyDoc drops all three together. The other calls reach the document through Document, or the
// text box of the current section through Section, and do nothing more when these return null
// after raising the error. FSection, one of the values below, decides which box receives texts,
// tabs, breaks, alignment and font.
enum : std::int32_t { kHeader = 0, kBody = 1, kFooter = 2 };
// The print dialog's answers.
enum : std::int32_t { kDeclined = 1, kChosen = 2 };

// The script's style digits: 0x001 bold, 0x010 italic, 0x100 underline.
TFontStyles ScriptFontStyle(std::int64_t Style) {
  // The digits are hexadecimal, so 0x101 gives bold and underline, while a decimal 101 (0x65)
  // gives bold alone. Other bits are ignored.
  TFontStyles styles = 0;
  if (Style & 0x001) styles |= fsBold;
  if (Style & 0x010) styles |= fsItalic;
  if (Style & 0x100) styles |= fsUnderline;
  return styles;
}

}  // namespace

// The dialog is asked outside the script's step (see ScriptQuestion.h); the method runs
// again with its answer. The dialog shares the printer: the object may go while it is open.
void TPrintScriptObject::CreateDoc(TContextInterface* Ci) {
  if (GetUserValue(Ci) == 0) {
    if (FPrintDoc) return;
    FPrinter = std::make_shared<QPrinter>(QPrinter::HighResolution);
    // The closure holds a reference of its own to the printer and does not capture this, so the
    // dialog can finish after the object has gone.
    auto ask = [printer = FPrinter] { return ExecutePrintDialog(*printer) ? kChosen : kDeclined; };
    // False ends this run, and the answer is taken in a later one; true goes straight on to take
    // it.
    if (!AskOutsideSlice(Ci, std::move(ask))) return;
  }
  if (TakeAnswer(Ci) != kChosen) {
    // Without a printer or document left over, the next CreateDoc starts afresh with a new dialog.
    FPrinter.reset();
    return PushBoolean(Ci, false);
  }
  // A section chosen for an earlier document must not carry over: new text starts in the body.
  FSection = kBody;
  FPrintContext = std::make_unique<TPLPrintContext>(*FPrinter);
  FPrintContext->Setup(kPrintUnitsPerMillimetre);
  FPrintDoc = TRef<TPLDocument>(new TPLDocument);
  FPrintContext->SetDocument(FPrintDoc.get());
  // The page size is read after Setup has set the scale, so the page, the borders and the header
  // space share one unit.
  FPrintDoc->FWidth = FPrintContext->FPageSize.x();
  FPrintDoc->FHeight = FPrintContext->FPageSize.y();
  FPrintDoc->FLeftBorder = FPrintDoc->FRightBorder = kPrintBorder;
  FPrintDoc->FTopBorder = FPrintDoc->FBottomBorder = kPrintBorder;
  FPrintDoc->FHeaderSpace = FPrintDoc->FFooterSpace = kPrintHeaderSpace;
  FPrintDoc->FAutoTabSize = kPrintTabSize;
  PushBoolean(Ci, true);
}

// May be called at any time and more than once, since resetting an empty pointer does nothing; the
// destructor relies on this after a script's own call.
void TPrintScriptObject::DestroyDoc() {
  // The context goes first: it aborts its job on the printer and lets the document go.
  FPrintContext.reset();
  FPrintDoc = nullptr;
  FPrinter.reset();
}

// Raising the error does not leave the method: null comes back, and each caller must test for it.
TPLDocument* TPrintScriptObject::Document(TContextInterface* Ci, const char* Method) {
  if (!FPrintDoc) RaiseStandardException(Ci, Format("PrintService.%s: no document, call CreateDoc first", Method));
  return FPrintDoc.get();
}

TPLTextBox* TPrintScriptObject::Section(TContextInterface* Ci, const char* Method) {
  TPLDocument* doc = Document(Ci, Method);
  if (!doc) return nullptr;
  if (FSection == kHeader) return doc->FHeader.get();
  if (FSection == kFooter) return doc->FFooter.get();
  // The body is the default for every value of FSection but the header's and the footer's.
  return doc->GetBodyTextBox();
}

void TPrintScriptObject::BeginPrint(TContextInterface* Ci) {
  // Testing the document is enough for the context too, as both are made in CreateDoc and dropped
  // in DestroyDoc.
  if (Document(Ci, "BeginPrint")) FPrintContext->BeginPrint();
}

void TPrintScriptObject::AbortPrint(TContextInterface* Ci) {
  if (Document(Ci, "AbortPrint")) FPrintContext->AbortPrint();
}

void TPrintScriptObject::FinishPrint(TContextInterface* Ci) {
  if (Document(Ci, "FinishPrint")) FPrintContext->FinishPrint(nullptr);
}

void TPrintScriptObject::AddText(TContextInterface* Ci) {
  const AnsiString text = PopString(Ci);
  if (TPLTextBox* box = Section(Ci, "AddText")) box->AddText(text);
}

void TPrintScriptObject::AddWord(TContextInterface* Ci) {
  const AnsiString text = PopString(Ci);
  if (TPLTextBox* box = Section(Ci, "AddWord")) box->AddWord(text);
}

void TPrintScriptObject::AddBreak(TContextInterface* Ci) {
  if (TPLTextBox* box = Section(Ci, "AddBreak")) box->AddBreak();
}

void TPrintScriptObject::SetFont(TContextInterface* Ci) {
  const auto index = static_cast<int>(PopLongint(Ci));
  // The index is kept in the section's own box, so header, body and footer each have their own
  // current font.
  if (TPLTextBox* box = Section(Ci, "SetFont")) box->FFontIndex = index;
}

void TPrintScriptObject::CreateFont(TContextInterface* Ci) {
  // Arguments come off in reverse order: for CreateFont(name, 12, 0x011) the style is popped
  // first, then 12, then the name, which gives bold italic. The font's number is pushed only when
  // there is a document.
  const std::int64_t style = PopLongint(Ci);
  const auto size = static_cast<int>(PopLongint(Ci));
  const AnsiString name = PopString(Ci);
  if (TPLDocument* doc = Document(Ci, "CreateFont"))
    PushLongint(Ci, doc->CreateFont(name, size, ScriptFontStyle(style)));
}

void TPrintScriptObject::ClearFont(TContextInterface* Ci) {
  if (TPLDocument* doc = Document(Ci, "ClearFont")) doc->ClearFont();
}

void TPrintScriptObject::SetSection(TContextInterface* Ci) {
  // Compared in 64 bits before narrowing: 0 is the header, 2 the footer, and 1, 7 or 4294967296
  // the body. Narrowed first, the last would become 0, the header.
  const std::int64_t section = PopLongint(Ci);
  if (Document(Ci, "SetSection"))
    FSection = section == kHeader || section == kFooter ? static_cast<std::int32_t>(section) : kBody;
}

void TPrintScriptObject::SetHorzAlign(TContextInterface* Ci) {
  // No number is refused: 1 centres, 2 aligns right, and others such as 0 or -1 align left.
  const std::int64_t align = PopLongint(Ci);
  if (TPLTextBox* box = Section(Ci, "SetHorzAlign"))
    box->FHorzAlign = align == 1 ? thaCenter : align == 2 ? thaRight : thaLeft;
}

void TPrintScriptObject::AddTabs(TContextInterface* Ci) {
  const auto count = static_cast<int>(PopLongint(Ci));
  if (TPLTextBox* box = Section(Ci, "AddTabs")) box->AddTabs(count);
}

const std::vector<TPrintScriptClass::TMethod>& TPrintScriptClass::Methods() const {
  using TObj = TPrintScriptObject;
  static const std::vector<TMethod> methods = {
      {"CreateDoc", [](TObj& self, TContextInterface* ci) { self.CreateDoc(ci); }},
      {"DestroyDoc", [](TObj& self, TContextInterface*) { self.DestroyDoc(); }},
      {"BeginPrint", [](TObj& self, TContextInterface* ci) { self.BeginPrint(ci); }},
      {"AbortPrint", [](TObj& self, TContextInterface* ci) { self.AbortPrint(ci); }},
      {"FinishPrint", [](TObj& self, TContextInterface* ci) { self.FinishPrint(ci); }},
      {"AddText", [](TObj& self, TContextInterface* ci) { self.AddText(ci); }},
      {"AddWord", [](TObj& self, TContextInterface* ci) { self.AddWord(ci); }},
      {"AddBreak", [](TObj& self, TContextInterface* ci) { self.AddBreak(ci); }},
      {"SetFont", [](TObj& self, TContextInterface* ci) { self.SetFont(ci); }},
      {"CreateFont", [](TObj& self, TContextInterface* ci) { self.CreateFont(ci); }},
      {"ClearFont", [](TObj& self, TContextInterface* ci) { self.ClearFont(ci); }},
      {"SetSection", [](TObj& self, TContextInterface* ci) { self.SetSection(ci); }},
      {"SetHorzAlign", [](TObj& self, TContextInterface* ci) { self.SetHorzAlign(ci); }},
      {"AddTabs", [](TObj& self, TContextInterface* ci) { self.AddTabs(ci); }},
  };
  return methods;
}

}  // namespace vt
