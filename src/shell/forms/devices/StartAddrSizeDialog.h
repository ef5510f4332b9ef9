// The dialog of "Save Image...": the start address and the size in bytes of the drive
// memory to save, both typed in hexadecimal. Its "Save as..." choice stays hidden: the
// image script decides the file's form. GUI thread only.
#pragma once

#include <QDialog>

#include <cstdint>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace vt {

class TStartAddrSizeDialog : public QDialog {
 public:
  explicit TStartAddrSizeDialog(QWidget* Parent = nullptr);

  // The edits' numbers; raises "'$<text>' is not a valid integer value" for a text that
  // is not hexadecimal.
  std::int64_t StartAddress() const;
  std::int64_t Size() const;

  QLineEdit* StartAddrEdit;
  QLineEdit* SizeEdit;
  QComboBox* FileTypeExtCbo;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
};

}  // namespace vt
