// The wizard's page catalogue; see WizardPages.h.
#include "motorwizard/WizardPages.h"

#include "runtime/settings/Translations.h"

namespace vt {

// Picks between two sources for the caption: the text found for the page's keyword, or the caption
// stored in the page. The flag alone decides. With it set, the lookup result is returned as it
// comes and FPageCaption is not used as a fallback; with it clear, the keyword is ignored, even if
// one is set.
AnsiString TWizardPage::GetPageCaption() const {
  // The lookup takes and gives wide text while the page holds ANSI text, hence a conversion on
  // each side. The result is not stored in the page, so each call looks the keyword up again.
  return LanguageDependentCaption ? WideToAnsi(GetInfoSysText(AnsiToWide(FPageCaptionKeyWord))) : FPageCaption;
}

// Hands out one shared, read-only table. Find a row by its position, not by its texts: the two
// "tsFFSetup" rows have the same first three strings and differ only in the fourth,
// "UpdateVisibilityFFSetup" against "UpdateVisibilityLinearModuleFFSetup".
const std::array<TWizardPageKind, WizardPageCount>& WizardPageKinds() {
  // Built once, on the first call. The array size is fixed by WizardPageCount, so a new row needs
  // that constant raised with it: a row too many does not compile, but a row too few compiles and
  // leaves an empty entry at the end. Inserting or reordering rows shifts the index of those after
  // them. The first three strings are set in each row; nullptr in the fourth or fifth place means
  // the row names nothing there, as in "tsRotMotCable", which has neither, so readers must test
  // both for null.
  static const std::array<TWizardPageKind, WizardPageCount> kinds{{
      {"Actuator_Selection", "tsActuatorSettings", "InitPageActuatorSettings", "UpdateVisibilityActuatorSettings",
       "FinishCheckActuatorSettings"},
      {"Motor_Cooling", "MotorCooling", "InitPageMotorCooling", "UpdateVisibilityMotorCooling", nullptr},
      {"Extension_Cables", "tsCableParameter", "InitPageCable", "UpdateVisibilityCable", nullptr},
      {"External_Position_Sensor_System", "tsExtSensor", "InitPageExtSensor", "UpdateVisibilityExtSensor", nullptr},
      {"Load_Feed_Forward", "tsFFSetup", "InitPageFFSetup", "UpdateVisibilityFFSetup", nullptr},
      {"Position_Controller", "tsControlParameter", "InitPagePosCtrlSetup", "UpdateVisibilityPosCtrlSetup", nullptr},
      {"Homing_Settings1", "tsHomingSettings1", "InitPageHoming1", "UpdateVisibilityHoming1", nullptr},
      {"Homing_Settings2", "tsHomingSettings2", "InitPageHoming2", "UpdateVisibilityHoming2", nullptr},
      {"Homing_Settings3", "tsHomingSettings3", "InitPageHoming3", "UpdateVisibilityHoming3", nullptr},
      {"Actuator_Selection", "tsRotMotSettings", "InitPageRotMotSettings", nullptr, nullptr},
      {"Extension_Cables", "tsRotMotCable", "InitPageRotMotCable", nullptr, nullptr},
      {"Position_Feedback", "tsRotMotTypeAPosFeedBack", "InitPageRotMotTypeAPosFB", "UpdateVisibilityRotMotTypeAPosFB",
       nullptr},
      {"Position_Feedback", "tsRotMotTypeBPosFeedBack", "InitPageRotMotTypeBPosFB", "UpdateVisibilityRotMotTypeBPosFB",
       nullptr},
      {"Homing_Settings2", "tsRotMotHoming2", "InitPageRotMotHoming2", "UpdateVisibilityRotMotHoming2", nullptr},
      {"Actuator_Selection", "tsLinearModuleSettings", "InitPageLinearModuleSettings",
       "UpdateVisibilityLinearModuleSettings", "FinishCheckLinearModuleSettings"},
      {"Load_Feed_Forward", "tsFFSetup", "InitPageFFSetup", "UpdateVisibilityLinearModuleFFSetup", nullptr},
      {"Homing_Settings", "tsHomingSettings1", "InitPageLinearModuleHoming", "UpdateVisibilityHoming1",
       "FinishCheckHoming1"},
      {"Actuator_Selection", "tsLinRotLinearPartSettings", "LinRotInitPageActuatorSettings",
       "LinRotUpdateVisibilityActuatorSettings", "LinRotFinishCheckActuatorSettings"},
      {"Actuator_Selection", "tsSeriesAActuatorSettings", "SeriesAInitPageActuatorSettings",
       "SeriesAUpdateVisibilityActuatorSettings", "SeriesAFinishCheckActuatorSettings"},
      {"Controller_Settings", "tsControllerSettings", "InitPageControllerSettings",
       "UpdateVisibilityControllerSettings", "FinishCheckControllerSettings"},
      {"Generic_Motor_Settings", "tsGM_MotorSettings", "GMSettings_Init", "GMSettings_UpdateVisibility",
       "GMSettings_FinishCheck"},
      {"GM_Commutation", "tsGM_Commutation", "GMCommutation_Init", "GMCommutation_UpdateVisibility", nullptr},
      {"Position_Feedback", "tsGM_PosFeedback", "GMPosFeedback_Init", "GMPosFeedback_UpdateVisibility",
       "GMPosFeedback_FinishCheck"},
      {"Actuator_Selection", "tsSeriesBActSettings", "InitPageSeriesBActuatorSettings",
       "UpdateVisibilitySeriesBActuatorSettings", "FinishCheckSeriesBActuatorSettings"},
      {"Thermal_Parameters", "tsThermalParameters", "InitPageThermalParameters", "UpdateVisibilityThermalParameters",
       "FinishCheckThermalParameters"},
      {"Unit_System", "tsUnits", "InitPageUnits", "UpdateVisibilityUnits", "FinishCheckUnits"},
      {"User_AddMCPar", "tsUserMCPar", "InitPageExtMCPar", nullptr, nullptr},
      {"Position_Feedback", "tsRotMotTypeCPosFeedBack", "InitPageRotMotTypeCPosFB", "UpdateVisibilityRotMotTypeCPosFB",
       nullptr},
      {"Position_Feedback", "tsRotMotEndatPosFeedBack", "InitPageRotMotEndatPosFB", nullptr, "FinishCheckEndat"},
      {"Gearbox_Config", "tsGearboxConfig", "InitPageGear", "UpdateVisibilityGear", nullptr},
      {"ForceAndTorqueSens", "tsForceAndTorqueSensSettings", "InitPageForceAndTorque",
       "UpdateVisibiltyForceAndTorque", nullptr},
      {"Moment_Of_Inertia", "tsFFRotSetup", "InitPageFFRotSetup", "UpdateVisibilityFFRotSetup", nullptr},
  }};
  // The table is static, so this reference and pointers to its rows stay valid after the call
  // returns.
  return kinds;
}

}  // namespace vt
