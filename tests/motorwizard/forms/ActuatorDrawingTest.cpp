// The actuator drawings: where the composer places each picture, every catalogue id
// drawn inside its family's paint box at both scale factors, and the window's composer on
// a run of the engine against drivesim: the start composition, the blank drawing, the
// label of the home-position span, missing and unreadable pictures.
#include <QImage>
#include <QLabel>
#include <QPainter>

#include <filesystem>
#include <fstream>
#include <set>

#include "Screenshots.h"
#include "WizardWindowFixture.h"
#include "motorwizard/ActuatorCatalogue.h"
#include "motorwizard/WizardItems.h"
#include "motorwizard/forms/ActuatorDrawing.h"
#include "motorwizard/forms/MotorWizardDialog.h"

using namespace vt;

namespace {

// ---- Placement ----

const TPlacedPicture& Placed(const TActuatorPlacement& Placement, TPictureSlot Slot) {
  for (const TPlacedPicture& p : Placement)
    if (p.Slot == Slot) return p;
  throw std::logic_error("slot not placed");
}

QPointF Lands(const TActuatorPlacement& Placement, TPictureSlot Slot, QPointF Point) {
  return WorldTransform(Placed(Placement, Slot).Transform).map(Point);
}

void ExpectAt(QPointF Got, double X, double Y, const std::string& Case) {
  EXPECT_NEAR(Got.x(), X, 1e-3) << Case;
  EXPECT_NEAR(Got.y(), Y, 1e-3) << Case;
}

std::array<QSize, PictureSlotCount> AllOfSize(QSize Size) {
  std::array<QSize, PictureSlotCount> sizes;
  sizes.fill(Size);
  return sizes;
}

TEST(ActuatorPlacement, AnchorsAnglesScalesAndMirrors) {
  // Pictures of 1000 x 200: the centre (500, 100).
  const auto sizes = AllOfSize({1000, 200});
  const struct {
    const char* name;
    void (*set)(TCompositionEntry&);
    double factor;
    TPictureSlot slot;
    QPointF point;
    double x, y;
  } cases[] = {
      // The stator's centre on the end position, one picture width further at the scale.
      {"stator centre", [](TCompositionEntry&) {}, 1, psStator, {500, 100}, 90, 80},
      {"stator scale", [](TCompositionEntry&) {}, 1, psStator, {600, 100}, 93.5, 80},
      // Anchors are fractions of the picture's own size from its centre.
      {"slider anchor", [](TCompositionEntry& E) { E.xSlider = -0.022; E.SliderMirror = false; }, 1, psSlider,
       {478, 100}, 90, 80},
      // Mirrored about its own centre first: the point mirrored onto the pivot lands there.
      {"slider mirrored", [](TCompositionEntry& E) { E.xSlider = -0.022; }, 1, psSlider, {522, 100}, 90, 80},
      {"arrow anchor", [](TCompositionEntry&) {}, 1, psPosDirection, {3500, 460}, 90, 80},
      {"arrow scale", [](TCompositionEntry&) {}, 1, psPosDirection, {4500, 460}, 102.5, 80},
      {"arrow mirrored", [](TCompositionEntry& E) { E.PosDirMirror = true; }, 1, psPosDirection, {-2500, 460}, 90, 80},
      // The zero mark's anchor is in picture units.
      {"zero mark", [](TCompositionEntry& E) { E.xZP = 10.4; E.yZP = -3; }, 1, psZP, {510, 97}, 90, 80},
      // The whole drawing turns about the end position.
      {"group angle", [](TCompositionEntry& E) { E.TempGroupAngle = 90; }, 1, psStator, {600, 100}, 90, 76.5},
      {"group angle koord", [](TCompositionEntry& E) { E.TempGroupAngle = 90; }, 1, psKSystem, {-100, 220}, 90, 77},
      // The wall turns about its own centre by its own angle, at its own scale: its top
      // edge to the left.
      {"wall angle", [](TCompositionEntry& E) { E.WallRot = 90; E.WallScale = 0.04; }, 1, psWall, {500, 0}, 86, 80},
      {"wall mirrored", [](TCompositionEntry& E) { E.WallMirror = true; E.xWall = 0.1; }, 1, psWall, {400, 100}, 90,
       80},
      // Scaled 1.5: the end position 90, 60 at 135, 90 and the main scale 0.035 at 0.0525.
      {"factor", [](TCompositionEntry& E) { E.TempyEndPosition = 60; }, 1.5, psStator, {500, 100}, 135, 90},
      {"factor scale", [](TCompositionEntry& E) { E.TempyEndPosition = 60; }, 1.5, psStator, {600, 100}, 140.25, 90},
  };
  for (const auto& c : cases) {
    TCompositionEntry entry;
    c.set(entry);
    ExpectAt(Lands(PlaceActuatorPictures(entry, sizes, c.factor), c.slot, c.point), c.x, c.y, c.name);
  }
}

TEST(ActuatorPlacement, TheRecordCarriesOnAndAnchorsRoundToEven) {
  TCompositionEntry e;
  e.StrokeScale = 0.02;
  e.KoordMirror = true;
  e.SliderMirror = false;
  e.StatorMirror = true;
  const auto placed = PlaceActuatorPictures(e, AllOfSize({100, 40}), 1);
  // Drawing order.
  const TPictureSlot order[] = {psSlider, psStator, psZP, psStroke, psAPos, psBPos, psLength, psStatorLength,
                                psPosDirection, psKSystem, psForce, psWall};
  for (std::size_t i = 0; i < placed.size(); ++i) EXPECT_EQ(placed[i].Slot, order[i]) << i;
  EXPECT_EQ(Placed(placed, psZP).Transform.Scale, 0.035);
  EXPECT_EQ(Placed(placed, psStroke).Transform.Scale, 0.02);
  EXPECT_TRUE(Placed(placed, psStroke).Transform.MirrorX);  // the stator's mirror
  EXPECT_EQ(Placed(placed, psLength).Transform.Scale, 0.035);
  EXPECT_FALSE(Placed(placed, psLength).Transform.MirrorX);  // the slider's
  EXPECT_TRUE(Placed(placed, psForce).Transform.MirrorX);    // stays the coordinate system's
  EXPECT_EQ(Placed(placed, psForce).Transform.Scale, 0.0365);
  EXPECT_EQ(Placed(placed, psWall).Transform.Scale, 0.035);  // no wall scale of its own
  // Only the diagram's pair depends on its flags.
  for (const auto& [force, koord] : {std::pair{true, false}, {false, true}, {false, false}}) {
    e.ForceVisible = force;
    e.KoordsysVisible = koord;
    const auto p = PlaceActuatorPictures(e, AllOfSize({100, 40}), 1);
    EXPECT_EQ(Placed(p, psKSystem).Drawn, force || koord);
    EXPECT_EQ(Placed(p, psForce).Drawn, force);
    EXPECT_TRUE(Placed(p, psWall).Drawn);
  }
  // Half-way anchors go to the even neighbour: 12.5 to 12, 13.5 to 14, -12.5 to -12.
  for (const auto& [x, pivot] : {std::pair{0.125, 62}, {0.135, 64}, {-0.125, 38}}) {
    e.xSlider = x;
    EXPECT_EQ(Placed(PlaceActuatorPictures(e, AllOfSize({100, 40}), 1), psSlider).Transform.xGroupPivot, pivot) << x;
  }
  // An empty picture measures 0 by 0.
  auto sizes = AllOfSize({100, 40});
  sizes[psStator] = QSize(0, 0);
  EXPECT_EQ(Placed(PlaceActuatorPictures(e, sizes, 1), psStator).Transform.xSelfPivot, 0);
}

// ---- Every id in its family's box ----

QSize FamilyBox(std::int32_t Id) {
  const bool linRot = Id == 4 || Id == 18 || (Id >= 34 && Id <= 37) || (Id >= 41 && Id <= 44) || Id == 77 ||
                      Id == 78 || Id == 93 || Id == 94;
  if (Id == 9 || Id == 23 || Id == 24) return {305, 78};
  if (linRot) return {289, 114};
  if (Id <= 110) return {261, 90};
  if (Id < 20000) return {220, 220};
  if (Id < 40000) return {200, 60};
  if (Id < 99999) return {285, 163};
  if (Id == 99999) return {330, 72};
  return {289, 150};
}

const std::string& DataPictures() {
  static const std::string folder = std::string(VT_DATA_DIR) + "/PackInst/ImageLists/Images/";
  return folder;
}

// The drawing of Id on a canvas with a margin around the box; Outside: the pixels of the
// margin it drew on, Inside: the box's pixels that are not the background.
struct TGalleryDrawing {
  QImage Box;
  int Outside = 0, Inside = 0;
};

TGalleryDrawing DrawInMargin(std::int32_t Id, double Factor) {
  constexpr int margin = 40;
  const QColor unused(255, 0, 255), background(240, 240, 240);
  const TCompositionEntry* entry = ActuatorPictureEntry(Id);
  const TActuatorPictures pictures = LoadActuatorPictures(*entry, DataPictures(), [Id](const std::string& Path) {
    ADD_FAILURE() << Id << " misses " << Path;
  });
  const QSize box = FamilyBox(Id) * Factor;
  QImage canvas(box + QSize(2 * margin, 2 * margin), QImage::Format_RGB32);
  canvas.fill(unused);
  {
    QPainter painter(&canvas);
    // The view moves the box into the margin beneath every world transform.
    painter.setViewport(margin, margin, canvas.width(), canvas.height());
    painter.setWindow(0, 0, canvas.width(), canvas.height());
    DrawActuatorPictures(painter, box, background, *entry, pictures, Factor);
  }
  TGalleryDrawing drawing{canvas.copy(QRect(QPoint(margin, margin), box))};
  const QRect inside(QPoint(margin, margin), box);
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x) {
      const QColor pixel = canvas.pixelColor(x, y);
      if (!inside.contains(x, y))
        drawing.Outside += pixel != unused;
      else
        drawing.Inside += pixel != background;
    }
  return drawing;
}

