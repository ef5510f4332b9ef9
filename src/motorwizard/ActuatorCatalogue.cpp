// The actuator picture catalogue, generated from one row per actuator group (its
// pictures and its ids in each family) and the placement rules of each family; the rows
// the drawings were laid out around are given whole where the rules do not make them.
// See ActuatorCatalogue.h.
#include "motorwizard/ActuatorCatalogue.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <string_view>

namespace vt {

namespace {

struct TIdRange {
  std::int32_t First, Last;
};

bool InRanges(std::int32_t Id, std::initializer_list<TIdRange> Ranges) {
  return std::any_of(Ranges.begin(), Ranges.end(), [Id](TIdRange R) { return Id >= R.First && Id <= R.Last; });
}

// The ids the catalogue holds; a generated row outside them is none of the pages' ids.
constexpr std::initializer_list<TIdRange> CatalogueIds = {
    {-1, 26},        {30, 37},        {39, 50},        {53, 66},        {69, 70},        {73, 74},
    {77, 78},        {81, 82},        {85, 86},        {89, 90},        {93, 94},        {101, 102},
    {105, 106},      {109, 110},      {10000, 10219},  {10240, 10249},  {10260, 10479},  {10500, 10509},
    {10520, 10529},  {10540, 10549},  {20000, 20047},  {20049, 20050},  {20053, 20084},  {20087, 20088},
    {20091, 20096},  {20101, 20102},  {20105, 20106},  {20109, 20110},  {30000, 30047},  {30049, 30050},
    {30053, 30096},  {30101, 30102},  {30105, 30106},  {30109, 30110},  {40023, 40024},  {40097, 40098},
    {99999, 99999},  {100000, 100002}};

// The selection ids that draw the zero-position mark.
constexpr std::initializer_list<TIdRange> ZeroMarkIds = {
    {0, 1},   {3, 3},   {5, 8},   {14, 15}, {17, 17}, {19, 22}, {26, 26},  {36, 37},
    {40, 42}, {45, 50}, {53, 66}, {69, 70}, {109, 110}};

// The selection rows of groups 2 and 3 for actuator type 22 draw the unmarked slider.
constexpr std::initializer_list<TIdRange> UnmarkedSelectionIds = {{25, 26}, {39, 40}};

// The load set-up rows whose moving part is held by a wall.
constexpr std::initializer_list<TIdRange> Wall01Ids = {
    {10005, 10009}, {10015, 10019}, {10025, 10029}, {10035, 10039}, {10055, 10059}, {10065, 10069},
    {10075, 10079}, {10085, 10089}, {10095, 10099}, {10105, 10109}, {10150, 10159}, {10210, 10219},
    {10270, 10279}, {10290, 10299}, {10310, 10319}, {10330, 10339}, {10350, 10359}, {10420, 10459}};
// No id here is in Wall01Ids as well; SetUpRow would take Wall01.emf for one that was. Ranges in
// both lists have to cover whole blocks of five, because AddSetUpRows looks up the first id of a
// block while SetUpRow looks up each id.
constexpr std::initializer_list<TIdRange> Wall02Ids = {
    {10370, 10379}, {10390, 10399}, {10410, 10419}, {10470, 10479}};

// Homing 2 rows whose groups measure distance B where the others measure A.
constexpr std::initializer_list<TIdRange> SwappedDistanceIds = {
    {20069, 20074}, {20077, 20078}, {20081, 20082}, {20093, 20094}};

// The dimension pictures of a group's homing drawings; nullptr: none.
struct TDimensions {
  // APos2 is for the 20000 rows and APos3 for the 30000 rows; Length is used for the 20000 rows
  // alone. HomingRow writes an empty path for nullptr, so the start value of the entry does not
  // show through.
  const char *APos2, *APos3, *BPos, *Length, *StatorLength;
};

constexpr TDimensions Bearings = {"Distance_A.emf", "Distance_A.emf", "Distance_B.emf", "SliderLength01.emf",
                                  "StatorLength.emf"};
constexpr TDimensions LinRot = {"Distance_A.emf", "Distance_A.emf", "Distance_B.emf", "SliderLength01.emf",
                                "StatorLength_WithoutB.emf"};
constexpr TDimensions NoBearings = {"Distance_A_withoutBarrings.emf", "Distance_A_withoutBarrings.emf",
                                    "Distance_B_withoutBarrings.emf", "SliderLength01.emf",
                                    "StatorLength_withoutBarrings.emf"};

// Selection quads by slider direction and count direction: {0 regular, 0 reversed, other
// regular, other reversed}, -1 where the group has none. Homing quads by moving part and
// count direction: {slider regular, slider reversed, stator regular, stator reversed},
// homing picture indexes (the family base added per family).
using TQuad = std::array<std::int32_t, 4>;

// One group yields rows in up to four id families: Selection ids are used as they stand, SetUp
// ranges hold full ids, and each Homing index gives one row from 20000 and one from 30000. The
// Stator name doubles as the key by which Draws recognises a group, and an empty list just leaves
// out that family.
struct TGroup {
  const char* Stator;
  const char *SelectionSlider, *SetUpSlider, *HomingSlider;  // "" none
  std::vector<TQuad> Selection;
  std::vector<TIdRange> SetUp;
  std::vector<TQuad> Homing;
  bool ForceShown;  // the selection rows draw the stroke-force diagram
  const char* ForcePicture;  // nullptr: the start value's
  TDimensions Dimensions;
};

constexpr const char* Marked = "Slider_G01.emf";
constexpr const char* Unmarked = "Slider_G01_without_mark.emf";

// clang-format off
const std::vector<TGroup>& Groups() {
  // Built on the first call and then shared. In the first group, selection {0, 14, 1, 15} makes id
  // 14 the reversed count with the slider unturned, and id 1 the turned slider with the regular
  // count. Homing {0, 2, 1, 3} makes 20002 and 30002 the moving slider with reversed count, 20001
  // and 30001 the moving stator with regular count.
  static const std::vector<TGroup> groups = {
      {"Stator_G01.emf", Marked, Unmarked, Unmarked,
       {{0, 14, 1, 15}}, {{10000, 10019}}, {{0, 2, 1, 3}}, true, nullptr, Bearings},
      {"Stator_G02_bearings.emf", Marked, Unmarked, Unmarked,
       {{2, 16, -1, -1}, {25, 39, -1, -1}}, {}, {{4, 8, 6, 10}}, true, nullptr, Bearings},
      {"Stator_G03.emf", Marked, Unmarked, Unmarked,
       {{3, 17, -1, -1}, {26, 40, -1, -1}}, {{10020, 10039}}, {{5, 9, 7, 11}}, true, nullptr, Bearings},
      {"Stator_G04_linrot.emf", "Slider_G04_linrot.emf", "Slider_G04_linrot.emf", "Slider_G04_linrot.emf",
       {{4, 18, -1, -1}}, {{10040, 10049}}, {{12, 13, -1, -1}}, false, nullptr, LinRot},
      {"Stator_G05.emf", Marked, Unmarked, Unmarked,
       {{5, 19, 6, 20}}, {{10050, 10069}}, {{14, 16, 15, 17}}, true, nullptr, Bearings},
      {"Stator_G06.emf", Marked, Unmarked, Unmarked,
       {{7, 21, 8, 22}}, {{10070, 10089}}, {{18, 20, 19, 21}}, true, nullptr, Bearings},
      {"Stator_G07.emf", "Slider_G07.emf", "Slider_G07.emf", "Slider_G07_single.emf",
       {{9, -1, -1, -1}}, {{10110, 10119}}, {{27, 26, -1, -1}}, false, nullptr,
       {nullptr, nullptr, "Distance_B_G07.emf", nullptr, "StatorLength.emf"}},
      {"Stator_G08.emf", Marked, Unmarked, Unmarked,
       {{10, 11, 12, 13}}, {{10120, 10129}}, {{28, 29, -1, -1}}, true, nullptr, Bearings},
      {"Stator_G09.emf", "", "", "", {{23, 24, -1, -1}}, {{10130, 10139}}, {{30, 31, -1, -1}}, false, nullptr,
       {nullptr, nullptr, "Distance_B.emf", nullptr, "StatorLength.emf"}},
      {"Stator_G10.emf", Marked, Unmarked, Unmarked,
       {{30, 32, 31, 33}, {45, 46, 47, 48}}, {{10140, 10159}, {10200, 10219}}, {{32, 33, 34, 35}, {44, 45, 46, 47}},
       true, nullptr, Bearings},
      {"Stator_G11.emf", "Slider_G11.emf", "Slider_G11.emf", "Slider_G11.emf",
       {{34, 35, -1, -1}}, {{10160, 10164}, {10170, 10174}}, {{36, 37, -1, -1}}, false, nullptr, LinRot},
      {"Stator_G12.emf", "Slider_G12.emf", "Slider_G12.emf", "Slider_G12.emf",
       {{36, 37, -1, -1}}, {{10165, 10169}, {10175, 10179}}, {{38, 39, -1, -1}}, true, nullptr, LinRot},
      {"Stator_G13.emf", "Slider_G12.emf", "Slider_G12.emf", "Slider_G12.emf",
       {{42, 41, -1, -1}}, {{10180, 10189}}, {{41, 40, -1, -1}}, true, nullptr, LinRot},
      {"Stator_G14.emf", "Slider_G11.emf", "Slider_G11.emf", "Slider_G11.emf",
       {{43, 44, -1, -1}}, {{10190, 10199}}, {{42, 43, -1, -1}}, false, nullptr, LinRot},
      {"Stator_G15.emf", Unmarked, Unmarked, Unmarked,
       {{49, 50, -1, -1}}, {{10240, 10249}}, {{49, 50, -1, -1}}, true, nullptr, NoBearings},
      {"Stator_G16_cable.emf", Marked, Unmarked, Unmarked,
       {{53, 54, 55, 56}}, {{10260, 10279}}, {{53, 54, 55, 56}}, true, "StrokForce_withoutderating(300x150).emf",
       NoBearings},
      {"Stator_G17_cable_flange.emf", Marked, Unmarked, Unmarked,
       {{57, 58, 59, 60}}, {{10280, 10299}}, {{57, 58, 59, 60}}, true, "StrokForce_withoutderating(300x150).emf",
       NoBearings},
      {"Stator_G18_cable.emf", Marked, Unmarked, Unmarked,
       {{61, 62, 63, 64}}, {{10300, 10319}}, {{61, 62, 63, 64}}, true, "StrokForce_withoutderating(300x150).emf",
       NoBearings},
      {"Stator_G19.emf", Unmarked, Unmarked, Unmarked,
       {{65, 66, -1, -1}, {69, 70, -1, -1}}, {{10320, 10359}}, {{65, 66, 67, 68}, {69, 70, 71, 72}}, true,
       "StrokForce_onederating(300x150).emf", NoBearings},
      {"Stator_G20.emf", "Slider_G20.emf", "Slider_G20.emf", "Slider_G20.emf",
       {{73, 74, -1, -1}, {81, 82, -1, -1}}, {{10360, 10379}, {10400, 10419}}, {{73, 74, 75, 76}, {81, 82, 83, 84}},
       false, nullptr,
       {"Distance_A_G20.emf", "Distance_A_G20.emf", "Distance_B_G20.emf", "SliderLength01.emf",
        "StatorLength_G20.emf"}},
      {"Stator_G21.emf", "Slider_G21.emf", "Slider_G21.emf", "Slider_G21.emf",
       {{77, 78, -1, -1}}, {{10380, 10399}}, {{77, 78, 79, 80}}, false, nullptr,
       {"Distance_A_G21.emf", "Distance_A_G21.emf", "Distance_B_G21.emf", "SliderLength01.emf",
        "StatorLength_G21.emf"}},
      {"Stator_G22.emf", "Slider_G22.emf", "Slider_G22.emf", "Slider_G22.emf",
       {{85, 86, -1, -1}, {89, 90, -1, -1}}, {{10420, 10459}}, {{85, 86, 87, 88}, {89, 90, 91, 92}}, false, nullptr,
       NoBearings},
      {"Stator_G23.emf", "Slider_G23.emf", "Slider_G23.emf", "Slider_G23.emf",
       {{93, 94, -1, -1}}, {{10460, 10479}}, {{93, 94, 95, 96}}, false, nullptr, NoBearings},
      {"Stator_G24.emf", "Slider_G24_minmax.emf", "Slider_G24_mid.emf", "Slider_G24_mid.emf",
       {{101, 102, -1, -1}}, {{10500, 10509}}, {{101, 102, -1, -1}}, false, nullptr,
       {"Distance_A_G24.emf", "Distance_C_G24.emf", nullptr, nullptr, nullptr}},
      {"Stator_G25.emf", "Slider_G25_minmax.emf", "Slider_G25_mid.emf", "Slider_G25_mid.emf",
       {{105, 106, -1, -1}}, {}, {{105, 106, -1, -1}}, false, nullptr,
       {"Distance_A_G25.emf", "Distance_C_G25.emf", nullptr, nullptr, nullptr}},
      {"Stator_G26.emf", "Slider_G26.emf", "Slider_G26.emf", "Slider_G26.emf",
       {{109, 110, -1, -1}}, {{10540, 10549}}, {{109, 110, -1, -1}}, false, nullptr,
       {"Distance_A_withoutBarrings.emf", "Distance_A_withoutBarrings.emf", nullptr, nullptr,
        "StatorLength_withoutBarrings.emf"}},
      {"Stator_G27.emf", "", Unmarked, Unmarked, {}, {{10090, 10109}}, {{22, 24, 23, 25}}, false, nullptr, Bearings},
      {"Stator_G25_position.emf", "", "", "", {}, {{10520, 10529}}, {}, false, nullptr, {}},
  };
  return groups;
}
// clang-format on

constexpr std::int32_t SetUpBase = 10000, Homing2Base = 20000, Homing3Base = 30000;

// Compares the text, not the pointers. Renaming a stator picture in the table means renaming it in
// the Draws calls of SetUpRow, AddSetUpRows and HomingRow too, or the group silently loses its
// special rules.
bool Draws(const TGroup& G, std::string_view Stator) { return Stator == G.Stator; }

// ---- Selection ----

void SelectionRow(TCompositionEntry& E, const TGroup& G, std::int32_t Id, bool SliderReversed, bool CountReversed) {
  // Fields not written here keep the start values of TCompositionEntry, as in the other row
  // functions. The two flags come from the position of the id in its quad, as BuildCatalogue
  // passes them.
  E.StatorPath = G.Stator;
  // The id list goes before the group's own slider, so groups 2 and 3 draw the marked slider for
  // ids 2, 3, 16 and 17 and the unmarked one for 25, 26, 39 and 40.
  E.SliderPath = InRanges(Id, UnmarkedSelectionIds) ? Unmarked : G.SelectionSlider;
  if (InRanges(Id, ZeroMarkIds)) E.ZP_Path = "OriginMark.emf";
  if (G.ForcePicture) E.ForcePath = G.ForcePicture;
  E.TempyEndPosition = 60;
  E.SliderMirror = SliderReversed;
  if (SliderReversed) E.xSlider = -0.022;
  E.PosDirMirror = CountReversed;
  E.ForceVisible = G.ForceShown;
  if (Id == 4 || Id == 18) E.LengthPath = "SliderLength_HubDreh.emf";  // the linear-rotary slider's length
}

// ---- Load set-up ----

// The drawn mounting angles of the five orientation classes (at most -90, between -90
// and 0, 0, between 0 and 90, at least 90) for the regular count direction; reversed
// counts turn the other way.
constexpr std::int32_t MountingAngles[5] = {270, 315, 0, 45, 90};
// The sliders of groups 24 and 25 turn through half a circle only.
constexpr std::int32_t HalfTurnAngles[5] = {0, 45, 90, 135, 180};

void SetUpRow(TCompositionEntry& E, const TGroup& G, std::int32_t Id, bool Reversed, bool HalfTurn) {
  E.StatorPath = G.Stator;
  E.SliderPath = G.SetUpSlider;
  E.TempxEndPosition = 110;
  E.TempyEndPosition = 100;
  E.ForceVisible = false;
  // The place within a block of five picks the orientation. Id 10003 has class 3 and, in a regular
  // block, angle 45; 10013 has class 3 too but lies in a reversed block, so index 4 - 3 = 1 gives
  // 315 and the arrow is mirrored.
  const int orientationClass = (Id - SetUpBase) % 5;
  // Reversed is ignored for the half-turn groups: both blocks get the same angles, and the arrow
  // picture depends on the group.
  if (HalfTurn) {
    E.TempGroupAngle = HalfTurnAngles[orientationClass];
    E.PosDirectionPath = Draws(G, "Stator_G24.emf") ? "PosDirection02.emf" : "PosDirection03.emf";
  } else {
    E.TempGroupAngle = Reversed ? MountingAngles[4 - orientationClass] : MountingAngles[orientationClass];
    E.PosDirMirror = Reversed;
  }
  // The short actuators of groups 7 to 9 are drawn larger.
  if (Draws(G, "Stator_G07.emf") || Draws(G, "Stator_G08.emf") || Draws(G, "Stator_G09.emf")) E.MainScale = 0.04;
  const bool wall01 = InRanges(Id, Wall01Ids), wall02 = InRanges(Id, Wall02Ids);
  if (wall01 || wall02) {
    // The stator moves: the slider is held by the wall at its end, the arrow on the stator.
    E.WallPath = wall01 ? "Wall01.emf" : "Wall02.emf";
    E.PosDirX = 0;
    E.PosDirY = 0;
    E.StatorMirror = true;
  }
}

// Each group's set-up blocks of five ids alternate in count direction among the blocks
// of the same moving part.
void AddSetUpRows(std::map<std::int32_t, TCompositionEntry>& Rows, const TGroup& G) {
  // Walled and free blocks are counted apart, and the counts run on across the group's ranges. For
  // group 1, 10000 and 10005 are the first of their kinds and regular, 10010 and 10015 the second
  // and reversed. For group 11, 10160 is regular and 10170 reversed although they stand in
  // separate ranges.
  int walled = 0, free = 0;
  const bool halfTurn = Draws(G, "Stator_G24.emf") || Draws(G, "Stator_G25_position.emf");
  // Each range must hold whole blocks of five, since a started block is written to its end even
  // past Last.
  for (const TIdRange& range : G.SetUp)
    for (std::int32_t block = range.First; block <= range.Last; block += 5) {
      const bool wall = InRanges(block, Wall01Ids) || InRanges(block, Wall02Ids);
      const bool reversed = ((wall ? walled++ : free++) % 2) == 1;
      for (std::int32_t id = block; id < block + 5; ++id) SetUpRow(Rows[id], G, id, reversed, halfTurn);
    }
}

// ---- Homing 2 and 3 ----

void HomingRow(TCompositionEntry& E, const TGroup& G, std::int32_t Id, bool StatorMoves, bool Reversed, bool Third) {
  const TDimensions& d = G.Dimensions;
  // Turns nullptr into an empty path; assigning a null pointer to a std::string is not allowed.
  const auto set = [](std::string& Path, const char* Name) { Path = Name ? Name : ""; };
  E.StatorPath = G.Stator;
  E.SliderPath = G.HomingSlider;
  E.TempxEndPosition = 100;
  E.TempyEndPosition = 30;
  E.MainScale = 0.03;
  E.PosDirScale = 0.01;
  E.PosDirX = -3;
  E.PosDirY = 1;
  E.ForceVisible = false;
  E.SliderMirror = false;
  E.StatorMirror = StatorMoves;
  set(E.APosPath, Third ? d.APos3 : d.APos2);
  set(E.BPosPath, d.BPos);
  set(E.StatorLengthPath, d.StatorLength);
  // Comes after the three set calls because it replaces two of their results. Row 20073 ends up
  // with the B picture in APosPath and the A picture in BPosPath instead of group 20's own pair,
  // while row 30073 keeps that pair.
  if (!Third && InRanges(Id, SwappedDistanceIds)) {
    E.APosPath = "Distance_B_withoutBarrings.emf";
    E.BPosPath = "Distance_A_withoutBarrings.emf";
  }
  E.PosDirMirror = Reversed;
  if (!Third) {
    set(E.LengthPath, d.Length);
    return;
  }
  if (Draws(G, "Stator_G25.emf")) return;  // group 25 has no reference system to show
  E.KoordsysVisible = true;
  if (!StatorMoves) {
    E.KSystemPath = "Koordinatensystem_rot(150x70).emf";
    E.KoordSysX = -1.19;
    E.KoordSysY = -0.6;
    return;
  }
  // A moving stator is measured from the wall it is mounted to; no direction arrow. The
  // short actuators of groups 20 to 23 have the narrow wall.
  const bool narrow = Id >= Homing3Base + 73 && Id <= Homing3Base + 96;
  // The narrow span is 30073 to 30096, the homing indexes 73 to 96 of those four groups; a new
  // index for them outside it would get the wide wall.
  E.KSystemPath = narrow ? "Koordinatensystem_wall(300x100).emf" : "Koordinatensystem_wall(400x200).emf";
  // Clears the arrow and undoes the PosDirMirror set above, so both count directions of a moving
  // stator come out alike, as rows 30006 and 30010 do.
  E.PosDirectionPath.clear();
  E.PosDirMirror = false;
  E.KoordSysX = E.KoordSysY = 0;
}

// ---- The rows the drawings were laid out around ----

TCompositionEntry Row93(const char* Stator, const char* Slider, bool PosDirMirror, TStrokeLabel Label) {
  // Used for ids 77, 78, 93 and 94, whose layout is the same; they differ in pictures, arrow
  // mirroring and stroke label. The coordinate system and force paths are emptied.
  TCompositionEntry e;
  e.StatorPath = Stator;
  e.SliderPath = Slider;
  e.KSystemPath.clear();
  e.ForcePath.clear();
  e.TempyEndPosition = 67;
  e.MainScale = 0.04;
  e.KoordScale = 0.025;
  e.ForceScale = 0.03;
  e.StrokeScale = 0.04;
  e.PosDirX = 1.5;
  e.PosDirY = 0.5;
  e.KoordSysX = -0.8;
  e.KoordSysY = 0.86;
  e.xForce = -0.37;
  e.YForce = 10.8;
  e.xStroke = 0;
  e.YStroke = -0.2;
  e.SliderMirror = false;
  e.PosDirMirror = PosDirMirror;
  e.ForceVisible = false;
  e.StrokeLabel = Label;
  return e;
}

// The direction is carried by the Arrow picture, so PosDirMirror keeps its start value for both
// rows of a pair.
TCompositionEntry Row101(const char* Stator, const char* Slider, const char* Arrow) {
  TCompositionEntry e;
  e.StatorPath = Stator;
  e.SliderPath = Slider;
  e.PosDirectionPath = Arrow;
  e.KSystemPath.clear();
  e.ForcePath.clear();
  e.TempxEndPosition = 130;
  e.TempyEndPosition = 70;
  e.PosDirScale = 0.0175;
  e.PosDirX = 0;
  e.PosDirY = -1.5;
  e.ForceVisible = false;
  return e;
}

// The wall slot carries the picture ForceBlock01.emf here. No group rule makes ids from 40000, so
// fields left out below have their start values.
TCompositionEntry Row40023(bool PosDirMirror) {
  TCompositionEntry e;
  e.StatorPath = "Stator_G09.emf";
  e.SliderPath.clear();
  e.PosDirectionPath = "Direction01.emf";
  e.WallPath = "ForceBlock01.emf";
  e.TempxEndPosition = 145;
  e.TempyEndPosition = 36;
  e.MainScale = 0.06;
  e.PosDirX = 4.5;
  e.SliderMirror = false;
  e.StatorMirror = true;
  e.PosDirMirror = PosDirMirror;
  e.WallMirror = true;
  e.ForceVisible = false;
  return e;
}

TCompositionEntry Row40097(bool PosDirMirror) {
  TCompositionEntry e;
  e.StatorPath = "Torque_G09.emf";
  e.SliderPath.clear();
  e.PosDirectionPath = "DirectionRot01.emf";
  e.WallPath = "TorqueBlock01.emf";
  e.TempxEndPosition = 250;
  e.TempyEndPosition = 70;
  e.MainScale = 0.12;
  e.WallScale = 0.04;
  e.PosDirX = 6.4;
  e.PosDirY = 3.5;
  e.xWall = 0.6;
  e.yWall = 1.15;
  e.WallRot = 225;
  e.SliderMirror = false;
  e.PosDirMirror = PosDirMirror;
  e.ForceVisible = false;
  return e;
}

TCompositionEntry RowGear(const char* Gear, std::int32_t yEnd, std::int32_t Angle) {
  TCompositionEntry e;
  e.StatorPath = Gear;
  e.SliderPath.clear();
  e.PosDirectionPath.clear();
  e.TempxEndPosition = 130;
  e.TempyEndPosition = yEnd;
  e.TempGroupAngle = Angle;
  e.MainScale = 0.031;
  e.ForceVisible = false;
  return e;
}

// Has to run after the group rules. Whole rows here replace what the rules made for the same id,
// and the patches to 10000, 10005, 10010 and 30001 change single fields of a row that must be
// complete by then. Run earlier, the rules would write over both.
void AddGivenRows(std::map<std::int32_t, TCompositionEntry>& Rows) {
  // Id -1 is a real entry with these four paths emptied, apart from its use as the mark for none
  // in the quads.
  TCompositionEntry blank;
  blank.SliderPath.clear();
  blank.PosDirectionPath.clear();
  blank.KSystemPath.clear();
  blank.ForcePath.clear();
  Rows[-1] = blank;

  // Assigning a new entry first drops what SelectionRow wrote for id 9, so a field not set below
  // has its start value. The reference stays valid while more rows are added, since std::map does
  // not move its elements.
  TCompositionEntry& r9 = Rows[9] = TCompositionEntry();
  r9.StatorPath = "Stator_G07.emf";
  r9.SliderPath = "Slider_G07.emf";
  r9.StrokePath = "Stroke_G07.emf";
  r9.TempxEndPosition = 200;
  r9.TempyEndPosition = 50;
  r9.MainScale = r9.StrokeScale = 0.05;
  r9.PosDirX = 5;
  r9.xStroke = 1.6;
  r9.YStroke = -0.15;
  r9.SliderMirror = false;
  r9.PosDirMirror = true;
  r9.ForceVisible = false;

  for (const auto& [id, reversed] : {std::pair{23, false}, std::pair{24, true}}) {
    TCompositionEntry& r = Rows[id] = TCompositionEntry();
    r.StatorPath = "Stator_G09.emf";
    r.SliderPath.clear();
    r.StrokePath = "Stroke_G09.emf";
    r.TempxEndPosition = 200;
    r.TempyEndPosition = 40;
    r.MainScale = r.StrokeScale = 0.06;
    r.PosDirX = 4.5;
    r.xStroke = 1.475;
    r.YStroke = -0.2;
    r.SliderMirror = false;
    r.StatorMirror = true;
    r.PosDirMirror = reversed;
    r.ForceVisible = false;
  }

  // The first id of each pair is mirrored and the second is not, the opposite of what SelectionRow
  // makes of the quads {77, 78} and {93, 94}.
  Rows[77] = Row93("Stator_G21.emf", "Slider_G21.emf", true, TStrokeLabel::Cleared);
  Rows[78] = Row93("Stator_G21.emf", "Slider_G21.emf", false, TStrokeLabel::Cleared);
  Rows[93] = Row93("Stator_G23.emf", "Slider_G23.emf", true, TStrokeLabel::Span);
  Rows[94] = Row93("Stator_G23.emf", "Slider_G23.emf", false, TStrokeLabel::Span);
  // The arrow pictures themselves point the other way for the reversed count direction.
  Rows[101] = Row101("Stator_G24.emf", "Slider_G24_minmax.emf", "PosDirection02.emf");
  Rows[102] = Row101("Stator_G24.emf", "Slider_G24_minmax.emf", "PosDirection03.emf");
  Rows[105] = Row101("Stator_G25.emf", "Slider_G25_minmax.emf", "PosDirection_G25_01.emf");
  Rows[106] = Row101("Stator_G25.emf", "Slider_G25_minmax.emf", "PosDirection_G25_02.emf");

  // Group 1's first set-up blocks draw the slider unmirrored, and its first homing 3 row
  // of a moving stator the (absent) arrow at the centre; the rules make the rest of them.
  for (std::int32_t id : {10000, 10005, 10010}) Rows[id].SliderMirror = false;
  Rows[30001].PosDirX = Rows[30001].PosDirY = 0;

  Rows[40023] = Row40023(true);
  Rows[40024] = Row40023(false);
  Rows[40097] = Row40097(true);
  Rows[40098] = Row40097(false);

  TCompositionEntry& r99999 = Rows[99999] = TCompositionEntry();
  r99999.StatorPath = "Stator_G27.emf";
  r99999.SliderPath = "Slider_G01.emf";
  r99999.PosDirectionPath.clear();
  r99999.TempxEndPosition = 160;
  r99999.TempyEndPosition = 40;
  r99999.MainScale = 0.072;
  r99999.SliderMirror = false;
  r99999.ForceVisible = false;

  Rows[100000] = RowGear("Gear01.emf", 75, 180);
  Rows[100001] = RowGear("Gear01.emf", 65, 0);
  Rows[100002] = RowGear("Gear02.emf", 65, 0);
}

// Runs in three steps whose order counts: the group rules fill the map, AddGivenRows overwrites or
// patches, and the id filter goes over the result, given rows included. A new id therefore needs a
// place in CatalogueIds as well, or it vanishes without notice.
std::map<std::int32_t, TCompositionEntry> BuildCatalogue() {
  std::map<std::int32_t, TCompositionEntry> rows;
  for (const TGroup& g : Groups()) {
    // Positions 2 and 3 mean a turned slider, odd positions a reversed count. Quad {7, 21, 8, 22}
    // has id 22 at position 3, so both flags are true. The test for a negative id is needed
    // because the map would otherwise take -1 as an ordinary key.
    for (const TQuad& quad : g.Selection)
      for (int k = 0; k < 4; ++k)
        if (quad[k] >= 0) SelectionRow(rows[quad[k]], g, quad[k], k >= 2, k % 2 == 1);
    AddSetUpRows(rows, g);
    for (const TQuad& quad : g.Homing)
      for (int k = 0; k < 4; ++k) {
        if (quad[k] < 0) continue;
        HomingRow(rows[Homing2Base + quad[k]], g, Homing2Base + quad[k], k >= 2, k % 2 == 1, false);
        HomingRow(rows[Homing3Base + quad[k]], g, Homing3Base + quad[k], k >= 2, k % 2 == 1, true);
      }
  }
  AddGivenRows(rows);
  // Group 22's homing index 85 shows the effect: 20085 lies between the ranges and is removed,
  // while 30085 is kept.
  std::erase_if(rows, [](const auto& Row) { return !InRanges(Row.first, CatalogueIds); });
  return rows;
}

// Built once on first use and not changed after that, so the pointers given out by
// ActuatorPictureEntry hold until the program ends. C++ makes this first build run once even when
// several threads arrive together.
const std::map<std::int32_t, TCompositionEntry>& Catalogue() {
  static const std::map<std::int32_t, TCompositionEntry> catalogue = BuildCatalogue();
  return catalogue;
}

}  // namespace

// The list has to follow the order of TPictureSlot, as Slot is used as a plain index with no range
// check. If PictureSlotCount grows without a new path here, the last element is a null pointer.
// The reference returned lives as long as the entry.
const std::string& TCompositionEntry::Path(TPictureSlot Slot) const {
  const std::string* paths[PictureSlotCount] = {&StatorPath, &SliderPath,   &PosDirectionPath, &KSystemPath,
                                                &ForcePath,  &APosPath,     &BPosPath,         &LengthPath,
                                                &StatorLengthPath, &WallPath, &ZP_Path,         &StrokePath};
  return *paths[Slot];
}

// Gives nullptr for an id outside the catalogue, so callers must test the result. The entry
// belongs to the catalogue and must not be deleted.
const TCompositionEntry* ActuatorPictureEntry(std::int32_t Id) {
  const auto& catalogue = Catalogue();
  const auto found = catalogue.find(Id);
  return found == catalogue.end() ? nullptr : &found->second;
}

// The ids come out in ascending order, because std::map iterates by key; -1 is the first.
std::vector<std::int32_t> ActuatorPictureIds() {
  std::vector<std::int32_t> ids;
  for (const auto& [id, entry] : Catalogue()) ids.push_back(id);
  return ids;
}

// Stator_G01.emf becomes Stator_G01.svg. The ending is matched in lower case alone, and a name
// without it, an empty one included, comes back as it is.
std::string ActuatorPictureFile(const std::string& Name) {
  constexpr std::string_view emf = ".emf";
  // The length test goes first: for a name under four characters the subtraction would wrap round,
  // since sizes are unsigned.
  if (Name.size() >= emf.size() && Name.compare(Name.size() - emf.size(), emf.size(), emf) == 0)
    return Name.substr(0, Name.size() - emf.size()) + ".svg";
  return Name;
}

}  // namespace vt
