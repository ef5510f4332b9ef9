// Test pictures for a person to look at; see Screenshots.h.
#include "Screenshots.h"

#include <QFile>
#include <QImage>
#include <QWidget>

#include "CutTexts.h"

namespace vt {

namespace {

// Name in the picture folder; empty when no folder is set.
QString KeptPath(const std::string& Name) {
  const QString dir = qEnvironmentVariable("VT_SCREENSHOT_DIR");
  return dir.isEmpty() ? QString() : dir + "/" + QString::fromStdString(Name);
}

}  // namespace

void KeepScreenshot(const QImage& Image, const std::string& Name) {
  if (const QString path = KeptPath(Name + ".png"); !path.isEmpty()) Image.save(path);
}

void KeepScreenshot(QWidget* Widget, const std::string& Name) {
  const QString path = KeptPath(Name + ".png");
  if (path.isEmpty()) return;
  Widget->grab().save(path);
  // Its cut texts beside it, for the person who looks at it.
  QFile cuts(path + ".cuts.txt");
  cuts.remove();
  const std::string report = CutTextsReport(Widget);
  if (!report.empty() && cuts.open(QIODevice::WriteOnly)) cuts.write(report.c_str());
}

void KeepFile(const std::string& File, const std::string& Name) {
  const QString target = KeptPath(Name);
  if (target.isEmpty()) return;
  QFile::remove(target);
  QFile::copy(QString::fromStdString(File), target);
}

}  // namespace vt
