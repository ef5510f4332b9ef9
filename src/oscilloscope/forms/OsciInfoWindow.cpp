// The statistics window; see OsciInfoWindow.h.
#include "oscilloscope/forms/OsciInfoWindow.h"

#include <QLabel>
#include <QPushButton>

#include <cmath>
#include <limits>
#include <memory>

#include "oscilloscope/ChannelData.h"
#include "oscilloscope/DisplaySettings.h"
#include "oscilloscope/OscilloscopeService.h"
#include "oscilloscope/Recording.h"
#include "oscilloscope/RecordingSettings.h"
#include "platform/Format.h"
#include "runtime/forms/Captions.h"
#include "runtime/objects/SoleInstance.h"
#include "runtime/pagelayout/Canvas.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {

constexpr int Channels = 8;
constexpr int ChannelsPerRow = 4;
const char* const FigureNames[] = {"Min", "Max", "PP", "Mean", "RMS", "Abs"};
const char* const FigureCaptions[] = {"Min Value:", "Max Value:", "Peak to Peak:", "Mean Value:", "RMS:",
                                      "Abs Mean Value:"};
enum TFigure { fMin, fMax, fPP, fMean, fRMS, fAbs };
const char* const NoValue = "no value";
// The layout: a narrow window keeps this gap between the columns of blocks.
constexpr int NarrowWidth = 752;
constexpr int NarrowGap = 90;
constexpr int FirstCaption = 32;
constexpr int ValueOffset = 90;
constexpr int VarNameGap = 5;
constexpr int VarNameWidth = 124;
constexpr int LineHeight = 20;
constexpr int RowTop[] = {10, 10 + 7 * LineHeight};
constexpr int InfoWidth = NarrowWidth;
constexpr int InfoHeight = 360;

// How many leading samples lie before time T; never more than the channel holds, so
// that a zero sample interval ends too.
std::int32_t SamplesBefore(const TChanData& Channel, double Factor, double T) {
  const std::int32_t n = Channel.GetNumberOfValues();
  double time = Channel.FStartTime * Factor;
  std::int32_t count = 0;
  while (count < n && time < T) {
    time += Channel.FTimePerIndex * Factor;
    ++count;
  }
  return count;
}

}  // namespace

TSampleRange StatisticsRange(const TChanData& Channel, double Factor, bool Cursor1, double T1, bool Cursor2,
                             double T2) {
  const std::int32_t last = Channel.GetNumberOfValues() - 1;
  const auto before = [&](double T) { return SamplesBefore(Channel, Factor, T); };
  TSampleRange range;
  if (Cursor1 && !Cursor2) {
    range = {before(T1), last};
  } else if (Cursor1 && Cursor2) {
    range = T2 > T1 ? TSampleRange{before(T1), before(T2)} : TSampleRange{before(T2), before(T1)};
  } else if (Cursor2) {
    range = {0, before(T2)};
  } else {
    range = {0, last};
  }
  range.End = std::min(range.End, last);
  if (range.End < range.Start) range.Start = range.End < 1 ? 0 : range.End - 1;
  return range;
}

std::string StatisticsValueText(double Value) {
  if (std::isfinite(Value) && Value == std::trunc(Value) && Value >= std::numeric_limits<std::int32_t>::min() &&
      Value <= std::numeric_limits<std::int32_t>::max())
    return std::to_string(static_cast<std::int32_t>(Value));
  return Format("%0.4f", Value);
}

int StatisticsColumnGap(int Width) { return Width <= NarrowWidth ? NarrowGap : (Width - 392) / 4; }

TOsci_Info_Wnd& Osci_Info_Wnd() {
  return MadeSoleInstance<TOsci_Info_Wnd>();
}

void ShowStatisticsWarning() {
  if (SoleInstance<TOsci_Info_Wnd>()) SoleInstance<TOsci_Info_Wnd>()->ShowWarning();
}

void SetStatisticsRecording(TOsciClient* Recording) {
  if (SoleInstance<TOsci_Info_Wnd>()) SoleInstance<TOsci_Info_Wnd>()->SetRecording(Recording);
}

void FreeOsci_Info_Wnd() { SoleInstance<TOsci_Info_Wnd>().reset(); }

TOsci_Info_Wnd::TOsci_Info_Wnd() : QWidget(nullptr, Qt::Window) {
  setObjectName("Osci_Info_Wnd");
  setWindowTitle("Statistic values");
  for (int c = 0; c < Channels; ++c) {
    const QString n = QString::number(c + 1);
    TChannelBlock& block = Blocks[static_cast<std::size_t>(c)];
    block.Channel = Named(new QLabel("Channel " + n + ":", this), ("Channel" + n + "Lbl").toStdString().c_str());
    block.VarName = Named(new QLabel(this), ("VarName" + n).toStdString().c_str());
    for (int f = 0; f <= fAbs; ++f) {
      const QString name = FigureNames[f];
      block.Captions[static_cast<std::size_t>(f)] =
          Named(new QLabel(FigureCaptions[f], this), (name + "Label" + n).toStdString().c_str());
      block.Values[static_cast<std::size_t>(f)] =
          Named(new QLabel(NoValue, this), (name + "Value" + n).toStdString().c_str());
    }
    block.Captions[fAbs]->setVisible(false);
    block.Values[fAbs]->setVisible(false);
  }
  WarningLbl = Named(
      new QLabel("Warning: The statistic values are not up to date please  press the refresh button", this),
      "WarningLbl");
  WarningLbl->setStyleSheet("color: red;");
  WarningLbl->setVisible(false);
  RefreshBtn = Named(new QPushButton("Refresh", this), "RefreshBtn");
  Info_Close_Btn = Named(new QPushButton("Close", this), "Info_Close_Btn");
  connect(RefreshBtn, &QPushButton::clicked, this, [this] { OsciGuarded("RefreshBtnClick", [this] { GetValues(); }); });
  connect(Info_Close_Btn, &QPushButton::clicked, this, [this] { hide(); });
  resize(InfoWidth, InfoHeight);
}

