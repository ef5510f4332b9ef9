// The limits of the firmware loading and update subsystem.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vt {

// Bytes a block plug-in of the loader collects before it writes or reads them at once.
inline constexpr std::uint32_t LoaderMaxBlockSize = 512;
// Pieces of data the loader service takes from its client in one step of its task.
inline constexpr int LoaderPiecesPerStep = 64;
// Characters of a string the talk-command plug-in sends at most (the drive's length byte).
inline constexpr std::size_t LoaderMaxStringSize = 255;
// Bytes the Intel-HEX reader takes from the file at once.
inline constexpr std::int64_t HexReadChunkSize = 64 * 1024;
// Hexadecimal digits of the longest Intel-HEX record: count, address, type, 255 data
// bytes and the checksum.
inline constexpr std::size_t HexMaxRecordDigits = 2 + 4 + 2 + 2 * 255 + 2;
// Records of an Intel-HEX file checked in one step of the loader, before any is sent.
inline constexpr int HexCheckRecordsPerStep = 2000;

// What a download is called in its messages and the most bytes it may bring; with
// NeedsKnownLength a body whose end only the closing connection marks is refused unless
// its size is known beforehand.
struct TDownloadKind {
  const char* What;
  std::uint64_t MaxBytes;
  bool NeedsKnownLength = false;
};
// Motor data are definition files of a few KB each: a package of thousands fits.
inline constexpr TDownloadKind MotorPackageDownload{"The package", std::uint64_t{256} << 20};
// The older-release matrix is one table.
inline constexpr TDownloadKind MatrixDownload{"The release list", std::uint64_t{16} << 20};
// A release tree holds firmware packages, documents and tools; the window warns above
// 200 MB ticked at once.
inline constexpr TDownloadKind ReleaseDownload{"The release package", std::uint64_t{2} << 30};

}  // namespace vt
