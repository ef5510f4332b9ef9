// See TextBox.h.
#include "runtime/pagelayout/TextBox.h"

#include <algorithm>
#include <string>

#include "runtime/pagelayout/Context.h"
#include "runtime/pagelayout/LayoutLimits.h"
#include "runtime/pagelayout/TabList.h"

namespace vt {

namespace {

// The frame an item is for the layout: a visible box or any other frame; null for an
// invisible box and for every item that is not a frame.
TPLFrame* PlacedFrame(TPLObject* Item) {
  if (TPLClipBox* box = AsClipBox(Item)) return box->FVisible ? box : nullptr;
  return AsFrame(Item);
}

}  // namespace

TPLTextBox::TPLTextBox(int ALeft, int ATop, int AWidth, int AHeight) {
  SetX(ALeft);
  SetY(ATop);
  FWidth = AWidth;
  FHeight = AHeight;
}

TPLTextBox::~TPLTextBox() = default;

void TPLTextBox::AddFrame(TPLFrame* AFrame) { FItems->Add(AFrame); }

TPLText* TPLTextBox::AddWord(std::string_view AText) {
  auto* word = new TPLText(0, 0, AText);
  word->FFontIndex = FFontIndex;
  word->FVertAlign = tvaBase;
  FItems->Add(word);
  return word;
}

void TPLTextBox::AddText(std::string_view AText) {
  std::string word;
  const auto endWord = [&] {
    if (!word.empty()) AddWord(word);
    word.clear();
  };
  const auto put = [&](char C) {
    if (static_cast<int>(word.size()) < PLMaxWordLength) word += C;
  };
  bool escape = false;
  for (const char c : AText) {
    if (escape) {
      escape = false;
      switch (c) {
        case '\\': put('\\'); break;
        case '_': put(' '); break;
        case 'n': endWord(), AddBreak(); break;
        case 't': endWord(), AddTabs(1); break;
        default: break;  // an unknown escape is dropped whole
      }
      continue;
    }
    switch (c) {
      case ' ': endWord(); break;
      case '\t': endWord(), AddTabs(1); break;
      case '\r': endWord(), AddBreak(); break;
      case '\\': escape = true; break;
      default: put(c); break;
    }
  }
  endWord();
}

void TPLTextBox::AddTabs(int ACount) {
  for (int i = 0; i < ACount; ++i) FItems->Add(new TPLHorzTab);
}

void TPLTextBox::AddBreak() { FItems->Add(new TPLLineBreak); }

void TPLTextBox::NewPage() { FItems->Add(new TPLPageBreak); }

TPLTabList* TPLTextBox::GetHorzTabs() {
  if (!FHorzTabs) FHorzTabs.Assign(new TPLTabList);
  return FHorzTabs.get();
}

void TPLTextBox::SetHorzTabs(TPLTabList* Tabs) { FHorzTabs.Assign(Tabs); }

void TPLTextBox::Clear() {
  TPLClipBox::Clear();
  FHorzTabs.reset();
}

void TPLTextBox::DrawItems(TPLContext& Context) { FItems->Execute(gaDraw, Context); }

void TPLTextBox::ArrangeItems(TPLContext&) {
  ClearPages();
  TTextBoxRenderData data;
  const int width = GetClientWidth();
  const int count = FItems->GetCount();
  while (data.WorkIndex < count) {
    FItems->Prefetch(data.WorkIndex + 8);
    SelectItem(data);
    ProcessItem(data, width);
    if (data.LineBreakRequest || data.WorkHorzPos > width) {
      // An item that does not fit starts the next line, unless it starts this one.
      if (data.RepeatCurrentItem && data.LineStart < data.WorkIndex)
        --data.WorkIndex;
      else
        CountItemHeight(data);
      FinishLine(data);
      data.RepeatCurrentItem = false;
      data.LineBreakRequest = false;
    } else {
      CountItemHeight(data);
    }
    if (data.WorkIndex == count - 1) FinishLine(data);
    ++data.WorkIndex;
  }
  FContentHeight = data.WorkVertPos;
  FContentWidth = width;
  FinishPage(data);
}

void TPLTextBox::SelectItem(TTextBoxRenderData& Data) const {
  TPLObject* item = FItems->Item(Data.WorkIndex);
  Data.CurrentItem = item;
  switch (item->Kind()) {
    case TPLObject::okFrame:
    case TPLObject::okClipBox: Data.CurrentItemType = PlacedFrame(item) ? citFrame : citIgnore; break;
    case TPLObject::okHorzTab: Data.CurrentItemType = citHorzTab; break;
    case TPLObject::okPageBreak: Data.CurrentItemType = citPageBreak; break;
    // line breaks, and a finished table after its last row
    default: Data.CurrentItemType = citLineBreak; break;
  }
}

void TPLTextBox::ProcessItem(TTextBoxRenderData& Data, int ClientWidth) const {
  switch (Data.CurrentItemType) {
    case citFrame: {
      auto* frame = static_cast<TPLFrame*>(Data.CurrentItem);
      const int x = Data.WorkHorzPos + Data.WorkSpace;
      frame->SetX(x);
      if (x + frame->FWidth <= ClientWidth) {
        Data.WorkHorzPos = x + frame->FWidth;
        Data.WorkSpace = frame->FSpace;
      } else {
        Data.RepeatCurrentItem = true;
        Data.LineBreakRequest = true;
        Data.WorkSpace = 0;
      }
      break;
    }
    case citHorzTab:
      if (!FHorzTabs) break;
      {
        TTextHorzAlign alignment;  // the stop's alignment is not applied
        FHorzTabs->NextPosition(Data.WorkHorzPos, alignment);
      }
      Data.WorkSpace = 0;
      if (Data.WorkHorzPos > ClientWidth) Data.LineBreakRequest = true;
      break;
    case citPageBreak:
      Data.PageBreakRequest = true;
      [[fallthrough]];
    case citLineBreak:
      Data.LineBreakRequest = true;
      Data.WorkSpace = 0;
      break;
    case citIgnore: break;
  }
}

void TPLTextBox::CountItemHeight(TTextBoxRenderData& Data) {
  if (Data.CurrentItemType != citFrame) return;
  const auto* frame = static_cast<const TPLFrame*>(Data.CurrentItem);
  Data.BaseHeight = std::max(Data.BaseHeight, frame->FBase);
  Data.LineHeight = std::max(Data.LineHeight, frame->FHeight);
}

void TPLTextBox::FinishLine(TTextBoxRenderData& Data) {
  // A line that does not fit goes to the next page; not when the page is still empty
  // (a line taller than the page would leave a blank page) nor for a line of no height.
  const int room = GetClientHeight();
  if (Data.LineHeight > 0 && Data.WorkVertPos > Data.PageTop &&
      Data.WorkVertPos - Data.PageTop + Data.LineHeight > room)
    FinishPage(Data);
  // Words hang on one baseline; boxes (base 0) hang from the line's top.
  const int last = std::min(Data.WorkIndex, FItems->GetCount() - 1);
  const TPLFrame* lastFrame = nullptr;
  for (int i = Data.LineStart; i <= last; ++i)
    if (TPLFrame* frame = PlacedFrame(FItems->Item(i))) {
      frame->SetY(Data.WorkVertPos + Data.BaseHeight);
      lastFrame = frame;
    }
  if (lastFrame) {
    const int free = GetClientWidth() - (lastFrame->FLeft + lastFrame->FWidth);
    const int indent = FHorzAlign == thaCenter ? free / 2 : FHorzAlign == thaRight ? free : 0;
    if (indent > 0)
      for (int i = Data.LineStart; i <= last; ++i)
        if (TPLFrame* frame = PlacedFrame(FItems->Item(i))) frame->FLeft += indent;
  }
  if (Data.LineHeight > room) FinishTallLine(Data, last);
  Data.WorkVertPos += Data.LineHeight;
  Data.LineHeight = 0;
  Data.BaseHeight = 0;
  Data.WorkHorzPos = 0;
  Data.WorkSpace = 0;
  Data.LineStart = Data.WorkIndex + 1;
  if (Data.PageBreakRequest) {
    FinishPage(Data);
    Data.PageBreakRequest = false;
  }
}

void TPLFlowPage::Execute(TGraphicAction Action, TPLContext& Context) {
  if (Action != gaDraw) return;
  const QPoint saved = Context.ShiftLogicalOffset(0, -FShift);
  if (FClipHeight > 0) Context.SetClipRect(0, FShift, FClipWidth, FShift + FClipHeight);
  for (int i = FFirst; i <= FLast; ++i) FItems->Item(i)->Execute(gaDraw, Context);
  if (FClipHeight > 0) Context.CancelClipping();
  Context.RestoreLogicalOffset(saved);
}

TPLFlowBox::~TPLFlowBox() = default;

void TPLFlowBox::DrawItems(TPLContext& Context) {
  const int index = Context.FCurrentPageIndex;
  if (index >= 0 && index < GetPageCount()) FPages[index]->Execute(gaDraw, Context);
}

void TPLFlowBox::Clear() {
  ClearPages();
  TPLTextBox::Clear();
}

// The page ends before the current line; the next one starts at the top.
void TPLFlowBox::FinishPage(TTextBoxRenderData& Data) {
  FPages.emplace_back(new TPLFlowPage(FItems.get(), FNextPageFirst, Data.LineStart - 1, Data.PageTop));
  FNextPageFirst = Data.LineStart;
  Data.WorkVertPos = 0;
  Data.PageTop = 0;
}

namespace {

// The vertical extents, from Top down, of what may not be cut: the lines of text inside
// the boxes on a line (their items), or a frame as a whole.
void CollectExtents(const TPLFrame& Frame, int Top, std::vector<std::pair<int, int>>& Extents) {
  const int top = Top + Frame.FTop;
  const auto* box = dynamic_cast<const TPLClipBox*>(&Frame);
  if (!box || box->FItems->GetCount() == 0) {
    Extents.emplace_back(top, top + Frame.FHeight);
    return;
  }
  const int inner = top + (box->FBorder ? box->FBorder->FTopSpace : 0);
  for (int i = 0; i < box->FItems->GetCount(); ++i)
    if (const TPLFrame* item = PlacedFrame(box->FItems->Item(i))) CollectExtents(*item, inner, Extents);
}

// The lowest place at most Room below From that cuts no extent; a part that is taller than
// Room on its own is cut at Room.
int CutBelow(const std::vector<std::pair<int, int>>& Extents, int From, int Room) {
  int cut = From + Room;
  for (bool moved = true; moved;) {
    moved = false;
    for (const auto& [top, bottom] : Extents)
      if (top > From && top < cut && cut < bottom) {
        cut = top;
        moved = true;
      }
  }
  return cut > From ? cut : From + Room;
}

}  // namespace

void TPLFlowBox::FinishTallLine(TTextBoxRenderData& Data, int Last) {
  // Boxes (table rows, plots) go on over the pages; a line of words taller than a page
  // stays on its own, as it could not be cut but through its letters.
  std::vector<std::pair<int, int>> extents;
  bool boxes = false;
  for (int i = Data.LineStart; i <= Last; ++i)
    if (const TPLFrame* frame = PlacedFrame(FItems->Item(i))) {
      boxes = boxes || dynamic_cast<const TPLClipBox*>(frame);
      CollectExtents(*frame, 0, extents);
    }
  if (!boxes) return;
  const int room = GetClientHeight();
  const int bottom = Data.WorkVertPos + Data.LineHeight;
  for (int from = Data.WorkVertPos;;) {
    const int cut = CutBelow(extents, from, room);
    if (cut >= bottom) {
      // The last part shares its page with the lines that follow.
      Data.PageTop = from;
      return;
    }
    FPages.emplace_back(new TPLFlowPage(FItems.get(), FNextPageFirst, Last, from, GetClientWidth(), cut - from));
    FNextPageFirst = Data.LineStart;
    from = cut;
  }
}

}  // namespace vt