void TOsci_Info_Wnd::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  OsciGuarded("FormShow", [this] { GetValues(); });
}

void TOsci_Info_Wnd::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  SetAllLeftPositions();
}

void TOsci_Info_Wnd::SetAllLeftPositions() {
  const int gap = StatisticsColumnGap(width());
  for (int c = 0; c < Channels; ++c) {
    const TChannelBlock& block = Blocks[static_cast<std::size_t>(c)];
    const int column = c % ChannelsPerRow;
    const int x = FirstCaption + column * (ValueOffset + gap);
    int y = RowTop[c / ChannelsPerRow];
    block.Channel->setGeometry(x, y, ValueOffset, LineHeight);
    block.VarName->setGeometry(x + block.Channel->sizeHint().width() + VarNameGap, y, VarNameWidth, LineHeight);
    for (int f = 0; f <= fAbs; ++f) {
      y += LineHeight;
      block.Captions[static_cast<std::size_t>(f)]->setGeometry(x, y, ValueOffset, LineHeight);
      block.Values[static_cast<std::size_t>(f)]->setGeometry(x + ValueOffset, y, gap, LineHeight);
    }
  }
  const int bottom = RowTop[1] + 7 * LineHeight;
  WarningLbl->setGeometry(FirstCaption, bottom, width() - 2 * FirstCaption, LineHeight);
  RefreshBtn->setGeometry(width() - 200, height() - 40, 90, 28);
  Info_Close_Btn->setGeometry(width() - 100, height() - 40, 90, 28);
}

void TOsci_Info_Wnd::ShowWarning() { WarningLbl->setVisible(true); }

void TOsci_Info_Wnd::SetRecording(TOsciClient* Recording) {
  if (Recording == FRecording) return;
  FRecording = Recording;
  if (isVisible()) ShowWarning();
}

void TOsci_Info_Wnd::GetValues() {
  for (int c = 0; c < Channels; ++c) {
    TChannelBlock& block = Blocks[static_cast<std::size_t>(c)];
    for (QLabel* value : block.Values) value->setText(NoValue);
    block.VarName->clear();
  }
  // A recording taken from its service (removed, not yet freed) has none to count by.
  const TOsciService* service = FRecording ? FRecording->FOsciService : nullptr;
  const int count = service ? std::min(service->GetNumOfChan(), Channels) : 0;
  for (int c = 0; c < count; ++c) ChannelValues(c);
  WarningLbl->setVisible(false);
  SetLabelCaption(WarningLbl, u"OsciInfoWarning");
  SetButtonCaption(RefreshBtn, u"OsciInfoRefresh");
  SetButtonCaption(Info_Close_Btn, u"OsciInfoClose");
}

void TOsci_Info_Wnd::ChannelValues(int Index) {
  const TOsciClient& recording = *FRecording;
  if (Index >= recording.GetChanCount()) return;
  const TChanData& channel = *recording.ChannelLst[static_cast<std::size_t>(Index)];
  const TChannelSettings& settings = recording.FActGeneralSettings->GetChannelSettings(Index);
  const TSampleRange range =
      StatisticsRange(channel, recording.FDisplaySettings->DispTimeFactor(), recording.FCursor1Enable,
                      recording.FCursor1TimePosition, recording.FCursor2Enable, recording.FCursor2TimePosition);
  // Two samples at least: the end one counts for the extremes only.
  if (range.End <= range.Start || !settings.FChannelOn) return;
  TChannelBlock& block = Blocks[static_cast<std::size_t>(Index)];
  block.VarName->setText(QString::fromStdString(settings.FVarCaption));
  const QColor color = ColorToQColor(recording.FDisplaySettings->GetAxisDisInfoAt(Index).FColor);
  block.VarName->setStyleSheet(QString("color: %1;").arg(color.name()));
  double max = -std::numeric_limits<double>::max(), min = std::numeric_limits<double>::max();
  for (std::int32_t j = range.Start; j <= range.End; ++j) {
    const double v = channel.GetData(j);
    max = std::max(max, v);
    min = std::min(min, v);
  }
  double sum = 0, absSum = 0, squares = 0;
  for (std::int32_t j = range.Start; j < range.End; ++j) {
    const double v = channel.GetData(j);
    sum += v;
    absSum += std::abs(v);
    squares += v * v;
  }
  const double n = range.End - range.Start;
  const auto write = [&](TFigure Figure, const std::string& Text) {
    block.Values[static_cast<std::size_t>(Figure)]->setText(QString::fromStdString(Text));
  };
  write(fMax, StatisticsValueText(max));
  write(fMin, StatisticsValueText(min));
  write(fPP, StatisticsValueText(max - min));
  write(fMean, Format("%0.4f", sum / n));
  write(fAbs, Format("%0.4f", absSum / n));
  write(fRMS, Format("%0.4f", std::sqrt(squares / n)));
}

}  // namespace vt
