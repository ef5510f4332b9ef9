// See SampleDocument.h.
#include "SampleDocument.h"

#include <cmath>
#include <memory>
#include <string>

#include "runtime/pagelayout/PlotBox.h"
#include "runtime/pagelayout/TabList.h"
#include "runtime/pagelayout/Table.h"

using namespace vt;

namespace {

// Counts the steps, not the points: both ends are included, so a curve delivers 201 points, from
// 0/200 to 200/200.
constexpr int SamplePoints = 200;

// A graph of f over 0..1, one point every 1/200.
void AttachCurve(TPLPlotGraph* Graph, double (*F)(double)) {
  // Both callbacks outlive this function and must share one counter, so it lives on the heap and
  // each of them holds a reference to it.
  auto next = std::make_shared<int>(0);
  const auto get = [next, F](TPLPlotGraph*, double& X, double& Y, bool& Stop) {
    // The test is "greater than", so that point 200, at X = 1, is still delivered; the call after
    // it sets Stop and leaves X and Y alone.
    if (*next > SamplePoints) {
      Stop = true;
      return;
    }
    X = *next / double(SamplePoints);
    Y = F(X);
    ++*next;
  };
  // Rewinding here lets the same graph be read from the start as often as it is needed.
  Graph->FOnGetFirst = [next, get](TPLPlotGraph* G, double& X, double& Y, bool& Stop) {
    *next = 0;
    get(G, X, Y, Stop);
  };
  Graph->FOnGetNext = get;
}

void AddPlot(TPLTextBox& Body) {
  auto* plot = new TPLPlotBox;
  plot->FWidth = 17000;
  plot->FHeight = 10000;
  plot->FIncrTime = 1.0 / SamplePoints;
  TPLPlotAxis* x = plot->DefaultHorzAxis();
  x->FCaption = "Time [s]";
  x->FDivWidth = 0.1;
  TPLPlotAxis* y = plot->DefaultVertAxis();
  // From -1.2 a span of 2.4 reaches 1.2, which leaves room around the sine's -1 to 1. Divisions of
  // 0.4 counted from 0 meet both ends, as 3 * 0.4 = 1.2.
  y->FStartValue = -1.2;
  y->FSpaceValue = 2.4;
  y->FDivOrigin = 0;
  y->FDivWidth = 0.4;
  y->FCaption = "Position [mm]";
  TPLPlotGrid& grid = plot->Grid();
  grid.FYCursor1 = {0.25, true, 0x0000FF, 0.25};
  grid.FYCursor2 = {0.75, true, 0xFF0000, 0.75};
  TPLPlotGraph* sine = plot->CreateGraph();
  sine->FColor = 0x008000;
  sine->FWidth = 40;
  AttachCurve(sine, [](double T) { return std::sin(2 * M_PI * T); });
  TPLPlotGraph* cosine = plot->CreateGraph();
  cosine->FColor = 0x800080;
  cosine->FWidth = 40;
  cosine->FMode = pgmDrawDotLine;
  AttachCurve(cosine, [](double T) { return 0.8 * std::cos(2 * M_PI * T); });
  Body.AddFrame(plot);
}

}  // namespace

void BuildSampleDocument(TPLDocument& Doc, int Width, int Height) {
  Doc.FWidth = Width;
  Doc.FHeight = Height;
  const int text = Doc.CreateFont("DejaVu Sans", 400, 0);
  const int bold = Doc.CreateFont("DejaVu Sans", 550, fsBold);
  Doc.CreatePen(0);
  // The plot box needs two pens; with only one, finishing a print fails.
  Doc.CreatePen(20);

  TPLTextBox& header = *Doc.FHeader;
  header.FFontIndex = bold;
  header.AddText("Drive parameter report");
  header.GetBorder()->SetSpaces(0, 0, 0, 150);
  header.GetBorder()->SetLines(0, 0, 0, 1);
  TPLTextBox& footer = *Doc.FFooter;
  footer.FFontIndex = text;
  footer.AddText("Axis\\_1 printed by the test\\n");

  TPLFlowBox& body = *Doc.GetBodyTextBox();
  // Words take the font that is set when they are added, so FFontIndex is switched before each
  // AddText and not once for the box.
  body.FFontIndex = bold;
  body.AddText("Settings\\n");
  body.FFontIndex = text;
  body.GetHorzTabs()->Add(5000, thaLeft);
  body.GetHorzTabs()->Add(10000, thaLeft);
  // The last row has six tabs for two set stops, so from the third tab on it relies on the
  // automatic ones.
  body.AddText("Name\\tValue\\tUnit\\nMaximum\\_speed\\t2.5\\tm/s\\nAcceleration\\t40\\tm/s2\\n"
               "Jerk\\t2000\\tm/s3\\tpast\\tthe\\tset\\tstops\\n");
  TRef<TPLTable> table(new TPLTable(&body, 3, 5600));
  table->FFontIndex = text;
  table->GetDefaultBorder()->SetSpaces(100, 100, 50, 50);
  table->GetDefaultBorder()->SetLines(1, 1, 1, 1);
  for (int row = 1; row <= 60; ++row) {
    table->NextCell()->AddText("Row " + std::to_string(row));
    table->NextCell()->AddText("Value\\_" + std::to_string(row * 7));
    table->NextCell()->AddText(row % 10 == 0 ? "checked, a longer remark that wraps inside its cell" : "mm/s");
  }
  // Finish completes the last row and appends the table itself to the body, so it has to come
  // before the page break.
  table->Finish();
  body.NewPage();
  body.FFontIndex = bold;
  body.AddText("Step response\\n");
  AddPlot(body);
}
