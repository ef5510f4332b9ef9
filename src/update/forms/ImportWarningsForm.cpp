// The import-warnings window and the import log box's caller; see ImportWarningsForm.h.
#include "update/forms/ImportWarningsForm.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <iterator>

#include "platform/Dialogs.h"
#include "runtime/forms/ImportLogDialog.h"
#include "runtime/settings/Translations.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {

// Shows the import warnings as a three-column table and offers that table after a load. The window
// keeps a reference to the caller's list, and its rows are a copy made by UpdateAll, so they go
// stale when the list changes until UpdateAll runs again. ImageIndex turns a message type into one
// of the picture numbers that the constructor registers in FImages, and the rows take their icons
// from there. ExecuteImportLogBox asks first and builds the window only when the user wants it.
constexpr int ChangeImage = 117;
constexpr int InfoImage = 116;
constexpr int WarningImage = 115;
constexpr int IconSize = 16;

struct TColumn {
  const char* Caption;
  int Width;
};
// The order is the column index UpdateAll fills: 0 UPID, 1 path, 2 message. The widths also set
// the window's first width: 100 + 200 + 500 = 800, plus 40 makes 840.
constexpr TColumn Columns[] = {{"Parameter UPID", 100}, {"Parameter Path", 200}, {"Warning", 500}};


// Leaves out the editable flag, so the text can be selected but not changed. The caller hands the
// new item to the table, which then owns it.
QTableWidgetItem* Cell(const AnsiString& Text) {
  auto* item = new QTableWidgetItem(AnsiToQString(Text));
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

// Cuts after the last separator of either kind, so "C:\logs/a.log" gives "a.log". A name without a
// separator comes back whole, and a path ending in one gives an empty text.
WideString WithoutFolder(const WideString& Path) {
  const auto at = Path.find_last_of(u"/\\");
  return at == WideString::npos ? Path : Path.substr(at + 1);
}

}  // namespace

TImpWarnForm::TImpWarnForm(TImportWarnings& AList)
    : QDialog(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), FList(AList) {
  setObjectName("ImpWarnForm");
  setWindowTitle("Parameter Import Log");
  // The pictures are the style's own: only their numbers are fixed.
  const QStyle* look = style();
  FImages.SetImage(WarningImage, look->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(IconSize).toImage());
  FImages.SetImage(InfoImage, look->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(IconSize).toImage());
  FImages.SetImage(ChangeImage, look->standardIcon(QStyle::SP_BrowserReload).pixmap(IconSize).toImage());

  ToolBar1 = Named(new QToolBar(this), "ToolBar1");
  ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  QAction* save = ToolBar1->addAction(look->standardIcon(QStyle::SP_DialogSaveButton), "Save Warnings");
  save->setToolTip("Save Import Warnings");
  connect(save, &QAction::triggered, this, [this] { FList.SaveWarnings(true); });
  // For a plain action the tool bar makes a QToolButton itself, which is why the cast holds.
  SaveWarningsBtn = Named(static_cast<QToolButton*>(ToolBar1->widgetForAction(save)), "SaveWarningsBtn");

  ListView1 = Named(new QTableWidget(0, static_cast<int>(std::size(Columns)), this), "ListView1");
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView1->setShowGrid(true);
  ListView1->verticalHeader()->hide();
  ListView1->setIconSize({IconSize, IconSize});
  int width = 0;
  for (int i = 0; i < static_cast<int>(std::size(Columns)); ++i) {
    ListView1->setHorizontalHeaderItem(i, new QTableWidgetItem(Columns[i].Caption));
    ListView1->setColumnWidth(i, Columns[i].Width);
    width += Columns[i].Width;
  }
  ListView1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  BottomPanel = Named(new QWidget(this), "BottomPanel");
  CloseBtn = Named(new QPushButton("Close", BottomPanel), "CloseBtn");
  connect(CloseBtn, &QPushButton::clicked, this, &QDialog::accept);
  // The button is in no layout, so it has to be given its size here; the panel's height below is
  // derived from it.
  CloseBtn->resize(CloseBtn->sizeHint());
  BottomPanel->setFixedHeight(CloseBtn->height() + 12);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(ToolBar1);
  layout->addWidget(ListView1, 1);
  layout->addWidget(BottomPanel);
  resize(width + 40, 360);
}

// Every type other than information and warning gets the change picture, so an unknown type still
// has an icon.
int TImpWarnForm::ImageIndex(std::int32_t MsgType) {
  switch (MsgType) {
    case iwInfo:
      return InfoImage;
    case iwWarning:
      return WarningImage;
    default:
      return ChangeImage;
  }
}

// Rebuilds all rows from the list. Row numbers equal list indexes, which holds because the table
// is never set to sort; with sorting on, a row could move between the three setItem calls.
void TImpWarnForm::UpdateAll() {
  ListView1->clearContents();
  const std::vector<TImpWarnItem>& items = FList.Items();
  ListView1->setRowCount(static_cast<int>(items.size()));
  for (int row = 0; row < static_cast<int>(items.size()); ++row) {
    const TImpWarnItem& item = items[row];
    QTableWidgetItem* upid = Cell(TImportWarnings::UPIDText(item.UPID));
    const int image = ImageIndex(item.MsgType);
    upid->setIcon(QIcon(QPixmap::fromImage(FImages.Image(image))));
    // Keeps the picture number beside the icon, so a row's kind can be read from the item without
    // comparing pictures.
    upid->setData(Qt::UserRole, image);
    ListView1->setItem(row, 0, upid);
    ListView1->setItem(row, 1, Cell(item.Path));
    ListView1->setItem(row, 2, Cell(item.Msg));
  }
}

// Empties the caller's list itself, not just the view.
void TImpWarnForm::Clear() {
  FList.Clear();
  UpdateAll();
}

void TImpWarnForm::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  PlaceCloseButton();
}

void TImpWarnForm::resizeEvent(QResizeEvent* Event) {
  QDialog::resizeEvent(Event);
  PlaceCloseButton();
}

// The panel spans the window, and the layout may not have resized it yet.
void TImpWarnForm::PlaceCloseButton() {
  // Centres the button vertically only: a button 24 high makes the panel 36, so y is (36 - 24) / 2
  // = 6. At a window width of 840 the left edge lies at 420.
  CloseBtn->move(width() / 2, (BottomPanel->height() - CloseBtn->height()) / 2);
}

bool ExecuteImportLogBox(const WideString& LogFileName) {
  const WideString name = WithoutFolder(LogFileName);
  TShowWarnForm box;
  box.MsgLabel()->setText(ToQString(GetInfoSysTextFmt(
      u"ImportSuccessfullyWithWarnings", {WideToUtf8(name)},
      u"The import finished with warnings, see the log file: " + name)));
  box.ShowBtn()->setText(ToQString(GetInfoSysTextFmt(u"ShowLogFile", {}, u"&Show Log File")));
  if (box.exec() != mrOk) return false;
  TImpWarnForm window;
  // The constructor leaves the table without rows, so it must be filled before it is shown.
  window.UpdateAll();
  window.exec();
  return true;
}

}  // namespace vt
