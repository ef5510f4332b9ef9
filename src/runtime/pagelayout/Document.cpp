// See Document.h.
#include "runtime/pagelayout/Document.h"

#include "runtime/pagelayout/Context.h"
#include "runtime/pagelayout/TabList.h"

namespace vt {

namespace {

// Every text asks for its font: the kind is read, not the class name compared.
template <class T>
T* CheckedItem(const TPLCollection& List, int Index, TPLObject::TKind Kind) {
  TPLObject* item = List.GetItem(Index);
  // The static_cast below checks nothing itself, so an item of another kind must be stopped here.
  if (item->Kind() != Kind) throw EInvalidCast();
  return static_cast<T*>(item);
}

}  // namespace

TPLDocument::TPLDocument()
    : FFonts(new TPLCollection), FPens(new TPLCollection), FBody(new TPLFlowBox), FHeader(new TPLTextBox),
      FFooter(new TPLTextBox) {
  FHeader->FAutoHeight = true;
  FFooter->FAutoHeight = true;
  FBody->SetHorzTabs(new TPLTabList);
}

TPLDocument::~TPLDocument() { Clear(); }

int TPLDocument::CreateFont(std::string_view Name, int Size, TFontStyles Style) {
  auto* font = new TPLFont(Name, Size, Style);
  // Read before Add, so the index is the new font's place in the list, 0 for the first, and
  // GetFont finds it by that number.
  font->FIndex = FFonts->GetCount();
  FFonts->Add(font);
  return font->FIndex;
}

int TPLDocument::CreatePen(int Width) {
  auto* pen = new TPLPen(Width);
  // The first pen gets index 0, which TPLBorder::Draw takes as no line, so border lines need a
  // later pen.
  pen->FIndex = FPens->GetCount();
  FPens->Add(pen);
  return pen->FIndex;
}

TPLFont* TPLDocument::GetFont(int Index) const { return CheckedItem<TPLFont>(*FFonts, Index, TPLObject::okFont); }

TPLPen* TPLDocument::GetPen(int Index) const { return CheckedItem<TPLPen>(*FPens, Index, TPLObject::okPen); }

void TPLDocument::ClearFont() {
  if (FFonts->GetCount() > 0) FFonts->Delete(0);
}

void TPLDocument::Clear() {
  FBody->Clear();
  FHeader->Clear();
  FFooter->Clear();
  FFonts->Clear();
  FPens->Clear();
}

void TPLDocument::Execute(TGraphicAction Action, TPLContext& Context) {
  const int width = FWidth - FLeftBorder - FRightBorder;
  // Positions and sizes are set only while rendering; drawing uses what the last render left. The
  // heights start again from the configured values each time, and the footer's Y is provisional
  // until PlaceBody.
  if (Action == gaRender) {
    FHeader->SetX(FLeftBorder);
    FHeader->SetY(FTopBorder);
    FHeader->FWidth = width;
    FHeader->FHeight = FHeaderHeight;
    FFooter->SetX(FLeftBorder);
    FFooter->SetY(FHeight - FBottomBorder - FFooterHeight);
    FFooter->FWidth = width;
    FFooter->FHeight = FFooterHeight;
  }
  // Fonts first, so that the texts measure with sized fonts.
  FFonts->Execute(Action, Context);
  FPens->Execute(Action, Context);
  FHeader->Execute(Action, Context);
  FFooter->Execute(Action, Context);
  // Has to wait for the header and footer to render, and to come before the body lays itself out
  // in the frame set here.
  if (Action == gaRender) PlaceBody();
  FBody->Execute(Action, Context);
}

// Between header and footer, whose heights the render has just found.
void TPLDocument::PlaceBody() {
  // The body fills the room left over; with automatic height its content would replace the height
  // set below.
  FBody->FAutoHeight = false;
  FBody->GetHorzTabs()->FAutoTab = FAutoTabSize;
  const int top = FTopBorder + FHeader->FHeight + FHeaderSpace;
  FBody->SetY(top);
  // With FHeight 1000, borders of 50, header 100, footer 80 and both spaces 10, top is 160 and the
  // body is 700 high. It ends at 860, 10 above the footer at 870.
  FBody->FHeight = FHeight - top - FFooterSpace - FFooter->FHeight - FBottomBorder;
  FBody->SetX(FLeftBorder);
  FBody->FWidth = FWidth - FLeftBorder - FRightBorder;
  // Keeps the footer's lower edge on the bottom border, so a footer that grew while rendering
  // extends upward.
  FFooter->SetY(FHeight - FBottomBorder - FFooter->FHeight);
}

}  // namespace vt
