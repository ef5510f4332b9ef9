// Mark-up, line and page layout, tab stops and tables, on the fixed-metrics canvas
// (each character 100 units wide, the font 400 high).
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "LayoutTestUtil.h"
#include "TestUtil.h"
#include "runtime/pagelayout/TabList.h"
#include "runtime/pagelayout/Table.h"
#include "runtime/pagelayout/TextBox.h"

using namespace vt;

namespace {

// The items of a box as words ("w:text") and markers ("tab", "br", "page").
std::vector<std::string> Items(const TPLTextBox& Box) {
  std::vector<std::string> out;
  for (int i = 0; i < Box.FItems->GetCount(); ++i) {
    TPLObject* item = Box.FItems->GetItem(i);
    // The page break is tested before the line break, so an item that passes for both is listed as
    // "page". Other kinds appear under their type name, which makes a surprise readable in the
    // failure message.
    if (auto* text = dynamic_cast<TPLText*>(item))
      out.push_back("w:" + text->FText);
    else if (dynamic_cast<TPLHorzTab*>(item))
      out.push_back("tab");
    else if (dynamic_cast<TPLPageBreak*>(item))
      out.push_back("page");
    else if (dynamic_cast<TPLLineBreak*>(item))
      out.push_back("br");
    else
      out.push_back(typeid(*item).name());
  }
  return out;
}

using Strings = std::vector<std::string>;

}  // namespace

TEST(AddTextTest, MarkUpBecomesWordsTabsAndBreaks) {
  // The doubled backslashes reach AddText as single ones: \_ is a space inside a word, \n a break,
  // \t a tab. Plain spaces only separate words, so neither a run of them nor a trailing one makes
  // an empty word. A real carriage return breaks the line, while the line feed after it stays at
  // the front of the next word.
  struct {
    const char* Text;
    Strings Items;
  } cases[] = {
      {"a  b\\_c\\nd\\te\\\\f", {"w:a", "w:b c", "br", "w:d", "tab", "w:e\\f"}},
      {"one\r\ntwo", {"w:one", "br", "w:\ntwo"}},
      {"x\ty\\q z ", {"w:x", "tab", "w:y", "w:z"}},  // an unknown escape is dropped whole
      {"", {}},
  };
  for (const auto& c : cases) {
    TRef<TPLTextBox> box(new TPLTextBox);
    box->AddText(c.Text);
    EXPECT_EQ(Items(*box), c.Items) << c.Text;
  }
}

TEST(AddTextTest, AWordKeepsItsFirst255Characters) {
  TRef<TPLTextBox> box(new TPLTextBox);
  // The 45 characters over the limit are dropped and do not become a second word; the word after
  // the space is not affected.
  box->AddText(std::string(300, 'q') + " next");
  EXPECT_EQ(Items(*box), (Strings{"w:" + std::string(255, 'q'), "w:next"}));
}

TEST(TabListTest, NextPositionUsesSetStopsThenAutomaticOnes) {
  TPLTabList tabs;
  tabs.Add(3000, thaRight);
  // Added after the stop at 3000 although it lies before it: the list has to order its stops by
  // position.
  tabs.Add(1000, thaLeft);
  tabs.FAutoTab = 500;
  struct {
    // The next stop must lie strictly beyond From, so 1000 goes on to 3000. Past the last set
    // stop, steps of 500 take over: 3200 goes to 3500, and 3500 to 4000.
    int From, To;
  } cases[] = {{0, 1000}, {1000, 3000}, {2500, 3000}, {3200, 3500}, {3500, 4000}};
  for (const auto& c : cases) {
    int p = c.From;
    TTextHorzAlign a;
    tabs.NextPosition(p, a);
    EXPECT_EQ(p, c.To) << c.From;
  }
  int p = 2000;
  TTextHorzAlign a;
  tabs.NextPosition(p, a);
  EXPECT_EQ(a, thaRight);
}

TEST(TabListTest, WithoutStopsThePositionStays) {
  TPLTabList tabs;
  int p = 1234;
  // Starts as thaRight to show that NextPosition writes the alignment even when it leaves the
  // position alone.
  TTextHorzAlign a = thaRight;
  tabs.NextPosition(p, a);
  EXPECT_EQ(p, 1234);
  EXPECT_EQ(a, thaLeft);
}

