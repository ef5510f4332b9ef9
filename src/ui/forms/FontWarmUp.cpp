// The fonts' first use on a thread of its own; see FontWarmUp.h.
#include "ui/forms/FontWarmUp.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QThread>

#include "ui/forms/ProgramStyle.h"

namespace vt {

TFontWarmUp::TFontWarmUp() {
  // The application's font, which the GUI thread sets up from the platform's on first
  // use, is set up before the thread can reach the platform's font database.
  QGuiApplication::font();
  FThread.reset(QThread::create([this] { Run(); }));
  FThread->start();
}

TFontWarmUp::~TFontWarmUp() {
  {
    const std::lock_guard lock(FLock);
    FEnd = true;
  }
  FChanged.notify_all();
  FThread->wait();
}

void TFontWarmUp::Resolve(const QFont& Font) {
  {
    const std::lock_guard lock(FLock);
    FFont.emplace(Font.family(), Font.pointSizeF());
  }
  FChanged.notify_all();
}

void TFontWarmUp::Run() {
  QFontDatabase::families();
  std::unique_lock lock(FLock);
  FChanged.wait(lock, [this] { return FFont || FEnd; });
  if (!FFont) return;
  QFont font(FFont->first);
  font.setPointSizeF(FFont->second);
  lock.unlock();
  // The font's engine is this thread's own; the stand-ins found stay with the database.
  static_cast<void>(QFontInfo(font).family());
  PrepareImageReading();
}

}  // namespace vt