TEST(ActuatorGallery, EveryIdDrawsInsideItsFamilysBox) {
  TestApp();
  const std::set<std::int32_t> kept = {0, 15, 9, 23, 36, 93, 101, 10000, 10017, 10112, 20000, 20069,
                                       30000, 30001, 30075, 40023, 40097, 99999, 100000, 100002};
  for (double factor : {1.0, 1.5})
    for (std::int32_t id : ActuatorPictureIds()) {
      const TGalleryDrawing drawing = DrawInMargin(id, factor);
      EXPECT_EQ(drawing.Outside, 0) << id << " at " << factor;
      EXPECT_EQ(drawing.Inside > 0, id != -1) << id << " at " << factor;
      if (factor == 1.0 && kept.count(id))
        KeepScreenshot(drawing.Box.scaled(drawing.Box.size() * 3), "MotorWizard_Drawing_" + std::to_string(id));
    }
}

// ---- The window's composer ----

std::string Definition(const std::string& HomePosition) {
  return "/WizardValues [A [D /Name 'Actuator_Type' /Type 'INTEGER' /Value 27]]"
         " /MCParameters [A [D /Name 'Wizard_Executed' /TreeUPID 6253 /Type 'ENUM' /DefValue 1"
         "   /ENumDef [A [D /Value 0 /Caption 'No' /OnSelect [A]] [D /Value 1 /Caption 'Yes' /OnSelect [A]]]]" +
         HomePosition + "] /WizardPages [A [D /PageID 17 /PageInfo [A]] [D /PageID 2 /PageInfo [A]]]";
}

