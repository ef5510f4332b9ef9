// The page the program's reports print on, in 1/100 mm: the borders, header and footer
// spaces, the two fonts of the main font face and the pens every report shares, a bold
// header left-aligned above a rule and a bold footer centred below one.
//
// Threads: the GUI thread only.
#pragma once

#include <string>
#include <string_view>

#include "runtime/pagelayout/Document.h"

namespace vt {

class TPLPrintContext;

struct TReportPage {
  TRef<TPLDocument> Doc;
  int Regular = 0;  // font indexes
  int Bold = 0;
};

// The report page's borders, header and footer spaces and tab size on Doc.
void SetReportBorders(TPLDocument& Doc);

// Sets the context up for 1/100 mm and begins the job, then makes a document of the
// context's page size its document; Header and Footer are plain text.
TReportPage NewReportPage(TPLPrintContext& Context, const std::string& FontFace, std::string_view Header,
                          std::string_view Footer);

// Plain text as the layout's markup, in which a backslash stands for itself only doubled.
std::string ReportMarkup(std::string_view Text);

}  // namespace vt
