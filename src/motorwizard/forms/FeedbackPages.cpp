// The motor wizard window's position sensor pages: the linear motor's external sensor
// with its power-up position recovery and the absolute sensor panel, the feedback of the
// rotary motor types A, B and C, and the two feedback inputs of a generic motor.
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <initializer_list>

#include "motorwizard/MotorWizardManager.h"
#include "motorwizard/WizardItems.h"
#include "motorwizard/WizardPages.h"
#include "motorwizard/forms/MotorWizardDialog.h"
#include "motorwizard/forms/SheetRows.h"
#include "parameters/units/DeviceUnit.h"
#include "platform/NumberText.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {


// The entries of the full power-up mode list that the reduced list offers, in its order.
constexpr int ReducedModeEntries[] = {0, 1, 2, 8};

QLabel* Picture(QWidget* Parent, const char* Name) {
  auto* picture = Named(new QLabel(Parent), Name);
  picture->setFixedSize(120, 40);
  picture->setFrameShape(QFrame::Box);
  return picture;
}

// A page control shows Page and takes its height alone, not that of its largest page.
void ShowPage(QStackedWidget* Pages, QWidget* Page) {
  for (int i = 0; i < Pages->count(); ++i)
    Pages->widget(i)->setSizePolicy(QSizePolicy::Preferred,
                                    Pages->widget(i) == Page ? QSizePolicy::Preferred : QSizePolicy::Ignored);
  Pages->setCurrentWidget(Page);
  Pages->adjustSize();
}

}  // namespace

// ---- Building the sheets ----

