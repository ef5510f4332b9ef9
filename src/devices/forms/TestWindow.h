// The telegram test window ("Test Window"): single requests to an online drive and their
// answers in a log, through the same paths as the services: word commands on a device
// actor, bit changes on a talk actor, block reads and writes, and raw frames written to
// the talk server. One instance lives as long as the program. GUI thread only; answers
// come through actors and the task "TestWindow" of the main scheduler. A drive freed while
// the window is open (logged out) leaves its lists at once.
#pragma once

#include <QDialog>

#include <memory>

#include "platform/TextConversion.h"
#include "runtime/messages/MessageCoding.h"
#include "runtime/messages/Messages.h"
#include "runtime/objects/FreedNotice.h"
#include "runtime/tasks/Tasks.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace vt {

class TBasicTalkService;
class TBlockReader;
class TBlockTransfer;
class TBlockWriter;
class TDevice;
class TDeviceActor;
class TTalkActor;

class TTestWindow : public QDialog {
 public:
  explicit TTestWindow(QWidget* Parent = nullptr);
  ~TTestWindow() override;

  // Refills the three device lists with the online devices ("caption on port").
  void RefillDeviceLists();
  QPlainTextEdit* Memo() const { return LogMemo; }

 protected:
  void changeEvent(QEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

 private:
  void CreateBasicTab(QTabWidget* Tabs);
  void CreateBlockTab(QTabWidget* Tabs);
  void CreateCustomTab(QTabWidget* Tabs);
  void CreateOptionTab(QTabWidget* Tabs);
  void Log(const QString& Line);
  // The talk service of the list's drive; raises when the list is empty or the drive is
  // no longer online (the lists are refilled then).
  TBasicTalkService& TalkServiceOf(const QComboBox* List);
  void DropDevice(const TDevice* Device);
  // Runs Command; an exception is shown and the button stays enabled.
  void Guarded(const std::function<void()>& Command);

  void WordJob(QPushButton* Button);
  void ReadJob(QPushButton* Button);
  void WriteJob(QPushButton* Button, bool Flash);
  void Modify();
  void BlockRead();
  void BlockWrite(bool Flash);
  void SendRaw();
  void Receive(TMxTask* Sender);
  void ShowResult(QLineEdit* Edit, std::uint8_t Result);

  std::unique_ptr<TTalkActor> Actor;
  std::unique_ptr<TDeviceActor> DeviceActor;
  std::unique_ptr<TBlockReader> BlockReader;
  std::unique_ptr<TBlockWriter> BlockWriter;
  TMessageWriter MessageWriter;
  TMessageReader MessageReader;
  TMxQueue RxQueue;
  bool RxWaiting = false;
  TMxTask RxTask;

  QComboBox* BasDevCbo;
  QLineEdit* EdAddress;
  QLineEdit* EdData;
  QLineEdit* EdMask;
  QLineEdit* EdResult;
  QPushButton* ModifyBtn;
  QComboBox* BlkDevCbo;
  QLineEdit* EdBlockAddress;
  QLineEdit* EdBlockSize;
  QLineEdit* EdBlockResult;
  QLineEdit* EdBlockData;
  QPushButton* BlkReadBtn;
  QPushButton* BlkFlashBtn;
  QPushButton* BlkWriteBtn;
  QComboBox* CustDevCbo;
  QLineEdit* EdRequestId;
  QLineEdit* EdRequest;
  QCheckBox* ParaRefreshCheckBox;
  QPlainTextEdit* LogMemo;
  TFreedWatch<TDevice> FDeviceFreed{[this](const TDevice* Device) { DropDevice(Device); }};
};

}  // namespace vt
