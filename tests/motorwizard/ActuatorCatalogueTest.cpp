// The actuator picture catalogue: exactly its ids, only its picture names (each a file of
// the data folder), the family structure its rows keep, and the rows the drawings were
// laid out around.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "motorwizard/ActuatorCatalogue.h"

using namespace vt;

namespace {

// Every id the pages pass that has a drawing of its own.
std::vector<std::int32_t> ListedIds() {
  // Both ends of a range count, so {99999, 99999} stands for a single id. The ranges must stay in
  // ascending order without overlaps, because the list built from them is compared element by
  // element with the catalogue's own.
  const std::pair<std::int32_t, std::int32_t> ranges[] = {
      {-1, 26},       {30, 37},       {39, 50},       {53, 66},       {69, 70},       {73, 74},       {77, 78},
      {81, 82},       {85, 86},       {89, 90},       {93, 94},       {101, 102},     {105, 106},     {109, 110},
      {10000, 10219}, {10240, 10249}, {10260, 10479}, {10500, 10509}, {10520, 10529}, {10540, 10549}, {20000, 20047},
      {20049, 20050}, {20053, 20084}, {20087, 20088}, {20091, 20096}, {20101, 20102}, {20105, 20106}, {20109, 20110},
      {30000, 30047}, {30049, 30050}, {30053, 30096}, {30101, 30102}, {30105, 30106}, {30109, 30110}, {40023, 40024},
      {40097, 40098}, {99999, 99999}, {100000, 100002}};
  std::vector<std::int32_t> ids;
  for (const auto& [first, last] : ranges)
    for (std::int32_t id = first; id <= last; ++id) ids.push_back(id);
  return ids;
}

// An id without an entry is recorded as a failure, and the caller still gets an entry with the
// start values, so the test goes on instead of reading through a null pointer. That entry is
// static because a reference to it is returned.
const TCompositionEntry& Entry(std::int32_t Id) {
  const TCompositionEntry* entry = ActuatorPictureEntry(Id);
  EXPECT_TRUE(entry) << Id;
  static const TCompositionEntry none;
  return entry ? *entry : none;
}

// Counts the entries from First to Last, both included, for which Holds is true. It walks the
// catalogue's ids rather than the numbers, so gaps in the range cost nothing, and it relies on
// each listed id having an entry. Holds is a plain function pointer: a lambda passed here can't
// capture anything.
int Count(std::int32_t First, std::int32_t Last, bool (*Holds)(const TCompositionEntry&)) {
  int n = 0;
  for (std::int32_t id : ActuatorPictureIds())
    if (id >= First && id <= Last && Holds(*ActuatorPictureEntry(id))) ++n;
  return n;
}

TEST(ActuatorCatalogue, HoldsExactlyItsIdsAndLooksUpExactly) {
  // Comparing vectors checks the order and any repeated id as well as the set of ids.
  EXPECT_EQ(ActuatorPictureIds(), ListedIds());
  // The sizes of the ranges above add up to this number, so a range changed there and in the
  // catalogue alike still shows here.
  EXPECT_EQ(ActuatorPictureIds().size(), 766u);
  // Mostly ids right beside a range or inside a gap, such as 27 to 29 between 26 and 30: the
  // lookup must give null there, not a neighbour's entry.
  for (std::int32_t id : {27, 28, 29, 38, 51, 52, 67, 68, 71, 72, 111, 9999, 10220, 19999, 29999, 40025, 100003})
    EXPECT_EQ(ActuatorPictureEntry(id), nullptr) << id;
}

TEST(ActuatorCatalogue, NamesOnlyThePicturesOfTheDataFolder) {
  std::set<std::string> named;
  // An empty name means that the slot draws nothing, so it is left out. The others are collected
  // as the file names ActuatorPictureFile makes of them, since the rows say .emf where the folder
  // holds .svg.
  for (std::int32_t id : ActuatorPictureIds())
    for (int slot = 0; slot < PictureSlotCount; ++slot)
      if (const std::string& name = Entry(id).Path(static_cast<TPictureSlot>(slot)); !name.empty())
        named.insert(ActuatorPictureFile(name));
  // The start values name three pictures too.
  const TCompositionEntry start;
  for (const std::string* name : {&start.SliderPath, &start.PosDirectionPath, &start.KSystemPath, &start.ForcePath})
    named.insert(ActuatorPictureFile(*name));
  std::set<std::string> files;
  for (const auto& file :
       std::filesystem::directory_iterator(std::filesystem::path(VT_DATA_DIR) / "PackInst/ImageLists/Images"))
    files.insert(file.path().filename().string());
  // Equality works in both directions: a name without a file fails, and so does a file that no row
  // or start value names.
  EXPECT_EQ(named, files);
  EXPECT_EQ(files.size(), 88u);
  EXPECT_EQ(ActuatorPictureFile("Koordinatensystem_rot(150x70).emf"), "Koordinatensystem_rot(150x70).svg");
}

TEST(ActuatorCatalogue, TheMarkedSliderOnlyInTheSelectionOfItsGroups) {
  const std::set<std::string> markedStators = {
      "Stator_G01.emf", "Stator_G02_bearings.emf", "Stator_G03.emf",        "Stator_G05.emf",
      "Stator_G06.emf", "Stator_G08.emf",          "Stator_G10.emf",        "Stator_G16_cable.emf",
      "Stator_G17_cable_flange.emf",               "Stator_G18_cable.emf"};
  for (std::int32_t id : ActuatorPictureIds()) {
    const TCompositionEntry& e = Entry(id);
    if (e.SliderPath != "Slider_G01.emf" && e.SliderPath != "Slider_G01_without_mark.emf") continue;
    // These four ids have the same stators as 2, 3, 16 and 17, as the comparison at the end shows,
    // so the stator's name alone can't tell that their slider is unmarked.
    const bool type22 = id == 25 || id == 26 || id == 39 || id == 40;
    // The stator decides only for ids 0 to 110. Id 99999 is marked whatever its stator.
    const bool marked = (id >= 0 && id <= 110 && markedStators.count(e.StatorPath) && !type22) || id == 99999;
    EXPECT_EQ(e.SliderPath == "Slider_G01.emf", marked) << id;
  }
  // Group 7 draws its single slider in the homing ids, groups 24 and 25 their mid slider
  // outside the selection.
  EXPECT_EQ(Entry(9).SliderPath, "Slider_G07.emf");
  EXPECT_EQ(Entry(10110).SliderPath, "Slider_G07.emf");
  EXPECT_EQ(Entry(20026).SliderPath, "Slider_G07_single.emf");
  EXPECT_EQ(Entry(101).SliderPath, "Slider_G24_minmax.emf");
  EXPECT_EQ(Entry(30105).SliderPath, "Slider_G25_mid.emf");
  EXPECT_EQ(Entry(40023).SliderPath, "");
  // Type 22's rows differ from type 1's in the slider alone.
  for (const auto& [marked, plain] : {std::pair{2, 25}, {3, 26}, {16, 39}, {17, 40}}) {
    // Copies, because the slider is overwritten below so that one comparison covers all the other
    // fields.
    TCompositionEntry a = Entry(marked), b = Entry(plain);
    EXPECT_NE(a.SliderPath, b.SliderPath) << marked;
    a.SliderPath = b.SliderPath;
    EXPECT_TRUE(a == b) << marked;
  }
}

TEST(ActuatorCatalogue, TheZeroMarkOnlyInItsSelectionIds) {
  const std::set<std::int32_t> marked = {0,  1,  3,  5,  6,  7,  8,  14, 15, 17, 19, 20, 21, 22, 26, 36, 37, 40,
                                         41, 42, 45, 46, 47, 48, 49, 50, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62,
                                         63, 64, 65, 66, 69, 70, 109, 110};
  // Checked both ways for the whole catalogue: a listed id must have the mark, and every other id,
  // -1 and those above 110 included, must not.
  for (std::int32_t id : ActuatorPictureIds())
    EXPECT_EQ(Entry(id).ZP_Path == "OriginMark.emf", marked.count(id) == 1) << id;
}

TEST(ActuatorCatalogue, HomingRowsOfSomeGroupsSwapTheirDistances) {
  // In these rows the A slot holds the picture of distance B and the B slot that of distance A.
  // The single rows after the loop show the limits: 20065 and 30069 are not swapped, and 20075 has
  // a picture of its own.
  for (std::int32_t id : {20069, 20070, 20071, 20072, 20073, 20074, 20077, 20078, 20081, 20082, 20093, 20094}) {
    EXPECT_EQ(Entry(id).APosPath, "Distance_B_withoutBarrings.emf") << id;
    EXPECT_EQ(Entry(id).BPosPath, "Distance_A_withoutBarrings.emf") << id;
  }
  EXPECT_EQ(Entry(20065).APosPath, "Distance_A_withoutBarrings.emf");
  EXPECT_EQ(Entry(20075).APosPath, "Distance_A_G20.emf");
  EXPECT_EQ(Entry(30069).APosPath, "Distance_A_withoutBarrings.emf");
  // What the dimension slots hold where a group has no such distance.
  for (std::int32_t id : {20026, 20027, 20030, 20031, 30026, 30027, 30030, 30031})
    EXPECT_EQ(Entry(id).APosPath, "") << id;
  for (std::int32_t id : {20101, 20102, 20105, 20106, 20109, 20110}) {
    EXPECT_EQ(Entry(id).BPosPath, "") << id;
    EXPECT_EQ(Entry(id).LengthPath, "") << id;
    // The same row in the 30000 family, for example 30101 for 20101.
    EXPECT_EQ(Entry(id + 10000).BPosPath, "") << id;
  }
  // 20109 and 20110 are left out here because 20109 does have a stator length, as the next check
  // shows.
  for (std::int32_t id : {20101, 20102, 20105, 20106}) EXPECT_EQ(Entry(id).StatorLengthPath, "") << id;
  EXPECT_EQ(Entry(20109).StatorLengthPath, "StatorLength_withoutBarrings.emf");
  EXPECT_EQ(Entry(30101).APosPath, "Distance_C_G24.emf");  // distance C goes into the A slot
}

TEST(ActuatorCatalogue, FamiliesKeepTheirStructure) {
  // Load set-up: the walls, the count directions and the mounting angles of group 1.
  EXPECT_EQ(Count(10000, 10549, [](const TCompositionEntry& E) { return E.WallPath == "Wall01.emf"; }), 160);
  EXPECT_EQ(Count(10000, 10549, [](const TCompositionEntry& E) { return E.WallPath == "Wall02.emf"; }), 40);
  EXPECT_EQ(Count(10000, 10549, [](const TCompositionEntry& E) { return E.PosDirMirror; }), 230);
  EXPECT_EQ(Count(10000, 10549, [](const TCompositionEntry& E) { return E.ForceVisible; }), 0);
  // One line for each block of five ids from 10000 on: block 2, k 1 is id 10011 with 45 degrees.
  // The last two lines are the first two mirrored, each angle a becoming 360 - a, so 315 turns
  // into 45 while 0 stays.
  const std::int32_t angles[][5] = {{270, 315, 0, 45, 90}, {270, 315, 0, 45, 90}, {90, 45, 0, 315, 270},
                                    {90, 45, 0, 315, 270}};
  for (int block = 0; block < 4; ++block)
    for (int k = 0; k < 5; ++k) {
      const TCompositionEntry& e = Entry(10000 + block * 5 + k);
      EXPECT_EQ(e.TempGroupAngle, angles[block][k]) << block << " " << k;
      // The block number combines two choices: blocks 2 and 3 reverse the count direction, blocks
      // 1 and 3 have the wall and the mirrored stator. Block 3 has both.
      EXPECT_EQ(e.PosDirMirror, block >= 2) << block;
      EXPECT_EQ(e.WallPath == "Wall01.emf", block % 2 == 1) << block;
      EXPECT_EQ(e.StatorMirror, block % 2 == 1) << block;
    }
  EXPECT_EQ(Entry(10527).TempGroupAngle, 90);
  // Homing 3: its coordinate systems.
  const auto koord = [](const char* Name) {
    int n = 0;
    // This loop runs over plain numbers, gaps included, so the null check is needed before the
    // entry is read.
    for (std::int32_t id = 30000; id <= 30110; ++id)
      if (const TCompositionEntry* e = ActuatorPictureEntry(id); e && e->KoordsysVisible && e->KSystemPath == Name) ++n;
    return n;
  };
  // The three counts make 98 of the 100 ids the catalogue has in this range. 30105 is one of the
  // two left over.
  EXPECT_EQ(koord("Koordinatensystem_rot(150x70).emf"), 60);
  EXPECT_EQ(koord("Koordinatensystem_wall(400x200).emf"), 26);
  EXPECT_EQ(koord("Koordinatensystem_wall(300x100).emf"), 12);
  EXPECT_FALSE(Entry(30105).KoordsysVisible);
  // Homing 3 rows of a moving stator have no direction arrow.
  for (std::int32_t id : {30067, 30068, 30071, 30072, 30075, 30076, 30087, 30096}) {
    EXPECT_EQ(Entry(id).PosDirectionPath, "") << id;
    EXPECT_FALSE(Entry(id).PosDirMirror) << id;
  }
  // Selection: the diagram with its labels for the listed groups only.
  EXPECT_EQ(Count(0, 110, [](const TCompositionEntry& E) { return E.ForceVisible; }), 54);
  EXPECT_EQ(Count(0, 110, [](const TCompositionEntry& E) { return E.KoordsysVisible; }), 0);
}

TEST(ActuatorCatalogue, TheGivenRows) {
  const TCompositionEntry& r10000 = Entry(10000);
  const TCompositionEntry& r10005 = Entry(10005);
  EXPECT_EQ(r10005.StatorPath, r10000.StatorPath);
  // 10005 is the first row of the second block: the same stator and angle as 10000, but mirrored
  // and with a wall.
  EXPECT_EQ(r10005.TempGroupAngle, 270);
  EXPECT_EQ(r10005.WallPath, "Wall01.emf");
  EXPECT_EQ(r10005.PosDirX, 0);
  EXPECT_EQ(r10005.PosDirY, 0);
  EXPECT_TRUE(r10005.StatorMirror);
  EXPECT_EQ(r10000.PosDirX, 3);  // the start value
  // Compared exactly, without a tolerance, as are the scales below.
  EXPECT_EQ(Entry(1).xSlider, -0.022);
  EXPECT_TRUE(Entry(1).SliderMirror);
  EXPECT_FALSE(Entry(0).SliderMirror);
  // Id -1 is a real row with empty picture names, unlike an unlisted id, for which the lookup
  // gives null.
  EXPECT_EQ(Entry(-1).StatorPath, "");
  EXPECT_EQ(Entry(-1).SliderPath, "");
  EXPECT_EQ(Entry(-1).KSystemPath, "");
  EXPECT_TRUE(Entry(-1).ForceVisible);
  EXPECT_EQ(Entry(9).StrokeScale, 0.05);
  EXPECT_EQ(Entry(23).SliderPath, "");
  EXPECT_TRUE(Entry(93).PosDirMirror);
  EXPECT_FALSE(Entry(94).PosDirMirror);
  // One row for each of three stroke label values, so that Cleared and None stay distinct.
  EXPECT_EQ(Entry(93).StrokeLabel, TStrokeLabel::Span);
  EXPECT_EQ(Entry(77).StrokeLabel, TStrokeLabel::Cleared);
  EXPECT_EQ(Entry(0).StrokeLabel, TStrokeLabel::None);
  EXPECT_EQ(Entry(101).PosDirectionPath, "PosDirection02.emf");
  EXPECT_EQ(Entry(30001).KSystemPath, "Koordinatensystem_wall(400x200).emf");
  EXPECT_EQ(Entry(30001).PosDirectionPath, "");
  EXPECT_EQ(Entry(30000).LengthPath, "");
  EXPECT_EQ(Entry(40097).WallScale, 0.04);
  EXPECT_EQ(Entry(40098).WallRot, 225);
  EXPECT_EQ(Entry(99999).MainScale, 0.072);
  EXPECT_EQ(Entry(100000).TempGroupAngle, 180);
  EXPECT_EQ(Entry(100002).StatorPath, "Gear02.emf");
  EXPECT_EQ(Entry(100002).TempyEndPosition, 65);
}

}  // namespace