void TMotorWizardDialog::CreateFeedbackSheets() {
  QWidget* sheet = Sheet("tsExtSensor");
  AddText(sheet, "ExtPosSensorLabel", 0);
  RowLabel(sheet, "ExtSensorTypeCbo", "ExtSensorTypeLabel");
  RowLabel(sheet, "ExtSensorDirCbo", "ExtSensorDirLabel");
  RowLabel(sheet, "ExtSensorResEdit", "ExtSensorResLabel");
  sheet->findChild<QLabel*>("ExtSensorResEditUnit")->setObjectName("ResUnitLabel");
  sheet->findChild<QLabel*>("MinEdgeSepTimeEditUnit")->setObjectName("MinEdgeSepTimeUnit");
  sheet->findChild<QLabel*>("AbsSensorSSIResEdtUnit")->setObjectName("AbsSensorResUnitLbl");
  sheet->findChild<QLabel*>("AbsSensorReadPulseWidthEdtUnit")->setObjectName("AbsSensorPulseWidthUnit");
  for (const char* edit : {"PosRecPosTollEdit", "ZeroVPositionEdit", "TenVPositionEdit"})
    sheet->findChild<QLabel*>(QString(edit) + "Unit")->setObjectName(QString(edit).chopped(4) + "Unit");

  // The absolute sensor panel, which the sensor sheet and the power-up sheet take in turn.
  QWidget* ssi = FormPanel(sheet, sheet, "SSIPnl",
                           {"AbsSensorTypeCodeCbo", "AbsSensorSSIResEdt", "AbsSensorPosBitEdt", "AbsSensorCountDirCbo",
                            "EnDatCountDirCbo", "AbsSensorPosDecCbo", "CRCBitsEdt"});
  auto* crc = Named(new QWidget(ssi), "CRCRow");
  crc->setFixedHeight(32);
  auto* anchor = Named(new QLabel(crc), "CRCAnchor");
  anchor->setGeometry(400, 6, 10, 20);
  anchor->hide();
  Named(new QLabel("CRC:", crc), "CRCPolynomLbl")->setGeometry(0, 6, 110, 20);
  TakeField(sheet, "CRCPolynomComBox", crc)->setGeometry(0, 2, 180, 26);
  TakeField(sheet, "CRCPolynomEdt", crc)->setGeometry(120, 2, 180, 26);
  auto* ssiForm = static_cast<QFormLayout*>(ssi->layout());
  ssiForm->addRow(crc);
  for (const char* control : {"MultiturnPosBitsEdt", "AbsSensorReadBitEdt", "AbsSensorReadPulseWidthEdt"})
    MoveRow(SheetForm(sheet), ssiForm, FieldOf(sheet, control));
  ShowRows(sheet, {"AbsSensorReadBitEdt", "AbsSensorReadPulseWidthEdt"}, false);

  auto* sensors = Named(new QStackedWidget(sheet), "ExtPosSensorPagCtrl");
  QWidget* incremental = FormPanel(sheet, sensors, "tsIncremental", {"ExtSensorDirCbo", "ExtSensorResEdit",
                                                                      "MinEdgeSepTimeEdit"});
  auto* pictures = new QHBoxLayout;
  for (const char* name : {"ABEncImg", "SineCosineImg", "ABZEncImg"}) pictures->addWidget(Picture(incremental, name));
  pictures->addStretch();
  static_cast<QFormLayout*>(incremental->layout())->addRow(pictures);
  sensors->addWidget(incremental);
  auto* absolute = Named(new QWidget(sensors), "tsAbsolute");
  new QVBoxLayout(absolute);
  sensors->addWidget(absolute);

  auto* powerUp = Named(new QWidget(sheet), "PowerUpPosRecPnl");
  auto* powerUpForm = new QFormLayout(powerUp);
  powerUpForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  MoveRow(SheetForm(sheet), powerUpForm, FieldOf(sheet, "AbsSensorModeCbo"));
  powerUpForm->setRowVisible(FieldOf(sheet, "AbsSensorModeCbo"), false);
  auto* light = Named(new QComboBox(powerUp), "AbsSensorModelightCbo");
  connect(light, &QComboBox::activated, this, [this] { Guarded([this] { AbsSensorModelightCboChange(); }); });
  powerUpForm->addRow(Named(new QLabel(powerUp), "AbsSensorModeLabel"), light);
  auto* info = Named(new QLabel(powerUp), "PositionRecoveryInfoText");
  info->setWordWrap(true);
  powerUpForm->addRow(info);
  auto* modes = Named(new QStackedWidget(powerUp), "AbsPosMode_PageControl");
  modes->addWidget(FormPanel(sheet, modes, "tsInSensPeriod",
                             {"AnSourceSel_ComboBox", "ZeroVPositionEdit", "TenVPositionEdit"}));
  auto* absSensor = Named(new QWidget(modes), "tsAbsSensor");
  new QVBoxLayout(absSensor);
  modes->addWidget(absSensor);
  powerUpForm->addRow(modes);
  MoveRow(SheetForm(sheet), powerUpForm, FieldOf(sheet, "PosRecPosTollEdit"));

  SheetForm(sheet)->addRow(sensors);
  SheetForm(sheet)->addRow(powerUp);
  AddText(sheet, "ExtSensorInfoTextLabel");
  ssi->setParent(absolute);
  absolute->layout()->addWidget(ssi);

  for (const char* name : {"Inc_Tick_Lbl", "Revo_Tick_Lbl"}) {
    QWidget* a = Sheet("tsRotMotTypeAPosFeedBack");
    SheetForm(a)->addRow(Named(new QLabel("Ticks", a), name));
  }
  for (const auto& [page, name] : {std::pair{"tsRotMotTypeCPosFeedBack", "Inc_Tick_Lbl_c"},
                                   std::pair{"tsGM_PosFeedback", "TickLbl"}})
    SheetForm(Sheet(page))->addRow(Named(new QLabel("Ticks", Sheet(page)), name));
  // Type B: the motor's own sensor, the sensor on X12 with its pictures, the power-up.
  QWidget* typeB = Sheet("tsRotMotTypeBPosFeedBack");
  OrderRows(typeB, {"FBOnX3Cbo", "FBOnX3CountDirectionCbo", "FBOnX3PeriodLengthEdt", "FBOnX12Cbo",
                    "FBOnX12CountDirCbo", "FBOnX12ResEdt", "FBOnX12MinEdgeSepTimeEdit"});
  auto* x12 = new QHBoxLayout;
  for (const char* name : {"FBOnX12SineCosineImg", "FBOnX12ABEncImg", "FBOnX12ABZEncImg"})
    x12->addWidget(Picture(typeB, name));
  x12->addStretch();
  SheetForm(typeB)->addRow(x12);
  AddText(typeB, "PowerUpPosResLabel1");
  RowLabel(typeB, "RotPowerUpPosResCbo", "PowerUpPosResLabel2");
  OrderRows(typeB, {"RotPowerUpPosResCbo", "LinRotHomePosEdt"});
  SheetForm(typeB)->insertRow(3, Named(new QLabel("Ticks", typeB), "TicksLbl"));
  RowPanel(Sheet("tsGM_PosFeedback"), "GM_ABZ_X13_Pnl", {"GM_ABZ_X13_IncPerRevEdt", "GM_ABZ_X13_EncIncEdt",
                                                         "GM_ABZ_X13_RevEdt"});
}

