// The serial protocol test window; see CommTestForm.h.
#include "comm/forms/CommTestForm.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "comm/CommLimits.h"
#include "comm/ports/CommDriver.h"
#include "comm/ports/CommPortManager.h"
#include "comm/ports/SerialPortList.h"
#include "comm/ports/SerialTestTool.h"
#include "comm/server/TalkServer.h"
#include "platform/AtomicFile.h"
#include "platform/Dialogs.h"
#include "platform/PathResolver.h"
#include "runtime/coding/Conversions.h"
#include "runtime/settings/SettingsTree.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {

// Default is an index into Items, not a value: 3 in the baud rate list picks "38400". Parent owns
// the new box.
QComboBox* NewList(const char* Name, QStringList Items, int Default, QWidget* Parent) {
  auto* list = Named(new QComboBox(Parent), Name);
  list->addItems(Items);
  list->setCurrentIndex(Default);
  return list;
}

QPushButton* NewButton(const char* Name, const char* Caption, QWidget* Parent) {
  return Named(new QPushButton(Caption, Parent), Name);
}

// The Insert key switches the log between read-only and editable.
class TLogMemo : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;

 protected:
  void keyPressEvent(QKeyEvent* Event) override {
    // Insert ends here and never reaches the base class, so it can't also act as an editing key.
    if (Event->key() == Qt::Key_Insert) return setReadOnly(!isReadOnly());
    QPlainTextEdit::keyPressEvent(Event);
  }
};

}  // namespace

// Builds the controls as children of the window, which then deletes them, and connects the signals
// last, once the buttons show the closed state.
TCommTestForm::TCommTestForm(TTalkServer& Server, QWidget* Parent) : QWidget(Parent, Qt::Window), FServer(Server) {
  setObjectName("CommTestForm");
  setWindowTitle("QelRS Test Tool");
  auto* layout = new QVBoxLayout(this);
  auto* top = new QGridLayout;
  top->addWidget(new QLabel("Data:", this), 0, 0);
  Edit1 = Named(new QLineEdit(this), "Edit1");
  top->addWidget(Edit1, 0, 1, 1, 3);
  top->addWidget(new QLabel("Message:", this), 1, 0);
  MessageEdt = Named(new QLineEdit(this), "MessageEdt");
  top->addWidget(MessageEdt, 1, 1);
  auto* toData = NewButton("MsgToDataBtn", "Message to Data", this);
  auto* clearMsg = NewButton("ClearMsgBtn", "Clear Msg", this);
  SendBtn = NewButton("SendBtn", "Send Data", this);
  top->addWidget(toData, 1, 2);
  top->addWidget(clearMsg, 1, 3);
  top->addWidget(SendBtn, 2, 3);
  layout->addLayout(top);

  auto* settings = new QHBoxLayout;
  auto* port = new QGroupBox("Port Settings", this);
  auto* portGrid = new QGridLayout(port);
  PortCbo = Named(new QComboBox(port), "PortCbo");
  PortCbo->setMinimumWidth(160);
  BaudRateCbo = NewList("BaudRateCbo",
                        {"4800", "9600", "19200", "38400", "57600", "115200", "230400", "460800", "921600"}, 3, port);
  // With one entry and the box disabled this is display only; OpenPort passes 8 data bits without
  // reading it.
  auto* dataBits = NewList("DataBitsCbo", {"8"}, 0, port);
  dataBits->setEnabled(false);
  StopBitsCbo = NewList("StopBitsCbo", {"1", "2"}, 0, port);
  // OpenPort goes by the position in this list, 1 for even and 2 for odd, and not by the text. A
  // new order here needs a change there.
  ParityCbo = NewList("ParityCbo", {"None", "Even ", "Odd"}, 0, port);
  const std::pair<const char*, QWidget*> rows[] = {{"Port Name:", PortCbo}, {"Baud Rate:", BaudRateCbo},
                                                   {"Data Bits:", dataBits}, {"Stop Bits:", StopBitsCbo},
                                                   {"Parity:", ParityCbo}};
  int row = 0;
  // The caption and its field share a row, as row moves on only with the second call. After the
  // five pairs it is 5, the row for the two port buttons.
  for (const auto& [caption, widget] : rows) {
    portGrid->addWidget(new QLabel(caption, port), row, 0);
    portGrid->addWidget(widget, row++, 1);
  }
  OpenBtn = NewButton("OpenBtn", "Open Port", port);
  CloseBtn = NewButton("CloseBtn", "Close Port", port);
  portGrid->addWidget(OpenBtn, row, 0);
  portGrid->addWidget(CloseBtn, row, 1);
  settings->addWidget(port);
  auto* sum = new QGroupBox("Check Sum", this);
  auto* sumGrid = new QGridLayout(sum);
  // SendData casts the index of this list to TCheckSumType, so the entries must keep the order of
  // that enumeration.
  CSType = NewList("CSType", {"None", "Add", "CRC-CCITT (OLD)", "CRC-CCITT "}, 0, sum);
  CSStartValue = NewList("CSStartValue", {"0x0", "0x1D0F", "0xFFFF"}, 0, sum);
  sumGrid->addWidget(new QLabel("Type:", sum), 0, 0);
  sumGrid->addWidget(CSType, 0, 1);
  sumGrid->addWidget(new QLabel("Start Value:", sum), 1, 0);
  sumGrid->addWidget(CSStartValue, 1, 1);
  sumGrid->setRowStretch(2, 1);
  settings->addWidget(sum);
  layout->addLayout(settings);

  LogMemo = Named(new TLogMemo(this), "LogMemo");
  LogMemo->setReadOnly(true);
  LogMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  layout->addWidget(LogMemo, 1);
  auto* bottom = new QHBoxLayout;
  auto* clear = NewButton("ClearBtn", "Clear", this);
  auto* save = NewButton("SaveBtn", "Save", this);
  bottom->addStretch(1);
  bottom->addWidget(clear);
  bottom->addWidget(save);
  bottom->addStretch(1);
  layout->addLayout(bottom);
  resize(560, 520);

  ShowPortState(false);
  connect(OpenBtn, &QPushButton::clicked, this, [this] { OpenPort(); });
  connect(CloseBtn, &QPushButton::clicked, this, [this] { ClosePort(); });
  connect(SendBtn, &QPushButton::clicked, this, [this] { SendData(); });
  // Enter works even while the Send button is disabled; SendData then returns at its test for a
  // driver.
  connect(Edit1, &QLineEdit::returnPressed, this, [this] { SendData(); });
  connect(toData, &QPushButton::clicked, this, [this] { MessageToData(); });
  connect(clearMsg, &QPushButton::clicked, MessageEdt, &QLineEdit::clear);
  connect(clear, &QPushButton::clicked, LogMemo, &QPlainTextEdit::clear);
  connect(save, &QPushButton::clicked, this, [this] { SaveLog(); });
}

