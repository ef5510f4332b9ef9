// The package download; see PackageDownload.h.
#include "update/PackageDownload.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QStringList>

#include <filesystem>

#include "platform/Dialogs.h"
#include "platform/PathResolver.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/settings/Translations.h"

namespace vt {

namespace fs = std::filesystem;

namespace {

// The exit code stays -1 unless tar ended by itself, so a test against 0 covers every way to fail.
struct TTarRun {
  int ExitCode = -1;
  QString Output, Errors;
};

// Runs tar without a shell; the window stays alive while it works.
TTarRun RunTar(const QStringList& Arguments) {
  QProcess tar;
  QEventLoop loop;
  // Connected before the start, so that no signal of a quickly ending process is lost.
  QObject::connect(&tar, &QProcess::finished, &loop, &QEventLoop::quit);
  QObject::connect(&tar, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError Error) {
    // A crash also emits finished, which ends the loop already. Only a failed start brings no
    // finished signal and needs this way out.
    if (Error == QProcess::FailedToStart) loop.quit();
  });
  tar.start("tar", Arguments);
  // A start that fails at once has sent its signal before the loop runs, and a quit sent then has
  // no effect. Without this test the loop would wait forever.
  if (tar.state() != QProcess::NotRunning) loop.exec();
  TTarRun run;
  run.Output = QString::fromLocal8Bit(tar.readAllStandardOutput());
  run.Errors = QString::fromLocal8Bit(tar.readAllStandardError()).trimmed();
  if (tar.error() == QProcess::FailedToStart) run.Errors = "tar could not be started";
  // QProcess gives a meaningful exit code only after a normal exit; a crash or failed start is
  // reported as -1.
  run.ExitCode =
      tar.exitStatus() == QProcess::NormalExit && tar.error() != QProcess::FailedToStart ? tar.exitCode() : -1;
  return run;
}

// Compares whole levels, so "a/../b" leaves the folder but "a..b/c" does not. A leading "/" is an
// absolute name.
bool LeavesFolder(const QString& Name) {
  if (Name.startsWith('/')) return true;
  for (const QString& level : Name.split('/'))
    if (level == "..") return true;
  return false;
}

// What is wrong with the archive's members, empty when nothing is.
WideString CheckMembers(const QString& Package) {
  const auto unreadable = [](const TTarRun& Run) { return u"The package cannot be read: " + FromQString(Run.Errors); };
  // Two listings are needed: the plain one gives bare names, one per line, and the verbose one
  // starts each line with the type of the member.
  const TTarRun names = RunTar({"-tzf", Package});
  if (names.ExitCode != 0) return unreadable(names);
  for (const QString& name : names.Output.split('\n', Qt::SkipEmptyParts))
    if (LeavesFolder(name)) return u"The package holds a name outside its folder: " + FromQString(name);
  // Links could carry later members anywhere; motor data have none. A listing that
  // failed may have stopped before one.
  const TTarRun types = RunTar({"-tvzf", Package});
  if (types.ExitCode != 0) return unreadable(types);
  // In the verbose listing "l" marks a symbolic link and "h" a hard link.
  for (const QString& line : types.Output.split('\n', Qt::SkipEmptyParts))
    if (line.startsWith('l') || line.startsWith('h')) return u"The package holds a link: " + FromQString(line);
  return {};
}

}  // namespace

WideString UnpackPackage(const WideString& Package, const WideString& Folder) {
  const QString package = QString::fromStdString(ResolvePath(Package).string());
  // The whole archive is checked before the first file is written, so a refused package leaves
  // nothing in Folder.
  if (WideString problem = CheckMembers(package); !problem.empty()) return problem;
  // Trailing slashes go before the path is handed to tar; the size test keeps a lone "/" from
  // becoming empty.
  WideString folder = ToSlashes(Folder);
  while (folder.size() > 1 && folder.back() == u'/') folder.pop_back();
  const TTarRun run = RunTar({"-xvzf", package, "-C", QString::fromStdString(ResolvePath(folder).string())});
  if (run.ExitCode == 0) return {};
  return u"The package could not be unpacked (tar exit code " + AnsiToWide(std::to_string(run.ExitCode)) + u"): " +
         FromQString(run.Errors);
}

TDownloadEnd Download_with_HTTP_GET(TDownloadSession& Session, const AnsiString& SourceURL, const WideString& DestPath,
                                    const TDownloadKind& Kind) {
  const WideString package = DestPath + u"TestStream.tar";
  std::error_code ec;
  // Makes only the last level, so the parent must exist. An existing folder is no error, and a
  // failure shows up when the package is written.
  fs::create_directory(ResolvePath(DestPath), ec);
  const TDownloadOutcome fetched = Session.Run(SourceURL, ResolvePath(package).string(), Kind);
  if (fetched.End == TDownloadEnd::Cancelled) return fetched.End;
  if (fetched.End != TDownloadEnd::Done) {
    LogWarning("Package download: " + fetched.Error);
    if (fetched.End == TDownloadEnd::Refused) {
      ShowMessage(Utf8ToWide(fetched.Error));
    } else {
      // FLastAccept tells a refused certificate from a server that was not reached. The key itself
      // is shown when it has no text.
      const char16_t* key = Session.Client.FLastAccept ? u"ServerNotReached" : u"NoCertificatedServer";
      const WideString text = GetInfoSysText(key);
      ShowMessage(text.empty() ? WideString(key) : text);
    }
    return fetched.End;
  }
  const WideString problem = UnpackPackage(package, DestPath);
  // The archive is removed whether unpacking worked or not, so that only its members remain in the
  // folder.
  fs::remove(ResolvePath(package), ec);
  // A cancel can arrive while tar runs, as RunTar keeps the event loop alive. It is asked for
  // before the message, so that a cancelled run shows none.
  if (Session.CancelRequested()) return TDownloadEnd::Cancelled;
  if (!problem.empty()) ShowMessage(problem);
  return problem.empty() ? TDownloadEnd::Done : TDownloadEnd::Failed;
}

}  // namespace vt