void TMotorWizardDialog::BindFeedbackPages() {
  using D = TMotorWizardDialog;
  BindPage(3, &D::InitPageExtSensor, &D::UpdateVisibilityExtSensor);
  BindPage(11, &D::InitPageRotMotTypeAPosFB, &D::UpdateVisibilityRotMotTypeAPosFB);
  BindPage(12, &D::InitPageRotMotTypeBPosFB, &D::UpdateVisibilityRotMotTypeBPosFB);
  BindPage(22, &D::GMPosFeedback_Init, &D::GMPosFeedback_UpdateVisibility, &D::GMPosFeedback_FinishCheck);
  BindPage(27, &D::InitPageRotMotTypeCPosFB, &D::UpdateVisibilityRotMotTypeCPosFB);
}

// ---- The external sensor ----

void TMotorWizardDialog::InitPageExtSensor() {
  QWidget* sheet = Sheet("tsExtSensor");
  InitPageControls(sheet);
  sheet->findChild<QLabel*>("ExtPosSensorLabel")->setText(KeyText(u"Ext_Pos_Sensor"));
  sheet->findChild<QLabel*>("ExtSensorTypeLabel")->setText(KeyCaption(u"Type"));
  sheet->findChild<QLabel*>("ExtSensorDirLabel")->setText(KeyCaption(u"Count_Direction"));
  sheet->findChild<QLabel*>("ExtSensorResLabel")->setText(KeyCaption(u"Sensor_Resolution"));
  sheet->findChild<QLabel*>("ExtSensorInfoTextLabel")->setText(KeyText(u"ExtSensorInfoText"));
  auto* full = sheet->findChild<QComboBox*>("AbsSensorModeCbo");
  auto* light = sheet->findChild<QComboBox*>("AbsSensorModelightCbo");
  light->clear();
  for (int entry : ReducedModeEntries)
    if (entry < full->count()) light->addItem(full->itemText(entry));
  sheet->findChild<QLabel*>("AbsSensorModeLabel")->setText(LabelCaption("PosRec_Mode"));
}

void TMotorWizardDialog::UpdateVisibilityExtSensor() {
  InitPageExtSensor();
  QWidget* sheet = Sheet("tsExtSensor");
  ShowRows(sheet, {"MinEdgeSepTimeEdit"}, false);
  auto* sensors = sheet->findChild<QStackedWidget*>("ExtPosSensorPagCtrl");
  QWidget* powerUp = sheet->findChild<QWidget*>("PowerUpPosRecPnl");
  QWidget* ssi = sheet->findChild<QWidget*>("SSIPnl");
  const int t = static_cast<int>(NumberOf("ExtSensor_Type"));
  sensors->setVisible(t != 0);
  powerUp->setVisible(t == 0);
  if (t == 1 || t == 2 || t == 4 || t == 7) {
    powerUp->setVisible(t != 7);
    ShowPage(sensors, sheet->findChild<QWidget*>("tsIncremental"));
    ShowRows(sheet, {"ExtSensorDirCbo"}, t != 7);
    ShowRows(sheet, {"ExtSensorResEdit"}, true);
    ShowRows(sheet, {"MinEdgeSepTimeEdit"}, t == 7);
  } else if (t >= 9 && t <= 13) {
    QWidget* absolute = sheet->findChild<QWidget*>("tsAbsolute");
    ShowPage(sensors, absolute);
    ssi->setParent(absolute);
    absolute->layout()->addWidget(ssi);
    ssi->show();
    constexpr int kinds[] = {1, 3, 4, 2, 4};
    ShowHideObject(kinds[t - 9]);
  } else if (t != 0) {
    sensors->hide();
  }
  ShowControls(sheet, {"ABEncImg"}, t == 1);
  ShowControls(sheet, {"SineCosineImg"}, t == 2);
  ShowControls(sheet, {"ABZEncImg"}, t == 4);
  auto* modes = sheet->findChild<QStackedWidget*>("AbsPosMode_PageControl");
  modes->hide();
  if (powerUp->isVisibleTo(sheet)) UpdatePowerUpRecovery(sheet);
  ScrollBox1Resize();
}

