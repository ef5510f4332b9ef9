// The telegram test window; see TestWindow.h.
#include "devices/forms/TestWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "comm/client/BasicTalkService.h"
#include "comm/client/TalkClient.h"
#include "comm/client/TelegramPatterns.h"
#include "comm/server/TalkMessages.h"
#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/services/BlockTransfer.h"
#include "devices/services/DeviceActor.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "runtime/coding/Conversions.h"
#include "runtime/settings/ApplicationState.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {

constexpr int DeviceActorJobs = 100;
// Block data is logged in slices of this size: 40 bytes give lines of 16, 16 and 8.
constexpr int BytesPerLogLine = 16;

// A field of hexadecimal digits without prefix, at most 32 bits.
std::uint32_t HexField(const QLineEdit* Edit) {
  const QString text = Edit->text().trimmed();
  bool ok = false;
  const qulonglong value = text.toULongLong(&ok, 16);
  // Qt would accept a plus sign, so signs are refused here. Eight characters is the limit, leading
  // zeros included: "FFFFFFFF" passes and "000001000" does not. An empty field fails the
  // conversion.
  if (!ok || text.startsWith('+') || text.startsWith('-') || text.size() > 8)
    throw EConvertError(Format("'%s' is not a valid integer value", Edit->text().toStdString()));
  return static_cast<std::uint32_t>(value);
}

// Digits is a minimum: with 4, 1F becomes "001F" while 12345 stays whole.
QString Hex(std::uint32_t Value, int Digits) { return QString::asprintf("%0*X", Digits, Value); }

QLineEdit* AddEdit(QFormLayout* Form, const char* Caption, const char* Name, const char* Text = "") {
  auto* edit = Named(new QLineEdit(Text), Name);
  // Adding the row hands the text box to the form's page, which deletes it.
  Form->addRow(Caption, edit);
  return edit;
}

QComboBox* AddDeviceList(QFormLayout* Form, const char* Name) {
  auto* list = Named(new QComboBox, Name);
  list->setMinimumWidth(260);
  Form->addRow("Device:", list);
  return list;
}

}  // namespace

// The response handlers name controls that are only made further down. They need them when an
// answer arrives, and the receiving task's first step touches no control.
TTestWindow::TTestWindow(QWidget* Parent) : QDialog(Parent), RxTask("TestWindow") {
  setObjectName("TestWindow");
  setWindowTitle("Test Window");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  // The actor is borrowed from the talk client and serves only the Modify button; the destructor
  // gives it back.
  Actor = TalkClient()->GetActor();
  Actor->SetName("Test Window Actor");
  Actor->OnResponse = [this](TTalkActor* A) {
    ShowResult(EdResult, A->GetResult());
    ModifyBtn->setEnabled(true);
  };
  BlockReader = std::make_unique<TBlockReader>();
  BlockWriter = std::make_unique<TBlockWriter>();
  BlockReader->OnResponse = [this](TBlockTransfer*) {
    ShowResult(EdBlockResult, BlockReader->GetResult());
    // Only a successful read has its data logged; a failed one shows just its result code.
    if (BlockReader->GetResult() == 0) {
      const std::string data = BlockReader->GetData(BlockReader->GetSize());
      for (std::size_t at = 0; at < data.size(); at += BytesPerLogLine)
        Log(" " + QString::fromStdString(StrToBuf(data.substr(at, BytesPerLogLine))));
    }
    BlkReadBtn->setEnabled(true);
  };
  BlockWriter->OnResponse = [this](TBlockTransfer*) {
    ShowResult(EdBlockResult, BlockWriter->GetResult());
    // Flash and Write share one block writer, so its answer releases both buttons.
    BlkFlashBtn->setEnabled(true);
    BlkWriteBtn->setEnabled(true);
  };
  DeviceActor = std::make_unique<TDeviceActor>(DeviceActorJobs);
  // The queue is logged on before the task that waits on it starts; the destructor ends the task
  // first and then logs the queue off.
  RxQueue.LogOn(0);
  RxTask.OnExecute = [this](TMxTask* Sender) { Receive(Sender); };
  RxTask.Start();

  auto* layout = new QVBoxLayout(this);
  auto* tabs = Named(new QTabWidget(this), "TestTabs");
  CreateBasicTab(tabs);
  CreateBlockTab(tabs);
  CreateCustomTab(tabs);
  CreateOptionTab(tabs);
  layout->addWidget(tabs);
  LogMemo = Named(new QPlainTextEdit(this), "LogMemo");
  LogMemo->setReadOnly(true);
  LogMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  LogMemo->setMinimumHeight(200);
  layout->addWidget(LogMemo, 1);
  auto* clear = Named(new QPushButton("Clear", this), "ClearBtn");
  connect(clear, &QPushButton::clicked, LogMemo, &QPlainTextEdit::clear);
  layout->addWidget(clear, 0, Qt::AlignRight);
}

