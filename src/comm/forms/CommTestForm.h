// The serial protocol test window ("QelRS Test Tool"): a terminal for one serial port on
// a generic serial driver of its own. The user opens a free port, types bytes as
// hexadecimal text, sends them, optionally with a checksum inserted, and sees what went
// out and came back in a log that can be saved. One instance lives as long as the
// program. GUI thread; received bytes reach the log through the event loop in order.
#pragma once

#include <QWidget>

#include <memory>

#include "comm/MainThreadCalls.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vt {

class TCommDriver;
class TTalkServer;

class TCommTestForm : public QWidget {
 public:
  explicit TCommTestForm(TTalkServer& Server, QWidget* Parent = nullptr);
  ~TCommTestForm() override;

  // Adds the listed serial ports to the talk server and lists those that open now.
  void UpdatePortList();
  void OpenPort();
  void ClosePort();
  void SendData();
  void MessageToData();
  void SaveLog();

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void Log(const QString& Line);
  void Received(const QString& Text);
  void ArmReceiver();
  void ShowPortState(bool Open);

  TTalkServer& FServer;
  // Before the driver: its receive thread posts here until the driver is gone.
  TMainThreadCalls FMainThread;
  std::unique_ptr<TCommDriver> FCommDriver;
  unsigned char RxBuffer[1024] = {};
  bool NewLine = false;

  QLineEdit* Edit1;
  QLineEdit* MessageEdt;
  QPushButton* SendBtn;
  QComboBox* PortCbo;
  QComboBox* BaudRateCbo;
  QComboBox* StopBitsCbo;
  QComboBox* ParityCbo;
  QComboBox* CSType;
  QComboBox* CSStartValue;
  QPushButton* OpenBtn;
  QPushButton* CloseBtn;
  QPlainTextEdit* LogMemo;
};

}  // namespace vt
