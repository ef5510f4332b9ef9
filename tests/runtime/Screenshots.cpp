// Test pictures for a person to look at; see Screenshots.h.
#include "Screenshots.h"

#include <QFile>
#include <QImage>
#include <QWidget>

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
  if (const QString path = KeptPath(Name + ".png"); !path.isEmpty()) Widget->grab().save(path);
}

void KeepFile(const std::string& File, const std::string& Name) {
  const QString target = KeptPath(Name);
  if (target.isEmpty()) return;
  QFile::remove(target);
  QFile::copy(QString::fromStdString(File), target);
}

}  // namespace vt
