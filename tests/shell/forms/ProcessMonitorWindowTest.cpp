// The whole program in a child process of the test, offscreen, on a drive with the
// process-monitor application: the commander's Tools ▸ Process Monitor reads the curve
// block of the drive's protocol, the variables and the windows, draws them with the side
// the drive reported violated in red; the window boxes follow the drive and the user;
// "Set to Win" writes the edited window, a limit typed in user units as its raw value; a
// hidden window drops the curve read's answer.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ChildProgram.h"
#include "Launcher.h"
#include "logs/forms/ProcMonitForm.h"

using namespace vt;
using namespace vt::test;

namespace {

TProcMonitForm* ShownMonitor() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* form = dynamic_cast<TProcMonitForm*>(w); form && form->isVisible()) return form;
  return nullptr;
}

bool Idle(const TProcMonitForm* Form) {
  return Form && Form->ProcMonitState() == TProcMonitForm::stIdle && Form->AutoScaleBtn->isEnabled();
}

// Whether the graph holds the colour on the window's bottom side, a little right of its
// left corner.
bool BottomSideIs(const TProcMonitForm& Form, const TProcMonWindow& Window, QRgb Colour) {
  const TProcMonMapping& m = Form.Mapping();
  const int x = (m.PixelX(Window.MinX) + m.PixelX(Window.MaxX)) / 2, y = m.PixelY(Window.MinY);
  return Form.GraphBmp().pixel(x, y) == Colour;
}

