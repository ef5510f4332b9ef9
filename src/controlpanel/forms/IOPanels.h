// The IO, safety and additional-variable panels of the control panel page. The IO panel
// has a row per forceable digital input or output of the drive's firmware tree with its
// override boxes and actual level; the safety panel shows the safety module's states,
// its IO and its function states; the additional-variable list shows the variables the
// user picked, which the service reads each pass. Clicks are requests to the service;
// each update shows its state, setting an image only when its number changes.
//
// Threads: the GUI thread only.
#pragma once

#include <QWidget>

#include <array>
#include <memory>

#include "devices/DeviceService.h"
#include "runtime/objects/FreedNotice.h"
#include "ui/forms/DesignLayout.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace vt {

class TClickImage;
class TConnectorBox;
class TControlPanelService;
class TDevice;
class TVarItem;

// Image numbers of the main image list.
enum TIOImage { imUnchecked = 136, imChecked = 137, imBroken = 138, imUnknown = 141, imOn = 144, imOff = 145 };

// An image whose number is set only when it changes (-1: none yet).
struct TCachedImage {
  TClickImage* Image = nullptr;
  int Index = -1;
  void Set(int AIndex);
  // The image again at the control's size.
  void Refresh();
};

// One forced digital IO row: the label, the two override boxes and the actual level; the
// controls belong to the panel, the row only groups them.
class TForceLine {
 public:
  TForceLine(QWidget* Panel, double Scale);
  void SetBorder(int Top, int Left);
  void SetScale(double Scale);
  void SetVisible(bool V);
  void ResetImages();

  QLabel* LeftLabel;
  TCachedImage ForceMaskVi, ForceValueVi, ActualValueVi;
  // The override boxes stay hidden.
  bool FReadOnlyLine = false;

 private:
  double FScale;
};

// One safety row: its caption and its state image.
class TStateLine {
 public:
  TStateLine(QWidget* Panel, double Scale);
  void SetBorder(int Top, int Left);
  void SetScale(double Scale);
  void SetVisible(bool V);

  QLabel* LeftLabel;
  TCachedImage ActualValueVi;

 private:
  double FScale;
};

class TIOPanels {
 public:
  static constexpr int IORows = 20, SafetyIORows = 10, SafetyStateRows = 26;
  // The variable panel's buttons and the gaps beside them at scale 1; the panel is never
  // narrower than they need, so neither is cut.
  static constexpr int VarButtonWidth = 110, VarGap = 8, MinVarsWidth = 2 * VarButtonWidth + 3 * VarGap;

  // Builds the three panels as children of Parent, laid out for the scale.
  TIOPanels(QWidget* Parent, double Scale);
  ~TIOPanels();

  // On show: the cached images reset, the IO rows laid out by the drive's tree.
  void Show(TControlPanelService* AService, TDevice* ADevice, double Scale);
  // Live values of an online drive.
  void UpdateIO();
  // The IO rows' visibility and captions ("X4.5 - Input"), again at the end of each
  // update of an online drive, whatever its state.
  void ShowIORows();
  void UpdateSafety(bool Running);
  // No data: the IO rows with "xxxx", the safety panel greyed.
  void SetDisabled();
  void SetDisabledSafety();
  // The service has not started: the IO panel is hidden.
  void SetNotStarted();
  void CyclicreadAddVar();
  // The panels, their parts and rows at the page's scale.
  void SetScale(double Scale);
  // The additional-variable list and its buttons fill the column's width.
  void Panel15Resize();

  void MaskClick(int Row);
  void ValueClick(int Row);
  // Shift at the DEVELOPER level opens the user-defined variables dialog instead.
  void AddVarCPClick(bool Shift);
  void DeletAddVarsClick();

  QWidget *IOForcePnl, *SafetyPnl, *Panel15;
  QWidget *InputForcePnl, *SafetyIOPnl, *DriveFunctionStatePnl;
  // The connector lines from the IO legend to the first row.
  TConnectorBox* PaintBox2;
  QLabel *SystemStateValLbl, *ErrorStateValLbl, *ErrorCodeValLbl;
  QTreeWidget* AddVarListView;
  QPushButton *AddVarCP, *DeletAddVars;
  std::array<TForceLine*, IORows> IOForceLine{};
  std::array<TStateLine*, SafetyIORows> SafetyIOLine{};
  std::array<TStateLine*, SafetyStateRows> SafetyStatesLine{};
  std::int32_t FLastBrowserUPID = 0;

 private:
  void SizeAddVarColumns();
  // An IO whose clicks are ignored and whose boxes show image 138.
  bool Locked(int Row) const;
  void ShowStateRows(auto& Rows, int Count, TVarItem* (TControlPanelService::*At)(int) const, bool Live);
  void BuildIO();
  void BuildSafety();
  void BuildAddVars();
  // The IO rows where the drive's tree puts them: the first FFirstRows apart from the
  // others; none, their places from creation.
  void PlaceIORows();

  QWidget* const FParent;
  double FScale;
  TDesignLayout FLayout;
  int FFirstRows = 0;
  TServicePtr<TControlPanelService> FService;
  TFreedPtr<TDevice> FDevice;  // none once freed (logged out)
};

}  // namespace vt