TTestWindow::~TTestWindow() {
  RxTask.Terminate();
  RxQueue.LogOff();
  // The actor goes back only while the talk client still exists and no telegram is under way.
  if (Actor && TalkClient() && !Actor->IsBusy()) TalkClient()->PutActor(Actor);
}

void TTestWindow::CreateBasicTab(QTabWidget* Tabs) {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  BasDevCbo = AddDeviceList(form, "BasDevCbo");
  EdAddress = AddEdit(form, "Address:", "EdAddress", "1000");
  EdData = AddEdit(form, "Data:", "EdData", "1234");
  EdMask = AddEdit(form, "Mask:", "EdMask", "1234");
  EdResult = AddEdit(form, "Result:", "EdResult", "1234");
  auto* buttons = new QGridLayout;
  // Each caption also forms the button's object name, such as "BasReadBtn", and selects its job,
  // so changing one here changes all three.
  const char* captions[] = {"Start", "Stop", "Reset", "Erase", "Read", "Write", "Modify", "Flash"};
  for (int i = 0; i < 8; ++i) {
    auto* b = new QPushButton(captions[i], page);
    b->setObjectName(QString("Bas") + captions[i] + "Btn");
    // Four buttons to a row: "Write" has index 5 and lands in row 1, column 1.
    buttons->addWidget(b, i / 4, i % 4);
    const QString caption = captions[i];
    // The button and the caption are captured by value because both are locals of this loop, while
    // the click comes much later.
    connect(b, &QPushButton::clicked, this, [this, b, caption] {
      Guarded([&] {
        if (caption == "Read") return ReadJob(b);
        if (caption == "Write" || caption == "Flash") return WriteJob(b, caption == "Flash");
        if (caption == "Modify") return Modify();
        // What remains is Start, Stop, Reset and Erase, which WordJob tells apart by the button's
        // text.
        WordJob(b);
      });
    });
    // Modify's answer comes through the shared actor's handler, which needs this pointer to enable
    // the button again.
    if (caption == "Modify") ModifyBtn = b;
  }
  form->addRow(buttons);
  Tabs->addTab(page, "Basic");
}

void TTestWindow::CreateBlockTab(QTabWidget* Tabs) {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  BlkDevCbo = AddDeviceList(form, "BlkDevCbo");
  EdBlockAddress = AddEdit(form, "Address:", "EdBlockAddress", "1000");
  EdBlockSize = AddEdit(form, "Size:", "EdBlockSize", "10");
  EdBlockResult = AddEdit(form, "Result:", "EdBlockResult");
  EdBlockData = AddEdit(form, "Block Data:", "EdBlockData");
  auto* buttons = new QHBoxLayout;
  BlkReadBtn = Named(new QPushButton("Read", page), "BlkReadBtn");
  BlkFlashBtn = Named(new QPushButton("Flash", page), "BlkFlashBtn");
  BlkWriteBtn = Named(new QPushButton("Write", page), "BlkWriteBtn");
  for (QPushButton* b : {BlkReadBtn, BlkFlashBtn, BlkWriteBtn}) buttons->addWidget(b);
  connect(BlkReadBtn, &QPushButton::clicked, this, [this] { Guarded([this] { BlockRead(); }); });
  connect(BlkFlashBtn, &QPushButton::clicked, this, [this] { Guarded([this] { BlockWrite(true); }); });
  connect(BlkWriteBtn, &QPushButton::clicked, this, [this] { Guarded([this] { BlockWrite(false); }); });
  form->addRow(buttons);
  Tabs->addTab(page, "Block");
}