void TMotorWizardDialog::UpdatePowerUpRecovery(QWidget* Sheet) {
  auto* full = Sheet->findChild<QComboBox*>("AbsSensorModeCbo");
  auto* light = Sheet->findChild<QComboBox*>("AbsSensorModelightCbo");
  // The reduced list stands in for the full one, whose row stays hidden.
  ShowWithCaption(light, OffersChoice("PosRec_Mode"));
  const int index = full->currentIndex();
  if (index < 0 || (index >= 3 && index != 8)) {
    // A mode the reduced list does not offer falls back to none.
    full->setCurrentIndex(full->count() > 0 ? 0 : -1);
    light->setCurrentIndex(light->count() > 0 ? 0 : -1);
    if (auto* mode = dynamic_cast<TWizParEnum*>(FManager.GetWizParWithName("PosRec_Mode"))) ChangeRule(*mode, 0);
  } else {
    light->setCurrentIndex(light->findText(full->currentText()));
  }
  auto* modes = Sheet->findChild<QStackedWidget*>("AbsPosMode_PageControl");
  auto* info = Sheet->findChild<QLabel*>("PositionRecoveryInfoText");
  const int p = static_cast<int>(NumberOf("PosRec_Mode"));
  modes->setVisible(p == 1 || p == 2 || p == 4 || (p >= 6 && p <= 9));
  if (p == 0) {
    info->setText(KeyText(u"PosRec_None"));
  } else if (p == 1 || p == 2) {
    ShowPage(modes, Sheet->findChild<QWidget*>("tsInSensPeriod"));
    const double source = NumberOf("PosRec_AnalogSourceSelection");
    ShowRows(Sheet, {"AnSourceSel_ComboBox"}, p == 2);
    ShowRows(Sheet, {"ZeroVPositionEdit", "TenVPositionEdit"}, p == 2 && (source == 1 || source == 2));
    info->setText(KeyText(p == 1 ? u"PosRec_InSensorPeriod" : u"PosRec_AnalogAndInSensorPeriod"));
  } else if (modes->isVisibleTo(Sheet)) {
    QWidget* absSensor = Sheet->findChild<QWidget*>("tsAbsSensor");
    QWidget* ssi = Sheet->findChild<QWidget*>("SSIPnl");
    ShowPage(modes, absSensor);
    ssi->setParent(absSensor);
    absSensor->layout()->addWidget(ssi);
    ssi->show();
    ShowRows(Sheet, {"AbsSensorTypeCodeCbo"}, true);
    ShowHideObject(p == 4 ? 1 : p == 6 ? 2 : p == 7 ? 3 : 4);
    info->setText(KeyText(u"PosRec_SSI"));
  } else {
    info->clear();
  }
}

void TMotorWizardDialog::AbsSensorModelightCboChange() {
  QWidget* sheet = Sheet("tsExtSensor");
  auto* full = sheet->findChild<QComboBox*>("AbsSensorModeCbo");
  full->setCurrentIndex(full->findText(sheet->findChild<QComboBox*>("AbsSensorModelightCbo")->currentText()));
  ComboBoxChange(full);
  UpdateVisibilityExtSensor();
  // Shown again by the page's own update, outside the page control's.
  HideEmptyControls(sheet);
}

