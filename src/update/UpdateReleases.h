// The older-release matrix and the release trees: the matrix's location (the scrambled
// one-line file "MatrixRepo.txt" beside the repository list), the matrix package fetched
// into the work folder M + "Temp/" (or copied from the local package folder's
// "OlderReleases/"), its ";"-separated rows, and the download of one release's package,
// whose one top folder is copied into the data folder's "Firmware/OlderReleases/<name>/",
// where the search for tree descriptions finds it. Files already installed are kept.
//
// Threads: the GUI thread; downloads run on a worker thread while the caller waits in a
// local event loop, as the wait for tar does.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/TextConversion.h"
#include "update/DownloadSession.h"

namespace vt {

// The shown text of a failure in the matrix or release steps.
inline constexpr char16_t UpdateReleasesErrorCode[] = u"Error code 55706461746552656C6561736573";

// One split at the first ";".
struct TStrPart {
  AnsiString RemainingPart, FirstPart;
  bool Succes = false;
};
void GetParts(const AnsiString& Text, TStrPart& Part);

// One release of the matrix.
struct TPath {
  AnsiString Path;          // the package's location
  AnsiString Revision;      // the program-version cell
  AnsiString Name;          // the folder to install it under
  AnsiString MainVersion;   // the version cell
  AnsiString K4400Version;  // the second version cell, else the version cell
  AnsiString SubVersion;
  double Storage = 0;  // MB
};

class TUpdateReleases {
 public:
  explicit TUpdateReleases(TDownloadSession& Session);

  // The login's task: installs the release a tree name names. False when the task was
  // abandoned or the release could not be fetched or installed; FFound tells whether the
  // matrix had the release.
  bool HandleUpdate(const WideString& Version);
  // The window's task: installs PathObj without reading the matrix again; false when it
  // could not be fetched or installed. The caller deletes the work folder afterwards.
  bool HandleUpdateAll(const TPath& PathObj);
  // Every release of the matrix in its order; a matrix that cannot be had leaves it empty.
  void GetAllMatrixData(std::vector<TPath>& List);

  // The steps.
  void SetVersion(const WideString& TreeName);
  void ReadRelFile();
  // Fetches the package at FRelPath into the work folder; false when it was not fetched.
  // A cancelled download abandons the task (FAbortFlag) without a word.
  bool GetMatrix(const TDownloadKind& Kind = MatrixDownload);
  void GetColumns(const AnsiString& Header);
  void GetPath();
  // Both end the install (FAbortFlag) when they fail; a failed copy leaves no new folder.
  void DownloadTree();
  void CopyTree();
  // The last path element of a location; a location with "?view" loses it and the
  // character before it.
  static AnsiString GetFolderName(const AnsiString& Location);

  WideString WorkFolder() const;
  WideString MatrixFile() const;
  WideString InstallRoot() const;

  // Called after each stage of HandleUpdate.
  std::function<void()> OnStep;
  // Shows the update problem dialog with the message and waits until it is closed.
  std::function<void(const WideString& Message)> OnMatrixProblem;

  AnsiString FVersion, FSubVersion;
  AnsiString FRelPath, FUsername, FPassword;
  bool FAbortFlag = false;
  AnsiString FRevision, FFolderName;
  std::vector<WideString> FCopyList;
  bool FFound = false;
  std::int32_t FVersionCol = -1, FK4400VerCol = -1, FSubVersionCol = -1, FFolderNameCol = -1, FStorageCol = -1,
               FPathCol = -1, FRevisionCol = -1;
  bool FError = false;
  const WideString FGLMatrixFileName = u"OlderReleasesMatrix/OlderReleasesMatrix_6_11_https.csv";

 private:
  void Step();
  void MatrixProblem();
  // The release of one matrix row; Counts false when the row names no usable release.
  struct TRow {
    TPath Release;
    AnsiString StorageText;  // read only where the size is shown
    bool Counts = false;
  };
  TRow RowOf(const AnsiString& Line) const;
  // The matrix file's lines after its header, whose columns it takes.
  std::vector<AnsiString> MatrixRows();
  void MakeCopyList(const WideString& Source);
  // False at the first file that is neither copied nor installed already.
  bool CopyFiles(const WideString& Target, const WideString& Source);

  TDownloadSession& FSession;
};

// The language text of Keyword, the keyword itself while the table has none.
WideString ReleaseText(const char16_t* Keyword);

// Deletes a work folder, showing the first three files that stay.
void DeleteWorkFolder(const WideString& Folder);

}  // namespace vt
