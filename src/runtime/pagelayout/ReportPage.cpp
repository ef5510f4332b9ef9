// The reports' page; see ReportPage.h.
#include "runtime/pagelayout/ReportPage.h"

#include "runtime/pagelayout/PrintContext.h"

namespace vt {

namespace {

// Opens a print job and builds the document for it, leaving the body to the caller, who gets the
// Regular and Bold font indexes back. NewReportPage sets the context up first because the document
// takes its size from it, and header and footer go through ReportMarkup before AddText parses
// them.
constexpr int ReportUnitsPerMillimetre = 100;
constexpr int ReportFontSize = 300;
constexpr int ReportRuleWidth = 25;

}  // namespace

void SetReportBorders(TPLDocument& Doc) {
  // In 1/100 mm: 2000 leaves 20 mm on the left, 1000 leaves 10 mm on the right.
  Doc.FLeftBorder = 2000;
  Doc.FRightBorder = 1000;
  Doc.FTopBorder = 1500;
  Doc.FBottomBorder = 1500;
  Doc.FHeaderSpace = 500;
  Doc.FFooterSpace = 500;
  Doc.FAutoTabSize = 400;
}

TReportPage NewReportPage(TPLPrintContext& Context, const std::string& FontFace, std::string_view Header,
                          std::string_view Footer) {
  Context.Setup(ReportUnitsPerMillimetre);
  // Raises while another job runs, before SetDocument below could replace that job's document.
  Context.BeginPrint();
  TReportPage page{TRef<TPLDocument>(new TPLDocument)};
  TPLDocument& doc = *page.Doc;
  Context.SetDocument(&doc);
  doc.FWidth = Context.FPageSize.x();
  doc.FHeight = Context.FPageSize.y();
  SetReportBorders(doc);
  page.Regular = doc.CreateFont(FontFace, ReportFontSize, 0);
  page.Bold = doc.CreateFont(FontFace, ReportFontSize, fsBold);
  doc.CreatePen(0);
  const int rule = doc.CreatePen(ReportRuleWidth);

  TPLTextBox& header = *doc.FHeader;
  header.FFontIndex = page.Bold;
  header.FHorzAlign = thaLeft;
  header.GetBorder()->SetLines(0, 0, 0, rule);
  header.AddText(ReportMarkup(Header));
  TPLTextBox& footer = *doc.FFooter;
  footer.FFontIndex = page.Bold;
  footer.FHorzAlign = thaCenter;
  footer.GetBorder()->SetLines(0, 0, rule, 0);
  footer.AddText(ReportMarkup(Footer));
  return page;
}

std::string ReportMarkup(std::string_view Text) {
  std::string text;
  for (const char c : Text) {
    // C:\new becomes C:\\new; with a single backslash AddText would read \n as a line break.
    if (c == '\\') text += '\\';
    text += c;
  }
  return text;
}

}  // namespace vt