void TMotorWizardDialog::ShowHideObject(int Kind) {
  QWidget* sheet = Sheet("tsExtSensor");
  const bool q = NumberOf("PosRec_SSITypeCode") == 2;
  const auto crc = [sheet](bool Label, bool Combo, bool Edit) {
    ShowControls(sheet, {"CRCPolynomLbl"}, Label);
    ShowControls(sheet, {"CRCPolynomComBox"}, Combo);
    ShowControls(sheet, {"CRCPolynomEdt"}, Edit);
  };
  ShowRows(sheet, {"AbsSensorReadBitEdt", "AbsSensorReadPulseWidthEdt"}, false);
  if (Kind == 1 || Kind == 2 || Kind == 3) {
    ShowRows(sheet, {"AbsSensorSSIResEdt", "AbsSensorPosBitEdt", "MultiturnPosBitsEdt"}, q);
    ShowRows(sheet, {"AbsSensorCountDirCbo", "AbsSensorTypeCodeCbo"}, true);
    ShowRows(sheet, {"AbsSensorPosDecCbo"}, Kind == 1 && q);
    ShowRows(sheet, {"EnDatCountDirCbo"}, false);
    ShowRows(sheet, {"CRCBitsEdt"}, false);
    crc(false, false, false);
    if (Kind == 3 && q && FManager.GetWizParExists("PosRec_CRCBits")) ShowCRCSettings(sheet);
  } else if (Kind == 4) {
    ShowRows(sheet, {"AbsSensorTypeCodeCbo", "AbsSensorSSIResEdt", "AbsSensorPosBitEdt", "AbsSensorCountDirCbo",
                     "AbsSensorPosDecCbo", "CRCBitsEdt", "MultiturnPosBitsEdt"},
             false);
    ShowRows(sheet, {"EnDatCountDirCbo"}, true);
    crc(false, false, false);
  } else {
    ShowRows(sheet, {"AbsSensorTypeCodeCbo", "AbsSensorSSIResEdt", "AbsSensorPosBitEdt", "AbsSensorCountDirCbo",
                     "AbsSensorPosDecCbo", "CRCBitsEdt", "MultiturnPosBitsEdt", "EnDatCountDirCbo"},
             false);
    crc(false, false, false);
  }
}

void TMotorWizardDialog::ShowCRCSettings(QWidget* Sheet) {
  const QWidget* anchor = Sheet->findChild<QWidget*>("CRCAnchor");
  auto* label = Sheet->findChild<QLabel*>("CRCPolynomLbl");
  auto* combo = Sheet->findChild<QWidget*>("CRCPolynomComBox");
  const bool enumerated = dynamic_cast<const TWizParEnum*>(FManager.GetWizParWithName("PosRec_CRCBits"));
  if (enumerated) {
    PlaceAtAnchor(combo, anchor, 1.05, 0.733);
    combo->show();
    label->move(AnchorPlace(anchor->x(), 0.7675), label->y());
    label->show();
    ShowRows(Sheet, {"CRCBitsEdt"}, false);
  } else {
    label->move(AnchorPlace(anchor->x(), 1.1725), label->y());
    ShowRows(Sheet, {"CRCBitsEdt"}, true);
  }
}

// ---- Rotary motors ----

void TMotorWizardDialog::ShowResolution(QLineEdit* Edit, double Value, std::int32_t UUID) {
  const TDeviceUnit& unit = Unit(UUID);
  Edit->setText(AnsiToQString(unit.UUID() < 0 ? FloatToStr(Value)
                                              : unit.IntToValStr(unit.ValToInt(Value, usSI), LocalUnitSystem, 1.0,
                                                                 false, {})));
}

void TMotorWizardDialog::InitPageRotMotTypeAPosFB() {
  QWidget* sheet = Sheet("tsRotMotTypeAPosFeedBack");
  InitPageControls(sheet);
  for (const auto& [control, key] : {std::pair{"SensorTypeCbo", u"Type"},
                                     std::pair{"SensorCountDirectionCbo", u"Positive_Counting_Direction"},
                                     std::pair{"SensorCountsPerRevEdt", u"CountsPerRevolution"}})
    sheet->findChild<QLabel*>(QString(control) + "Label")->setText(KeyCaption(key));
  sheet->findChild<QLabel*>("SensorResolutionEdtLabel")->setText(KeyText(u"1_Encoder_Increment") + "  =");
  sheet->findChild<QLabel*>("SensorResolution2EdtLabel")->setText(KeyText(u"1_Encoder_Revolution") + "  =");
}