TEST(TabListTest, IndexesBeyondTheStopsAreErrors) {
  TPLTabList tabs;
  tabs.Add(1000, thaLeft);
  tabs.Add(2000, thaCenter);
  tabs.Add(2000, thaRight);  // same place: alignment replaced
  tabs.FAutoTab = 700;
  EXPECT_EQ(tabs.Count(), 2);
  EXPECT_EQ(tabs.GetAlignment(1), thaRight);
  // A negative index stands for an automatic stop, counted in steps of FAutoTab: 3 * 700 = 2100.
  EXPECT_EQ(tabs.GetPosition(-3), 2100);
  EXPECT_THROW_MSG(tabs.GetPosition(2), "TPLTabList.GetPosition: tabulator index error");
  EXPECT_THROW_MSG(tabs.GetAlignment(2), "TPLTabList.GetAlignment: tabulator index error");
}

class TextBoxTest : public LayoutTest {
 protected:
  // A box of the given client size laid out after the fonts.
  TRef<TPLTextBox> LaidOut(TPLTextBox* Box, int Width, int Height = 100000) {
    Box->FWidth = Width;
    Box->FHeight = Height;
    // The words are measured with the fonts, so these have to be rendered before the box is.
    RenderFontsAndPens();
    Box->Execute(gaRender, Context);
    return TRef<TPLTextBox>(Box);
  }
  static TPLFrame* FrameAt(const TPLTextBox& Box, int Index) {
    // Gives null for an item that is not a frame, and the callers use the result unchecked, so
    // Index must point at a word or a box.
    return dynamic_cast<TPLFrame*>(Box.FItems->GetItem(Index));
  }
};

TEST_F(TextBoxTest, WordsWrapAndAnOverlongWordStaysOnItsOwnLine) {
  auto* raw = new TPLTextBox;
  raw->AddText("ab cd efghijklmnop q");  // 200 + 100 + 200 fit in 600; the long word overflows
  const auto box = LaidOut(raw, 600);
  const auto at = [&](int I) { return QPoint(FrameAt(*box, I)->FLeft, FrameAt(*box, I)->FTop); };
  EXPECT_EQ(at(0), QPoint(0, 0));
  EXPECT_EQ(at(1), QPoint(300, 0));
  EXPECT_EQ(at(2), QPoint(0, 400));   // too wide for the box: alone on the next line
  EXPECT_EQ(at(3), QPoint(0, 800));
  // Three lines of 400; the overlong word adds width but no further line.
  EXPECT_EQ(box->FContentHeight, 1200);
}

TEST_F(TextBoxTest, TabsMoveToTheStopsAndBeyondTheWidthBreakTheLine) {
  auto* raw = new TPLTextBox;
  raw->GetHorzTabs()->Add(1000, thaLeft);
  raw->GetHorzTabs()->FAutoTab = 500;
  raw->AddText("a\\tb\\tc\\td");  // b at 1000, c at 1500, then 2000 > 1800 breaks
  const auto box = LaidOut(raw, 1800);
  // Tabs are items too, so the four words sit at the even indexes 0, 2, 4 and 6.
  EXPECT_EQ(FrameAt(*box, 2)->FLeft, 1000);
  EXPECT_EQ(FrameAt(*box, 4)->FLeft, 1500);
  EXPECT_EQ(FrameAt(*box, 6)->FTop, 400);
  EXPECT_EQ(FrameAt(*box, 6)->FLeft, 0);
}

TEST_F(TextBoxTest, AlignmentIndentsEachLine) {
  struct {
    TTextHorzAlign Align;
    // The line leaves 1000 - 401 = 599 units free. Right alignment indents by all of it, centring
    // by half, which integer division makes 299.
    int Left;
  } cases[] = {{thaLeft, 0}, {thaCenter, 299}, {thaRight, 599}};
  for (const auto& c : cases) {
    auto* raw = new TPLTextBox;
    raw->FHorzAlign = c.Align;
    raw->AddWord("abcd");
    const auto box = LaidOut(raw, 1000);
    // "abcd" measures 400, so the odd width is forced in after the layout. Only ArrangeItems runs
    // again, since a full render could measure the word anew.
    FrameAt(*box, 0)->FWidth = 401;  // a line 401 long
    box->ArrangeItems(Context);
    EXPECT_EQ(FrameAt(*box, 0)->FLeft, c.Left) << c.Align;
  }
}

