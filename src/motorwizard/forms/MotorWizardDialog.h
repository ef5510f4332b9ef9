// The motor wizard window: one page of the wizard at a time on its tab sheet, the step
// header, the derived settings of the page under it, and the buttons that walk the
// pages and finish. The engine (TMotWizManager) owns the file, the pages, the values and
// parameters; the window shows them, takes the user's entries through the bound
// controls and asks the engine to move and to finish. One instance serves every run. The
// run's drive logged out closes the window; a drive no longer online, or gone, is refused
// every action that would reach it.
//
// Threads: the GUI thread only.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "motorwizard/MotorWizardView.h"
#include "parameters/units/UnitSystems.h"
#include "platform/TextConversion.h"
#include "runtime/objects/FreedNotice.h"
#include "ui/ImageList.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTreeWidget;

namespace vt {

class TDevice;
class TDeviceUnit;
enum class TStrokeLabel;
class TFinishChkForm;
class TFinishProgressForm;
class TMotWizManager;
class TBoolParameter;
class TWizParDouble;
class TWizardParameter;
class TWizardValue;

class TMotorWizardDialog final : public QDialog, public TMotorWizardView {
 public:
  // FormCreate: the sheets and bound controls, the picture lists, the page handlers.
  explicit TMotorWizardDialog(TMotWizManager& Manager, QWidget* Parent = nullptr);
  ~TMotorWizardDialog() override;

  // ---- The window's run ----
  void FormShow();
  void BtNextClick();
  void BtBackClick();
  void UpdatePageControl();
  void UpdateNavigationBtns();
  void SetHelpKeyword(int PageIndex);
  const QString& HelpKeyword() const { return FHelpKeyword; }
  void BtHelpClick();
  void NewMotActExecute();
  void BtCreateMDFClick();
  void BtFinishClick();
  void EnableComponents(bool Enable);
  void ScrollBox1Resize();
  // The window's height fitted to its tallest page, or grown to the shown page's, inside
  // the screen's available area.
  void FitToPages();
  void GrowToPage();
  void ScheduleGrowToPage();
  void FitHeight(int PageHeight);
  // The logged-in user's read and write rights on a drive parameter.
  std::pair<bool, bool> ParPermission(std::int32_t UPID) const;
  // Asks whether to default the drive's MC parameters before a new actuator; online the
  // wait window blocks until the drive is done.
  void DefaultParameter();

  // ---- Showing values ----
  void UpdateEditBox(QLineEdit* Edit, QLabel* UnitLabel, const AnsiString& Name);
  void UpdateValueBox(QLineEdit* Edit, QLabel* UnitLabel, const AnsiString& Name);
  void UpdateValueLabel(QLabel* Label, const AnsiString& Name);
  void UpdateCheckBox(QCheckBox* Box, const AnsiString& Name);
  void UpdateComboBox(QComboBox* Box, const AnsiString& Name);
  void UpdateComboBox_withFilter(QComboBox* Box, const AnsiString& Name, const AnsiString& Filter);
  // The enumerated parameter of that name has an item to show with a caption: without
  // one its combo would offer an empty list.
  bool OffersChoice(const AnsiString& Name) const;
  // The file offers a parameter or value of that name for an edit to show.
  bool OffersValue(const AnsiString& Name) const;
  // The file offers one of the P, D and I gains with that ending ("_SetA", "Soft", "Stiff").
  bool OffersGain(const char* Set) const;
  // The sheet's combos that offer no choice, and its edits that have no value to show,
  // hidden with their captions after the page set what it shows; before the pages are
  // filled anew they are the pages' again.
  void HideEmptyControls(QWidget* Sheet);
  void RestoreEmptyControls();
  void UpdateAll() override;
  void UpdateInfoView();
  // The unit factors of a full turn of V (metres per turn, or the sensor's resolution).
  void SetFUPIDs(double V) override;

  // ---- Entries ----
  void EditBoxExit(QLineEdit* Edit);
  void EditSetValue(QLineEdit* Edit, const AnsiString& Name);
  // The resolution edits that take positive numbers only.
  void SignCheckedExit(QLineEdit* Edit);
  void ComboBoxChange(QComboBox* Box);
  void CheckBoxClick(QCheckBox* Box);
  void FullTurnLengthEdtExit();
  void NoiseFilterChkBoxClick();
  void SoftBtnClick();
  void DefaultBtnClick();
  void StiffBtnClick();
  void tsRotMotTypeBPosFeedBackShow();

