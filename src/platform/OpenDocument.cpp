// Opening documents with the desktop's handler; see OpenDocument.h.
#include "platform/OpenDocument.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace vt {

namespace {

// Hands files and web addresses to one shared handler, or to QDesktopServices while that handler
// is empty.
TOpenDocumentHandler& Handler() {
  static TOpenDocumentHandler handler;
  return handler;
}

}  // namespace

bool OpenDocument(const std::filesystem::path& Path) {
  if (Handler()) return Handler()(Path);
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(Path.string())));
}

bool OpenUrl(const std::string& Url) {
  // The string converts implicitly to a filesystem path, so the handler gets addresses through the
  // same signature as files.
  if (Handler()) return Handler()(Url);
  return QDesktopServices::openUrl(QUrl(QString::fromStdString(Url)));
}

void SetOpenDocumentHandler(TOpenDocumentHandler AHandler) { Handler() = std::move(AHandler); }

}  // namespace vt
