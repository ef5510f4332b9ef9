// The actuator drawing composer: the pictures of a catalogue entry (ActuatorCatalogue.h)
// loaded from the picture folder, measured, placed one after the other under their world
// transforms and drawn over the window's colour into an image of the paint box's size.
// The wizard window shows that image as the paint box's backing image, so a paint event
// only draws it and a page handler may compose at any time.
//
// Threads: the GUI thread only.
#pragma once

#include <QColor>
#include <QSize>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "motorwizard/ActuatorCatalogue.h"
#include "motorwizard/forms/WorldTransform.h"

class QImage;
class QPainter;
class QSvgRenderer;

namespace vt {

// One composition's pictures; an empty slot has no picture and measures 0 by 0.
struct TActuatorPictures {
  std::array<std::unique_ptr<QSvgRenderer>, PictureSlotCount> Pictures;
  std::array<QSize, PictureSlotCount> Sizes;
  TActuatorPictures();
  ~TActuatorPictures();
  TActuatorPictures(TActuatorPictures&&) noexcept;
};

// The folder the pictures lie in: the data folder's "PackInst/ImageLists/Images/".
std::string ActuatorPictureFolder();

// Loads the pictures the entry names from the folder. A named file that is not there is
// handed to Missing with its full path and its slot stays empty; a file that is no
// readable drawing raises.
TActuatorPictures LoadActuatorPictures(const TCompositionEntry& Entry, const std::string& Folder,
                                       const std::function<void(const std::string& Path)>& Missing);

// One slot's placement in drawing order; a slot that is not drawn still carries the
// record on to the next one.
struct TPlacedPicture {
  TPictureSlot Slot = psStator;
  TTransformPar Transform;
  bool Drawn = false;
};
using TActuatorPlacement = std::array<TPlacedPicture, PictureSlotCount>;

// The placement of the entry's pictures of the measured sizes; ScaleFactor is the
// window's scaling for the screen (1 unscaled), which scales the end position and the
// picture scales but not the anchors.
TActuatorPlacement PlaceActuatorPictures(const TCompositionEntry& Entry,
                                         const std::array<QSize, PictureSlotCount>& Sizes, double ScaleFactor);

// Fills the canvas of Box with Background and draws the placed pictures on it.
void DrawActuatorPictures(QPainter& Canvas, QSize Box, const QColor& Background, const TCompositionEntry& Entry,
                          const TActuatorPictures& Pictures, double ScaleFactor);

// The paint boxes' sizes in design pixels, which the catalogue's end positions and scales
// were made for; an invalid size for a widget that is none of them.
QSize PaintBoxDesignSize(const QString& Name);

}  // namespace vt