  // ---- Page kinds ----
  void InitPageActuatorSettings();
  void UpdateVisibilityActuatorSettings();
  bool FinishCheckActuatorSettings() const;
  void FilterEdtBoxChange();
  void SeriesAInitPageActuatorSettings();
  void SeriesAUpdateVisibilityActuatorSettings();
  bool SeriesAFinishCheckActuatorSettings() const;
  void LinRotInitPageActuatorSettings();
  void LinRotUpdateVisibilityActuatorSettings();
  bool LinRotFinishCheckActuatorSettings() const;
  void InitPageSeriesBActuatorSettings();
  void UpdateVisibilitySeriesBActuatorSettings();
  void InitPageThermalParameters() override;
  void InitPageUnits();
  void UpdateVisibilityUnits();
  // The device's unit system of a unit display choice: 0, 1, 4, 9, 10; others change nothing.
  void SetUnitSystem(int Choice);
  void InitPageRotMotEndatPosFB();
  void InitPageGear();
  void UpdateVisibilityGear();
  void I_EdtBoxChange();
  void I_EdtBoxExit();
  void MotorRatioEdtBoxChange();
  void LoadRatioEdtBoxChange();
  void Radio_RatioClick();
  void InitPageControllerSettings();
  void UpdateVisibilityControllerSettings();
  void InitPagePosCtrlSetup();
  void UpdateVisibilityPosCtrlSetup();
  void InitPageFFSetup();
  void UpdateVisibilityFFSetup();
  void UpdateVisibilityLinearModuleFFSetup();
  void InitPageFFRotSetup();
  void UpdateVisibilityFFRotSetup();
  void HorzBtnClick(QObject* Sender);
  // Picture Index of the picture list List into Image; outside the list an empty picture.
  void ChangeImageBitmap(const char* List, int Index, QLabel* Image);
  // The actuator drawing of PictureId composed into PaintBox's backing image and shown,
  // remembered in FPictureIndex (ActuatorDrawing.cpp); page handlers call it, paint
  // events only show the image.
  void VGraficFunction(QWidget* PaintBox, int PictureId);
  // The drawings that carry the slider-length label set StrokeVisFlag and its caption.
  void StrokeLabelAction(TStrokeLabel Action, std::int64_t Span);
  // The slider's home-position span in whole millimetres; 0 without the parameter.
  std::int64_t HomeSpanMillimetres() const;
  // The drive's firmware is above 6.6 (it has the version parameters).
  bool IsVersionHigher6_6() const;
  // Homing.
  void InitHomingModeLists();
  void InitPageHoming1();
  void InitPageLinearModuleHoming();
  void UpdateVisibilityHoming1();
  bool FinishCheckHoming1() const;
  void InitPageHoming2();
  void UpdateVisibilityHoming2();
  void InitPageHoming3() override;
  void UpdateVisibilityHoming3();
  void InitPageRotMotHoming2();
  void UpdateVisibilityRotMotHoming2();
  // The error mask boxes of the homing pages, named by the file's items.
  void CaptionErrorMasks(const char* MinimalBox, const char* MaximalBox);
  void GripperDistanceAEdtExit();
  void HomSettings3_MinPos_GripperExit();
  void HomSettings3_MaxPos_GripperExit();
  // Motor, cooling, cable and module pages.
  void InitPageMotorCooling();
  void UpdateVisibilityMotorCooling();
  void InitPageCable();
  void UpdateVisibilityCable();
  void InitPageRotMotSettings();
  void InitPageRotMotCable();
  void InitPageLinearModuleSettings();
  void UpdateVisibilityLinearModuleSettings();
  bool FinishCheckLinearModuleSettings() const;
  void GMSettings_Init();
  void GMSettings_UpdateVisibility();
  bool GMSettings_FinishCheck() const;
  void GMCommutation_Init();
  void GMCommutation_UpdateVisibility();
  // Position feedback and external sensor pages.
  void InitPageExtSensor();
  void UpdateVisibilityExtSensor();
  // The reduced power-up mode list's choice, taken as the full list's.
  void AbsSensorModelightCboChange();
  // The absolute sensor panel's layout: 1 with position decoding, 2 without, 3 with the
  // CRC settings, 4 the EnDat count direction only; any other hides the panel's content.
  void ShowHideObject(int Kind);
  void InitPageRotMotTypeAPosFB();
  void UpdateVisibilityRotMotTypeAPosFB() override;
  void InitPageRotMotTypeBPosFB();
  void UpdateVisibilityRotMotTypeBPosFB() override;
  void InitPageRotMotTypeCPosFB();
  void UpdateVisibilityRotMotTypeCPosFB() override;
  void GMPosFeedback_Init();
  void GMPosFeedback_UpdateVisibility();
  bool GMPosFeedback_FinishCheck() const;
  // The allowed range of "Minimal_Position": minimum <= Position <= maximum, with units.
  AnsiString UpdateRangeValues() const;
  // Extended drive parameter page.
  void InitPageExtMCPar();
  void UpdateExtMCParEditPanel(TWizardParameter* Entry);
  void AddChildToComboBox(TWizardParameter* Entry);
  // The offered children of the directory UPID into the value list; the caption of the
  // last whose value is Value, and its item in Index (-1 when none).
  AnsiString GetChildIndexAndName(std::int32_t UPID, std::int32_t Value, int& Index);
  void SetExtParValue(TWizardParameter* Entry);
  void AddParameterActExecute();
  void RemoveParameterActExecute();
  void RemoveParameterActUpdate();
  void ExtMCParListViewChange();
  void ExtPar_ValueCboChange();
  void ExtPar_ValueEdtExit();
  // Force and torque sensor page.
  void InitPageForceAndTorque();
  void UpdateVisibiltyForceAndTorque();
  void SetFirFilterMode();
  // Generic motor entries.
  void GM_Res_EdtExit();
  void GM_Ind_EdtExit();
  void GM_BEMF_EdtExit();
  double ForceConstantCalc(double TorqueConstant) const;
  void GripperIPEdtExit();

