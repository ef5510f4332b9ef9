// An older-release repository for the tests, served by TPackageServer: the matrix package
// (its one folder "OlderReleasesMatrix" with the matrix file), one package per release
// (one top folder with the release's files) and the scrambled "MatrixRepo.txt" that names
// the matrix package.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "PackageServer.h"
#include "platform/PathResolver.h"
#include "update/Repositories.h"
#include "update/UpdateHost.h"

namespace vt::test {

struct TTestRelease {
  std::string Version, SubVersion, Folder, Storage;
  std::vector<std::pair<std::string, std::string>> Files;  // name below the folder, content
};

// The matrix header with the program's version column.
inline std::string MatrixHeader(const std::string& ProgramVersion) {
  return "Version;Q/K4400;SubVersion;Pfad;FolderName;Storage;" + ProgramVersion + ";\r\n";
}

// Packs each release as Served/<Folder>.tgz and the matrix of Rows (after the header) as
// Served/Matrix.tgz.
inline void WriteReleasePackages(const fs::path& Served, const std::vector<TTestRelease>& Releases,
                                 const std::string& Matrix) {
  for (const TTestRelease& release : Releases) {
    const fs::path source = Served / "src" / release.Folder;
    for (const auto& [name, content] : release.Files) WriteFile(source / release.Folder / name, content);
    PackFolder(source, Served / (release.Folder + ".tgz"));
  }
  WriteFile(Served / "src/matrix/OlderReleasesMatrix/OlderReleasesMatrix_6_11_https.csv", Matrix);
  PackFolder(Served / "src/matrix", Served / "Matrix.tgz");
}

// A matrix row of Release served by Server, counting for ProgramVersion.
inline std::string MatrixRow(const TTestRelease& Release, const TPackageServer& Server) {
  return Release.Version + ";;" + Release.SubVersion + ";" + Server.URL(Release.Folder + ".tgz") + ";" +
         Release.Folder + ";" + Release.Storage + ";x;\r\n";
}

// "MatrixRepo.txt" in RepoFolder naming MatrixURL.
inline void WriteMatrixRepo(const fs::path& RepoFolder, const std::string& MatrixURL) {
  WriteFile(RepoFolder / "MatrixRepo.txt",
            EncryptString("Older releases;" + MatrixURL + ";user;password;", GetKey()) + "\r\n");
}

// The update host made anew for a program 6.11 whose motor files, repository and firmware
// folders lie in Home (the motor files' folder made); set further by the caller.
inline TUpdateHost& OlderReleasesHost(const fs::path& Home) {
  TUpdateHost& host = UpdateHost();
  host = TUpdateHost{};
  fs::create_directories(Home / "Motors_7");
  host.MotorFilesFolder = PathToWide(Home / "Motors_7") + u"/";
  host.RepositoryFolder = PathToWide(Home / "RepoData") + u"/";
  host.FirmwareFolder = PathToWide(Home / "Firmware") + u"/";
  host.ProgramVersion = "6.11";
  return host;
}

}  // namespace vt::test