void TTestWindow::CreateCustomTab(QTabWidget* Tabs) {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  CustDevCbo = AddDeviceList(form, "CustDevCbo");
  EdRequestId = AddEdit(form, "Talk-ID:", "EdRequestId", "80");
  EdRequest = AddEdit(form, "Request:", "EdRequest");
  auto* send = Named(new QPushButton("&Send", page), "SendBtn");
  send->setDefault(true);
  connect(send, &QPushButton::clicked, this, [this] { Guarded([this] { SendRaw(); }); });
  form->addRow(send);
  Tabs->addTab(page, "Custom");
}

void TTestWindow::CreateOptionTab(QTabWidget* Tabs) {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  ParaRefreshCheckBox = Named(new QCheckBox("ParaRefreshCheckBox", page), "ParaRefreshCheckBox");
  // Only the value 1 shows as checked; a click stores 1 or 0.
  ParaRefreshCheckBox->setChecked(ApplicationState().ParaRefreshFlag == 1);
  connect(ParaRefreshCheckBox, &QCheckBox::clicked, this,
          [](bool On) { ApplicationState().ParaRefreshFlag = On ? 1 : 0; });
  layout->addWidget(ParaRefreshCheckBox);
  layout->addStretch(1);
  Tabs->addTab(page, "Option");
}

void TTestWindow::changeEvent(QEvent* Event) {
  QDialog::changeEvent(Event);
  // The event comes on losing activation too. Refilling on gaining it picks up devices that went
  // online or offline while another window was in use.
  if (Event->type() == QEvent::ActivationChange && isActiveWindow()) RefillDeviceLists();
}

void TTestWindow::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  RefillDeviceLists();
}

void TTestWindow::RefillDeviceLists() {
  TDeviceManager* devices = DeviceManager();
  for (QComboBox* list : {BasDevCbo, BlkDevCbo, CustDevCbo}) {
    // The selection is kept by its text because clearing the list drops the items and their device
    // pointers.
    const QString kept = list->currentText();
    list->clear();
    // Without a device manager the lists simply end up empty.
    for (int i = 0; devices && i < devices->GetDeviceCount(); ++i) {
      TDevice* device = devices->GetDeviceAtIndex(i);
      if (device->DeviceType() != dtOnline) continue;
      const QString port = ToQString(device->GetStrVar(u"PortName"));
      // The item carries the bare device pointer, which stays usable only as long as the device
      // lives; DropDevice removes the items of a given device.
      list->addItem(QString::fromStdString(device->Caption()) + " on " + port, QVariant::fromValue<void*>(device));
    }
    // A text that is no longer found gives -1, which becomes the first entry; in an empty list
    // nothing is selected.
    list->setCurrentIndex(std::max(0, list->findText(kept)));
  }
}

// The device is only compared by address and never used. The items are walked backwards because
// removing one shifts those after it.
void TTestWindow::DropDevice(const TDevice* Device) {
  for (QComboBox* list : {BasDevCbo, BlkDevCbo, CustDevCbo})
    for (int i = list->count() - 1; i >= 0; --i)
      if (list->itemData(i).value<void*>() == Device) list->removeItem(i);
}

void TTestWindow::Log(const QString& Line) { LogMemo->appendPlainText(Line); }

// HexField and TalkServiceOf report errors by throwing, and an exception must not escape into Qt's
// event handling, so the job buttons run their commands through here.
void TTestWindow::Guarded(const std::function<void()>& Command) {
  try {
    Command();
  } catch (const std::exception& e) {
    MessageDlg(Utf8ToWide(e.what()), mtError, MsgDlgButton(mbOK));
  }
}

TBasicTalkService& TTestWindow::TalkServiceOf(const QComboBox* List) {
  // With nothing selected the item data is invalid and yields a null pointer.
  auto* device = static_cast<TDevice*>(List->currentData().value<void*>());
  if (!device) throw Exception("No online device in the list");
  if (device->DeviceType() != dtOnline) {
    const AnsiString caption = device->Caption();
    // The device went offline after the list was filled; refilling takes it out before the error
    // is shown.
    RefillDeviceLists();
    throw Exception(Format("%s is not online", caption));
  }
  // A missing service and one of another type both give null here and so share one message.
  auto* service = dynamic_cast<TBasicTalkService*>(device->GetService("TalkService"));
  if (!service) throw Exception(Format("%s has no talk service", device->Caption()));
  return *service;
}

