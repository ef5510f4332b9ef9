// The IO, safety and additional-variable panels; see IOPanels.h.
#include "controlpanel/forms/IOPanels.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <cmath>
#include <cstdlib>

#include "controlpanel/ControlPanelService.h"
#include "controlpanel/forms/ControlPanelView.h"
#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/ModelTree.h"
#include "platform/Format.h"
#include "runtime/objects/LookAgain.h"
#include "ui/ImageList.h"
#include "ui/ScaleResult.h"
#include "ui/forms/NamedControl.h"
#include "variables/VariableItem.h"
#include "variables/VariableService.h"
#include "variables/forms/UPIDBrowserForm.h"
#include "variables/forms/UserdefvarDialog.h"
#include "variables/forms/VariableViews.h"

namespace vt {

namespace {

// Design size in pixels at scale 1. NewImage uses it unscaled, and each row's SetScale then sets
// the scaled size.
constexpr int ImageSize = 12;
constexpr int GuestPermission = 1, DeveloperPermission = 15;
// The IO whose override the PC may not touch.
const char* const LockedIO = "X4.12";

// Rounds up, so a fractional position such as 1.5 becomes 2 instead of being cut to 1.
int Ceil(double Value) { return static_cast<int>(std::ceil(Value)); }

// Without a device manager or an image list the QImage stays null. Scaling a null image gives a
// null image again, so the caller gets an empty pixmap and the label shows nothing.
// KeepAspectRatio means a picture that is not square fills only one dimension of the box.
QPixmap ImagePixmap(int Index, int Size) {
  TDeviceManager* devices = DeviceManager();
  const QImage image =
      devices && devices->ModelManager().ImageList() ? devices->ModelManager().ImageList()->Image(Index) : QImage();
  return QPixmap::fromImage(image.scaled(Size, Size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

TClickImage* NewImage(QWidget* Panel) {
  auto* image = new TClickImage(Panel);
  image->setFixedSize(ImageSize, ImageSize);
  return image;
}

// A plain child QWidget does not paint its own background, so setting the palette colour alone
// would change nothing. Auto fill makes Qt paint the panel with the Window colour set here.
QWidget* WhitePanel(QWidget* Parent, const char* Name) {
  auto* panel = Named(new QWidget(Parent), Name);
  panel->setAutoFillBackground(true);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, Qt::white);
  panel->setPalette(palette);
  return panel;
}

// The design sizes of the panels at scale 1.
constexpr int IOPanelWidth = 433, IOPanelHeight = 480, SafetyWidth = 441, SafetyStatesHeight = 90;
// The function panel grows with its row count. Rows start at 40 and stand 15 apart, so the last
// one begins 20 pixels above the panel's bottom edge whatever the count: with 10 rows it starts at
// 175 in a panel 195 high.
constexpr int SafetyIOHeight = 199, SafetyFunctionsHeight = 45 + 15 * TIOPanels::SafetyStateRows;
constexpr int VarsHeight = 408, VarButtonWidth = TIOPanels::VarButtonWidth, VarButtonHeight = 30;
constexpr int Margin = TIOPanels::VarGap;
// Rows from creation: 15 pixels apart below the legend.
constexpr int IORowsTop = 40, IORowStep = 15, RowsLeft = 3;
// The connector lines from the legend to the first row's images: to the rows where the
// drive's tree puts them, or to their places from creation.
const std::vector<TConnectorBox::TLine> TreeLines = {{13, 14, 48, 14}, {13, 14, 13, 50}, {32, 32, 55, 32},
                                                     {32, 32, 32, 50}, {197, 32, 217, 32}, {197, 32, 197, 50}};
const std::vector<TConnectorBox::TLine> CreationLines = {{10, 12, 10, 40}, {10, 12, 46, 12}, {28, 31, 28, 40},
                                                         {28, 31, 56, 31}, {197, 31, 197, 40}, {197, 31, 217, 31}};

}  // namespace

// The live update calls this on every pass for every shown row, so an unchanged index returns at
// once and the picture is not fetched and scaled again. Code that needs a reload sets Index to -1
// directly, which makes the next call with a real index count as a change.
void TCachedImage::Set(int AIndex) {
  if (AIndex == Index) return;
  Index = AIndex;
  Refresh();
}

// Scales the picture to the label's present width, so it must run again after every size change. A
// negative index means that nothing has been chosen yet, and the label keeps what it shows.
void TCachedImage::Refresh() {
  if (Index >= 0) Image->setPixmap(ImagePixmap(Index, Image->width()));
}

// ---- Rows ----

TForceLine::TForceLine(QWidget* Panel, double Scale) : LeftLabel(new QLabel(Panel)), FScale(Scale) {
  ForceMaskVi.Image = NewImage(Panel);
  ForceValueVi.Image = NewImage(Panel);
  ActualValueVi.Image = NewImage(Panel);
  SetScale(Scale);
}

// Changes sizes only and leaves the positions alone. Call SetBorder afterwards, because it works
// with the scale stored here and with the new image widths.
void TForceLine::SetScale(double Scale) {
  FScale = Scale;
  LeftLabel->setFixedSize(ScaleUp(150, Scale), ScaleUp(16, Scale));
  for (TCachedImage* image : {&ForceMaskVi, &ForceValueVi, &ActualValueVi}) {
    image->Image->setFixedSize(ScaleUp(ImageSize, Scale), ScaleUp(ImageSize, Scale));
    image->Refresh();
  }
}

// Places the row from left to right, each part relative to the one before. At scale 1 with Left 8
// the mask image stands at 7, the value image at 8 + 12 + 6 = 26, the caption at 44 and the actual
// value at 191. The centres of the 12 pixel images are then 13, 32 and 197, the x positions of the
// vertical strokes in TreeLines. The + 1 is needed because QRect::right() is the last pixel inside
// the rectangle.
void TForceLine::SetBorder(int Top, int Left) {
  const auto s = FScale;
  ForceMaskVi.Image->move(Ceil(Left - s), Top);
  ForceValueVi.Image->move(Left + ForceMaskVi.Image->width() + ScaleUp(6, s), Top);
  LeftLabel->move(ForceValueVi.Image->geometry().right() + 1 + ScaleUp(6, s), Top - ScaleUp(2, s));
  ActualValueVi.Image->move(LeftLabel->x() + ScaleUp(147, s), Top);
}

// A read-only row keeps its caption and actual value but never shows the two override images.
// FReadOnlyLine takes effect at the next call, so it has to be set before the rows are shown.
void TForceLine::SetVisible(bool V) {
  LeftLabel->setVisible(V);
  ActualValueVi.Image->setVisible(V);
  ForceMaskVi.Image->setVisible(V && !FReadOnlyLine);
  ForceValueVi.Image->setVisible(V && !FReadOnlyLine);
}

// Writes the indexes without going through Set, so the old pictures stay on screen until the next
// update, which then reloads all three.
void TForceLine::ResetImages() { ForceMaskVi.Index = ForceValueVi.Index = ActualValueVi.Index = -1; }

TStateLine::TStateLine(QWidget* Panel, double Scale) : LeftLabel(new QLabel(Panel)), FScale(Scale) {
  ActualValueVi.Image = NewImage(Panel);
  SetScale(Scale);
}

void TStateLine::SetScale(double Scale) {
  FScale = Scale;
  LeftLabel->setFixedSize(ScaleUp(220, Scale), ScaleUp(16, Scale));
  ActualValueVi.Image->setFixedSize(ScaleUp(ImageSize, Scale), ScaleUp(ImageSize, Scale));
  ActualValueVi.Refresh();
}

void TStateLine::SetBorder(int Top, int Left) {
  ActualValueVi.Image->move(Left, Top);
  LeftLabel->move(ActualValueVi.Image->geometry().right() + 1 + 5, Top - ScaleUp(2, FScale));
}

void TStateLine::SetVisible(bool V) {
  LeftLabel->setVisible(V);
  ActualValueVi.Image->setVisible(V);
}

// ---- Building ----

TIOPanels::TIOPanels(QWidget* Parent, double Scale) : FParent(Parent), FScale(Scale) {
  // All three parts must exist before SetScale runs, since it goes through every row and also
  // places the list and buttons of Panel15. SetNotStarted keeps the IO and safety panels hidden
  // until an update finds something to show.
  BuildIO();
  BuildSafety();
  BuildAddVars();
  SetNotStarted();
  SetScale(Scale);
}

// The row objects are deleted here. The labels and images they point to were created with a panel
// as their Qt parent.
TIOPanels::~TIOPanels() {
  for (TForceLine* line : IOForceLine) delete line;
  for (TStateLine* line : SafetyIOLine) delete line;
  for (TStateLine* line : SafetyStatesLine) delete line;
}

void TIOPanels::BuildIO() {
  IOForcePnl = Named(new QWidget(FParent), "IOForcePnl");
  FLayout.Add(IOForcePnl, {0, 0, IOPanelWidth, IOPanelHeight});
  InputForcePnl = WhitePanel(IOForcePnl, "InputForcePnl");
  FLayout.Add(InputForcePnl, {0, 0, IOPanelWidth, IOPanelHeight});
  // The connector lines first: the legend stands on top of them. Each runs from its
  // legend to the column of images below it.
  PaintBox2 = Named(new TConnectorBox(InputForcePnl, CreationLines), "PaintBox2");
  FLayout.Add(PaintBox2, {0, 0, 220, 52});
  FLayout.Add(new QLabel("Enable Manual Override", InputForcePnl), {50, 5, 0, 0});
  FLayout.Add(new QLabel("Override Value", InputForcePnl), {60, 24, 0, 0});
  FLayout.Add(new QLabel("Actual Value", InputForcePnl), {219, 24, 0, 0});
  // All rows are created once and hidden; later updates only show as many as the service reports.
  // The click handlers capture the row number by value, and that number is also the IO index
  // passed to the service.
  for (int k = 0; k < IORows; ++k) {
    auto* line = IOForceLine[k] = new TForceLine(InputForcePnl, FScale);
    line->ForceMaskVi.Image->OnClick = [this, k] { MaskClick(k); };
    line->ForceValueVi.Image->OnClick = [this, k] { ValueClick(k); };
    line->SetVisible(false);
  }
}

void TIOPanels::BuildSafety() {
  SafetyPnl = Named(new QWidget(FParent), "SafetyPnl");
  FLayout.Add(SafetyPnl, {0, 0, SafetyWidth, SafetyStatesHeight + SafetyIOHeight + SafetyFunctionsHeight});
  QWidget* states = WhitePanel(SafetyPnl, "Panel57");
  FLayout.Add(states, {0, 0, SafetyWidth, SafetyStatesHeight});
  // Adds one caption and value pair, 24 pixels below the previous one, and returns the value label
  // so that updates can write to it. The text xxx stands for an unknown value here and in the
  // disabled state.
  const auto value = [&](int Row, const char* Caption, const char* Name) {
    const int top = Margin + 24 * Row;
    FLayout.Add(new QLabel(Caption, states), {Margin, top, 0, 0});
    auto* label = Named(new QLabel("xxx", states), Name);
    FLayout.Add(label, {160, top, SafetyWidth - 160 - Margin, 16});
    return label;
  };
  SystemStateValLbl = value(0, "Safety System State: ", "SystemStateValLbl");
  ErrorStateValLbl = value(1, "Safety Error State: ", "ErrorStateValLbl");
  ErrorCodeValLbl = value(2, "Safety Error Code: ", "ErrorCodeValLbl");
  // Builds a white panel with a heading and hidden state rows. Lines is a generic parameter
  // because the two row arrays are separate types when their lengths differ. The rows get no
  // position here; SetScale places them below the two heading labels.
  const auto rows = [&](const char* Name, const char* Heading, int Count, int Top, int Height, auto& Lines) {
    QWidget* panel = WhitePanel(SafetyPnl, Name);
    FLayout.Add(panel, {0, Top, SafetyWidth, Height});
    auto* heading = new QLabel(Heading, panel);
    QFont bold;
    bold.setBold(true);
    heading->setFont(bold);
    FLayout.Add(heading, {3, 3, 0, 0});
    FLayout.Add(new QLabel("Actual Value", panel), {3, 20, 0, 0});
    for (int k = 0; k < Count; ++k) {
      Lines[k] = new TStateLine(panel, FScale);
      Lines[k]->SetVisible(false);
    }
    return panel;
  };
  SafetyIOPnl = rows("SafetyIOPnl", "Safety IO States", SafetyIORows, SafetyStatesHeight, SafetyIOHeight, SafetyIOLine);
  DriveFunctionStatePnl = rows("DriveFunctionStatePnl", "Safety Function State", SafetyStateRows,
                               SafetyStatesHeight + SafetyIOHeight, SafetyFunctionsHeight, SafetyStatesLine);
  SafetyPnl->hide();
}

// Panel15 and its children are not entered in FLayout. Panel15Resize computes the children's
// places from the panel's actual size instead.
void TIOPanels::BuildAddVars() {
  Panel15 = Named(new QWidget(FParent), "Panel15");
  AddVarListView = Named(new QTreeWidget(Panel15), "AddVarListView");
  AddVarListView->setHeaderLabels({"Name", "Value"});
  AddVarListView->setRootIsDecorated(false);
  AddVarListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  AddVarCP = Named(new QPushButton("Add Variable", Panel15), "AddVarCP");
  DeletAddVars = Named(new QPushButton("Del Variable", Panel15), "DeletAddVars");
  // The Shift state is read at the moment of the click, because the clicked signal does not carry
  // the keyboard modifiers.
  QObject::connect(AddVarCP, &QPushButton::clicked,
                   [this] { AddVarCPClick(QApplication::keyboardModifiers() & Qt::ShiftModifier); });
  QObject::connect(DeletAddVars, &QPushButton::clicked, [this] { DeletAddVarsClick(); });
}

// The order matters: the layout sizes the panels first, then each row takes the new scale, and
// only then are the rows placed, because SetBorder reads the scaled image widths. Panel15Resize
// comes last, as it measures the panel.
void TIOPanels::SetScale(double Scale) {
  FScale = Scale;
  FLayout.Apply(Scale);
  PaintBox2->SetScale(Scale);
  for (TForceLine* line : IOForceLine) line->SetScale(Scale);
  const auto placeStates = [Scale](auto& Lines) {
    for (std::size_t k = 0; k < Lines.size(); ++k) {
      Lines[k]->SetScale(Scale);
      Lines[k]->SetBorder(ScaleUp(IORowsTop + IORowStep * static_cast<int>(k), Scale), ScaleUp(RowsLeft, Scale));
    }
  };
  placeStates(SafetyIOLine);
  placeStates(SafetyStatesLine);
  PlaceIORows();
  Panel15Resize();
}

// Without a first group the rows stand 15 apart from 40 down. With one they stand 20 apart, and
// the rows after the group move down by 20 more. For FFirstRows = 4 at scale 1, rows 0 to 3 are at
// 60, 80, 100 and 120 and row 4 is at 80 + 4 * 20 = 160, which leaves one empty row between the
// groups.
void TIOPanels::PlaceIORows() {
  const double s = FScale;
  for (int i = 0; i < IORows; ++i) {
    TForceLine* line = IOForceLine[i];
    if (FFirstRows == 0)
      line->SetBorder(ScaleUp(IORowsTop + IORowStep * i, s), ScaleUp(RowsLeft, s));
    else
      line->SetBorder((i < FFirstRows ? ScaleUp(60, s) : ScaleUp(80, s)) + i * ScaleUp(20, s), ScaleUp(8, s));
  }
}

// Works upwards from the bottom edge: the buttons keep one margin below them, and the list takes
// the remaining height less one margin above it and one between it and the buttons.
void TIOPanels::Panel15Resize() {
  const double s = FScale;
  const int margin = ScaleUp(Margin, s), buttonTop = Panel15->height() - ScaleUp(VarButtonHeight + Margin, s);
  AddVarListView->setGeometry(margin, margin, Panel15->width() - 2 * margin, buttonTop - 2 * margin);
  AddVarCP->setGeometry(margin, buttonTop, ScaleUp(VarButtonWidth, s), ScaleUp(VarButtonHeight, s));
  DeletAddVars->setGeometry(AddVarCP->geometry().right() + 1 + margin, buttonTop, AddVarCP->width(),
                            AddVarCP->height());
  SizeAddVarColumns();
}

// The name column half the list, at most 300 pixels; the value column, the last, fills the
// rest. Sizing the last column as well would fight its stretch on every pass of the live view.
void TIOPanels::SizeAddVarColumns() {
  // A list 425 pixels wide gives a name column of 210. At 700 the half would be 347, so the limit
  // of 300 applies.
  AddVarListView->setColumnWidth(0, std::min((AddVarListView->width() - 5) / 2, 300));
}

// ---- Show and update ----

void TIOPanels::Show(TControlPanelService* AService, TDevice* ADevice, double Scale) {
  FService = AService;
  FDevice = ADevice;
  for (TForceLine* line : IOForceLine) line->ResetImages();
  for (TStateLine* line : SafetyIOLine) line->ActualValueVi.Index = -1;
  for (TStateLine* line : SafetyStatesLine) line->ActualValueVi.Index = -1;
  if (!FService) return;
  // Only the low byte selects the arrangement, so 0x0180 is treated like 0x80.
  const int tree = FService->GetMCSWTreeID() & 0xFF;
  // The first rows (IO of the first kind) stand apart from the others by a gap.
  FFirstRows = 0;
  if (tree == 0x70 || tree == 0x72) FFirstRows = 2;
  if (tree == 0x80 || tree == 0x90 || tree == 0x91) {
    FFirstRows = 4;
    IOForceLine[2]->FReadOnlyLine = IOForceLine[3]->FReadOnlyLine = true;
  }
  FScale = Scale;
  PlaceIORows();
  PaintBox2->SetLines(FFirstRows > 0 ? TreeLines : CreationLines);
  SizeAddVarColumns();
}

// Matches the name anywhere in the caption. The service must not be null; callers check that
// first.
bool TIOPanels::Locked(int Row) const {
  return FService->GetIOForceCaption(Row).find(LockedIO) != AnsiString::npos;
}

// Runs on every UpdateIO, so a changed IO count, caption or digital name appears without a new
// Show. Rows beyond the fixed number of lines are not displayed, however many the service reports.
void TIOPanels::ShowIORows() {
  if (!FService) return;
  const int n = FService->GetNumberOfForceIO();
  IOForcePnl->setVisible(n > 0);
  for (int i = 0; i < IORows; ++i) {
    IOForceLine[i]->SetVisible(i < n);
    if (i < n)
      IOForceLine[i]->LeftLabel->setText(AnsiToQString(FService->GetIOForceCaption(i)) + " - " +
                                         QString::fromStdU16String(FService->GetDigName(i)));
  }
}

void TIOPanels::UpdateIO() {
  if (!FService) return;
  ShowIORows();
  const int n = FService->GetNumberOfForceIO();
  // Without a device nobody counts as a guest, and the override images show the service's state.
  const bool guest = FDevice && FDevice->GetUserPermission() == GuestPermission;
  for (int i = 0; i < n && i < IORows; ++i) {
    TForceLine* line = IOForceLine[i];
    // Locked rows and guests get the broken image for both override boxes, matching the clicks
    // that MaskClick and ValueClick ignore. The actual value is still shown to everyone.
    if (Locked(i) || guest) {
      line->ForceMaskVi.Set(imBroken);
      line->ForceValueVi.Set(imBroken);
    } else {
      line->ForceMaskVi.Set(FService->GetIOForceMaskedOn(i) ? imChecked : imUnchecked);
      line->ForceValueVi.Set(FService->GetIOForceValueOn(i) ? imChecked : imUnchecked);
    }
    line->ActualValueVi.Set(FService->GetIOActualValueOn(i) ? imOn : imOff);
  }
}

// Keeps the rows and captions of a known service but replaces everything live with neutral images
// and xxxx, so that old states are not taken for current ones. With no service there is nothing to
// list, and the panels are hidden.
void TIOPanels::SetDisabled() {
  if (!FService) return SetNotStarted();
  const int n = FService->GetNumberOfForceIO();
  IOForcePnl->setVisible(n > 0);
  for (int i = 0; i < IORows; ++i) {
    TForceLine* line = IOForceLine[i];
    line->SetVisible(i < n);
    if (i >= n) continue;
    line->LeftLabel->setText(AnsiToQString(FService->GetIOForceCaption(i)) + " - xxxx");
    line->ForceMaskVi.Set(imBroken);
    line->ForceValueVi.Set(imBroken);
    line->ActualValueVi.Set(imUnknown);
  }
  SetDisabledSafety();
}

void TIOPanels::SetNotStarted() {
  IOForcePnl->hide();
  SafetyPnl->hide();
}

// Serves both safety lists; At is the service's accessor for the wanted one. Rows at or beyond
// Count, and those whose accessor returns null, are hidden without further work. In live mode a
// variable that is not valid leaves the previous image in place, and any valid text other than
// exactly TRUE shows as off.
void TIOPanels::ShowStateRows(auto& Rows, int Count, TVarItem* (TControlPanelService::*At)(int) const, bool Live) {
  for (int i = 0; i < static_cast<int>(Rows.size()); ++i) {
    TStateLine* line = Rows[i];
    TVarItem* var = i < Count ? (FService->*At)(i) : nullptr;
    line->SetVisible(var != nullptr);
    if (!var) continue;
    line->LeftLabel->setText(AnsiToQString(var->FCaption));
    if (!Live)
      line->ActualValueVi.Set(imUnknown);
    else if (var->GetValid())
      line->ActualValueVi.Set(var->GetValueStr() == "TRUE" ? imOn : imOff);
  }
}

void TIOPanels::SetDisabledSafety() {
  if (!FService) return;
  for (QLabel* label : {SystemStateValLbl, ErrorStateValLbl, ErrorCodeValLbl}) label->setText("xxx");
  SafetyPnl->setVisible(FService->FSafetyIOCount != 0 || FService->FSafetyStatesCount != 0);
  ShowStateRows(SafetyIOLine, FService->FSafetyIOCount, &TControlPanelService::SafetyIOVarAtIndex, false);
  ShowStateRows(SafetyStatesLine, FService->FSafetyStatesCount, &TControlPanelService::SafetyStatesVarAtIndex, false);
}

void TIOPanels::UpdateSafety(bool Running) {
  if (!FService) return;
  SafetyPnl->setVisible(FService->FSafetyIOCount != 0 || FService->FSafetyStatesCount != 0);
  // isVisibleTo asks whether the panel would show if FParent did. The values therefore stay
  // current while the parent itself is hidden, which isVisible would prevent.
  if (!SafetyPnl->isVisibleTo(FParent)) return;
  // Once cyclic safety communication is lost the values are no longer refreshed, so the neutral
  // display replaces them.
  if (FService->GetSafetyCyclicCommLost()) return SetDisabledSafety();
  // Running affects only the three text values. The state rows below are updated live either way.
  const auto text = [Running](const TVarItem* Var) {
    return Running && Var ? AnsiToQString(Var->GetValueStr()) : QString("xxx");
  };
  SystemStateValLbl->setText(text(FService->SafetySystemStateVar()));
  ErrorStateValLbl->setText(text(FService->SafetyErrorStateVar()));
  ErrorCodeValLbl->setText(text(FService->SafetyErrorCodeVar()));
  ShowStateRows(SafetyIOLine, FService->FSafetyIOCount, &TControlPanelService::SafetyIOVarAtIndex, true);
  ShowStateRows(SafetyStatesLine, FService->FSafetyStatesCount, &TControlPanelService::SafetyStatesVarAtIndex, true);
}

// ---- User actions ----

void TIOPanels::MaskClick(int Row) {
  // A guest's rows show no boxes (image 138): their clicks force nothing.
  if (!FService || Locked(Row) || (FDevice && FDevice->GetUserPermission() == GuestPermission)) return;
  // The image is not changed here; the next UpdateIO shows the mask the service then reports.
  FService->SetIOForceMask(Row);
}

void TIOPanels::ValueClick(int Row) {
  // Needs the same checks as MaskClick, because the images of locked rows stay visible and
  // clickable.
  if (!FService || Locked(Row) || (FDevice && FDevice->GetUserPermission() == GuestPermission)) return;
  FService->SetIOForceValue(Row);
}

void TIOPanels::AddVarCPClick(bool Shift) {
  if (!FService || !FDevice) return;
  // Shift opens the dialog for user-defined variables only with developer permission. For everyone
  // else Shift is ignored and the normal browser opens.
  if (Shift && FDevice->GetUserPermission() == DeveloperPermission) {
    TUserdefvarDialog& dialog = UserdefvarDialog();
    dialog.FDevice = FDevice.get();
    dialog.show();
    return;
  }
  TUPIDList list;
  // Local copies hold the drive and service the browser was opened for, since Show may point the
  // members at others while it is open.
  TDevice* device = FDevice;
  TControlPanelService* service = FService;
  // The browser may outlive the drive or the service (a log-out while it is open).
  if (!TLookAgain(device, service).Run([&] { return UPIDBrowserForm().GetUPID(device, FLastBrowserUPID, 2, &list); }))
    return;
  auto* variables = device->Sibling<TVariableService>("VariableService");
  if (!variables) return;
  // Each chosen key is a UPID in text form. Entries with no matching variable are skipped, and the
  // others are still added.
  for (const TUPIDListEntry& entry : list)
    if (TVarItem* var = variables->FindVarWithDeviceUPID(std::atoi(entry.Key.c_str())))
      service->AddVarToAddVarList(var);
}

void TIOPanels::DeletAddVarsClick() {
  QTreeWidgetItem* item = AddVarListView->currentItem();
  auto* variables = FDevice ? FDevice->Sibling<TVariableService>("VariableService") : nullptr;
  if (!item || !FService || !variables) return;
  // The UPID was stored with the item by CyclicreadAddVar. If no variable is found and the stored
  // number is 0, the caption identifies the entry instead; for another unknown number nothing is
  // removed.
  const QString upid = item->data(0, Qt::UserRole).toString();
  if (TVarItem* var = variables->FindVarWithDeviceUPID(upid.toInt()))
    FService->DeleteVarFromAddVarList(var);
  else if (upid == "0")
    FService->DeleteVarfromAddVarListwithCaption(QStringToAnsi(item->text(0)));
}

// As long as the count and the captions in order match the list, only the value column is
// rewritten, so the user's selection and scroll position survive the cyclic refresh. The first
// difference ends the comparison and leads to a full rebuild.
void TIOPanels::CyclicreadAddVar() {
  if (!FService) return;
  const std::vector<TVarItem*>& vars = FService->AddVarList();
  bool same = AddVarListView->topLevelItemCount() == static_cast<int>(vars.size());
  for (int i = 0; same && i < static_cast<int>(vars.size()); ++i)
    same = AddVarListView->topLevelItem(i)->text(0) == AnsiToQString(vars[i]->FCaption);
  if (same) {
    for (int i = 0; i < static_cast<int>(vars.size()); ++i)
      AddVarListView->topLevelItem(i)->setText(1, AnsiToQString(vars[i]->GetValueStr()));
    return;
  }
  // Clearing deletes the items, and the current selection goes with them.
  AddVarListView->clear();
  for (const TVarItem* var : vars) {
    auto* item = new QTreeWidgetItem(QStringList{AnsiToQString(var->FCaption), AnsiToQString(var->GetValueStr())});
    // Kept as text under UserRole, where DeletAddVarsClick reads it to find the variable again.
    item->setData(0, Qt::UserRole, QString::number(var->FMasterUPID));
    AddVarListView->addTopLevelItem(item);
  }
}

}  // namespace vt
