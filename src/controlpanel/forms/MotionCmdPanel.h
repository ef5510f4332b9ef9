// The motion command panel of the control panel page: the manual override of the drive's
// motion command interface, the command chosen by category and type, its header and
// parameter values in a list with edits laid over the value columns, the count nibble
// (chosen or counted on), sending and reading back, and four buttons that send a relative
// move of ±1 or ±10 mm (±10° or ±360° in the rotary unit system) at once. The command and
// its values live in the control panel service: the panel hands every change to it and
// shows the service's state on each update, leaving a combo alone while its list is open.
//
// Threads: the GUI thread only.
#pragma once

#include <QLineEdit>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "controlpanel/MotionCmdEntry.h"
#include "devices/DeviceService.h"
#include "ui/forms/DesignLayout.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace vt {

class TCheckImage;
class TControlPanelService;
class TDevice;

// An edit over a value column: Enter and Escape, focus in and out, a double click.
class TValEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  std::function<void()> OnEnter, OnExit, OnReturn, OnEscape;

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
};

class TMotionCmdPanel : public QWidget {
 public:
  explicit TMotionCmdPanel(QWidget* Parent);
  ~TMotionCmdPanel() override;

  // Binds the panel to the service shown (none unbinds) and fills the category box.
  void Bind(TControlPanelService* AService, TDevice* ADevice);
  // Set by the page: whether the bound service still lives.
  std::function<bool()> ServiceLives;
  // The enabling rules while the values are live, W the service's write permission.
  void ShowLive(bool W);
  // On every update of a started service: boxes and list enabled, then the list refresh.
  void ShowStarted();
  // The disabled look: no check boxes, no buttons.
  void SetDisabled();
  // The service has not started: boxes and list disabled.
  void SetNotStarted();
  // Runs first on each list refresh (the additional-variable list).
  std::function<void()> OnRefresh;
  // Every control at its design place for the page's scale.
  void SetScale(double Scale);
  // The width the panel's controls need at that scale.
  static int DesignWidth(double Scale);

  void UpdateCmdListView();
  void UpdateCmdCombo(int Category);
  void SetCategoryComboItemIndex(int Index);
  void SetCmdComboItemIndex(int Index);
  void SetObjPropEditorForComboCmd(int Index);

  QLabel *PCCmdIntfLabel, *AutoIncLabel;
  TCheckImage *PCCmdIntfChecked, *PCCmdIntfUnChecked, *AutoIncChecked, *AutoIncUnChecked;
  // -10, -1, +1, +10 (mm) in this order.
  std::array<QPushButton*, 4> IncPosBtn{};
  QComboBox *CategoryCombo, *CmdCombo, *CountNibbleCombo;
  QTreeWidget* CmdListView;
  TValEdit *ScaledValEdt, *IntValDecEdt, *IntValHexEdt;
  QPushButton *ReadCmdBtn, *SendCmdBtn;
  int SelectedRowIndex = 0;

 protected:
  // F2 in the list enters the scaled value's edit.
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  enum TColumn { colName, colOffs, colDescription, colScaled, colDec, colHex };
  std::unique_ptr<TMotionCmdUnits> Units() const;
  bool ListMatchesService() const;
  void RebuildList();
  void SelectCmdItem();
  void PlaceEdits(int Top);
  void ValEdtEnter(TValEdit* Edit);
  void ValEdtExit(TValEdit* Edit);
  // Checks the edit's text for the selected row; false after the message.
  bool CheckEdit(TValEdit* Edit, std::int64_t& Value, AnsiString& Shown);
  void RestoreEdit(TValEdit* Edit);
  TColumn ColumnOf(const TValEdit* Edit) const;
  void CategoryComboChanged(int Index);
  void CmdComboChanged(int Index);
  void CountNibbleComboChange(int Index);
  void IncPosBtnClick(int Direction, bool Large);
  bool Rotary() const;

  TServicePtr<TControlPanelService> FService;
  // Whether the bound service still lives: a log-out frees it before the page is hidden,
  // and the user's clicks and focus come in between.
  bool Alive() const { return FService && (!ServiceLives || ServiceLives()); }
  TDevice* FDevice = nullptr;
  // The display settings the list was last built with.
  int oldUnitSystem = -1, oldBeautifulViewZeros = -1;
  bool oldBeautifulView = false;
  // What the list was last built from: the header and each parameter's caption and value.
  // Each pass of the live view compares them with the service's instead of reading the rows' texts back.
  struct TShownPar {
    AnsiString Caption;
    std::int64_t Value;
  };
  std::int64_t FShownHeader = 0;
  std::vector<TShownPar> FShownPars;
  // Set while the panel itself changes a combo: no change event goes to the service.
  bool FUpdating = false;
  TDesignLayout FLayout;
};

}  // namespace vt