const std::string HomeNumber =
    " [D /Name 'HomeConf_SliderHomePosition' /TreeUPID 65208 /Type 'DOUBLE' /DefValue 0.0 /DefValueIfNotInTree 0.0"
    " /MinValue -0.01 /MaxValue 0.04]";

class ActuatorDrawingTest : public WizardWindowFixture {
 protected:
  void Open(const std::string& HomePosition = HomeNumber) {
    ASSERT_NO_FATAL_FAILURE(OpenWindow(Definition(HomePosition)));
    Boxes.clear();
  }
  QLabel* Box(const char* Name) const { return Dialog->Control<QLabel>(Name); }
  QImage Drawn(const char* PaintBox, std::int32_t Id) {
    Dialog->VGraficFunction(Box(PaintBox), Id);
    return Box(PaintBox)->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
  }
  // The composition of Entry from the program's pictures into a box of Size.
  QImage Expected(const TCompositionEntry& Entry, QSize Size) const {
    QImage image(Size, QImage::Format_RGB32);
    QPainter painter(&image);
    DrawActuatorPictures(painter, Size, Dialog->palette().color(QPalette::Window), Entry,
                         LoadActuatorPictures(Entry, ActuatorPictureFolder(), [](const std::string&) {}), 1);
    return image;
  }
  std::filesystem::path Pictures() const { return Folder / "PackInst" / "ImageLists" / "Images"; }

};