void TMotorWizardDialog::UpdateVisibilityRotMotTypeAPosFB() {
  QWidget* sheet = Sheet("tsRotMotTypeAPosFeedBack");
  UpdateEditBox(sheet->findChild<QLineEdit*>("SensorCountsPerRevEdt"), nullptr, "ExtSensor_CountsPerRev");
  auto* turn = dynamic_cast<const TWizValDouble*>(FManager.GetWizValWithName("ExtSensor_Resolution2"));
  auto* resolution = dynamic_cast<const TWizParDouble*>(FManager.GetWizParWithName("ExtSensor_Resolution"));
  if (turn) {
    ShowResolution(sheet->findChild<QLineEdit*>("SensorResolution2Edt"), turn->FValue, turn->FUUID);
    SetFUPIDs(turn->FValue);
  }
  if (resolution)
    ShowResolution(sheet->findChild<QLineEdit*>("SensorResolutionEdt"), resolution->FRuleValue, resolution->FUUID);
  const bool ticks = LocalUnitSystem == usRotDegree;
  ShowControls(sheet, {"Inc_Tick_Lbl", "Revo_Tick_Lbl"}, ticks);
  ShowControls(sheet, {"SensorResolutionEdtUnit", "SensorResolution2EdtUnit"}, !ticks);
}

void TMotorWizardDialog::InitPageRotMotTypeBPosFB() {
  QWidget* sheet = Sheet("tsRotMotTypeBPosFeedBack");
  InitPageControls(sheet);
  for (const auto& [control, key] : {std::pair{"FBOnX3CountDirectionCbo", u"Positive_Counting_Direction"},
                                     std::pair{"FBOnX12Cbo", u"SensorOnX12"},
                                     std::pair{"FBOnX12CountDirCbo", u"Count_Direction"},
                                     std::pair{"FBOnX12ResEdt", u"Sensor_Resolution"},
                                     std::pair{"FBOnX3Cbo", u"BaseOfAngleMeasuring"}})
    sheet->findChild<QLabel*>(QString(control) + "Label")->setText(KeyCaption(key));
  sheet->findChild<QLabel*>("FBOnX3PeriodLengthEdtLabel")->setText(KeyText(u"1_Revolution") + "  =");
  const TWizardParameter* mode = FManager.GetWizParWithName("PosRec_Mode");
  const QString caption = mode ? AnsiToQString(mode->GetCaption()) : QString();
  sheet->findChild<QLabel*>("PowerUpPosResLabel1")->setText(caption);
  sheet->findChild<QLabel*>("PowerUpPosResLabel2")->setText(KeyCaption(u"Mode"));
}

void TMotorWizardDialog::UpdateVisibilityRotMotTypeBPosFB() {
  QWidget* sheet = Sheet("tsRotMotTypeBPosFeedBack");
  const int t = static_cast<int>(NumberOf("ExtSensor_Type"));
  ShowRows(sheet, {"FBOnX12CountDirCbo"}, t != 0 && t != 7);
  ShowRows(sheet, {"FBOnX12ResEdt"}, t != 0);
  ShowRows(sheet, {"FBOnX12MinEdgeSepTimeEdit"}, t == 7);
  ShowControls(sheet, {"FBOnX12SineCosineImg"}, t == 2);
  ShowControls(sheet, {"FBOnX12ABEncImg"}, t == 1);
  ShowControls(sheet, {"FBOnX12ABZEncImg"}, t == 4);
  UpdateValueBox(sheet->findChild<QLineEdit*>("FBOnX3PeriodLengthEdt"),
                 sheet->findChild<QLabel*>("FBOnX3PeriodLengthEdtUnit"), "FBOnX3PeriodLength");
  ShowRows(sheet, {"LinRotHomePosEdt"}, false);
  ShowControls(sheet, {"PowerUpPosResLabel1", "PowerUpPosResLabel2"}, false);
  auto* combo = sheet->findChild<QComboBox*>("RotPowerUpPosResCbo");
  const bool choices = combo->count() > 1;
  ShowRows(sheet, {"RotPowerUpPosResCbo"}, choices);
  if (FManager.GetWizParExists("PosRec_Mode")) {
    ShowControls(sheet, {"PowerUpPosResLabel1", "PowerUpPosResLabel2"}, choices);
    const int p = static_cast<int>(NumberOf("PosRec_Mode"));
    if (p == 1 || p == 3 || p == 5) {
      if (choices)
        ShowRows(sheet, {"LinRotHomePosEdt"}, true);
      else
        combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
    }
  }
  const bool ticks = LocalUnitSystem == usRotDegree;
  ShowControls(sheet, {"TicksLbl"}, ticks);
  ShowControls(sheet, {"FBOnX3PeriodLengthEdtUnit"}, !ticks);
}

