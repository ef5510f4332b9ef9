// The raw data import as a user makes it in the swept program (see ModalStepSweep.h): its
// password and its file answered once they show.
#pragma once

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ChildProgram.h"
#include "parameters/data/RawDataImport.h"
#include "parameters/service/ParameterService.h"

namespace vt::test {

// Fills the dialog and accepts it, once.
template <class T>
void AcceptOnce(T* Dialog, std::function<void(T&)> Fill) {
  if (Dialog->property("SweepAccepted").toBool()) return;
  Dialog->setProperty("SweepAccepted", true);
  Fill(*Dialog);
  QTimer::singleShot(0, Dialog, &QDialog::accept);
}

// The raw data import's dialogs answered once they show: its password, then a file of
// these parameter lines, named Name in Folder, once Choose holds (none: at once). The box
// after them is the step.
inline std::function<QDialog*()> RawDataImportOf(const std::filesystem::path& Folder, const char* Name,
                                                 std::vector<std::string> Lines,
                                                 std::function<bool()> Choose = nullptr) {
  const std::filesystem::path file = Folder / Name;
  std::ofstream out(file);
  out << RawDataFileType << "\n" << RawDataFormatVersion1 << "\n";
  for (const std::string& line : Lines) out << line << "\n";
  return [file, Choose]() -> QDialog* {
    if (auto* password = ShownModal<QInputDialog>())
      AcceptOnce<QInputDialog>(password, [](QInputDialog& Dialog) { Dialog.setTextValue("KwQ"); });
    else if (auto* files = ShownModal<QFileDialog>(); files && (!Choose || Choose()))
      AcceptOnce<QFileDialog>(files, [&file](QFileDialog& Dialog) {
        Dialog.findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(file.string()));
      });
    return nullptr;
  };
}

// The import of the file once the drive's parameters are read.
inline bool ImportRawData(const char* Device) {
  auto* parameters = StartedService<TParameterService>(Device, "ParameterService");
  return parameters && parameters->IsReady() && Trigger("ImportRawData_Act", Device);
}

}  // namespace vt::test