TEST_F(ActuatorDrawingTest, IdsWithoutAnEntryDrawTheStartValuesAndMinusOneClears) {
  Open();
  const QImage start = Expected(TCompositionEntry(), {261, 90});
  for (std::int32_t id : {27, 9999, 19999, 29999, 40025}) {
    EXPECT_EQ(Drawn("ActSelPaintBox", id), start) << id;
    EXPECT_EQ(Dialog->FPictureIndex, id);
  }
  KeepScreenshot(start.scaled(start.size() * 3), "MotorWizard_Drawing_StartValues");
  // A diagram without a stator is drawn: the start composition is not empty.
  EXPECT_NE(start, Expected(*ActuatorPictureEntry(-1), {261, 90}));

  for (const char* label : {"ForceLbl", "StrokeLblHD"}) Dialog->Control<QLabel>(label)->hide();
  const QImage blank = Drawn("ActSelPaintBox", -1);
  QImage window(blank.size(), QImage::Format_RGB32);
  window.fill(Dialog->palette().color(QPalette::Window));
  EXPECT_EQ(blank, window);
  EXPECT_EQ(Dialog->FPictureIndex, -1);
  for (const char* label : {"ForceLbl", "StrokeLblHD"}) EXPECT_FALSE(Dialog->Control<QLabel>(label)->isHidden());
  // Homing 3 draws its coordinate system and hides the diagram's labels.
  Drawn("HPRefSysPaintBox", 30000);
  for (const char* label : {"ForceLbl", "StrokeLblHD"}) EXPECT_TRUE(Dialog->Control<QLabel>(label)->isHidden());
  // The wall of the second moving part is what 10005 adds to 10000.
  const auto wallPixels = [](const QImage& Image) {
    int n = 0;
    for (int y = 0; y < Image.height(); ++y)
      for (int x = 0; x < Image.width(); ++x) n += Image.pixelColor(x, y) == QColor("#e4e4e4");
    return n;
  };
  EXPECT_GT(wallPixels(Drawn("FFSetupPaintBox", 10005)), 100);
  EXPECT_EQ(wallPixels(Drawn("FFSetupPaintBox", 10000)), 0);
  EXPECT_EQ(Boxes, std::vector<std::string>{});
}

TEST_F(ActuatorDrawingTest, TheSpanLabelOfTheHomePosition) {
  Open();
  auto& home = dynamic_cast<TWizParDouble&>(*Manager->GetWizParWithName("HomeConf_SliderHomePosition"));
  home.FUUID = 5;  // tenths of a micrometre: a metre is 10,000,000 increments
  const struct {
    std::int32_t id;
    double min, max;
    const char* text;
  } cases[] = {{93, -0.1, 0.15, "250 mm"}, {94, -0.1, 0.15, "250 mm"}, {93, 0, 0.0099999, "9 mm"},
               {94, 0.0099999, 0, "-9 mm"}, {77, -0.1, 0.15, ""},      {78, 0, 1, ""}};
  auto* label = Dialog->Control<QLabel>("LinRotSliderLengthImageLabel");
  for (const auto& c : cases) {
    home.FMinValue = c.min;
    home.FMaxValue = c.max;
    Dialog->StrokeVisFlag = false;
    label->setText("unchanged");
    Drawn("RotaryModule_ActSelPaintBox", c.id);
    EXPECT_EQ(label->text(), c.text) << c.id << " " << c.max;
    EXPECT_TRUE(Dialog->StrokeVisFlag) << c.id;
  }
  // Other drawings leave the flag and the caption alone.
  Dialog->StrokeVisFlag = false;
  Drawn("RotaryModule_ActSelPaintBox", 92);
  EXPECT_FALSE(Dialog->StrokeVisFlag);
  EXPECT_EQ(label->text(), "");
  KeepScreenshot(Box("RotaryModule_ActSelPaintBox")->pixmap().toImage(), "MotorWizard_Drawing_LinRot93");
}

