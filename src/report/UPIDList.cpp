// See UPIDList.h.
#include "report/UPIDList.h"

#include <optional>

#include "parameters/service/ParameterService.h"
#include "parameters/values/BoolParameters.h"
#include "parameters/values/DirectoryParameters.h"
#include "parameters/values/EnumParameters.h"
#include "parameters/values/IntegerParameterBase.h"
#include "parameters/values/RadioParameters.h"
#include "parameters/values/StringParameters.h"
#include "platform/AtomicFile.h"
#include "report/ParameterTreePrint.h"
#include "report/ReportLimits.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

// Builds the rows of the UPID list, two hexadecimal numbers and a path, and writes them in blocks.
// WriteUPIDList hands ParameterLines to WriteParameterBlocks as the function that turns one
// parameter into its rows, and then adds the variables in a block of their own. Both parts get
// their rows from the same formatter, so a change of the columns has to be made there and in
// UPIDListColumns together.
AnsiString Line(std::int64_t UPID, std::int64_t MasterUPID, const AnsiString& Path) {
  return Hex4(UPID) + "h," + Hex4(MasterUPID) + "h," + Path;
}

// The maximal size of a text parameter or text folder; none for other classes.
std::optional<std::size_t> TextSizeOf(const TParameter& Node) {
  if (auto* text = dynamic_cast<const TStringParameter*>(&Node)) return text->MaxSize();
  if (auto* folder = dynamic_cast<const TCapDirParameter*>(&Node)) return folder->MaxSize();
  return std::nullopt;
}

// Floating-point parameters, folders and options are not listed.
bool Listed(const TParameter& Node) {
  // dynamic_cast also accepts classes derived from these, so a new subclass is listed without a
  // change here. A new class outside these families gets no row until it is added.
  return dynamic_cast<const TGenericIntParameter*>(&Node) || dynamic_cast<const TBoolParameter*>(&Node) ||
         dynamic_cast<const TEnumDir16Parameter*>(&Node) || dynamic_cast<const TEnumDir32Parameter*>(&Node) ||
         dynamic_cast<const TEnumDir8Parameter*>(&Node) || dynamic_cast<const TRadioDir32Parameter*>(&Node) ||
         dynamic_cast<const TRadioDir16Parameter*>(&Node) || dynamic_cast<const TRadioDir8Parameter*>(&Node) ||
         dynamic_cast<const TRadioDirBitParameter*>(&Node);
}

// A text's own UPID has no line; its pieces are numbered as the text export numbers them.
std::vector<AnsiString> ParameterLines(TParameter& Node) {
  std::vector<AnsiString> lines;
  if (const auto size = TextSizeOf(Node)) {
    // Rounds up, so a partly filled last piece still gets its row: size 10 gives (10 + 3) / 4 = 3
    // pieces on UPID + 1 to UPID + 3, and size 0 gives none.
    const std::size_t count = (*size + StringletChars - 1) / StringletChars;
    for (std::size_t n = 1; n <= count; ++n)
      lines.push_back(Line(Node.UPID() + static_cast<std::int64_t>(n), Node.MasterUPID() + static_cast<std::int64_t>(n),
                           Node.GetPath()));
  } else if (Listed(Node)) {
    lines.push_back(Line(Node.UPID(), Node.MasterUPID(), Node.GetPath()));
  }
  return lines;
}

void WriteVariableBlock(TAtomicFile& File, const TVariableService& Variables) {
  File.WriteLine("");
  File.WriteLine("@StartObject,Variable");
  File.WriteLine("@StartData");
  File.WriteLine(UPIDListColumns);
  for (int i = 0; i < Variables.DirCount(); ++i) {
    const TDirItem& section = *Variables.GetDirItem(i);
    for (int j = 0; j < section.GetCount(); ++j) {
      const TVarItem& variable = *section.GetVarItem(j);
      // Variables with another source type are skipped without a trace. The path is the section's
      // caption and the variable's own, joined by one backslash.
      if (variable.FVarSourceType == 0)
        File.WriteLine(Line(variable.FDeviceUPID, variable.FMasterUPID, section.FCaption + "\\" + variable.FCaption));
    }
  }
  CloseParameterBlock(File);
}

}  // namespace

void WriteUPIDList(TAtomicFile& File, TParameterService& Service, const TVariableService* Variables) {
  WriteParameterBlocks(File, Service, UPIDListColumns, ParameterLines);
  if (Variables) WriteVariableBlock(File, *Variables);
}

}  // namespace vt