// Closes an open port while RxBuffer and FMainThread, which the trigger uses, still exist.
TCommTestForm::~TCommTestForm() {
  if (FCommDriver) FCommDriver->Close();
}

// Fills the port list anew at each show, since ports may have come, gone or been taken while the
// window was hidden.
void TCommTestForm::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  UpdatePortList();
}

void TCommTestForm::UpdatePortList() {
  AddListedSerialPorts(FServer, ProgramRegistry.get(), DriveDefaultBaud);
  PortCbo->clear();
  for (int i = 0; i < FServer.GetPortCount(); ++i) {
    const AnsiString name = FServer.GetPortName(i);
    // While this window holds a port, that port would not test as free, so it is matched by name
    // and is the one entry listed. Without a driver the free serial ports are listed.
    if (FServer.GetPortType(name) == "RS" && (FCommDriver ? name == FCommDriver->PortIdent() : SerialPortIsFree(name)))
      PortCbo->addItem(QString::fromStdString(name));
  }
  // On an empty list this leaves nothing chosen.
  PortCbo->setCurrentIndex(0);
}

void TCommTestForm::ShowPortState(bool Open) {
  OpenBtn->setEnabled(!Open);
  CloseBtn->setEnabled(Open);
  SendBtn->setEnabled(Open);
}

void TCommTestForm::Log(const QString& Line) { LogMemo->appendPlainText(Line); }

