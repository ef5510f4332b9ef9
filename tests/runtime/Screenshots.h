// Pictures and files of a test for a person to look at: kept in $VT_SCREENSHOT_DIR when
// that is set, skipped otherwise.
#pragma once

#include <string>

class QImage;
class QWidget;

namespace vt {

// Saves Image as <Name>.png.
void KeepScreenshot(const QImage& Image, const std::string& Name);
// Saves Widget as it is drawn now as <Name>.png, and its cut texts (CutTexts.h) as
// <Name>.png.cuts.txt when it has some.
void KeepScreenshot(QWidget* Widget, const std::string& Name);
// Copies File there as Name.
void KeepFile(const std::string& File, const std::string& Name);

}  // namespace vt