void TTestWindow::ShowResult(QLineEdit* Edit, std::uint8_t Result) {
  Edit->setText(Hex(Result, 2));
  // Zero means success; any other code also beeps.
  if (Result != 0) Beep();
}

void TTestWindow::WordJob(QPushButton* Button) {
  TBasicTalkService& talk = TalkServiceOf(BasDevCbo);
  const QString kind = Button->text();
  // Only Erase uses the address, so an unreadable address field does not stop Start, Stop or
  // Reset.
  const bool addressed = kind == "Erase";
  const std::uint32_t address = addressed ? HexField(EdAddress) : 0;
  const TStartResp answer = [this, Button](std::uint8_t Result, std::int32_t) {
    ShowResult(EdResult, Result);
    Button->setEnabled(true);
  };
  EdResult->clear();
  // The service and the address are settled before this point. Had one of them thrown after the
  // button was disabled, no answer would come to enable it again.
  Button->setEnabled(false);
  if (kind == "Start") DeviceActor->Start(&talk, 0, 0, answer);
  if (kind == "Stop") DeviceActor->Stop(&talk, 0, answer);
  if (kind == "Reset") DeviceActor->Reset(&talk, 0, answer);
  if (kind == "Erase") DeviceActor->Erase(&talk, address, 0, answer);
}

void TTestWindow::ReadJob(QPushButton* Button) {
  TBasicTalkService& talk = TalkServiceOf(BasDevCbo);
  const std::uint32_t address = HexField(EdAddress);
  EdResult->clear();
  EdData->clear();
  Button->setEnabled(false);
  Log("(read)->" + EdAddress->text());
  // The button stays disabled until this answer, so the same read cannot be started twice. The
  // data is logged as unsigned: -1 appears as FFFFFFFF.
  DeviceActor->Read(&talk, address, 0, [this, Button](std::uint8_t Result, std::int32_t Data, std::int32_t) {
    ShowResult(EdResult, Result);
    // At least four digits: a 32-bit word is shown whole.
    Log(Result == 0 ? "(read)<-OK, " + Hex(static_cast<std::uint32_t>(Data), 4) : "(read)<-ERROR:" + Hex(Result, 2));
    Button->setEnabled(true);
  });
}

void TTestWindow::WriteJob(QPushButton* Button, bool Flash) {
  TBasicTalkService& talk = TalkServiceOf(BasDevCbo);
  const std::uint32_t address = HexField(EdAddress);
  // The cast keeps the bit pattern: FFFFFFFF is passed on as -1.
  const auto data = static_cast<std::int32_t>(HexField(EdData));
  EdResult->clear();
  Button->setEnabled(false);
  const TWriteResp answer = [this, Button, Flash](std::uint8_t Result, std::int32_t) {
    ShowResult(EdResult, Result);
    // Flash writes neither a request line nor an answer line to the log; only its result field
    // changes.
    if (!Flash) Log(Result == 0 ? QString("(write)<-OK") : "(write)<-ERROR:" + Hex(Result, 2));
    Button->setEnabled(true);
  };
  if (Flash) return DeviceActor->Flash(&talk, address, data, 0, answer);
  Log("(write)->" + EdAddress->text() + ", " + EdData->text());
  DeviceActor->Write(&talk, address, data, 0, answer);
}

void TTestWindow::Modify() {
  // The one actor carries a single job at a time, so its contents may not be replaced while it is
  // busy.
  if (Actor->IsBusy()) return;
  TBasicTalkService& talk = TalkServiceOf(BasDevCbo);
  const auto address = static_cast<std::int32_t>(HexField(EdAddress));
  const auto data = static_cast<std::int32_t>(HexField(EdData));
  const auto mask = static_cast<std::int32_t>(HexField(EdMask));
  // The actor is reused for every Modify, so it is emptied before the new telegram is put in.
  Actor->Clear();
  talk.FMaskMemoryWord->Put(*Actor, address, data, mask, 0);
  EdResult->clear();
  // Disabled before the telegram goes out; the actor's response handler enables it again.
  ModifyBtn->setEnabled(false);
  Actor->Execute();
}