  // ---- What the engine asks ----
  TNoMotorFileChoice NoMotorFile(const WideString& FileName) override;
  TDefinitionFolderChoice ChooseDefinitionFolder() override;
  int ChoosePart(const std::vector<WideString>& Captions) override;
  WideString OpenDefinitionFile(const WideString& InitialDir, const WideString& Filter,
                                const WideString& DefaultExt) override;
  void ShowLater(const AnsiString& Text) override;

  // The drive of the run under way (StartMotorWizard), compared only: its end closes the
  // window. None between runs.
  // A run that ended for its drive stays so until the next run begins.
  void SetRunDevice(const TDevice* Device) {
    FRunDevice = Device;
    if (Device) FDriveGone = false;
  }

  // The bound control of that object name, none when there is none.
  template <class T>
  T* Control(const char* Name) const { return findChild<T*>(QString::fromLatin1(Name)); }
  // The sheet of that name.
  QWidget* Sheet(const AnsiString& Name) const;
  // The picture list of that file's name ("ActSelImgList" …).
  const TImageList& PictureList(const char* Name) const;
  TFinishChkForm& FinishChkForm() { return *FFinishChkForm; }
  TFinishProgressForm& FinishProgressForm() { return *FFinishProgressForm; }

  QLabel* PageNameCaption;
  QWidget *TopPanel, *Bevel1;
  QScrollArea* ScrollBox1;
  QStackedWidget* PageControl;
  QTreeWidget* ListView1;
  QPushButton *BtHelp, *BtBack, *BtNext, *BtFinish, *BtCancel, *BtCreateMDF, *NewMotBtn;
  QAction* NewMotAct;
  QAction *AddParameterAct = nullptr, *RemoveParameterAct = nullptr;
  QComboBox* UnitComboBox;
  QCheckBox* NoiseFilterChkBox;

  // The binding lists: wizard name and control, in binding order.
  std::vector<std::pair<AnsiString, QObject*>> EditBoxList, ComboBoxList, CheckBoxList;
  TUnitSystem LocalUnitSystem = usSI;
  bool UnitChangeFlag = false;
  std::int32_t OldUnitValue = 0, NewUnitValue = 0;
  double Wizard_FactorValue_1 = 1.0, Wizard_FactorValue_2 = 1.0, Wizard_FactorValue_m1 = 1.0;
  std::int32_t FPictureIndex = -1;
  // The window's scaling for the screen resolution, which the drawings follow.
  float FScaleFactor = 1.0f;
  bool CalcGearValues = false;
  bool Repeat_Operation = false;
  bool NotChangeNoiseDeadBandFlag = false;
  std::int32_t FFSetupPictureindex = -1;
  // Set by the drawings that carry the slider-length label; the linear-rotary page clears it first.
  bool StrokeVisFlag = false;
  // The home modes' sheets by mode (looked up by position), in the regular and the reversed direction.
  std::vector<int> RegularList, ReverseList;
  std::int32_t FHomePosPictureindex = -1, FHome3ImgIndex = -1;

