// The actuator drawing composer; see ActuatorDrawing.h. The wizard window's own part,
// VGraficFunction with its labels, is at the end.
#include "motorwizard/forms/ActuatorDrawing.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "motorwizard/MotorWizardManager.h"
#include "motorwizard/WizardItems.h"
#include "motorwizard/forms/MotorWizardDialog.h"
#include "parameters/units/DeviceUnit.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/PathResolver.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/diagnostics/ErrorCodeGuard.h"
#include "runtime/files/ProgramFolders.h"

namespace vt {

// Turns a catalogue entry into one composed image. The files named by the entry's slots are loaded
// and measured, their sizes feed PlaceActuatorPictures, and DrawActuatorPictures paints the placed
// slots in the order they come back. VGraficFunction runs that chain for one paint box:
// FitPaintBox settles image size and scale first, and the result becomes the label's pixmap.
// Placement is plain arithmetic on entry, sizes and scale, so the pictures must be loaded before
// it runs.
TActuatorPictures::TActuatorPictures() = default;
TActuatorPictures::~TActuatorPictures() = default;
TActuatorPictures::TActuatorPictures(TActuatorPictures&&) noexcept = default;

std::string ActuatorPictureFolder() {
  // The closing slash is needed: LoadActuatorPictures appends the file name directly to this
  // string.
  return ResolvePath(WorkDir + u"PackInst\\ImageLists\\Images").string() + "/";
}

// A missing file costs one slot and the rest still load, while a file that exists but does not
// parse raises and abandons the whole set. Slots without a name are skipped without a call to
// Missing.
TActuatorPictures LoadActuatorPictures(const TCompositionEntry& Entry, const std::string& Folder,
                                       const std::function<void(const std::string& Path)>& Missing) {
  TActuatorPictures pictures;
  for (int slot = 0; slot < PictureSlotCount; ++slot) {
    const std::string& name = Entry.Path(static_cast<TPictureSlot>(slot));
    if (name.empty()) continue;
    const std::string path = Folder + ActuatorPictureFile(name);
    if (!std::filesystem::is_regular_file(path)) {
      Missing(path);
      continue;
    }
    auto picture = std::make_unique<QSvgRenderer>(QString::fromStdString(path));
    if (!picture->isValid()) throw Exception("the actuator picture " + path + " is no readable drawing");
    // The size is stored beside the renderer so that placement can work from numbers alone.
    pictures.Sizes[slot] = picture->defaultSize();
    pictures.Pictures[slot] = std::move(picture);
  }
  return pictures;
}

namespace {

// Rounded to the nearest integer, a half to the even neighbour (the default rounding mode).
std::int32_t Rnd(double Value) { return static_cast<std::int32_t>(std::nearbyint(Value)); }

// The record's pivots for a picture of that size whose group pivot lies at (Gx, Gy)
// from its centre, in picture units.
void Pivot(TTransformPar& P, QSize Size, std::int32_t Gx, std::int32_t Gy) {
  // Halves are integer divisions. A picture of 101 by 40 with (10, -4) gets the self pivot (50,
  // 20) and the group pivot (60, 16).
  P.xSelfPivot = Size.width() / 2;
  P.ySelfPivot = Size.height() / 2;
  P.xGroupPivot = Gx + Size.width() / 2;
  P.yGroupPivot = Gy + Size.height() / 2;
}

// An anchor: a fraction of the picture's own width and height.
void Anchor(TTransformPar& P, QSize Size, double X, double Y) {
  // For a 200 by 80 picture, X = 0.25 and Y = -0.5 give the offset (50, -40) from the centre, so
  // the group pivot is (150, 0).
  Pivot(P, Size, Rnd(Size.width() * X), Rnd(Size.height() * Y));
}

}  // namespace

// One transform record runs through all slots, and a field that a step does not set keeps the
// value of the step before. The order of the statements is therefore part of the result, both for
// the inherited fields and for what is painted over what: the slider comes first, the wall last.
// The twelve put calls each fill the next element, so PictureSlotCount must be at least twelve.
TActuatorPlacement PlaceActuatorPictures(const TCompositionEntry& E, const std::array<QSize, PictureSlotCount>& Sizes,
                                         double ScaleFactor) {
  const double mainScale = E.MainScale * ScaleFactor, wallScale = E.WallScale * ScaleFactor;
  const double koordScale = E.KoordScale * ScaleFactor, posDirScale = E.PosDirScale * ScaleFactor;
  const double strokeScale = E.StrokeScale * ScaleFactor, forceScale = E.ForceScale * ScaleFactor;
  TActuatorPlacement placed;
  int n = 0;
  TTransformPar p;  // carried from picture to picture
  p.Scale = 0;
  // Stores a copy of the record as it stands, so later changes to p do not reach slots already
  // placed.
  const auto put = [&](TPictureSlot Slot, bool Drawn) { placed[n++] = {Slot, p, Drawn}; };
  const auto endPosition = [&] {
    // Rounds up, unlike the anchors: 101 at a scale factor of 1.25 is 126.25 and becomes 127.
    p.xEndPosition = static_cast<std::int32_t>(std::ceil(E.TempxEndPosition * ScaleFactor));
    p.yEndPosition = static_cast<std::int32_t>(std::ceil(E.TempyEndPosition * ScaleFactor));
  };

  endPosition();
  p.Scale = mainScale;
  p.GroupAngle = E.TempGroupAngle;
  p.MirrorX = E.SliderMirror;
  // The pivots depend on the picture's own size, so they are set anew before each put; an
  // inherited pivot would belong to another picture.
  Anchor(p, Sizes[psSlider], E.xSlider, E.ySlider);
  put(psSlider, true);
  p.MirrorX = E.StatorMirror;
  // A zero anchor puts the group pivot on the stator picture's own centre.
  Anchor(p, Sizes[psStator], 0, 0);
  put(psStator, true);
  p.MirrorX = false;
  // xZP and yZP are offsets in picture units, not fractions of the size, hence Pivot instead of
  // Anchor.
  Pivot(p, Sizes[psZP], Rnd(E.xZP), Rnd(E.yZP));
  put(psZP, true);
  p.Scale = strokeScale;
  p.MirrorX = E.StatorMirror;
  Anchor(p, Sizes[psStroke], E.xStroke, E.YStroke);
  put(psStroke, true);
  // Back from the stroke scale to the main scale; the stator's mirroring stays in force for the
  // next two pictures.
  p.Scale = mainScale;
  Anchor(p, Sizes[psAPos], E.XAPos, E.YAPos);
  put(psAPos, true);
  Anchor(p, Sizes[psBPos], E.XBPos, E.YBPos);
  put(psBPos, true);
  p.MirrorX = E.SliderMirror;
  Anchor(p, Sizes[psLength], E.XLength, E.YLength);
  put(psLength, true);
  Anchor(p, Sizes[psStatorLength], E.XStatorLength, E.YStatorLength);
  put(psStatorLength, true);
  p.MirrorX = E.PosDirMirror;
  p.Scale = posDirScale;
  Anchor(p, Sizes[psPosDirection], E.PosDirX, E.PosDirY);
  put(psPosDirection, true);
  endPosition();
  p.SelfAngle = 0;
  p.GroupAngle = E.TempGroupAngle;
  p.Scale = koordScale;
  p.MirrorX = E.KoordMirror;
  p.MirrorY = false;
  Anchor(p, Sizes[psKSystem], E.KoordSysX, E.KoordSysY);
  // A visible force brings the coordinate system with it, even when KoordsysVisible is off.
  put(psKSystem, E.ForceVisible || E.KoordsysVisible);
  p.Scale = forceScale;
  Anchor(p, Sizes[psForce], E.xForce, E.YForce);
  put(psForce, E.ForceVisible);
  p.MirrorX = E.WallMirror;
  p.SelfAngle = E.WallRot;
  // A wall scale of zero means the wall follows the main scale: MainScale 0.5 at a factor of 1.5
  // draws it at 0.75. The wall's own rotation stays in the record, which is harmless to the others
  // because no slot follows.
  p.Scale = wallScale != 0 ? wallScale : mainScale;
  Anchor(p, Sizes[psWall], E.xWall, E.yWall);
  put(psWall, true);
  return placed;
}

void DrawActuatorPictures(QPainter& Canvas, QSize Box, const QColor& Background, const TCompositionEntry& Entry,
                          const TActuatorPictures& Pictures, double ScaleFactor) {
  // The fill must come first: a QImage made from a size and a format starts with undefined pixels.
  Canvas.fillRect(QRect(QPoint(0, 0), Box), Background);
  Canvas.setRenderHint(QPainter::Antialiasing);
  for (const TPlacedPicture& placed : PlaceActuatorPictures(Entry, Pictures.Sizes, ScaleFactor))
    if (placed.Drawn && Pictures.Pictures[placed.Slot])
      WorkWorldTransForm(*Pictures.Pictures[placed.Slot], placed.Transform, Canvas);
}

QSize PaintBoxDesignSize(const QString& Name) {
  static const std::pair<const char*, QSize> sizes[] = {
      {"ActSelPaintBox", {261, 90}},     {"LinRotActSelPaintBox", {289, 114}},
      {"RotaryModule_ActSelPaintBox", {289, 114}}, {"ActSetMotPaintBox", {305, 78}},
      {"Image2PaintBox", {330, 72}},     {"FFSetupPaintBox", {220, 220}},
      {"HomePosPaintBox", {200, 60}},    {"HPRefSysPaintBox", {200, 60}},
      {"IPRefSysPaintBox", {200, 60}},   {"GearPaintBox", {289, 150}},
      {"SensorDirectionPaintBox", {285, 163}}};
  for (const auto& [name, size] : sizes)
    if (Name == QLatin1String(name)) return size;
  // A default QSize is invalid, which is how FitPaintBox recognises a widget without a design
  // size.
  return {};
}

// ---- The wizard window's composer ----

namespace {

constexpr char16_t WizardErrorCode[] = u"Error code 4D4F544F5257495A415244";

// The image a paint box shows its drawing in and the drawing's scale. A box of the
// drawings' own takes their design size at the window's scale factor; a page that lays
// its box out larger has the drawing grow with it; another widget keeps its size.
struct TDrawingBox {
  QSize Size;
  double Scale;
  bool Resized;  // the box took its size now
};

// The scale returned always belongs to the size returned, so the caller must use both together.
// Sizes exclude the frame, which is added back only when the widget itself is resized.
TDrawingBox FitPaintBox(QLabel& PaintBox, double ScaleFactor) {
  const QSize design = PaintBoxDesignSize(PaintBox.objectName()) * ScaleFactor;
  // The frame takes its width on both sides, hence twice.
  const QSize border = QSize(2, 2) * PaintBox.frameWidth();
  const QSize laidOut = PaintBox.minimumSize() - border;
  if (!design.isValid()) return {PaintBox.contentsRect().size(), ScaleFactor, false};
  // Equal minimum and maximum mean a fixed size. With a design of 261 by 90, a factor of 1 and a
  // frame of 1, a box fixed at 524 by 182 leaves 522 by 180 and the scale becomes 2. A box that
  // took its design size in an earlier call also ends here, with a ratio of 1 and no further
  // resize.
  if (PaintBox.minimumSize() == PaintBox.maximumSize() && laidOut.width() >= design.width() &&
      laidOut.height() >= design.height())
    return {laidOut,
            ScaleFactor *
                std::min(double(laidOut.width()) / design.width(), double(laidOut.height()) / design.height()),
            false};
  const bool resized = PaintBox.minimumSize() != design + border || PaintBox.maximumSize() != design + border;
  if (resized) PaintBox.setFixedSize(design + border);
  return {design, ScaleFactor, resized};
}

}  // namespace

void TMotorWizardDialog::VGraficFunction(QWidget* PaintBox, int PictureId) {
  PaintBox->show();
  // Index and property are set outside the guarded part, so they name the requested drawing even
  // when composing it fails.
  FPictureIndex = PictureId;
  PaintBox->setProperty("PictureId", PictureId);  // the drawing this box shows
  vt::Guarded(WizardErrorCode, "actuator drawing " + std::to_string(PictureId), [&] {
    const std::int64_t span = HomeSpanMillimetres();
    const TCompositionEntry* found = ActuatorPictureEntry(PictureId);
    // An id without a catalogue entry is composed from a default entry, so the box is still
    // repainted.
    const TCompositionEntry entry = found ? *found : TCompositionEntry();
    // Done before loading, so the stroke text is already up to date if a picture raises.
    StrokeLabelAction(entry.StrokeLabel, span);
    const TActuatorPictures pictures =
        LoadActuatorPictures(entry, ActuatorPictureFolder(), [](const std::string& Path) {
          LogError("Missing " + Path);
          ShowMessage(u"Missing " + Utf8ToWide(Path));
        });
    auto* label = qobject_cast<QLabel*>(PaintBox);
    if (!label) throw std::logic_error("a drawing's paint box is a label");
    const TDrawingBox box = FitPaintBox(*label, FScaleFactor);
    if (box.Resized) ScrollBox1Resize();  // the page's rows move for the box's own size
    QImage image(box.Size, QImage::Format_RGB32);
    {
      // The inner scope ends the painter before the image is converted; it must not be active on
      // the image any longer by then.
      QPainter canvas(&image);
      DrawActuatorPictures(canvas, box.Size, palette().color(QPalette::Window), entry, pictures, box.Scale);
    }
    // The backing image: the label's paint events only show it.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setPixmap(QPixmap::fromImage(image));
    for (const char* name : {"ForceLbl", "StrokeLblHD"})
      if (auto* caption = Control<QLabel>(name)) caption->setVisible(entry.ForceVisible);
  });
}

// None leaves both the text and StrokeVisFlag as they were. Any other action sets the flag, and
// Cleared does so with an empty text.
void TMotorWizardDialog::StrokeLabelAction(TStrokeLabel Action, std::int64_t Span) {
  if (Action == TStrokeLabel::None) return;
  StrokeVisFlag = true;
  Control<QLabel>("LinRotSliderLengthImageLabel")
      ->setText(Action == TStrokeLabel::Cleared ? QString() : QString::number(Span) + " mm");
}

// The span between the home position's limits in whole millimetres, with the remainder dropped:
// limits of -500000 and 700000 increments give 120. A file without the parameter gives 0; a
// parameter of another type raises.
std::int64_t TMotorWizardDialog::HomeSpanMillimetres() const {
  if (!FManager.GetWizParExists("HomeConf_SliderHomePosition")) return 0;
  const auto* home = dynamic_cast<const TWizParDouble*>(FManager.GetWizParWithName("HomeConf_SliderHomePosition"));
  if (!home) throw EInvalidCast();
  const TDeviceUnit& unit = Unit(home->FUUID);
  // Internal position increments are tenths of a micrometre.
  return (unit.ValToInt(home->FMaxValue, usSI) - unit.ValToInt(home->FMinValue, usSI)) / 10000;
}

}  // namespace vt
