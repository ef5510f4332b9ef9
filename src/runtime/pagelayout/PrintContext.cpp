// See PrintContext.h.
#include "runtime/pagelayout/PrintContext.h"

#include <QFile>
#include <QPageLayout>
#include <QPrinter>

#include <cmath>

#include "platform/Format.h"
#include "runtime/pagelayout/Document.h"

namespace vt {

// Scales come from the printable area, in pixels per logical unit with MS units to the millimetre,
// but the logical size covers the whole page. With 4800 printable pixels over 200 mm and MS 100, a
// unit is 0.24 pixels, so a page 5040 pixels wide is 21000 units.
TPrintSetup ComputePrintSetup(const TPrinterGeometry& Geometry, int MS) {
  TPrintSetup s;
  s.PixelsPerUnitX = Geometry.PrintablePixels.width() / Geometry.PrintableMillimetres.width() / MS;
  s.PixelsPerUnitY = Geometry.PrintablePixels.height() / Geometry.PrintableMillimetres.height() / MS;
  s.LogicalSize = QPoint(static_cast<int>(std::nearbyint(Geometry.PagePixels.width() / s.PixelsPerUnitX)),
                         static_cast<int>(std::nearbyint(Geometry.PagePixels.height() / s.PixelsPerUnitY)));
  const QPoint offset = Geometry.PrintableOffset;
  // Device coordinates start at the printable corner, so the paper's corner is negative: an offset
  // of 120 on a 5040 pixel page gives a view from -120 to 4920.
  s.ViewMin = -offset;
  s.ViewMax = QPoint(Geometry.PagePixels.width(), Geometry.PagePixels.height()) - offset;
  return s;
}

// A printer painting the full page has its device origin at the paper's corner.
TPrinterGeometry PrinterGeometry(const QPrinter& Printer) {
  const QPageLayout layout = Printer.pageLayout();
  const int resolution = Printer.resolution();
  TPrinterGeometry g;
  g.PagePixels = layout.fullRectPixels(resolution).size();
  if (Printer.fullPage()) {
    g.PrintablePixels = g.PagePixels;
    g.PrintableMillimetres = layout.fullRect(QPageLayout::Millimeter).size();
  } else {
    const QRect printable = layout.paintRectPixels(resolution);
    g.PrintableOffset = printable.topLeft();
    g.PrintablePixels = printable.size();
    g.PrintableMillimetres = layout.paintRect(QPageLayout::Millimeter).size();
  }
  return g;
}

TPLPrintContext::TPLPrintContext(QPrinter& Printer) : FPrinter(Printer) {
  FPrinterCanvas.SetDevice(&FPrinter);
  SetCanvas(&FPrinterCanvas);
}

// A job begun but neither finished nor aborted is dropped here, along with its PDF file.
TPLPrintContext::~TPLPrintContext() {
  if (FPrinting) AbortJob();
}

int TPLPrintContext::PixelsPerInch() const { return FPrinter.resolution(); }

void TPLPrintContext::Setup(int MS) {
  const TPrintSetup s = ComputePrintSetup(PrinterGeometry(FPrinter), MS);
  SetPage(s.LogicalSize, QPoint(0, 0), s.LogicalSize);
  SetView(s.ViewMin, s.ViewMax);
}

void TPLPrintContext::BeginPrint() {
  if (FPrinting) throw Exception("already printing");
  // When this throws, FPrinting is still false, so FinishPrint, AbortPrint and the destructor
  // leave the job alone.
  if (!FPainter.begin(&FPrinter))
    throw EPLError(Format("TPLPrintContext.BeginPrint: the printer cannot start a document '%s'",
                          FPrinter.outputFileName().toStdString()));
  FPrinterCanvas.BeginDraw(&FPainter);
  FPrinting = true;
}

void TPLPrintContext::Render() {
  SetCanvas(&FPrinterCanvas);
  TPLContext::Render();
}

void TPLPrintContext::FinishPrint(TPLTextBox* TextBox) {
  if (!FPrinting) return;
  // Cleared before any page is drawn, so that after a failure the destructor does not abort the
  // job a second time.
  FPrinting = false;
  try {
    PrintPages(TextBox);
  } catch (...) {
    AbortJob();
    throw;
  }
  FPrinterCanvas.EndDraw();
  FPainter.end();
}

void TPLPrintContext::PrintPages(TPLTextBox* TextBox) {
  Render();
  // Counted after Render; without a document the count is 0 and no page is drawn.
  const int count = GetDocument() ? GetDocument()->GetPageCount() : 0;
  // The page word lives only while the job prints, so a document printed again
  // does not carry the last one.
  TPLText* pageWord = nullptr;
  // Holds a reference to pageWord, so it removes whichever word is current when the loop ends or
  // throws. Without a text box the word stays null and Box is not touched.
  struct TDropWord {
    TPLTextBox* Box;
    TPLText*& Word;
    ~TDropWord() {
      if (Word) Box->FItems->Remove(Word);
    }
  } dropWord{TextBox, pageWord};
  for (int i = 0; i < count; ++i) {
    FCurrentPageIndex = i;
    if (TextBox) {
      if (pageWord) TextBox->FItems->Remove(pageWord);
      pageWord = TextBox->AddWord(Format("Page %d/%d", i + 1, count));
      TextBox->FHorzAlign = thaCenter;
      TextBox->Execute(gaRender, *this);
    }
    Draw();
    // The painter's begin already opened the first page, so three pages need two calls.
    if (i < count - 1 && !FPrinter.newPage())
      throw EPLError("TPLPrintContext.FinishPrint: the printer refused a new page");
  }
}

void TPLPrintContext::AbortPrint() {
  if (!FPrinting) return;
  FPrinting = false;
  AbortJob();
}

// A PDF file cannot be taken back page by page: what was written of it is removed, so
// that no half printout is taken for the whole.
void TPLPrintContext::AbortJob() {
  FPrinter.abort();
  FPrinterCanvas.EndDraw();
  // The painter ends before the file is removed, since ending it can still write to the file.
  if (FPainter.isActive()) FPainter.end();
  if (FPrinter.outputFormat() == QPrinter::PdfFormat && !FPrinter.outputFileName().isEmpty())
    QFile::remove(FPrinter.outputFileName());
}

}  // namespace vt
