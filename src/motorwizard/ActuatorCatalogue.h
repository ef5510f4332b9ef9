// The actuator picture catalogue: for each picture id of the wizard's drawings, which
// picture goes into each of the twelve slots and where and how it is placed. The ids'
// ten-thousands digit names the page family (0 selection, 1 load set-up, 2 homing 2,
// 3 homing 3, 4 force and torque sensor; 99999 series A; 100000 to 100002 gearbox;
// -1 blank). The table is generated once from per-group data; lookups are exact.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vt {

// The slots in the order their pictures are loaded.
enum TPictureSlot {
  psStator, psSlider, psPosDirection, psKSystem, psForce, psAPos, psBPos, psLength, psStatorLength, psWall, psZP,
  psStroke, PictureSlotCount
};

// What four drawings do to the slider-length label of the linear-rotary page.
enum class TStrokeLabel { None, Cleared, Span };

// One composition: every field starts at the value an id without an entry draws.
// Anchors are fractions of the picture's own width and height from its centre (the
// zero mark's in picture units); a positive anchor moves the picture left or up.
struct TCompositionEntry {
  std::string StatorPath, SliderPath = "Slider_G01_without_mark.emf", PosDirectionPath = "PosDirection01.emf",
                          KSystemPath = "Koordinatensystem_rotStrokForce(300x150).emf",
                          ForcePath = "StrokForce_Derating(300x150).emf", APosPath, BPosPath, LengthPath,
                          StatorLengthPath, WallPath, ZP_Path, StrokePath;
  std::int32_t TempxEndPosition = 90, TempyEndPosition = 80;  // design pixels of the paint box
  std::int32_t TempGroupAngle = 0, WallRot = 0;                // degrees
  double MainScale = 0.035, PosDirScale = 0.0125, KoordScale = 0.03, ForceScale = 0.0365, StrokeScale = 0.035,
         WallScale = 0;  // 0: the wall at MainScale
  double xSlider = 0, ySlider = 0, XAPos = 0, YAPos = 0, XBPos = 0, YBPos = 0, XLength = 0, YLength = 0,
         XStatorLength = 0, YStatorLength = 0, PosDirX = 3, PosDirY = 1.8, KoordSysX = -0.7, KoordSysY = 0.6,
         xForce = -0.42, YForce = 0.5, xStroke = 0, YStroke = 0, xWall = 0, yWall = 0, xZP = 0, yZP = 0;
  bool SliderMirror = true, StatorMirror = false, PosDirMirror = false, KoordMirror = false, WallMirror = false;
  bool ForceVisible = true, KoordsysVisible = false;
  TStrokeLabel StrokeLabel = TStrokeLabel::None;

  // The slot's file name as the catalogue writes it (".emf"), empty for none.
  const std::string& Path(TPictureSlot Slot) const;
  bool operator==(const TCompositionEntry&) const = default;
};

// The entry of Id; none (nullptr) for an id the catalogue does not hold.
const TCompositionEntry* ActuatorPictureEntry(std::int32_t Id);

// Every id the catalogue holds, ascending.
std::vector<std::int32_t> ActuatorPictureIds();

// The file a catalogue name is read from: the name with ".svg" for ".emf".
std::string ActuatorPictureFile(const std::string& Name);

}  // namespace vt
