// Shared page helpers of the motor wizard window; see WizardPageHelpers.h. Also the
// absolute sensor panel's layouts, which the external sensor page and its power-up
// position recovery both choose.
#include "motorwizard/forms/WizardPageHelpers.h"

#include <QWidget>

#include <cmath>
#include <initializer_list>

#include "motorwizard/MotorWizardManager.h"
#include "motorwizard/WizardItems.h"
#include "motorwizard/forms/MotorWizardDialog.h"

namespace vt {

QPoint AnchorPoint(const QWidget& Anchor, double FLeft, double FTop) {
  return {static_cast<int>(std::ceil(Anchor.x() * FLeft)), static_cast<int>(std::ceil(Anchor.y() * FTop))};
}

void PlaceAtAnchor(QWidget* Control, const QWidget* Anchor, double FLeft, double FTop) {
  if (Control && Anchor) Control->move(AnchorPoint(*Anchor, FLeft, FTop));
}

void PlaceLeftAtAnchor(QWidget* Control, const QWidget* Anchor, double FLeft) {
  if (Control && Anchor) Control->move(AnchorPoint(*Anchor, FLeft, 1.0).x(), Control->y());
}

namespace {

// The absolute sensor panel's controls, each with its label (and unit where it has one).
constexpr std::initializer_list<const char*> TypeCode = {"AbsSensorTypeCodeCbo", "AbsSensorTypeCodeCboLabel"};
constexpr std::initializer_list<const char*> Resolution = {"AbsSensorSSIResEdt", "AbsSensorSSIResEdtLabel",
                                                           "AbsSensorSSIResEdtUnit"};
constexpr std::initializer_list<const char*> PositionBits = {"AbsSensorPosBitEdt", "AbsSensorPosBitEdtLabel"};
constexpr std::initializer_list<const char*> CountDirection = {"AbsSensorCountDirCbo", "AbsSensorCountDirCboLabel"};
constexpr std::initializer_list<const char*> PositionDecoding = {"AbsSensorPosDecCbo", "AbsSensorPosDecCboLabel"};
constexpr std::initializer_list<const char*> CrcBits = {"CRCBitsEdt", "CRCBitsEdtLabel"};
constexpr std::initializer_list<const char*> CrcPolynom = {"CRCPolynomEdt", "CRCPolynomComBox", "CRCPolynomLbl",
                                                           "CRCPolynomEdtLabel", "CRCPolynomComBoxLabel"};
constexpr std::initializer_list<const char*> Multiturn = {"MultiturnPosBitsEdt", "MultiturnPosBitsEdtLabel"};
constexpr std::initializer_list<const char*> EnDatCountDirection = {"EnDatCountDirCbo", "EnDatCountDirCboLabel"};
constexpr std::initializer_list<const char*> Reading = {
    "AbsSensorReadBitEdt", "AbsSensorReadBitEdtLabel", "AbsSensorReadPulseWidthEdt", "AbsSensorReadPulseWidthEdtLabel",
    "AbsSensorReadPulseWidthEdtUnit"};

}  // namespace

void TMotorWizardDialog::ShowHideObject(int Kind) {
  QWidget* sheet = Sheet("tsExtSensor");
  const auto show = [sheet](std::initializer_list<const char*> Names, bool Visible) {
    ShowControls(sheet, Names, Visible);
  };
  const bool full = NumberOf("PosRec_SSITypeCode") == 2;
  const auto control = [sheet](const char* Name) { return sheet->findChild<QWidget*>(Name); };
  switch (Kind) {
    case 1:
    case 2:
      show(Resolution, full);
      show(PositionBits, full);
      show(CountDirection, true);
      show(PositionDecoding, Kind == 1 && full);
      show(CrcBits, false);
      show(CrcPolynom, false);
      show(Multiturn, full);
      show(EnDatCountDirection, false);
      show(TypeCode, true);
      return;
    case 3:
      show(Resolution, full);
      show(PositionBits, full);
      show(TypeCode, true);
      show(CountDirection, true);
      show(PositionDecoding, false);
      if (!full) {
        // The bits edit goes with its label: alone it would be a number without a name.
        show(CrcBits, false);
        show(CrcPolynom, false);
      } else if (const TWizardParameter* bits = FManager.GetWizParWithName("PosRec_CRCBits")) {
        const bool choice = dynamic_cast<const TWizParEnum*>(bits) != nullptr;
        const QWidget* anchor = control("CRCAnchor");
        show(CrcPolynom, false);
        show(CrcBits, !choice);
        if (choice) {
          show({"CRCPolynomComBox", "CRCPolynomLbl"}, true);
          PlaceAtAnchor(control("CRCPolynomComBox"), anchor, 1.05, 0.733);
          PlaceLeftAtAnchor(control("CRCPolynomLbl"), anchor, 0.7675);
        } else {
          PlaceLeftAtAnchor(control("CRCPolynomLbl"), anchor, 1.1725);
        }
      }
      show(Multiturn, full);
      show(EnDatCountDirection, false);
      return;
    case 4: {
      for (auto names : {TypeCode, Resolution, PositionBits, CountDirection, PositionDecoding, CrcBits, CrcPolynom,
                         Multiturn})
        show(names, false);
      show(EnDatCountDirection, true);
      for (const auto& [moved, place] : {std::pair{"EnDatCountDirCboLabel", "AbsSensorCountDirCboLabel"},
                                         std::pair{"EnDatCountDirCbo", "AbsSensorCountDirCbo"}})
        if (QWidget* target = control(moved); target && control(place)) target->move(control(place)->x(), target->y());
      return;
    }
    default:
      for (auto names : {TypeCode, Resolution, PositionBits, CountDirection, PositionDecoding, CrcBits, CrcPolynom,
                         Multiturn, EnDatCountDirection, Reading})
        show(names, false);
  }
}

}  // namespace vt
