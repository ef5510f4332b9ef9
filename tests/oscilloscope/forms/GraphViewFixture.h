// The graph window of a drive logged in to drivesim over loopback UDP, shown in the device
// view tests' host window offscreen with the bundled units and tool bar images; controls
// are found by object name.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FileText.h"
#include "Launcher.h"
#include "OsciDriveFixture.h"
#include "StorageFixture.h"
#include "ViewHostWindow.h"
#include "oscilloscope/forms/OsciGraphView.h"
#include "oscilloscope/forms/OsciSetView.h"
#include "parameters/units/UnitManager.h"
#include "runtime/pagelayout/PlotBox.h"
#include "runtime/pagelayout/TextBox.h"
#include "ui/ImageList.h"

namespace vt {

class GraphViewFixture : public ::OsciDriveFixture {
 protected:
  // The bundled units (the time axis in "ms") and tool bar images, as the program has them.
  void SetUp() override {
    OsciDriveFixture::SetUp();
    const std::string units = FileText(std::filesystem::path(VT_DATA_DIR) / "Archives" / "UnitService" / "Units.stx");
    WriteFile("Archives\\UnitService.sla", vt::test::ArchiveEntryBytes("Units.stx", units));
    Units.Initialize("archive://Archives\\UnitService\\Units.stx");
    LoadNumberedImages(*DeviceManager()->ModelManager().ImageList(), std::filesystem::path(VT_DATA_DIR) / "Images", 32);
    InstallOscilloscopeViews(&Units);
  }
  void TearDown() override {
    if (Host) Host->Close();
    Host.reset();
    RemoveOscilloscopeViews();
    OsciDriveFixture::TearDown();
    Sim.reset();
  }
  // A drive on loopback UDP logged in, the graph of its "Default" shown: View, Client.
  bool ShowDefaultOverUdp() {
    Sim = std::make_unique<drivesim::TDriveSim>(std::vector<std::string>{"--udp4"});
    View = Show(*Sim);
    if (!View) return false;
    Client = Service->GetClient(0);
    return Client != nullptr;
  }
  // The drive logged in, the graph of its recording Name shown.
  TOsciGraphView* Show(const drivesim::TDriveSim& Sim, const std::string& Name = "Default") {
    return Show(LoginDevice(Udp4Link(Sim)), Name);
  }
  // The graph of Device's recording Name shown.
  TOsciGraphView* Show(TDevice* device, const std::string& Name) {
    Service = device->Sibling<TOsciService>("OsciService");
    if (!Service) return nullptr;
    Host = std::make_unique<TViewHostWindow>(&DeviceManager()->ModelManager());
    Host->resize(1461, 860);
    Host->show();
    AddToProjectTree(*device);
    Steps(6);
    Host->Select("Project:\\\\" + device->GetDevicePath() + "\\Oscilloscopes\\" + Name);
    for (const auto& form : Host->FormList)
      if (auto* view = dynamic_cast<TOsciGraphView*>(form.get())) return view;
    return nullptr;
  }
  // Clicks the tool bar's Button, which opens the settings dialog; While runs in it, and
  // Cancel leaves it unless While closed it.
  void OpenSetView(const char* Button, const std::function<void(TOsciSetView&)>& While) {
    bool ran = false;
    QTimer::singleShot(0, [&] {
      TOsciSetView& dialog = OsciSetView(nullptr);
      EXPECT_TRUE(dialog.isVisible());
      dialog.activateWindow();
      QApplication::processEvents();
      While(dialog);
      ran = true;
      if (dialog.isVisible()) dialog.reject();
    });
    Find<QToolButton>(Button)->click();
    EXPECT_TRUE(ran);
  }
  // Types Text into the edit on its page and leaves it with Enter, which checks the entry.
  static void Enter(QLineEdit* Edit, const QString& Text) {
    auto& dialog = dynamic_cast<TOsciSetView&>(*Edit->window());
    for (QWidget* page : {dialog.General, dialog.Trigger, dialog.Advanced})
      if (page->isAncestorOf(Edit)) dialog.PageControl->setCurrentWidget(page);
    Edit->setFocus();
    Edit->setText(Text);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(Edit, &enter);
    QApplication::processEvents();
  }
  // Picks the entry at Index as a user does.
  static void ChooseAt(QComboBox* List, int Index) {
    List->setCurrentIndex(Index);
    emit List->activated(Index);
  }
  static void Choose(QComboBox* List, const QString& Text) {
    const int index = List->findText(Text);
    ASSERT_GE(index, 0) << Text.toStdString();
    ChooseAt(List, index);
  }
  template <class T>
  static T* In(TOsciSetView& Dialog, const char* Name) {
    T* control = Dialog.findChild<T*>(Name);
    EXPECT_NE(control, nullptr) << Name;
    return control;
  }
  template <class T>
  T* Find(const char* Name) const {
    return Host->findChild<T*>(Name);
  }
  // Answer runs on the next modal dialog once it shows (a request's dialog shows in a
  // step of the service's provider).
  static void WhenModal(std::function<void(QWidget*)> Answer) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, Answer] {
      if (QWidget* dialog = QApplication::activeModalWidget(); dialog && dialog->isVisible()) {
        poll->stop();
        poll->deleteLater();
        Answer(dialog);
      }
    });
    poll->start(5);
  }
  static int StartImage(const TOsciGraphView& View) { return View.StartStopAct->property("ImageIndex").toInt(); }
  // Clicks the start button and steps until the recording has ended.
  void Record(TOsciClient& Client) {
    Find<QToolButton>("StartAbortTtb")->click();
    ASSERT_TRUE(StepUntil([&] { return Client.ClientState == csReady && !Client.IsCurrentClient(); }));
    Steps(4);
  }
  // Pixels of the plot near the colour of a graph (its pen is smoothed).
  static int PixelsOf(const QImage& Image, TColor Color) {
    const QColor wanted = ColorToQColor(Color);
    int count = 0;
    for (int y = 0; y < Image.height(); ++y)
      for (int x = 0; x < Image.width(); ++x) {
        const QColor pixel(Image.pixel(x, y));
        count += std::abs(pixel.red() - wanted.red()) + std::abs(pixel.green() - wanted.green()) +
                     std::abs(pixel.blue() - wanted.blue()) < 60;
      }
    return count;
  }

  // The settings box as lines: a table row's cells joined by "|", a cell's words and the
  // box's own words by blanks.
  static std::vector<std::string> SettingsLines(const TOsciGraphView& View) {
    std::vector<std::string> lines(1);
    const auto words = [](const TPLClipBox& Box) {
      std::string text;
      for (int i = 0; i < Box.FItems->GetCount(); ++i)
        if (const auto* word = dynamic_cast<const TPLText*>(Box.FItems->Item(i)))
          text += (text.empty() ? "" : " ") + word->FText;
      return text;
    };
    const TPLCollection& items = *View.Settingsbox->FItems;
    bool cells = false;
    for (int i = 0; i < items.GetCount(); ++i) {
      const TPLObject* item = items.Item(i);
      std::string& line = lines.back();
      if (dynamic_cast<const TPLLineBreak*>(item)) {
        lines.emplace_back();
        cells = false;
      } else if (const auto* cell = dynamic_cast<const TPLTextBox*>(item)) {
        line += (cells ? "|" : "") + words(*cell);
        cells = true;
      } else if (const auto* word = dynamic_cast<const TPLText*>(item)) {
        line += (line.empty() ? "" : " ") + word->FText;
      }
    }
    return lines;
  }

  TUnitManager Units;
  std::unique_ptr<TViewHostWindow> Host;
  TOsciService* Service = nullptr;
  std::unique_ptr<drivesim::TDriveSim> Sim;
  TOsciGraphView* View = nullptr;
  TOsciClient* Client = nullptr;
};

}  // namespace vt