void TTestWindow::BlockRead() {
  if (BlockReader->IsBusy()) return;
  TBasicTalkService& talk = TalkServiceOf(BlkDevCbo);
  BlockReader->Clear();
  std::uint32_t address = HexField(EdBlockAddress);
  // The size is hexadecimal like the address, so the preset "10" asks for 16.
  const std::uint32_t size = HexField(EdBlockSize);
  // A click with Shift held steps to the next address before reading: 1000 becomes 1001 and is
  // shown as 00001001, so repeated clicks walk through memory. FFFFFFFF wraps to 0.
  if (QApplication::keyboardModifiers() & Qt::ShiftModifier) {
    ++address;
    EdBlockAddress->setText(Hex(address, 8));
  }
  BlockReader->Put(&talk, address, size);
  BlockReader->Execute();
  EdBlockData->clear();
  EdBlockResult->clear();
  BlkReadBtn->setEnabled(false);
}

void TTestWindow::BlockWrite(bool Flash) {
  if (BlockWriter->IsBusy()) return;
  TBasicTalkService& talk = TalkServiceOf(BlkDevCbo);
  // Parsed before the writer is touched, so an unreadable address leaves it as it was.
  const std::uint32_t address = HexField(EdBlockAddress);
  BlockWriter->Clear();
  BlockWriter->Put(&talk, address, Flash);
  BlockWriter->PutData(BufToStr(EdBlockData->text().toStdString()));
  BlockWriter->Execute();
  EdBlockResult->clear();
  // Both are disabled because either one would use the same writer.
  BlkFlashBtn->setEnabled(false);
  BlkWriteBtn->setEnabled(false);
}

void TTestWindow::SendRaw() {
  TBasicTalkService& talk = TalkServiceOf(CustDevCbo);
  const std::uint32_t talkId = HexField(EdRequestId);
  // The Talk-ID travels in one byte: 80 is 128 and passes, while 100 is 256 and is refused.
  if (talkId > 0xFF) throw EConvertError(Format("'%s' is not a valid Talk-ID", EdRequestId->text().toStdString()));
  // The telegram's text begins with the Talk-ID itself, followed by the request's bytes.
  const QString text = EdRequestId->text() + " " + EdRequest->text();
  MessageWriter.CreateMessage();
  MessageWriter.PutCommand(IntToHexText(RawFrameTalkId));
  // The port handle goes in ahead of the telegram's bytes, and the order of these puts is the
  // message's layout.
  MsgPutInt(talk.PortHandle(), MessageWriter);
  Log(">>" + text);
  MsgPutStr(BufToStr(text.toStdString()), MessageWriter);
  // The receiver must be set before sending. The reply comes back to RxQueue, where Receive logs
  // it.
  MessageWriter.GetItem()->SetReceiver(TalkServerIdent, TalkServerDomain, static_cast<std::uint8_t>(talkId));
  RxQueue.SendMessage(MessageWriter.GetItem());
}

// The first step only starts the wait; each later one takes one reply.
void TTestWindow::Receive(TMxTask* Sender) {
  if (RxWaiting)
    if (TMxMessage* reply = RxQueue.GetMessage()) {
      // A wake-up without a message skips this part and just waits again.
      MessageReader.SetItem(reply);
      // The fields are read in the order they were written, so the command has to be taken before
      // the status, even though its value is not used.
      MessageReader.GetCommand();
      const auto status = static_cast<std::uint8_t>(MsgGetInt(MessageReader));
      // A failed request is logged with the reply's Info byte and the status; the telegram's bytes
      // are read only on success.
      if (status != 0)
        Log("<<" + Hex(reply->Info, 2) + " " + Hex(status, 2));
      else
        Log("<<" + QString::fromStdString(StrToBuf(MsgGetStr(MessageReader))));
      // The reply is destroyed only after both branches have finished reading from it.
      MessageReader.DestroyMessage();
    }
  RxWaiting = true;
  // The wait is set up again after every step, without a time limit, so the task sleeps until the
  // next reply.
  Sender->WaitFor(&RxQueue, MxNoTimeout);
}

}  // namespace vt
