// The export question; see ExportInfoWindow.h.
#include "oscilloscope/forms/ExportInfoWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "runtime/forms/Captions.h"
#include "runtime/objects/SoleInstance.h"
#include "ui/ImageList.h"
#include "ui/forms/NamedControl.h"
#include "ui/forms/ResultButton.h"

namespace vt {

namespace {

// The commander's configuration export shows this image.
constexpr int ExportSymbolImage = 7;

}  // namespace

// The reference is good until FreeExportInfoWindow releases the instance.
TExportInfoWindow& ExportInfoWindow() {
  return MadeSoleInstance<TExportInfoWindow>();
}

void FreeExportInfoWindow() { SoleInstance<TExportInfoWindow>().reset(); }

// Stacks three panels: the question, the symbol and the buttons. The captions given here are
// starting texts, which FormShow replaces.
TExportInfoWindow::TExportInfoWindow(QWidget* Parent) : QDialog(Parent) {
  setObjectName("ExportInfoWindow");
  setWindowTitle("Export Information");
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  MainPnl = Named(new QWidget(this), "MainPnl");
  auto* main = new QVBoxLayout(MainPnl);
  main->setContentsMargins(20, 15, 20, 15);
  InfoLbl1 = Named(new QLabel(MainPnl), "InfoLbl1");
  // Lets a long translated text break into lines instead of widening the dialog.
  InfoLbl1->setWordWrap(true);
  main->addWidget(InfoLbl1);
  // The question's panel alone has a stretch factor, so it takes the extra height when the dialog
  // grows.
  layout->addWidget(MainPnl, 1);
  SymbolPnl = Named(new QWidget(this), "SymbolPnl");
  auto* symbol = new QHBoxLayout(SymbolPnl);
  symbol->setContentsMargins(20, 0, 20, 0);
  SymbolLbl = Named(new QLabel("Symbol:", SymbolPnl), "SymbolLbl");
  SymbolImg = Named(new QLabel(SymbolPnl), "SymbolImg");
  symbol->addWidget(SymbolLbl);
  symbol->addSpacing(20);
  symbol->addWidget(SymbolImg);
  symbol->addStretch(1);
  layout->addWidget(SymbolPnl);
  FooterPnl = Named(new QWidget(this), "FooterPnl");
  auto* footer = new QHBoxLayout(FooterPnl);
  footer->addStretch(1);
  // The three buttons carry different results, by which the caller tells the answers apart.
  OkBtn = ResultButton(this, "OkBtn", "Yes", mrYes);
  ExpConfigBtn = ResultButton(this, "ExpConfigBtn", "Export Configureation", mrOk);
  CancelBtn = ResultButton(this, "CancelBtn", "Cancel", mrCancel);
  for (QPushButton* button : {OkBtn, ExpConfigBtn, CancelBtn}) footer->addWidget(button);
  layout->addWidget(FooterPnl);
  resize(460, 220);
}

// Belongs before the dialog is shown. It sets captions and a picture and adds no widgets, so it
// can run again for the same instance.
void TExportInfoWindow::FormShow(const TImageList* Images) {
  SetLabelCaption(InfoLbl1, u"Osci_InfoExportText");
  SetButtonCaption(OkBtn, u"Osci_InfoOsciData");
  SetButtonCaption(CancelBtn, u"Cancel");
  SetButtonCaption(ExpConfigBtn, u"Osci_InfoExpBtn");
  SetLabelCaption(SymbolLbl, u"Osci_InfoExportSymbol");
  const QImage image = Images ? Images->Image(ExportSymbolImage) : QImage();
  // An empty pixmap clears the label, so a symbol from an earlier call does not linger when Images
  // is null or lacks the image.
  SymbolImg->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
}

}  // namespace vt
