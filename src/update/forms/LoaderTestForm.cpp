// The loader test window; see LoaderTestForm.h.
#include "update/forms/LoaderTestForm.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>

#include "devices/DeviceManager.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/OpenDialog.h"
#include "platform/TextConversion.h"
#include "runtime/objects/SoleInstance.h"

namespace vt {

namespace {

// Loads a hex file into a device through its loader service, as a job cut into steps. Connect
// attaches the client to the service, and Load opens the file in two readers and starts the job,
// whose steps arrive in HexLoadCallback. The reader Check first runs through the whole file, so a
// format error is found before any block is sent; only then does F supply the data. Checked,
// PluginSelected and LastBlockSent hold the job's place between steps.
constexpr char HexFilter[] = "Hex-File (*.h86)|*.h86|all files (*.*)|*.*";

}  // namespace

TLoaderTestForm::TLoaderTestForm() {
  setObjectName("LoaderTestForm");
  setWindowTitle("LoaderTestForm");
  setWindowFlag(Qt::Window);
  auto* grid = new QGridLayout(this);
  const auto add = [](auto* Widget, const char* Name) {
    Widget->setObjectName(Name);
    return Widget;
  };
  Edit1 = add(new QLineEdit("DUR1", this), "Edit1");
  BtConnect = add(new QPushButton("Connect", this), "BtConnect");
  EdFileName = add(new QLineEdit(this), "EdFileName");
  BtBrowse = add(new QPushButton("Browse...", this), "BtBrowse");
  BtLoad = add(new QPushButton("Load", this), "BtLoad");
  // Loading stays disabled until BtConnectClick has attached a service.
  BtLoad->setEnabled(false);
  EdFileName->setMinimumWidth(260);
  grid->addWidget(new QLabel("Device:", this), 0, 0);
  grid->addWidget(Edit1, 0, 1);
  grid->addWidget(BtConnect, 0, 2);
  grid->addWidget(new QLabel("File Name:", this), 1, 0);
  grid->addWidget(EdFileName, 1, 1);
  grid->addWidget(BtBrowse, 1, 2);
  grid->addWidget(BtLoad, 2, 2);
  connect(BtConnect, &QPushButton::clicked, this, [this] { BtConnectClick(); });
  connect(BtBrowse, &QPushButton::clicked, this, [this] { BtBrowseClick(); });
  connect(BtLoad, &QPushButton::clicked, this, [this] { BtLoadClick(); });
}

// The buttons change only after the connection, so an exception for a missing service leaves
// Connect usable for another try. The client is made once and kept for later connections.
void TLoaderTestForm::BtConnectClick() {
  if (!LoaderClient) LoaderClient = std::make_unique<TLoaderClient>();
  const AnsiString device = QStringToAnsi(Edit1->text());
  auto* service = dynamic_cast<TLoaderService*>(DeviceManager()->GetService(device, "LoaderService"));
  if (!service) throw Exception(Format("TLoaderTestForm.BtConnectClick: device '%s' has no loader service", device));
  LoaderClient->Connect(service);
  BtConnect->setEnabled(false);
  BtLoad->setEnabled(true);
}

void TLoaderTestForm::BtBrowseClick() {
  const std::u16string file = ExecuteOpenDialog(Utf8ToWide(HexFilter));
  // An empty result keeps the name already entered.
  if (!file.empty()) EdFileName->setText(ToQString(file));
}

void TLoaderTestForm::BtLoadClick() {
  const QString file = EdFileName->text();
  if (!QFileInfo(file).isFile())
    throw Exception(Format("file with name '%s' doesn't exist", QStringToAnsi(file)));
  // A device that logged out took its service along: the window may connect again.
  if (LoaderClient && !LoaderClient->LoaderService()) {
    BtConnect->setEnabled(true);
    BtLoad->setEnabled(false);
  }
  // Tested before the readers and flags are touched, so a client that is not ready gets a beep and
  // nothing else changes.
  if (!LoaderClient || LoaderClient->ClientState() != lcsReady) return Beep();
  if (!F.Open(file) || !Check.Open(file))
    throw Exception(Format("file with name '%s' can't be opened", QStringToAnsi(file)));
  LoaderClient->FCaption = "Load Hex-File";
  // A successful job leaves all three flags true. Without this reset the next job would skip the
  // check and, with LastBlockSent still set, finish without sending a block.
  PluginSelected = false;
  LastBlockSent = false;
  Checked = false;
  // The callback holds this window's pointer, so the window must outlive the job.
  LoaderClient->Execute([this](TLoaderClient* Sender) { HexLoadCallback(Sender); });
  Counter = 1;
}

void TLoaderTestForm::EndJob(TLoaderClient* Sender, const char* LogLine) {
  F.Close();
  Check.Close();
  Sender->AddLogText(LogLine);
}

// Runs one step of the job. The order of the tests matters: an abort request wins over everything,
// the check must be complete before the plug-in is chosen, and the finish is tested before another
// record is read.
void TLoaderTestForm::HexLoadCallback(TLoaderClient* Sender) {
  if (Sender->FAbortRequest) {
    Sender->Abort();
    return EndJob(Sender, "file loading aborted by user.");
  }
  if (!Checked) return CheckAhead(Sender);
  if (!PluginSelected) {
    Sender->SetPlugin("WriteFlash");
    PluginSelected = true;
  }
  // Reached only once the drive took the last block: a refused one ends the job before.
  if (LastBlockSent) {
    Sender->Finish();
    return EndJob(Sender, "file successfully loaded.");
  }
  THexRecordType record;
  // Counter counts records, not steps: an address record followed by data shows "Line Nr. 1" and
  // then "Line Nr. 2" within one step.
  do {  // address records are taken within the same step
    record = F.GetNextHexLine();
    Sender->SetActionText("Line Nr. " + std::to_string(Counter++));
    Sender->SetProgress(F.Progress());
  } while (record == hrtOffset);
  switch (record) {
    case hrtData:
      return Sender->PluginData(F.Address(), F.Buffer().data(), static_cast<std::uint32_t>(F.Buffer().size()), false);
    case hrtEndOfFile:
      // The last, partial block goes first, and the job waits for the drive's answer.
      LastBlockSent = true;
      // Sends no bytes, only the closing mark; the step after it finishes the job.
      return Sender->PluginData(F.Address(), F.Buffer().data(), 0, true);
    default:
      Sender->Abort();
      return EndJob(Sender, "format error in hex file.");
  }
}

// Reads a limited number of records per step, so that an abort request is noticed between steps.
// With a limit of 1000, a file of 2500 records would take three steps.
void TLoaderTestForm::CheckAhead(TLoaderClient* Sender) {
  for (int i = 0; i < HexCheckRecordsPerStep && !Checked; ++i) {
    const THexRecordType record = Check.GetNextHexLine();
    if (record == hrtError) {
      Sender->Abort();
      return EndJob(Sender, "format error in hex file.");
    }
    Checked = record == hrtEndOfFile;
  }
  Sender->Skip();  // the next step reads on, or sends the first record
}

TLoaderTestForm& LoaderTestForm() {
  return MadeSoleInstance<TLoaderTestForm>();
}

// References obtained from LoaderTestForm earlier must not be used after this.
void FreeLoaderTestForm() { SoleInstance<TLoaderTestForm>().reset(); }

}  // namespace vt
