// The OK and Cancel buttons at the bottom right of a dialog, named "OKBtn" and
// "CancelBtn" as tests and the translation table find them, OK the default; what they
// do is each dialog's own.
#pragma once

class QDialog;
class QHBoxLayout;
class QPushButton;

namespace vt {

QHBoxLayout* OkCancelRow(QDialog* Dialog, QPushButton*& OK, QPushButton*& Cancel);

}  // namespace vt
