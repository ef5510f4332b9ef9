// The fonts' first use, on a thread of its own. Loading the font database (the system's
// font configuration and the description of every font file) and finding the stand-ins
// for a family the system lacks take a start several milliseconds, which the first
// window would wait for on the GUI thread while nothing else runs. Started before the
// program reads its files, the thread is done by the time the first window lays out its
// texts. Qt keeps the database and the stand-ins for every thread, behind a lock of its
// own: a font needed earlier waits for the thread, as it would have waited for the work.
// Its last work is the run's first image (PrepareImageReading), for the same reason.
//
// Threads: made, told the font and destroyed on the GUI thread.
#pragma once

#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

class QFont;
class QThread;

namespace vt {

class TFontWarmUp {
 public:
  // Starts loading the database; the application object must exist.
  TFontWarmUp();
  // Waits for the thread.
  ~TFontWarmUp();
  TFontWarmUp(const TFontWarmUp&) = delete;
  TFontWarmUp& operator=(const TFontWarmUp&) = delete;

  // Has the thread also find Font's stand-ins once the database is loaded: the windows'
  // font, once the settings name it.
  void Resolve(const QFont& Font);

 private:
  void Run();

  std::mutex FLock;
  std::condition_variable FChanged;
  std::optional<std::pair<QString, double>> FFont;  // family and point size
  bool FEnd = false;
  std::unique_ptr<QThread> FThread;
};

}  // namespace vt
