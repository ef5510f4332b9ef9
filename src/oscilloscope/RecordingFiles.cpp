// The recording's CSV table for spreadsheets. See Recording.h.

#include "oscilloscope/OscilloscopeService.h"
#include "oscilloscope/Recording.h"
#include "oscilloscope/SettingsValues.h"
#include "platform/AtomicFile.h"
#include "platform/NumberText.h"

namespace vt {

std::vector<int> TOsciClient::CsvChannels() const {
  std::vector<int> channels;
  const int count = std::min({FOsciService ? FOsciService->GetNumOfChan() : GetChanCount(), GetChanCount(),
                              FActGeneralSettings->GetChanSetCount()});
  for (int i = 0; i < count; ++i)
    if (FActGeneralSettings->GetChannelSettings(i).FChannelOn) channels.push_back(i);
  return channels;
}

void TOsciClient::ExportDataToCSVFile(const std::filesystem::path& FileName) const {
  OsciGuarded("TOsciClient.ExportDataToCSVFile", [&] {
    TAtomicFile file(FileName);
    const std::vector<int> channels = CsvChannels();
    std::string header = "Time(s),";
    for (const int i : channels) {
      const TChannelSettings& setting = FActGeneralSettings->GetChannelSettings(i);
      header += setting.FDirCaption + " - " + setting.FVarCaption;
      if (!setting.FVarUnit.empty()) header += "(" + setting.FVarUnit + ")";
      header += ",";
    }
    file.WriteLine(header);
    const TChanData* first = ChannelLst.empty() ? nullptr : ChannelLst.front().get();
    for (std::int32_t i = 0; first && i < FActGeneralSettings->FNrOfSamples; ++i) {
      std::string line = FloatToStr(i * first->FTimePerIndex + first->FStartTime) + ",";
      for (const int c : channels) {
        const TChanData& channel = *ChannelLst[static_cast<std::size_t>(c)];
        if (channel.GetNumberOfValues() > i) line += FloatToStr(channel.GetData(i));
        line += ",";
      }
      file.WriteLine(line);
    }
    file.Commit();
  });
}

}  // namespace vt
