// The three small dialogs the motor wizard shows while it finds a definition file: the
// drive's file is missing, which folder to open a file from, and which part of a
// composite actuator to configure.
//
// Threads: the GUI thread only.
#pragma once

#include <QDialog>

#include "platform/TextConversion.h"

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace vt {

// Results: OK update the motor data, Yes open another file, Cancel.
class TNoMotorFileForm final : public QDialog {
 public:
  explicit TNoMotorFileForm(QWidget* Parent = nullptr);
  void SetFileName(const WideString& FileName) { FFileName = FileName; }
  // The texts from the language table, the file name in the info text.
  void FormShow();

  QLabel* InfoText;
  QPushButton *UpdateBtn, *otherADPBtn, *CancelBtn;

 private:
  WideString FFileName;
};

class TADFSourceDir final : public QDialog {
 public:
  explicit TADFSourceDir(QWidget* Parent = nullptr);
  bool IsUserADFRadioChecked() const;

  QRadioButton *UserADFRadio, *NativeADFRadio;
};

// Filled, pre-selected and read by its caller.
class TSelPartForm final : public QDialog {
 public:
  explicit TSelPartForm(QWidget* Parent = nullptr);

  QComboBox* ComboBox1;
};

}  // namespace vt
