// The FileDialog script class; see ScriptFileDialog.h.
#include "scripting/forms/ScriptFileDialog.h"
#include "platform/TextConversion.h"

#include "platform/Exceptions.h"

namespace vt {

namespace {


// "Text files|*.txt|All files|*.*" as Qt's "Text files (*.txt)", "All files (*.*)"; a
// mask of several patterns joined by ";" becomes Qt's blank-separated list.
QStringList QtFilters(const AnsiString& Filter) {
  // Takes the parts in pairs, so a description without a mask at the end is dropped:
  // "Text|*.txt|Rest" gives one filter. An empty string splits into a single part and gives none.
  const QStringList parts = AnsiToQString(Filter).split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
    filters << QStringLiteral("%1 (%2)").arg(parts[i],
                                             QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')));
  return filters;
}

}  // namespace

TScriptFileDialog::TScriptFileDialog(TContextInterface* Creator) : TScriptDialogWait(this) {
  // The type comes off the script's stack: 0 opens an existing file, 1 saves under any name, and
  // anything else raises.
  const std::int64_t type = PopLongint(Creator);
  if (type != 0 && type != 1) throw Exception("invalid FileDialog type");
  setObjectName(QStringLiteral("ScriptFileDialog"));
  setOption(QFileDialog::DontUseNativeDialog);
  setAcceptMode(type == 0 ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  setFileMode(type == 0 ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
}

void TScriptFileDialog::Execute(TContextInterface* Ci) {
  // The interpreter enters this method again once the dialog has finished. Filters and name are
  // set only on the first pass, before Run shows the dialog.
  if (GetUserValue(Ci) == 0) {
    setNameFilters(QtFilters(FFilter));
    if (!FFileName.empty()) selectFile(AnsiToQString(FFileName));
  }
  const std::optional<int> result = Run(Ci);
  // Still waiting: nothing is pushed until there is an answer.
  if (!result) return;
  const bool chosen = *result == QDialog::Accepted && !selectedFiles().isEmpty();
  // A cancelled dialog leaves the former name in place and pushes 0.
  if (chosen) FFileName = WideToAnsi(selectedFiles().first().toStdU16String());
  PushLongint(Ci, chosen ? 1 : 0);
}

// Title and type are kept.
void TScriptFileDialog::Clear() {
  FFilter.clear();
  FFileName.clear();
  setDefaultSuffix(QString());
}

void TScriptFileDialog::SetFileName(const AnsiString& Name) { FFileName = Name; }

void TScriptFileDialog::AddFilter(TContextInterface* Ci) {
  // The description lies on top of the stack, so the script pushes the mask first. Two calls build
  // up "Text|*.txt|All|*.*", the form QtFilters splits.
  const AnsiString description = PopString(Ci);
  const AnsiString mask = PopString(Ci);
  FFilter += (FFilter.empty() ? "" : "|") + description + "|" + mask;
}

const std::vector<TFileDlgScriptClass::TMethod>& TFileDlgScriptClass::Methods() const {
  using TObj = TScriptFileDialog;
  using TCi = TContextInterface;
  // Built once and shared by all objects of the class; each entry pops its own arguments and
  // pushes its own result.
  static const std::vector<TMethod> methods = {
      {"Execute", [](TObj& self, TCi* ci) { self.Execute(ci); }},
      {"Clear", [](TObj& self, TCi*) { self.Clear(); }},
      {"SetFileName", [](TObj& self, TCi* ci) { self.SetFileName(PopString(ci)); }},
      {"GetFileName", [](TObj& self, TCi* ci) { PushString(ci, self.GetFileName()); }},
      {"AddFilter", [](TObj& self, TCi* ci) { self.AddFilter(ci); }},
      {"SetDefExt", [](TObj& self, TCi* ci) { self.setDefaultSuffix(AnsiToQString(PopString(ci))); }},
      {"SetTitle", [](TObj& self, TCi* ci) { self.setWindowTitle(AnsiToQString(PopString(ci))); }},
  };
  return methods;
}

}  // namespace vt