// The driver stays in a local variable until Open succeeds. After a failure FCommDriver is still
// null and the buttons are unchanged, so the user can pick another port and try again.
void TCommTestForm::OpenPort() {
  if (FCommDriver) return;
  auto driver = CommPortManager()->CreateCommDriver();
  const AnsiString port = PortCbo->currentText().toStdString();
  try {
    driver->SetPortIdent(port);
    driver->SetBaudRate(BaudRateCbo->currentText().toUInt());
    driver->SetDataBits(8);
    // The driver takes 2 for two stop bits and 0 for the entry "1".
    driver->SetStopBits(StopBitsCbo->currentText() == "2" ? 2 : 0);
    driver->SetParity(ParityCbo->currentIndex() == 1 ? cpEven : ParityCbo->currentIndex() == 2 ? cpOdd : cpNone);
    driver->Open();
  } catch (const std::exception& e) {
    MessageDlg(Utf8ToWide(e.what()), mtError, MsgDlgButton(mbOK));
    return;
  }
  FCommDriver = std::move(driver);
  // The trigger runs on the receive thread: the bytes go to the log through the event
  // loop, in the order they came.
  FCommDriver->SetOnTrigger([this](TCommDriver* Driver) {
    // The bytes are turned into a text of their own here, because the wait below hands the same
    // buffer out again before the GUI thread gets to the text.
    const QString text = QString::fromStdString(
        StrToBuf(std::string_view(reinterpret_cast<const char*>(RxBuffer), Driver->RxBufCount())));
    FMainThread.Post([this, text] { Received(text); });
    // Asks for the next bytes; without it the log would get no more after this trigger. It must
    // follow the conversion above.
    Driver->WaitForCharCount(RxBuffer, 1);
  });
  Log("Port " + QString::fromStdString(port) + " opened.");
  ShowPortState(true);
  // The first wait starts the chain that the trigger then keeps going, so the trigger has to be
  // set before it.
  FCommDriver->WaitForCharCount(RxBuffer, 1);
}

void TCommTestForm::ClosePort() {
  if (!FCommDriver) return;
  FCommDriver->Close();
  // The name comes from the driver, so it is read before the reset.
  Log("Port " + QString::fromStdString(FCommDriver->PortIdent()) + " closed.");
  FCommDriver.reset();
  ShowPortState(false);
}

// Bytes of one reply may come in several pieces. The first piece after a send starts an "Rx: "
// line and clears NewLine; the next ones are added to its end. With pieces A and B the log shows
// "Rx: A", then "Rx: AB". A log just cleared starts a line as well.
void TCommTestForm::Received(const QString& Text) {
  if (NewLine || LogMemo->document()->isEmpty()) {
    Log("Rx: " + Text);
    NewLine = false;
    return;
  }
  // A cursor of its own writes at the end without moving the user's cursor or selection, and works
  // while the log is read-only.
  QTextCursor end(LogMemo->document());
  end.movePosition(QTextCursor::End);
  end.insertText(Text);
}

void TCommTestForm::SendData() {
  if (!FCommDriver) return;
  // The data field holds the bytes as text; the checksum is worked out over the converted bytes,
  // not over the characters.
  const std::string bytes = BufToStr(Edit1->text().toStdString());
  const auto type = static_cast<TCheckSumType>(CSType->currentIndex());
  // Read with base 16, which accepts the "0x" in front: "0x1D0F" gives 7439.
  const auto start = static_cast<std::uint16_t>(CSStartValue->currentText().toUInt(nullptr, 16));
  const TCheckSumFrame frame = InsertCheckSum(type, start, bytes);
  // With no bytes to send, nothing goes out and nothing is logged.
  if (frame.Bytes.empty()) return;
  QString display = Edit1->text();
  // The data field doesn't hold the checksum, so its text is added for the log line only.
  if (type != cstNone) display += QString::fromStdString(CheckSumText(type, frame.Register));
  try {
    FCommDriver->SendBuffer(frame.Bytes.data(), static_cast<int>(frame.Bytes.size()));
  } catch (const std::exception& e) {
    MessageDlg(Utf8ToWide(e.what()), mtError, MsgDlgButton(mbOK));
    return;
  }
  // Set only after the send went through: the reply then starts its own line below "Tx: ". A
  // failed send returns above and leaves the log as it was.
  NewLine = true;
  Log("Tx: " + display);
}

void TCommTestForm::MessageToData() {
  if (MessageEdt->text().isEmpty()) return;
  // The vt:: is needed, as the method's own name hides the free function that does the conversion.
  Edit1->setText(QString::fromStdString(vt::MessageToData(MessageEdt->text().toStdString())));
}

void TCommTestForm::SaveLog() {
  if (LogMemo->document()->isEmpty()) return;
  const std::u16string name = ExecuteSaveDialog(u"QelRS Debug(*.txt)|*.txt", u".txt");
  // An empty name means that no file was chosen.
  if (name.empty()) return;
  try {
    // The memo's text has no line end after its last line, so one is added.
    WriteFileAtomically(WideToPath(name), (LogMemo->toPlainText() + '\n').toStdString());
  } catch (const std::exception& e) {
    MessageDlg(Utf8ToWide(e.what()), mtError, MsgDlgButton(mbOK));
  }
}

}  // namespace vt