TEST_F(TextBoxTest, WordsShareOneBaselineAndBoxesHangFromTheTop) {
  const int big = Doc->CreateFont("Sans", 800, 0);
  auto* raw = new TPLTextBox;
  raw->AddWord("small");
  raw->FFontIndex = big;
  raw->AddWord("BIG");
  auto* inner = new TPLTextBox(0, 0, 300, 200);
  raw->AddFrame(inner);
  const auto box = LaidOut(raw, 5000);
  EXPECT_EQ(FrameAt(*box, 0)->GetY(), 600);  // the big font's ascent
  EXPECT_EQ(FrameAt(*box, 1)->GetY(), 600);
  // The small font's ascent is 300, so its word drops to 600 - 300 to share the baseline.
  EXPECT_EQ(FrameAt(*box, 0)->FTop, 300);
  EXPECT_EQ(inner->FTop, 600);  // base 0: its top on the line's baseline
}

TEST_F(LayoutTest, ThreeLinesOf400InABodyOf1000MakeTwoPages) {
  Doc->FHeight = 2000 + 800 + 1000 + 800 + 2000;  // body client height 1000
  // Two lines take 800 of the 1000; a third would end at 1200 and so moves to the next page.
  Doc->GetBodyTextBox()->AddText("one\\ntwo\\nthree");
  Context.Render();
  ASSERT_EQ(Doc->GetPageCount(), 2);
  EXPECT_EQ(PageWords(0), (Strings{"one", "two"}));
  EXPECT_EQ(PageWords(1), (Strings{"three"}));
  // Breaks count as items, which puts "three" at index 4. Its top is measured from the start of
  // its own page, not on from the 800 units before it.
  EXPECT_EQ(dynamic_cast<TPLFrame*>(Doc->GetBodyTextBox()->FItems->GetItem(4))->FTop, 0);
}

TEST_F(LayoutTest, PageBreaksAndEmptyBodies) {
  struct {
    const char* Body;
    bool NewPageLast;
    // Even an empty body makes one page, and a page break at the very end opens another that stays
    // empty.
    int Pages;
  } cases[] = {{"", false, 1}, {"a", false, 1}, {"a", true, 2}, {"", true, 2}};
  for (const auto& c : cases) {
    // All cases share one document, so the items of the case before have to go first.
    Doc->GetBodyTextBox()->Clear();
    Doc->GetBodyTextBox()->AddText(c.Body);
    if (c.NewPageLast) Doc->GetBodyTextBox()->NewPage();
    Context.Render();
    EXPECT_EQ(Doc->GetPageCount(), c.Pages) << c.Body << c.NewPageLast;
    if (c.NewPageLast) {
      EXPECT_TRUE(PageWords(c.Pages - 1).empty());
    }
  }
}

TEST_F(LayoutTest, ALineTallerThanThePageLeavesNoBlankPage) {
  Doc->FHeight = 2000 + 800 + 300 + 800 + 2000;  // body client height 300 < one line
  Doc->GetBodyTextBox()->AddText("one\\ntwo");
  Context.Render();
  // Neither line fits into 300 units, yet each is placed at the top of a page instead of being
  // pushed on again, which would leave empty pages between them.
  ASSERT_EQ(Doc->GetPageCount(), 2);
  EXPECT_EQ(PageWords(0), (Strings{"one"}));
  EXPECT_EQ(PageWords(1), (Strings{"two"}));
}

TEST_F(LayoutTest, OnlyTheCurrentPageOfTheBodyIsDrawn) {
  Doc->FHeight = 2000 + 400 + 800 + 1000 + 800 + 2000;  // a header line above a body of 1000
  Doc->FHeader->AddText("head");
  Doc->GetBodyTextBox()->AddText("one\\ntwo\\nthree");
  RenderAndDraw(1);
  EXPECT_EQ(Canvas.Texts(), (std::vector<QString>{"head", "three"}));
  Canvas.Drawn.clear();
  // Choosing another page needs no new Render. An index beyond the two pages is no error: the body
  // simply draws nothing.
  Context.FCurrentPageIndex = 5;
  Context.Draw();
  EXPECT_EQ(Canvas.Texts(), (std::vector<QString>{"head"}));
}

TEST_F(LayoutTest, AnEmptyLineInATableOfTwoColumns) {
  TPLFlowBox& body = *Doc->GetBodyTextBox();
  TRef<TPLTable> table(new TPLTable(&body, 2, 3000));
  for (int i = 0; i < 6; ++i) table->NextCell()->AddWord("c" + std::to_string(i + 1));
  // Six cells have filled three rows. This call uses up cells 7 to 9 and puts a single space into
  // cell 8, so the next cell handed out is the tenth, in the second column.
  table->AddEmptyLine();
  TPLTextBox* tenth = table->NextCell();
  table->Finish();
  EXPECT_EQ(table->FCellCount, 10);
  // Rows of two cells and a break: cells 7, 8 and 9 sit at 9, 10 and 12.
  const auto words = [&](int Index) { return Items(*dynamic_cast<TPLTextBox*>(body.FItems->GetItem(Index))); };
  EXPECT_EQ(words(9), Strings{});
  EXPECT_EQ(words(10), Strings{"w: "});
  EXPECT_EQ(words(12), Strings{});
  EXPECT_EQ(body.FItems->GetItem(13), tenth);
  EXPECT_EQ(table->FCellCount % table->ColCount(), 0);
  // Finish adds the table behind its cells and breaks, so it is the last item of the body.
  EXPECT_EQ(body.FItems->GetItem(body.FItems->GetCount() - 1), table.get());
}

