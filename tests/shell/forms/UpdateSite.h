// The program's own update site for the tests of the whole program: the staged program
// folder's settings name a server of the test (UPDATE\ServerURL, its certificate vouched
// for by UPDATE\CAFile), which serves the release information, the setup and the news.
#pragma once

#include <QImage>

#include <fstream>
#include <iterator>
#include <string>

#include "PackageServer.h"

namespace vt::test {

// The staged program folder with its own program settings: those of the data folder with
// the update server's section, packed as the build packs them.
inline void UseUpdateServer(const fs::path& Dir, const std::string& URL, const std::string& CAFile) {
  const TempFolder source, packed;
  fs::create_directories(source.Path() / "Archives");
  fs::copy(fs::path(VT_SOURCE_DATA) / "Archives/Config", source.Path() / "Archives/Config");
  const fs::path ini = source.Path() / "Archives/Config/Quorvel.ini";
  std::ifstream in(ini, std::ios::binary);
  std::string settings(std::istreambuf_iterator<char>(in), {});
  settings.insert(settings.rfind(']'), " /UPDATE [D /ServerURL '" + URL + "' /CAFile '" + CAFile + "' ]\n");
  WriteFile(ini, settings);
  RunCommand(std::string(VT_DATASTAGE) + " '" + source.Path().string() + "' '" + packed.Path().string() + "'");
  const fs::path archives = fs::read_symlink(Dir / "Archives");
  fs::remove(Dir / "Archives");
  fs::create_directories(Dir / "Archives");
  for (const auto& entry : fs::directory_iterator(archives))
    if (entry.path().filename() != "Config.sla")
      fs::create_symlink(entry.path(), Dir / "Archives" / entry.path().filename());
  fs::copy_file(packed.Path() / "Archives/Config.sla", Dir / "Archives/Config.sla");
}

// The update server Server of the staged program folder Dir (see UseUpdateServer).
inline void UseUpdateServer(const fs::path& Dir, const TPackageServer& Server, const TTestCA& CA) {
  const std::string url = Server.URL("");
  UseUpdateServer(Dir, url.substr(0, url.size() - 1), CA.CAFile());
}

// The release information with its setup on Server: of release 99, or Newer not, of
// release -1 as the staged program (whose settings name no release).
inline void WriteReleaseInfo(const fs::path& Site, const TPackageServer& Server, bool Newer = true) {
  const std::string version = Newer ? "99" : "-1", sub = Newer ? "0" : "-1", date = Newer ? "20990101" : "-1";
  WriteFile(Site / "vorlixtalk7releaseinfo.txt",
            "#VERSION\r\n" + version + "\r\n#SUBVERSION\r\n" + sub + "\r\n#BUILDDATE\r\n" + date +
                "\r\n#PROGRAMNAME\r\nVorlix-Talk " + version + "\r\n#DOWNLOADLINK\r\n" + Server.URL("") +
                "\r\n#DOWNLOADFILE\r\nVorlixTalkSetup.run\r\n"
                "#BEGINOFRELEASEINFO\r\nA faster oscilloscope\r\n#ENDOFRELEASEINFO\r\n");
}

// A site of release 99 with its setup and one news item with its picture.
inline void WriteUpdateSite(const fs::path& Site, const TPackageServer& Server, const std::string& Setup) {
  WriteReleaseInfo(Site, Server);
  WriteFile(Site / "VorlixTalkSetup.run", Setup);
  WriteFile(Site / "newsinfofile_utf8.txt",
            "#LastNews:3\r\n#AllNewsLinkEn:https://news.invalid/all\r\n#AllNewsLinkDe:https://news.invalid/alle\r\n"
            "#TitleEn:New linear motors\r\n#TitleDe:Neue Linearmotoren\r\n#Day:3\r\n#Month:4\r\n#Year:2026\r\n"
            "#ShortDescriptionEn:Longer strokes.\r\n#ShortDescriptionDe:Lange Hube.\r\n"
            "#LinkEn:https://news.invalid/en\r\n#LinkDe:https://news.invalid/de\r\n#Image:" +
                Server.URL("motor.png") + "\r\n");
  QImage picture(320, 180, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  picture.save(QString::fromStdString((Site / "motor.png").string()));
}

}  // namespace vt::test