 protected:
  void showEvent(QShowEvent* Event) override;
  void done(int Result) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void CreateSheets();
  void CreateBoundControls();
  void CreateButtons();
  void LoadPictureLists();
  void BindPages();
  using TPageHandler = void (TMotorWizardDialog::*)();
  using TPageCheck = bool (TMotorWizardDialog::*)() const;
  // A catalogue page's handlers; a missing update or check leaves the page's own.
  void BindPage(int PageID, TPageHandler Init, TPageHandler Update = nullptr, TPageCheck Check = nullptr);
  // The page kinds' own handlers in place of the generic ones.
  void BindPageKinds();
  void CreateActuatorSelectionSheet();
  void CreateSeriesASheet();
  void CreateLinRotAndSeriesBSheets();
  void CreateThermalAndGearSheets();
  void CreateDriveSettingsSheets();
  void CreateLoadSheets();
  void CreateExtendedParameterSheet();
  void CreateForceAndTorqueSheet();
  void BindExtendedAndSensorPages();
  // The selected row of the extended list and its entry; -1 and none when none.
  int SelectedExtRow() const;
  TWizardParameter* SelectedExtEntry() const;
  // A number entry's value and unit caption in the unit service's system.
  std::pair<QString, QString> ExtNumberText(const TWizParDouble& Entry) const;
  TBoolParameter* ExtBoolParameter(const TWizardParameter& Entry) const;
  QString ExtValueText(const TWizardParameter& Entry);
  // The sensor measures torque (else force).
  bool SensorMeasuresTorque() const;
  void PlaceForceAndTorque(QWidget* Canvas);
  // The value of an entry of the generic motor page, read as Text in the window's units.
  void TakeGenericValue(const char* Name, const QString& Text);
  // The page kinds of the thermal, unit, EnDat and gearbox pages, of the drive settings
  // and position controller pages, of the load pages and of the linear-rotary and series
  // B actuator pages bound to their catalogue pages.
  void BindThermalAndGearPages();
  void BindDriveSettingsPages();
  void BindLoadPages();
  void BindLinRotAndSeriesBPages();
  // The motor and load factors typed: the ratio i from them; LoadFloorShown: a load of 0
  // is shown as its floor too.
  void GearFactorsChange(bool LoadFloorShown);
  // The gain texts beside the preset buttons.
  void UpdateGainTexts();
  void UpdateNoiseFilter();
  // The orientation's rule value in degrees; no number without it.
  double OrientationDegrees() const;
  // The moved motor mass and the orientation shown anew.
  void UpdateMovedMotorMass();
  // Value in the unit and display factor of the double parameter Name, with its unit caption.
  AnsiString ShownNumber(double Value, const AnsiString& Name) const;
  void CreateHomingSheets();
  void BindHomingPages();
  void CreateMotorAndModuleSheets();
  void BindMotorAndModulePages();
  // Each number's error flag set when it is not above 0.
  void FlagNotPositive(std::initializer_list<const char*> Names);
  bool ErrorFlagged(std::initializer_list<const char*> Names) const;
  void CreateFeedbackSheets();
  void BindFeedbackPages();
  void UpdatePowerUpRecovery(QWidget* Sheet);
  void ShowCRCSettings(QWidget* Sheet);
  // A resolution in the window's unit system, neither scaled nor rounded for display.
  void ShowResolution(QLineEdit* Edit, double Value, std::int32_t UUID);
  // Homing 2 and 3 share the picture number, the end labels and the gripper's numbers.
  int HomingPictureNumber(int ImageIndex) const;
  bool HomingMovedPart() const;        // m: the slider moves ("Move_Part" 0)
  bool HomingRegularDirection() const;  // d
  bool OneSideView() const;
  bool HomingErrorMask(const char* Name) const;
  double GripperScale() const;
  // The number in a control's text, as the user reads it; 0 when it holds none.
  double EditNumber(const char* Control) const;
  void ShowGripperHoming2(QWidget* Sheet);
  void ShowGripperHoming3(QWidget* Sheet, int Picture);
  void FillGripperLimits(QWidget* Sheet);
  void GripperLimitExit(const char* Edit, const char* Name);
  // The series A slider is the user's own: its length and mass are entered.
  bool CustomSlider() const;
  void UpdateCustomSlider(QWidget* Sheet);
  void UpdateBearingEdits();
  void UpdateSelectedActuator(QWidget* Sheet, QLabel* Picture, QLabel* Drawing);
  void UpdateBearingControls(QWidget* Sheet);
  bool SliderTooShort() const;
  // The page's choice in Combo is made.
  bool Chosen(QWidget* Sheet, const char* Combo) const;
  static void ShowControls(QWidget* Sheet, std::initializer_list<const char*> Names, bool Visible);
  // On the parameter of that name, else on the value; nothing when the file has neither.
  void SetErrorFlags(std::initializer_list<const char*> Names, bool Error);
  void SetInfoText(const char* Name, std::u16string_view KeyWord);
  // A number parameter's rule value, an enumerated one's, or a number value; 0 when none.
  double NumberOf(const char* Name) const;
  // The loaded definition file's name with its extension.
  AnsiString DefinitionFileName() const;
  // The stand-in of a page kind's InitPage: every bound control of the sheet shown anew.
  void InitPageControls(QWidget* Sheet);
  // The labels of the sheet's bound controls captioned by their wizard items.
  void CaptionBoundLabels(QWidget* Sheet);
  // A wizard item's caption: its own, else that of the drive parameter it stands for;
  // empty without either, never the item's internal name.
  QString ItemCaption(const AnsiString& Name) const;
  // The caption with a colon, for a row's label; empty without one, not a lone colon.
  QString LabelCaption(const AnsiString& Name) const;
  // The exit handler of a bound edit: the full-turn length and the positive-only
  // resolutions have their own.
  void EditExit(QLineEdit* Edit);
  // The name a control is bound to in List; empty when it is in none.
  static AnsiString BoundName(const std::vector<std::pair<AnsiString, QObject*>>& List, const QObject* Control);
  const TDeviceUnit& Unit(std::int32_t UUID) const;
  // A wizard value's number as the window shows it, unrounded.
  AnsiString ValueText(double Value, std::int32_t UUID, double Factor) const;
  bool SaveSelected() const;
  // A double or IEEE 754 parameter's rule value as an entry shows it again.
  QString EntryText(const TWizardParameter& Par, const AnsiString& Name) const;
  // The change rule of a user's entry.
  template <class P, class V>
  void ChangeRule(P& Par, const V& Value) const {
    Par.FOldRuleValue = Par.FRuleValue;
    Par.FRuleValue = Value;
    if (!FInitializing()) Par.FTreeValue = Value;
  }
  // The rule and tree value at once, whatever the engine does (presets, unit factors).
  template <class P, class V>
  static void ForceRule(P& Par, const V& Value) {
    Par.FOldRuleValue = Par.FRuleValue;
    Par.FRuleValue = Par.FTreeValue = Value;
  }
  bool FInitializing() const;
  // Takes an entry's text into the parameter; raises with the refusal's text.
  void TakeEntry(TWizardParameter& Par, const AnsiString& Name, const AnsiString& Text);
  void AddWizValToInfo(const TWizardValue& Value, int Visibility, int Tabs, bool Capital);
  void AddWizParToInfo(const TWizardParameter& Par, int Visibility, int Tabs, bool Capital);
  void AddInfoRow(const AnsiString& Caption, const AnsiString& Value, const AnsiString& Comment, int Image);
  // The three gains from the wizard values "P_Gain" + Preset …, or their defaults.
  void SetGains(const char* Preset);
  bool SetFactorPairs(const char* Pair, double Value);
  void RefreshAfterChange();
  void ScrollToTop();
  // Runs a handler: an exception is shown and logged, never let out to Qt.
  void Guarded(const std::function<void()>& Handler);
  // An action that would reach the drive is refused, with the reason shown while the
  // window is, when the drive was logged out or is not online any more.
  bool DriveRefused() const;
  // The run's drive was freed: the window closes once its event loop runs again.
  void RunDeviceFreed();