TEST_F(ActuatorDrawingTest, TheLinearRotaryPageShowsTheDiagramWithItsLabels) {
  Open();
  dynamic_cast<TWizValInteger&>(*Manager->GetWizValWithName("Actuator_Type")).FValue = 25;
  Dialog->UpdateAll();
  QLabel* box = Box("RotaryModule_ActSelPaintBox");
  EXPECT_EQ(box->property("PictureId").toInt(), 37);
  // The diagram's labels at the ends of its axes, inside the drawing.
  for (const char* name : {"ForceLbl", "StrokeLblHD"}) {
    auto* label = Dialog->Control<QLabel>(name);
    EXPECT_TRUE(label->isVisibleTo(box)) << name;
    EXPECT_TRUE(box->rect().contains(label->geometry())) << name;
  }
  EXPECT_EQ(Dialog->Control<QLabel>("ForceLbl")->text(), "Force");
  EXPECT_EQ(Boxes, std::vector<std::string>{});
  KeepScreenshot(box, "MotorWizard_Drawing_LinRotDiagram");
}

TEST_F(ActuatorDrawingTest, WithoutTheHomePositionTheSpanIsZero) {
  Open("");
  Drawn("RotaryModule_ActSelPaintBox", 94);
  EXPECT_EQ(Dialog->Control<QLabel>("LinRotSliderLengthImageLabel")->text(), "0 mm");
}

TEST_F(ActuatorDrawingTest, AHomePositionOfAnotherKindFailsTheDrawing) {
  Open(" [D /Name 'HomeConf_SliderHomePosition' /TreeUPID 65208 /Type 'ENUM' /DefValue 0"
       " /ENumDef [A [D /Value 0 /Caption 'Zero' /OnSelect [A]]]]");
  QLabel* box = Box("ActSelPaintBox");
  box->hide();
  Dialog->VGraficFunction(box, 0);
  EXPECT_EQ(Boxes, std::vector<std::string>{"Error code 4D4F544F5257495A415244"});
  EXPECT_FALSE(box->isHidden());
  EXPECT_EQ(Dialog->FPictureIndex, 0);
}

TEST_F(ActuatorDrawingTest, AMissingPictureIsNamedAndTheRestDrawn) {
  Open();
  std::filesystem::remove(Pictures() / "Stator_G01.svg");
  TCompositionEntry withoutStator = *ActuatorPictureEntry(0);
  withoutStator.StatorPath.clear();
  EXPECT_EQ(Drawn("ActSelPaintBox", 0), Expected(withoutStator, {261, 90}));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "Missing " + (Pictures() / "Stator_G01.svg").string());
}

TEST_F(ActuatorDrawingTest, AnUnreadablePictureFailsTheDrawing) {
  Open();
  std::ofstream(Pictures() / "Slider_G01.svg") << "not a drawing";
  Drawn("ActSelPaintBox", 0);
  EXPECT_EQ(Boxes, std::vector<std::string>{"Error code 4D4F544F5257495A415244"});
}

TEST_F(ActuatorDrawingTest, TheWindowsScaleFactorScalesTheBoxAndTheDrawing) {
  Open();
  Dialog->FScaleFactor = 1.5f;
  const QImage scaled = Drawn("ActSelPaintBox", 0);
  EXPECT_EQ(scaled.size(), QSize(392, 135));
  KeepScreenshot(scaled, "MotorWizard_Drawing_0_Scaled");
  // A box the page lays out larger keeps its size, and the drawing grows with it inside
  // the box's frame.
  EXPECT_EQ(Drawn("HomePosPaintBox", 20000).size(), QSize(398, 118));
  EXPECT_EQ(Box("HomePosPaintBox")->minimumSize(), QSize(400, 120));
}

}  // namespace
