// A window's view of a drive transfer it started: a bar of how much is done and a button
// that cancels it, both shown only while the transfer runs.
#pragma once

#include <functional>

class QProgressBar;
class QStatusBar;
class QToolButton;
class QWidget;

namespace vt {

class TTransferProgress {
 public:
  // The bar joins StatusBar's right end and the button ButtonParent (the caller lays it
  // out); both hidden. A click on the button calls Cancel.
  TTransferProgress(QStatusBar& StatusBar, QWidget& ButtonParent, std::function<void()> Cancel);
  // Changes only what differs, so that an idle update of nothing new changes nothing.
  void Show(bool Running, int Percent);

  QProgressBar* const Bar;          // "TransferProgress"
  QToolButton* const CancelButton;  // "CancelTransferBtn"
};

}  // namespace vt
