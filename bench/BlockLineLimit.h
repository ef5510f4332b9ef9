// What a paced serial line allows block transfers: the data bytes per second when every
// block of at most BlockSize bytes costs its request and its answer frame, ten bits a byte.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "BenchSummary.h"
#include "comm/ports/SerialFrames.h"

// Size bytes at Baud; the data travels in the request (a write) or in the answer (a read).
inline double BlockLineLimit(std::uint32_t Baud, std::uint32_t Size, int BlockSize, bool DataInRequest) {
  std::size_t bytes = 0;
  for (std::uint32_t done = 0; done < Size;) {
    const std::uint32_t n = std::min<std::uint32_t>(BlockSize, Size - done);
    // Command and a 4-byte address, then the count (read) or the data (write); the
    // answer's command and status, then the data (read).
    bytes += vt::RsFrame(std::string(1 + 4 + (DataInRequest ? n : 1), '\0')).size();
    bytes += vt::RsFrame(std::string(2 + (DataInRequest ? 0 : n), '\0')).size();
    done += n;
  }
  return static_cast<double>(Size) * Baud / (10.0 * static_cast<double>(bytes));
}

// A transfer's rate beside the rate its line allows.
struct TTransferFigure {
  double BytesPerSecond = 0;
  double LineLimit = 0;
};

// The goal line of What sent over a serial line at Baud: its rate at least Goal of the limit.
inline void PrintLineShare(const std::string& What, std::uint32_t Baud, const TTransferFigure& Figure, double Goal) {
  if (Figure.BytesPerSecond > 0 && Figure.LineLimit > 0)
    PrintGoalLine(Figure.BytesPerSecond / Figure.LineLimit, AtLeast(Goal),
                  "%s over a serial line at %u baud: %.0f bytes/s, the line allows %.0f: %.3f of the limit",
                  What.c_str(), Baud, Figure.BytesPerSecond, Figure.LineLimit,
                  Figure.BytesPerSecond / Figure.LineLimit);
}