// A mouse event on the graph at pixel (X, Y), as the user's mouse sends it.
void Mouse(TProcMonitForm& Form, QEvent::Type Type, int X, int Y) {
  const QPointF at(X, Y);
  const Qt::MouseButton button = Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  const Qt::MouseButtons held = Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(Type, at, Form.GraphPaintBox->mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(Form.GraphPaintBox, &event);
}

bool MonitorOpened(TChildProgram& Run) {
  TTreeAppForm* commander = TheCommander();
  if (!commander || !Run.Ready("Box1")) return false;
  TDevice* box = DeviceManager()->GetDevice("Box1");
  return ProcessMonitorApplies(*box) && Trigger("ProcMonAct", "Box1");
}

// Protocol A0h: the short block; the load reaches idle with window 2's bottom red, the
// boxes follow the drive and the user, "Set to Win" writes window 5, its Max X typed in
// millimetres as the raw value.
int MonitorTheLastCurve() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim sim({DrivePty(dir), "--user-password=",
                           "--firmware=procmon", "--protocol=0xA0", "--command-set=3"});
  TChildProgram run(home, dir, program);
  int draws = 0;
  run.Drive([&] {
    TProcMonitForm* form = ShownMonitor();
    switch (run.Step) {
      case 1:
        if (MonitorOpened(run)) ++run.Step;
        return;
      case 2: {
        if (!Idle(form)) return;
        Screenshot(form, "ProcessMonitor.png");
        ++run.Step;
        const TProcMonCurve& curve = *form->Curve();
        const TProcMonWindowList& windows = *form->WindowList();
        if (curve.Count() != 2000 || form->CurveLength() != 1500 || windows.WinCount() != 2) run.Finish(run.Step);
        ++run.Step;
        // Window 1 passed, window 2 left through the bottom where only the top is allowed.
        if (windows.GetWinNr(0) != 1 || windows.GetWindowPos(0)->ErrorSides != 0 ||
            windows.GetWindowPos(1)->ErrorSides != 4 || windows.GetWindowPos(1)->WinExit != 8)
          run.Finish(run.Step);
        ++run.Step;
        if (!BottomSideIs(*form, *windows.GetWindowPos(1), qRgb(255, 0, 0)) ||
            !BottomSideIs(*form, *windows.GetWindowPos(0), qRgb(0, 0, 255)))
          run.Finish(run.Step);
        ++run.Step;
        if (!form->WCheckBox[0]->isChecked() || !form->WCheckBox[1]->isChecked() || form->WCheckBox[2]->isEnabled())
          run.Finish(run.Step);
        // The cursor finds the end of the stroke, 50 mm (raw 50000) at 2600 mA.
        const TProcMonMapping& m = form->Mapping();
        Mouse(*form, QEvent::MouseMove, m.PixelX(49990), m.PixelY(2590));
        ++run.Step;
        if (!form->XValueEdit->text().startsWith("50000 (") || !form->YValueEdit->text().startsWith("2600 (") ||
            !form->XValueEdit->text().endsWith("mm)"))
          run.Finish(run.Step);
        // A zoom box around window 2.
        const TProcMonWindow& second = *windows.GetWindowPos(1);
        form->ZoomBoxRadio->setChecked(true);
        Mouse(*form, QEvent::MouseButtonPress, m.PixelX(second.MinX), m.PixelY(second.MaxY));
        Mouse(*form, QEvent::MouseMove, m.PixelX(second.MaxX), m.PixelY(second.MinY));
        Mouse(*form, QEvent::MouseButtonRelease, m.PixelX(second.MaxX), m.PixelY(second.MinY));
        draws = form->DrawCount();
        run.Step = 20;
        return;
      }
      case 20: {
        if (!Idle(form) || form->DrawCount() == draws) return;
        Screenshot(form, "ProcessMonitorZoomed.png");
        ++run.Step;
        // The box fills the area: window 2's left edge at column 10.
        const TProcMonWindow& second = *form->WindowList()->GetWindowPos(1);
        if (std::abs(form->Mapping().PixelX(second.MinX) - 10) > 2) run.Finish(run.Step);
        form->AutoScaleBtn->click();
        draws = form->DrawCount();
        ++run.Step;
        return;
      }
      case 22: {
        if (!Idle(form) || form->DrawCount() == draws) return;
        ++run.Step;
        if (form->Mapping().MinX != 0 || form->Mapping().OffsetY != 0) run.Finish(run.Step);
        form->CursorRadio->setChecked(true);
        // The user hides window 1; the drive makes window 2 inactive; the windows are
        // read again.
        form->WCheckBox[0]->click();
        sim.Set("change=0x3040:0");
        draws = form->DrawCount();
        run.Step = 7;
        return;
      }
      case 7:
        if (!Idle(form) || form->DrawCount() == draws) return;
        form->RefreshWinBtn->click();
        draws = form->DrawCount();
        ++run.Step;
        return;
      case 8:
        if (!Idle(form) || form->DrawCount() == draws) return;
        ++run.Step;
        if (form->WCheckBox[0]->isChecked() || !form->WCheckBox[0]->isEnabled() || form->WCheckBox[1]->isEnabled() ||
            form->WCheckBox[1]->isChecked())
          run.Finish(run.Step);
        // Window 5 (index 4) edited and written; Min X = Max X is refused first.
        form->NewWinRadio->setChecked(true);
        form->WinNrComboBox->setCurrentIndex(4);
        emit form->WinNrComboBox->activated(4);
        // Texts that are no numbers are refused with their messages: Max Y resets only its
        // raw edit, Min Y both.
        {
          std::vector<std::string> shown;
          SetShowMessageHandler([&](const std::u16string& Text) { shown.push_back(WideToUtf8(Text)); });
          form->MaxYScaledEdit->setText("7");
          form->MaxYEdit->setText("1.5");
          emit form->MaxYEdit->editingFinished();
          form->MinYScaledEdit->setText("7");
          form->MinYEdit->setText("x");
          emit form->MinYEdit->editingFinished();
          SetShowMessageHandler(nullptr);
          ++run.Step;
          if (shown != std::vector<std::string>{"The value in Max Y is not allowed, it should be an integer number.",
                                                "The value in Min Y is not allowed, it should be an integer number."} ||
              form->MaxYEdit->text() != "0" || form->MaxYScaledEdit->text() != "7" || form->MinYEdit->text() != "0" ||
              form->MinYScaledEdit->text() != "0")
            run.Finish(run.Step);
        }
        form->ActiveCheckBox->setChecked(true);
        form->EntryCheckBox[0]->setChecked(true);
        form->ExitCheckBox[3]->setChecked(true);
        for (auto [edit, text] : {std::pair{form->MinXEdit, "100"}, {form->MaxXEdit, "100"}, {form->MinYEdit, "-5"},
                                  {form->MaxYEdit, "20"}})
          edit->setText(text);
        form->SetWinBtn->click();
        ++run.Step;
        if (run.Errors != std::vector<std::string>{"Min X >= Max X this setup is not possible."}) run.Finish(run.Step);
        if (!Screenshot(form, "ProcessMonitorEditor.png").empty()) run.Finish(70);
        form->MaxXEdit->setText("200");
        form->SetWinBtn->click();
        ++run.Step;
        if (form->SetWinBtn->isEnabled()) run.Finish(run.Step);  // busy until the write has ended
        return;
      case 12: {
        bool written = false, segment = false;
        for (const std::string& line : sim.LogLines()) {
          const bool set = line.find(" in: 89 ") != std::string::npos;
          written |= set && line.find(" 7D 30 14 00 00 00") != std::string::npos;
          segment |= set && line.find(" 71 30") != std::string::npos;
        }
        // Written, and the write's transaction over: the button takes a click again.
        if (!written || !form->SetWinBtn->isEnabled()) return;
        ++run.Step;
        if (segment) run.Finish(run.Step);
        sim.Set("values=1");
        std::string active, minY;
        for (const std::string& line : sim.LogLines()) {
          if (line.find("value 3070 working:") != std::string::npos) active = line.substr(line.find(':') + 1);
          if (line.find("value 307C working:") != std::string::npos) minY = line.substr(line.find(':') + 1);
        }
        ++run.Step;
        if (active != " 01 00" || minY != " FB FF FF FF" || run.Errors.size() != 1) run.Finish(run.Step);
        // Max X typed in millimetres, and the window written before the edit is left.
        form->ShowScaledCheckBox->setChecked(true);
        form->MaxXScaledEdit->clear();
        QTest::keyClicks(form->MaxXScaledEdit, "3.25");
        form->SetWinBtn->click();
        run.Step = 30;
        return;
      }
      case 30: {
        // The second write of Max X: 3.25 mm of 0.1 um, raw 32500 (7EF4h).
        std::vector<std::string> maxX;
        for (const std::string& line : sim.LogLines())
          if (line.find(" in: 89 ") != std::string::npos && line.find(" 7B 30 ") != std::string::npos)
            maxX.push_back(line);
        if (maxX.size() < 2 || !run.Settled()) return;
        const bool raw = maxX.back().find(" 7B 30 F4 7E 00 00") != std::string::npos;
        run.Finish(raw && form->MaxXEdit->text() == "32500" && run.Errors.size() == 1 ? 0 : 100 + run.Step);
      }
    }
  });
}

