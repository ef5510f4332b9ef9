// The IO, safety and additional-variable panels; see IOPanels.h.
#include "controlpanel/forms/IOPanels.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>

#include "controlpanel/ControlPanelService.h"
#include "controlpanel/forms/ControlPanelView.h"
#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/ModelTree.h"
#include "parameters/forms/UPIDBrowserForm.h"
#include "platform/Format.h"
#include "ui/ImageList.h"
#include "ui/forms/NamedControl.h"
#include "variables/VariableItem.h"
#include "variables/VariableService.h"
#include "variables/forms/UserdefvarDialog.h"
#include "variables/forms/VariableViews.h"

namespace vt {

namespace {

constexpr int ImageSize = 12;
constexpr int GuestPermission = 1, DeveloperPermission = 15;
// The IO whose override the PC may not touch.
const char* const LockedIO = "X4.12";

int Ceil(double Value) { return static_cast<int>(std::ceil(Value)); }

QPixmap ImagePixmap(int Index) {
  TDeviceManager* devices = DeviceManager();
  const QImage image = devices && devices->ModelManager().ImageList() ? devices->ModelManager().ImageList()->Image(Index)
                                                                       : QImage();
  return QPixmap::fromImage(image.scaled(ImageSize, ImageSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

TClickImage* NewImage(QWidget* Panel) {
  auto* image = new TClickImage(Panel);
  image->setFixedSize(ImageSize, ImageSize);
  return image;
}

QWidget* WhitePanel(QWidget* Parent, const char* Name) {
  auto* panel = Named(new QWidget(Parent), Name);
  panel->setAutoFillBackground(true);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, Qt::white);
  panel->setPalette(palette);
  return panel;
}

QLabel* Legend(QWidget* Panel, const char* Text, int X, int Y) {
  auto* label = new QLabel(Text, Panel);
  label->move(X, Y);
  return label;
}

}  // namespace

void TCachedImage::Set(int AIndex) {
  if (AIndex == Index) return;
  Index = AIndex;
  Image->setPixmap(ImagePixmap(AIndex));
}

// ---- Rows ----

TForceLine::TForceLine(QWidget* Panel, double Scale) : LeftLabel(new QLabel(Panel)), FScale(Scale) {
  LeftLabel->setFixedWidth(150);
  ForceMaskVi.Image = NewImage(Panel);
  ForceValueVi.Image = NewImage(Panel);
  ActualValueVi.Image = NewImage(Panel);
}

void TForceLine::SetBorder(int Top, int Left) {
  const auto s = FScale;
  ForceMaskVi.Image->move(Ceil(Left - s), Top);
  ForceValueVi.Image->move(Left + ForceMaskVi.Image->width() + Ceil(6 * s), Top);
  LeftLabel->move(ForceValueVi.Image->geometry().right() + 1 + Ceil(6 * s), Top - 2);
  ActualValueVi.Image->move(LeftLabel->x() + Ceil(147 * s), Top);
}

void TForceLine::SetVisible(bool V) {
  LeftLabel->setVisible(V);
  ActualValueVi.Image->setVisible(V);
  ForceMaskVi.Image->setVisible(V && !FReadOnlyLine);
  ForceValueVi.Image->setVisible(V && !FReadOnlyLine);
}

void TForceLine::ResetImages() { ForceMaskVi.Index = ForceValueVi.Index = ActualValueVi.Index = -1; }

TStateLine::TStateLine(QWidget* Panel) : LeftLabel(new QLabel(Panel)) {
  LeftLabel->setFixedWidth(220);
  ActualValueVi.Image = NewImage(Panel);
}

void TStateLine::SetBorder(int Top, int Left) {
  ActualValueVi.Image->move(Left, Top);
  LeftLabel->move(ActualValueVi.Image->geometry().right() + 1 + 5, Top - 2);
}

void TStateLine::SetVisible(bool V) {
  LeftLabel->setVisible(V);
  ActualValueVi.Image->setVisible(V);
}

// ---- Building ----

TIOPanels::TIOPanels(QWidget* Parent) : FParent(Parent) {
  BuildIO();
  BuildSafety();
  BuildAddVars();
  SetNotStarted();
}

TIOPanels::~TIOPanels() {
  for (TForceLine* line : IOForceLine) delete line;
  for (TStateLine* line : SafetyIOLine) delete line;
  for (TStateLine* line : SafetyStatesLine) delete line;
}

void TIOPanels::BuildIO() {
  IOForcePnl = Named(new QWidget(FParent), "IOForcePnl");
  auto* box = new QVBoxLayout(IOForcePnl);
  box->addWidget(Named(new QLabel("<b>IO Panel</b>", IOForcePnl), "IOForceTitleLbl"));
  InputForcePnl = WhitePanel(IOForcePnl, "InputForcePnl");
  InputForcePnl->setFixedSize(290, 80 + 20 * IORows);
  box->addWidget(InputForcePnl);
  // The connector lines first: the legend stands on top of them. Each runs from its
  // legend to the column of images below it.
  Named(new TConnectorBox(InputForcePnl, {{10, 12, 10, 40}, {10, 12, 46, 12}, {28, 31, 28, 40}, {28, 31, 56, 31},
                                          {197, 31, 197, 40}, {197, 31, 212, 31}}),
        "PaintBox2")
      ->setGeometry(0, 0, 214, 42);
  Legend(InputForcePnl, "Enable Manual Override", 50, 5);
  Legend(InputForcePnl, "Override Value", 60, 24);
  Legend(InputForcePnl, "Actual Value", 216, 24);
  for (int k = 0; k < IORows; ++k) {
    auto* line = IOForceLine[k] = new TForceLine(InputForcePnl, 1.0);
    line->ForceMaskVi.Image->OnClick = [this, k] { MaskClick(k); };
    line->ForceValueVi.Image->OnClick = [this, k] { ValueClick(k); };
    line->SetBorder(40 + 15 * k, 3);
    line->SetVisible(false);
  }
}

void TIOPanels::BuildSafety() {
  SafetyPnl = Named(new QWidget(FParent), "SafetyPnl");
  auto* box = new QVBoxLayout(SafetyPnl);
  box->addWidget(Named(new QLabel("<b>Safety Panel</b>", SafetyPnl), "SafetyTitleLbl"));
  QWidget* states = WhitePanel(SafetyPnl, "Panel57");
  states->setFixedHeight(90);
  auto* grid = new QGridLayout(states);
  const auto value = [&](int Row, const char* Caption, const char* Name) {
    grid->addWidget(new QLabel(Caption, states), Row, 0);
    auto* label = Named(new QLabel("xxx", states), Name);
    grid->addWidget(label, Row, 1);
    return label;
  };
  SystemStateValLbl = value(0, "Safety System State: ", "SystemStateValLbl");
  ErrorStateValLbl = value(1, "Safety Error State: ", "ErrorStateValLbl");
  ErrorCodeValLbl = value(2, "Safety Error Code: ", "ErrorCodeValLbl");
  box->addWidget(states);
  const auto rows = [&](const char* Name, const char* Heading, int Count, int Height, auto& Lines) {
    QWidget* panel = WhitePanel(SafetyPnl, Name);
    panel->setFixedSize(260, Height);
    Legend(panel, Heading, 3, 3)->setStyleSheet("font-weight: bold;");
    Legend(panel, "Actual Value", 3, 20);
    for (int k = 0; k < Count; ++k) {
      Lines[k] = new TStateLine(panel);
      Lines[k]->SetBorder(40 + 15 * k, 3);
      Lines[k]->SetVisible(false);
    }
    box->addWidget(panel);
    return panel;
  };
  SafetyIOPnl = rows("SafetyIOPnl", "Safety IO States", SafetyIORows, 139 + 60, SafetyIOLine);
  DriveFunctionStatePnl =
      rows("DriveFunctionStatePnl", "Safety Function State", SafetyStateRows, 45 + 15 * SafetyStateRows, SafetyStatesLine);
  SafetyPnl->hide();
}

void TIOPanels::BuildAddVars() {
  Panel15 = Named(new QWidget(FParent), "Panel15");
  auto* box = new QVBoxLayout(Panel15);
  AddVarListView = Named(new QTreeWidget(Panel15), "AddVarListView");
  AddVarListView->setHeaderLabels({"Name", "Value"});
  AddVarListView->setRootIsDecorated(false);
  AddVarListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  AddVarListView->setMinimumSize(300, 160);
  box->addWidget(AddVarListView);
  auto* buttons = new QHBoxLayout;
  AddVarCP = Named(new QPushButton("Add Variable", Panel15), "AddVarCP");
  DeletAddVars = Named(new QPushButton("Del Variable", Panel15), "DeletAddVars");
  QObject::connect(AddVarCP, &QPushButton::clicked,
                   [this] { AddVarCPClick(QApplication::keyboardModifiers() & Qt::ShiftModifier); });
  QObject::connect(DeletAddVars, &QPushButton::clicked, [this] { DeletAddVarsClick(); });
  buttons->addWidget(AddVarCP);
  buttons->addWidget(DeletAddVars);
  buttons->addStretch();
  box->addLayout(buttons);
}

// ---- Show and update ----

void TIOPanels::Show(TControlPanelService* AService, TDevice* ADevice, double Scale) {
  FService = AService;
  FDevice = ADevice;
  for (TForceLine* line : IOForceLine) line->ResetImages();
  for (TStateLine* line : SafetyIOLine) line->ActualValueVi.Index = -1;
  for (TStateLine* line : SafetyStatesLine) line->ActualValueVi.Index = -1;
  if (!FService) return;
  const int tree = FService->GetMCSWTreeID() & 0xFF;
  int first = 0;
  if (tree == 0x70 || tree == 0x72) first = 2;
  if (tree == 0x80 || tree == 0x90 || tree == 0x91) {
    first = 4;
    IOForceLine[2]->FReadOnlyLine = IOForceLine[3]->FReadOnlyLine = true;
  }
  // The first rows (IO of the first kind) stand apart from the others by a gap.
  for (int i = 0; first > 0 && i < IORows; ++i)
    IOForceLine[i]->SetBorder((i < first ? Ceil(60 * Scale) : Ceil(80 * Scale)) + i * Ceil(20 * Scale), Ceil(8 * Scale));
  const int width = std::min((AddVarListView->width() - 5) / 2, 300);
  AddVarListView->setColumnWidth(0, width);
  AddVarListView->setColumnWidth(1, width);
}

bool TIOPanels::Locked(int Row) const {
  return FService->GetIOForceCaption(Row).find(LockedIO) != AnsiString::npos;
}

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
  const bool guest = FDevice && FDevice->GetUserPermission() == GuestPermission;
  for (int i = 0; i < n && i < IORows; ++i) {
    TForceLine* line = IOForceLine[i];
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
  if (!SafetyPnl->isVisibleTo(FParent)) return;
  if (FService->GetSafetyCyclicCommLost()) return SetDisabledSafety();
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
  FService->SetIOForceMask(Row);
}

void TIOPanels::ValueClick(int Row) {
  if (!FService || Locked(Row) || (FDevice && FDevice->GetUserPermission() == GuestPermission)) return;
  FService->SetIOForceValue(Row);
}

void TIOPanels::AddVarCPClick(bool Shift) {
  if (!FService || !FDevice) return;
  if (Shift && FDevice->GetUserPermission() == DeveloperPermission) {
    TUserdefvarDialog& dialog = UserdefvarDialog();
    dialog.FDevice = FDevice;
    dialog.show();
    return;
  }
  TUPIDList list;
  UPIDBrowserForm().GetUPID(FDevice, FLastBrowserUPID, 2, &list);
  // The browser may have outlived the service (a log-out while it was open).
  auto* service = FDevice->Sibling<TControlPanelService>("ControlPanelService");
  auto* variables = FDevice->Sibling<TVariableService>("VariableService");
  if (service != FService || !variables) return;
  for (const TUPIDListEntry& entry : list)
    if (TVarItem* var = variables->FindVarWithDeviceUPID(std::atoi(entry.Key.c_str()))) FService->AddVarToAddVarList(var);
}

void TIOPanels::DeletAddVarsClick() {
  QTreeWidgetItem* item = AddVarListView->currentItem();
  auto* variables = FDevice ? FDevice->Sibling<TVariableService>("VariableService") : nullptr;
  if (!item || !FService || !variables) return;
  const QString upid = item->data(0, Qt::UserRole).toString();
  if (TVarItem* var = variables->FindVarWithDeviceUPID(upid.toInt()))
    FService->DeleteVarFromAddVarList(var);
  else if (upid == "0")
    FService->DeleteVarfromAddVarListwithCaption(QStringToAnsi(item->text(0)));
}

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
  AddVarListView->clear();
  for (const TVarItem* var : vars) {
    auto* item = new QTreeWidgetItem(QStringList{AnsiToQString(var->FCaption), AnsiToQString(var->GetValueStr())});
    item->setData(0, Qt::UserRole, QString::number(var->FMasterUPID));
    AddVarListView->addTopLevelItem(item);
  }
}

}  // namespace vt