  TMotWizManager& FManager;
  std::unique_ptr<TFinishChkForm> FFinishChkForm;
  std::unique_ptr<TFinishProgressForm> FFinishProgressForm;
  std::vector<std::pair<AnsiString, QWidget*>> FSheets;
  std::vector<std::pair<const char*, TImageList>> FPictureLists;
  QString FHelpKeyword = "MotorWizard";
  bool FEditing = false;  // an entry is being taken: its own focus change is no new exit
  const TDevice* FRunDevice = nullptr;
  bool FDriveGone = false;  // closed for its drive: input still queued finds nothing to do
  bool FShowing = false;    // its show is on the stack: its modal loop has not begun yet
  TFreedWatch<TDevice> FDeviceFreed{[this](const TDevice* Device) {
    if (Device == FRunDevice) RunDeviceFreed();
  }};
};

// A definition file's name without its date: the part before its first "_2" when more
// than Tail characters follow its "_"; else the whole name (Tail 7 for actuator files,
// 8 for module files).
AnsiString UndatedName(const AnsiString& Name, std::size_t Tail);

// The one window of the process, made at its first use.
TMotorWizardDialog& MotorWizardDialog();

// The commander's "Start Motor Wizard" for Device: loads the run, shows the window
// modally; a cancelled run puts the remembered definition file name back.
void StartMotorWizard(TDevice& Device);

// The commander may start the wizard: no final write of a run is going on.
bool MotorWizardIdle();

}  // namespace vt
