// See PdfText.h.
#include "PdfText.h"

#include <QProcess>
#include <QString>
#include <QStringList>

// An empty result also stands for a failed run: the wait ends after 60 seconds, and a crash or
// nonzero exit code discards the output.
std::string PdfText(const std::string& File) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QString::fromStdString(File), QStringLiteral("-")});
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
  return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC).toStdString();
}