TEST_F(LayoutTest, TableRowsTakeTheirTallestCellAndNextLineCompletesARow) {
  TPLFlowBox& body = *Doc->GetBodyTextBox();
  body.AddWord("before");
  body.AddBreak();
  TRef<TPLTable> table(new TPLTable(&body, 3, 1000));
  table->GetDefaultBorder()->SetSpaces(50, 50, 50, 50);
  table->FRowHeight = 300;
  table->NextCell()->AddText("aaaaaaaaaaaaaaa");  // 1500 wide: one long line
  // The spaces leave 900 of the column's 1000 units. Three words take 800, and a fourth would need
  // 1100.
  table->NextCell()->AddText("bb bb bb bb");      // wraps into two lines
  // NextLine fills the open third column with an empty cell and returns the first cell of the new
  // row, the fourth in all.
  TPLTextBox* second = table->NextLine();
  EXPECT_EQ(table->FCellCount, 4);
  second->AddWord("x");
  table->Finish();
  Context.Render();
  // "before" and its break are items 0 and 1, so the first row's cells are 2 to 4, its break is 5,
  // and the second row's cells are 6 to 8.
  const auto cell = [&](int I) { return dynamic_cast<TPLTextBox*>(body.FItems->GetItem(I)); };
  for (int c = 2; c <= 4; ++c) EXPECT_EQ(cell(c)->FHeight, 900) << c;  // two lines + spaces
  // One line of 400 and 100 of spaces exceed FRowHeight, which therefore acts as a minimum and not
  // as a fixed height.
  for (int c = 6; c <= 8; ++c) EXPECT_EQ(cell(c)->FHeight, 500) << c;
  EXPECT_EQ(cell(6)->FTop, cell(2)->FTop + 900);
  EXPECT_EQ(cell(3)->FLeft, 1000);
}

// A table row taller than the body goes on over the next pages, cut between the lines of
// its cells: every line shows once, and nothing shows below the body.
TEST_F(LayoutTest, ATableRowTallerThanAPageGoesOnOverTheNextPages) {
  Doc->FHeight = 2000 + 800 + 1000 + 800 + 2000;  // a body of 1000: two lines and a half
  TPLFlowBox& body = *Doc->GetBodyTextBox();
  body.AddWord("before");
  body.AddBreak();
  TRef<TPLTable> table(new TPLTable(&body, 2, 3000));
  TPLTextBox* tall = table->NextCell();
  for (int i = 1; i <= 6; ++i) {
    tall->AddWord("L" + std::to_string(i));
    tall->AddBreak();
  }
  table->NextCell()->AddWord("R1");
  table->NextLine()->AddWord("after");
  table->Finish();
  Context.Render();
  // The tall row starts on a fresh page rather than below "before". Each page then takes two
  // lines, 800 of 1000, and the half line left over stays blank. "R1" shows only beside the first
  // part of its row.
  const std::vector<std::vector<QString>> pages = {
      {"before"}, {"L1", "L2", "R1"}, {"L3", "L4"}, {"L5", "L6"}, {"after"}};
  ASSERT_EQ(Doc->GetPageCount(), static_cast<int>(pages.size()));
  for (std::size_t page = 0; page < pages.size(); ++page) {
    // Drawn collects over all calls of Draw, so without this a page would also show the texts of
    // the pages before it.
    Canvas.Drawn.clear();
    Context.FCurrentPageIndex = static_cast<int>(page);
    Context.Draw();
    EXPECT_EQ(Canvas.VisibleTexts(), pages[page]) << page;
  }
}

TEST_F(LayoutTest, ATableWithoutColumnsIsRefused) {
  // The constructor itself refuses the column count, before any cell can be requested.
  EXPECT_THROW_MSG(TRef<TPLTable>(new TPLTable(Doc->GetBodyTextBox(), 0, 1000)),
                   "TPLTable.Create: a table needs at least one column");
}
