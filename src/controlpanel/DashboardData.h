// What the dashboard keeps of one drive: time-stamped samples and statistics of its five
// graphs and the temperatures of its three sensors. The control panel service holds one
// set, shared by every dashboard of the drive; the views record and draw it.
//
// Threads: the GUI thread only.
#pragma once

#include <QDateTime>

#include <deque>

namespace vt {

// One sample. Time is milliseconds of a steady clock (SteadyNowMs), so that midnight or a
// change of the wall clock neither strands old samples nor keeps them.
struct TGraphValue {
  double Time = 0;
  double Value = 0;
};
using TGraphValueList = std::deque<TGraphValue>;

double SteadyNowMs();

struct TGraphStats {
  double Min = 0, Max = 0, Avg = 0;
  double AllTimeSum = 0, AllTimeCount = 0, AllTimeMin = 0, AllTimeMax = 0, AllTimeAvg = 0;
  QDateTime TimeStamp;
};

// Temperatures in °C per sensor: current, extremes, thresholds, mean with its sum and count.
struct TGraphTemps {
  float MotCoil = 0, MotCoilMin = 0, MotCoilMax = 0, MotCoilWarn = 0, MotCoilError = 0, MotCoilErrorTempLow = 0,
        MotCoilAvg = 0, MotCoilSum = 0, MotCoilCount = 0;
  float DrivePcb = 0, DrivePcbMin = 0, DrivePcbMax = 0, DrivePcbWarn = 0, DrivePcbError = 0, DrivePcbAvg = 0,
        DrivePCbSum = 0, DrivePcbCount = 0;
  float DriveCpuMin = 0, DriveCpuMax = 0, DriveCpu = 0, DriveCpuWarn = 0, DriveCpuError = 0, DriveCpuAvg = 0,
        DriveCpuSum = 0, DriveCpuCount = 0;
};

struct TDashboardData {
  TGraphValueList PosGraphValues, VelocityGraphValues, ForceGraphValues, PowerGraphValues, VoltageGraphValues;
  TGraphStats PosGraphStats, VelocityGraphStats, ForceGraphStats, PowerGraphStats, VoltageGraphStats;
  TGraphTemps GraphTemps;
};

}  // namespace vt
