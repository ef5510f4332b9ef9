// The timing the settings dialog offers: a recording takes N samples, one every n of the
// drive's increments I (n whole, at least 1), so it lasts n × I × (N - 1). Entries are
// put on that grid, capped at the most increments the drive's scope version counts, and
// the drive's sample buffer bounds the samples. GUI thread only; no state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Exceptions.h"

namespace vt {

// A recording time below one increment per sample: "Recording time must be greater
// than ..." with the shortest time in the entry's unit.
class ERecTimeTooLow : public Exception {
  using Exception::Exception;
};

// Numbers as the dialog shows them: at most Decimals decimals, no trailing zeros, ".".
std::string FormatSettingNumber(double Value, int Decimals = 8);

// Increments per sample at most for the scope version.
double MaxIncrementsPerSample(std::int32_t ProtVersion);
// Increments of a delay at most for the scope version.
std::int64_t MaxDelayIncrements(std::int32_t ProtVersion);

struct TTimingResult {
  double Value;  // seconds
  bool Capped;   // more increments than the version counts: the maximum is taken
};

// A recording time entered (seconds) on the grid: rounded up to the next multiple when
// more than a tenth of an increment over, else down; at least one increment per sample.
// None for entries of about -Tmin or less, which would give fewer.
std::optional<TTimingResult> RecordingTimeFor(double Entered, double Incr, std::int32_t Samples,
                                              double MaxIncrements);
// A sample period entered (seconds), rounded to whole increments (a half to even); none
// below one increment.
std::optional<TTimingResult> SamplePeriodFor(double Entered, double Incr, double MaxIncrements);
// A delay (seconds) in whole increments, a half to even; not capped.
double DelayIncrementsFor(double Entered, double Incr);

// The samples the buffer holds for the counted channels' sizes in bytes, M samples asked.
std::int32_t MaxNumberOfSamples(std::int32_t BufferBytes, std::int32_t Samples, const std::vector<std::int32_t>& Sizes);

}  // namespace vt
