// The statistics window "Statistic values": per channel of the recording a graph window
// shows, the maximum, minimum, peak-to-peak, mean and RMS of the samples between its
// cursors (or from or to one cursor, or of the whole recording). One window serves the
// whole program; it computes when shown and on Refresh, and a warning line says when a
// cursor moved since or another graph was shown. A freed recording leaves "no value".
//
// Threads: the GUI thread only.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <string>

#include "runtime/objects/FreedNotice.h"

class QLabel;
class QPushButton;

namespace vt {

class TChanData;
class TOsciClient;

// The sample range [Start, End] a channel's statistics look at.
struct TSampleRange {
  std::int32_t Start = 0;
  std::int32_t End = 0;
};
// The range between the recording's cursors that are on (times in the display unit
// Factor per second); the whole channel without them.
TSampleRange StatisticsRange(const TChanData& Channel, double Factor, bool Cursor1, double T1, bool Cursor2, double T2);
// An integral value within 32 bits in its shortest form ("5"), any other with 4 decimals.
std::string StatisticsValueText(double Value);
// The gap between the columns of channel blocks for a window Width pixels wide.
int StatisticsColumnGap(int Width);

class TOsci_Info_Wnd : public QWidget {
 public:
  TOsci_Info_Wnd();

  // Every channel's figures; the warning hidden.
  void GetValues();
  void ShowWarning();
  // The recording the figures are of, which a graph hands over as it shows it: the figures
  // shown of another are out of date.
  void SetRecording(TOsciClient* Recording);

  // One block per channel: the variable's caption and the five figures (and the hidden
  // absolute mean).
  struct TChannelBlock {
    QLabel* Channel;
    QLabel* VarName;
    std::array<QLabel*, 6> Captions;  // Min, Max, PP, Mean, RMS, Abs
    std::array<QLabel*, 6> Values;
  };
  std::array<TChannelBlock, 8> Blocks{};
  QLabel* WarningLbl;
  QPushButton* RefreshBtn;
  QPushButton* Info_Close_Btn;

 protected:
  void showEvent(QShowEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void SetAllLeftPositions();
  void ChannelValues(int Index);

  TOsciClient* FRecording = nullptr;
  TFreedWatch<TOsciClient> FRecordingFreed{[this](const TOsciClient* Recording) {
    if (Recording != FRecording) return;
    FRecording = nullptr;
    GetValues();
  }};
};

TOsci_Info_Wnd& Osci_Info_Wnd();
// The window's warning, when it exists: a cursor of the graph moved.
void ShowStatisticsWarning();
// The window's recording, when it exists: the one a graph shows now.
void SetStatisticsRecording(TOsciClient* Recording);
void FreeOsci_Info_Wnd();

}  // namespace vt