void TMotorWizardDialog::InitPageRotMotTypeCPosFB() {
  QWidget* sheet = Sheet("tsRotMotTypeCPosFeedBack");
  InitPageControls(sheet);
  sheet->findChild<QLabel*>("SSISensorTypeCboLabel")->setText(KeyCaption(u"Type"));
  sheet->findChild<QLabel*>("SSISensorCountDirectionCboLabel")->setText(KeyCaption(u"Positive_Counting_Direction"));
  sheet->findChild<QLabel*>("SSISensorResolutionEdtLabel")->setText(KeyText(u"1_Encoder_Increment") + "  =");
  sheet->findChild<QLabel*>("SSISensorResolution2EdtLabel")->setText(KeyText(u"1_Encoder_Revolution") + "  =");
}

void TMotorWizardDialog::UpdateVisibilityRotMotTypeCPosFB() {
  QWidget* sheet = Sheet("tsRotMotTypeCPosFeedBack");
  if (auto* turn = dynamic_cast<const TWizValDouble*>(FManager.GetWizValWithName("ExtSensor_Resolution2")))
    ShowResolution(sheet->findChild<QLineEdit*>("SSISensorResolution2Edt"), turn->FValue, turn->FUUID);
  if (auto* res = dynamic_cast<const TWizParDouble*>(FManager.GetWizParWithName("PosRec_SSIResolution")))
    ShowResolution(sheet->findChild<QLineEdit*>("SSISensorResolutionEdt"), res->FRuleValue, res->FUUID);
  const bool ticks = LocalUnitSystem == usRotDegree;
  ShowControls(sheet, {"Inc_Tick_Lbl_c"}, ticks);
  ShowControls(sheet, {"SSISensorResolution2EdtUnit"}, !ticks);
}

// ---- The generic motor ----

void TMotorWizardDialog::GMPosFeedback_Init() {
  QWidget* sheet = Sheet("tsGM_PosFeedback");
  InitPageControls(sheet);
  const bool x3 = NumberOf("MotSen_Type") != 0;
  const double x13 = NumberOf("ExtSensor_Type");
  ShowRows(sheet, {"GM_PosFeedX3_CountDirCbo", "GM_PosFeedX3_RevEdt"}, x3);
  ShowRows(sheet, {"GM_PosFeedX13_CountDirCbo"}, x13 != 0);
  ShowControls(sheet, {"GM_ABZ_X13_Pnl"}, x13 == 1 || x13 == 4);
  const bool ticks = UnitComboBox->currentIndex() == 1;
  ShowControls(sheet, {"TickLbl"}, ticks);
  ShowControls(sheet, {"GM_ABZ_X13_RevEdtUnit"}, !ticks);
  ShowRows(sheet, {"GM_ABZ_X13_EncIncEdt"}, !ticks);
}

namespace {
constexpr std::initializer_list<const char*> GenericFeedbackNumbers = {
    "ExtSensor_CountsPerRev", "ExtSensor_Resolution", "MotSen_Resolution", "ExtSensor_Resolution2"};
}  // namespace

void TMotorWizardDialog::GMPosFeedback_UpdateVisibility() {
  FlagNotPositive(GenericFeedbackNumbers);
  GMPosFeedback_Init();
}

bool TMotorWizardDialog::GMPosFeedback_FinishCheck() const { return !ErrorFlagged(GenericFeedbackNumbers); }

}  // namespace vt