TEST(ProcessMonitorWindow, MonitorsTheLastCurveAndWritesAWindow) {
  ExpectChildPasses(MonitorTheLastCurve);
}

// Protocol 90h: the long block of 8000 points; a window hidden while the block is read
// drops the answer, and the next showing reads it again; a resize while loading draws
// once more after the sequence; a failed window without a side outside the allowed ones
// is marked on all four; a failed read is said once and leaves the buttons usable.
int ReadTheLongBlock() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim sim({DrivePty(dir), "--user-password=",
                           "--firmware=procmon", "--protocol=0x90", "--command-set=3", "--baud=115200"});
  TChildProgram run(home, dir, program);
  bool resized = false;
  int before = 0;
  run.Drive([&] {
    TProcMonitForm* form = ShownMonitor();
    switch (run.Step) {
      case 1:
        if (MonitorOpened(run)) ++run.Step;
        return;
      case 2:
        // Hidden while the block is on its way.
        if (!form || form->ProcMonitState() != TProcMonitForm::stWaitforCurve) return;
        form->CloseBtn->click();
        ++run.Step;
        return;
      case 3:
        if (ShownMonitor() || ProcMonitForm().ProcMonitState() != TProcMonitForm::stTerminate) run.Finish(run.Step);
        if (MonitorOpened(run)) ++run.Step;
        return;
      case 4:
        // Resized while loading: drawn once by the sequence and once more after it.
        if (form && !resized && form->ProcMonitState() == TProcMonitForm::stWaitforCurve) {
          resized = true;
          before = form->DrawCount();
          form->resize(form->width() + 40, form->height() + 20);
        }
        if (!resized || !Idle(form) || form->DrawCount() < before + 2 || !run.Settled()) return;
        ++run.Step;
        if (form->Curve()->Count() != 8000 || !run.Errors.empty() || form->DrawCount() != before + 2 ||
            form->GraphBmp().width() != form->GraphPaintBox->width())
          run.Finish(run.Step);
        // Window 1 failed too, its curve in at the left and out at the right as allowed:
        // no side outside the allowed ones, so all four are marked.
        sim.Set("change=0x3623:3");
        sim.Set("change=0x3700:0x21");
        form->CloseBtn->click();
        ++run.Step;
        return;
      case 6:
        if (MonitorOpened(run)) ++run.Step;
        return;
      case 7: {
        if (!Idle(form)) return;
        ++run.Step;
        const TProcMonWindowList& windows = *form->WindowList();
        if (windows.WinCount() != 2 || windows.GetWindowPos(0)->ErrorSides != 255 ||
            windows.GetWindowPos(1)->ErrorSides != 4)
          run.Finish(run.Step);
        // The next read fails.
        sim.Set("fail-blocks=0x88060000:1");
        form->CloseBtn->click();
        run.Step = 9;
        return;
      }
      case 9:
        if (MonitorOpened(run)) ++run.Step;
        return;
      case 10:
        if (run.Errors.empty()) return;
        ++run.Step;
        if (run.Errors != std::vector<std::string>{"Error by reading Curvedata"} || !Idle(form))
          run.Finish(run.Step);
        run.Finish(0);
    }
  });
}

TEST(ProcessMonitorWindow, ReadsTheLongBlockAndDropsAHiddenWindowsAnswer) {
  ExpectChildPasses(ReadTheLongBlock);
}

}  // namespace
