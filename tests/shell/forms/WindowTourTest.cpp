// Every window of the whole program as a user at 1280×800 sees it, offscreen, on the drive
// of the run command (drivesim on a pseudo-terminal, logged in automatically): each page of
// the drive's tree in the commander, the control panel also in the 1280×720 a 1920×1080
// monitor at scale 1.5 leaves, each dialog or tool window the menus and the views' own
// tool bars open, with each of its tabs and each page of a wizard, the project's export
// and open dialogs, and the configuration page of a developer; and each page of the motor
// wizard on each bundled actuator file. Each is kept as a screenshot (Tour_<name>.png)
// and no text of it may be cut, nor a page or tab show nothing to set.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTreeView>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ChildProgram.h"
#include "Launcher.h"
#include "ShownWindows.h"
#include "config/forms/SaveConfigDialog.h"
#include "controlpanel/forms/CommandTableViewForm.h"
#include "curves/forms/CurveListView.h"
#include "devices/EntryTree.h"
#include "motorwizard/MotorWizardManager.h"
#include "motorwizard/forms/MotorWizardDialog.h"
#include "motorwizard/forms/SheetRows.h"
#include "motorwizard/forms/WizardDialogs.h"
#include "oscilloscope/forms/OsciGraphView.h"
#include "oscilloscope/forms/OsciItemsView.h"
#include "platform/Dialogs.h"
#include "platform/OpenDialog.h"
#include "variables/forms/ExpListView.h"
#include "variables/forms/VarAppView.h"

using namespace vt;
using namespace vt::test;

namespace {

// Ticks of 20 ms a page or window is given to fill before it is looked at.
constexpr int FillTicks = 50;
// Ticks a stop waits for its command to become enabled (an export to end first).
constexpr int EnableTicks = 500;

using TLook = std::function<std::string(QWidget*)>;

struct TStop {
  std::string Name;
  std::function<bool()> Open;  // true once it is on its way
  QSize Size{1280, 800};       // of the commander, for a page
  // What else is wrong with a window it opened, empty when nothing.
  TLook Fault = [](QWidget*) { return std::string(); };
  // Once the window is looked at: shows the next part of it (a tab, a wizard's next page)
  // and names it, to be looked at in turn; empty when all of it was seen.
  TLook Then = [](QWidget*) { return std::string(); };
  // The window to look at when it was open before the stop (a wizard given another
  // file); none looks at the windows the stop opened.
  std::function<QWidget*()> Window = nullptr;
};

// The path of an entry of the run command's drive.
AnsiString DevicePath(const char* Device, const char* Entry) {
  return "Project:\\\\" + DeviceManager()->GetDevice(Device)->GetModelCaption() + "\\" + Entry;
}

// A tool window opens over the commander, below its menu bar.
std::string OverTheMenuBar(QWidget* Window) {
  const TTreeAppForm* commander = TheCommander();
  const int menusEnd = commander->geometry().top() + commander->menuWidget()->height();
  return Window->geometry().top() < menusEnd ? "opens over the commander's menu bar" : "";
}

// A page scrolled sideways hides whole columns behind its scroll bar, which no cut text
// shows: the page fits the window's width.
std::string SidewaysScrolled(QWidget* Window) {
  for (const QScrollArea* area : Window->findChildren<QScrollArea*>())
    if (area->isVisible() && area->horizontalScrollBar()->isVisible())
      return area->objectName().toStdString() + " scrolls sideways";
  return "";
}

// The command table scrolled sideways hides its last columns: they all fit its width.
std::string TableScrollsSideways(QWidget* Window) {
  for (const QTreeView* list : Window->findChildren<QTreeView*>("ListView"))
    if (list->isVisible() && list->horizontalScrollBar()->isVisible())
      return list->objectName().toStdString() + " scrolls sideways";
  return "";
}

// A window stays inside the screen's available area.
std::string WiderThanTheScreen(QWidget* Window) {
  const QRect area = Window->screen()->availableGeometry();
  return Window->frameGeometry().width() > area.width() ? "is wider than the screen" : "";
}

// A shown choice of a wizard's page offers choices; the page scrolls only when the window
// could not grow any taller on its screen.
std::string EmptyChoiceOrNeedlessScroll(QWidget* Window) {
  const auto* pages = Window->findChild<QStackedWidget*>("PageControl");
  const QWidget* page = pages ? pages->currentWidget() : nullptr;
  for (const QComboBox* box : page ? page->findChildren<QComboBox*>() : QList<QComboBox*>()) {
    bool named = false;
    for (int i = 0; i < box->count(); ++i) named = named || !box->itemText(i).trimmed().isEmpty();
    if (box->isVisible() && !named) return box->objectName().toStdString() + " offers no choice";
  }
  const auto* scroll = Window->findChild<QScrollArea*>("ScrollBox1");
  const QRect area = Window->screen()->availableGeometry();
  if (scroll && scroll->verticalScrollBar()->isVisible() && Window->frameGeometry().height() < area.height())
    return "its page scrolls while the screen has room below it";
  return "";
}

// The entries of the drive's tree, depth first, as paths below the project.
void Entries(const TModelItem* Item, const AnsiString& Path, int Depth, std::vector<AnsiString>& Paths) {
  for (int i = 0; i < Item->GetChildCount(); ++i) {
    const TModelItem* child = Item->GetChild(i);
    const AnsiString path = Path + "\\" + child->Caption();
    Paths.push_back(path);
    if (Depth > 1) Entries(child, path, Depth - 1, Paths);
  }
}

std::string FileName(std::string Name) {
  for (char& c : Name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return Name;
}

// What the window's scroll areas hide below or beside their view, each kept whole for a
// person to look at (Name_content<n>.png).
void KeepScrolledContents(QWidget* Window, const std::string& Name) {
  int n = 0;
  for (const QScrollArea* area : Window->findChildren<QScrollArea*>()) {
    QWidget* content = area->widget();
    if (!area->isVisible() || !content || area->viewport()->rect().contains(QRect(QPoint(), content->size()))) continue;
    content->grab().save(QString("%1/%2_content%3.png").arg(VT_SCREENSHOT_DIR).arg(Name.c_str()).arg(++n));
  }
}

// No page of the motor wizard scrolls on the tour's 1280x800 screen: each fits the window,
// beside the other faults of its pages.
std::string WizardPageScrolls(QWidget* Window) {
  const auto* scroll = Window->findChild<QScrollArea*>("ScrollBox1");
  return scroll && scroll->verticalScrollBar()->isVisible() ? "its page scrolls at 1280x800" : "";
}

// A text of Page that names Edit: its caption in a form, or a label or button with a text
// before it on its line.
bool Captioned(QLineEdit* Edit, const QWidget* Page) {
  // The edit in its form's row, or its row with its unit.
  for (QWidget* field : {static_cast<QWidget*>(Edit), Edit->parentWidget()}) {
    const auto* form = field->parentWidget() ? qobject_cast<QFormLayout*>(field->parentWidget()->layout()) : nullptr;
    const auto* caption = form ? qobject_cast<const QLabel*>(form->labelForField(field)) : nullptr;
    if (caption && caption->isVisible() && !caption->text().trimmed().isEmpty()) return true;
  }
  const QRect edit(Edit->mapTo(Page, QPoint()), Edit->size());
  for (const QWidget* text : Page->findChildren<QWidget*>()) {
    const auto* label = qobject_cast<const QLabel*>(text);
    const auto* button = qobject_cast<const QAbstractButton*>(text);
    const QString caption = label ? label->text() : button ? button->text() : QString();
    const QRect r(text->mapTo(Page, QPoint()), text->size());
    if (text->isVisible() && !caption.trimmed().isEmpty() && r.right() < edit.left() &&
        r.center().y() >= edit.top() && r.center().y() <= edit.bottom())
      return true;
  }
  return false;
}

// A shown edit of a wizard's page, enabled or not, has a text or a caption: one with
// neither looks unfinished.
std::string BlankEdit(QWidget* Window) {
  const auto* pages = Window->findChild<QStackedWidget*>("PageControl");
  const QWidget* page = pages ? pages->currentWidget() : nullptr;
  for (QLineEdit* edit : page ? page->findChildren<QLineEdit*>() : QList<QLineEdit*>())
    if (edit->isVisible() && edit->text().isEmpty() && !Captioned(edit, page))
      return edit->objectName().toStdString() + " shows neither a text nor a caption";
  return "";
}

// The shown page of a wizard offers something to set: a page of captions alone, or of
// nothing, looks unfinished.
std::string EmptyWizardPage(QWidget* Window) {
  const auto* pages = Window->findChild<QStackedWidget*>("PageControl");
  const QWidget* page = pages ? pages->currentWidget() : nullptr;
  return page && !OffersInput(page) ? page->objectName().toStdString() + " shows nothing to set" : "";
}

// The shown tab of a window's tab pages offers something to set or read.
std::string EmptyTab(QWidget* Window) {
  const auto* tabs = Window->findChild<QTabWidget*>();
  const QWidget* page = tabs && tabs->isVisible() ? tabs->currentWidget() : nullptr;
  if (!page || OffersInput(page)) return "";
  return "its tab " + tabs->tabText(tabs->currentIndex()).remove('&').toStdString() + " shows nothing";
}

std::string WizardPageFault(QWidget* Window) {
  for (const TLook& look :
       {TLook(EmptyChoiceOrNeedlessScroll), TLook(BlankEdit), TLook(WizardPageScrolls), TLook(EmptyWizardPage)})
    if (std::string fault = look(Window); !fault.empty()) return fault;
  return "";
}

std::set<QWidget*> ShownTopLevels() {
  std::set<QWidget*> shown;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) shown.insert(w);
  return shown;
}

// Each tab of the window's first tab widget in turn, from the one it opened on.
TLook EveryTab() {
  auto seen = std::make_shared<std::set<int>>();
  return [seen](QWidget* Window) {
    auto* tabs = Window->findChild<QTabWidget*>();
    if (!tabs) return std::string();
    seen->insert(tabs->currentIndex());
    for (int i = 0; i < tabs->count(); ++i) {
      if (seen->count(i) || !tabs->isTabVisible(i) || !tabs->isTabEnabled(i)) continue;
      tabs->setCurrentIndex(i);
      seen->insert(i);
      return tabs->tabText(i).remove('&').toStdString();
    }
    return std::string();
  };
}

// A wizard's pages in turn through its button of that name, while the button is enabled
// and still says what it said on the first page (a Next that became Finish is not pressed).
TLook EveryPage(const char* Button) {
  auto caption = std::make_shared<QString>();
  return [caption, Button](QWidget* Window) {
    auto* next = Window->findChild<QPushButton*>(Button);
    if (!next) return std::string();
    if (caption->isEmpty()) *caption = next->text();
    if (!next->isEnabled() || next->text() != *caption) return std::string();
    next->click();
    const QStackedWidget* pages = Window->findChild<QStackedWidget*>();
    return pages && pages->currentWidget() ? pages->currentWidget()->objectName().toStdString() : "next";
  };
}

// Each later item of the shown combo box of that name in turn, chosen as a user does.
TLook EveryItemOf(const char* Combo) {
  return [Combo](QWidget* Window) {
    for (QComboBox* box : Window->findChildren<QComboBox*>(Combo)) {
      const int item = box->currentIndex() + 1;
      if (!box->isVisible() || item >= box->count()) continue;
      box->setCurrentIndex(item);
      emit box->activated(item);
      return box->itemText(item).toStdString();
    }
    return std::string();
  };
}

// The next page through the button of that name, then the parts Look shows.
TLook AfterNext(const char* Button, TLook Look) {
  auto pressed = std::make_shared<bool>(false);
  return [Button, Look, pressed](QWidget* Window) {
    if (*pressed) return Look(Window);
    *pressed = true;
    Window->findChild<QPushButton*>(Button)->click();
    return std::string("next");
  };
}

std::vector<TStop> PageStops() {
  std::vector<TStop> stops;
  const TModelItem* root = DeviceManager()->ModelManager().Root();
  const AnsiString device = DeviceManager()->GetDevice("Box1")->GetModelCaption();
  for (int i = 0; i < root->GetChildCount(); ++i) {
    if (root->GetChild(i)->Caption() != device) continue;
    std::vector<AnsiString> paths;
    Entries(root->GetChild(i), "Project:\\\\" + device, 2, paths);
    paths.push_back("Project:\\\\" + device + "\\Parameters\\System\\Identification");
    for (const AnsiString& path : paths) {
      stops.push_back({"Page " + path.substr(path.find('\\', 10) + 1), [path] {
                         TheCommander()->EntryManager()->SetPathStr(path);
                         return true;
                       }});
      if (path.ends_with("\\Command Table")) stops.back().Fault = TableScrollsSideways;
    }
  }
  // The variable list with its details shown: UPIDs, raw data, attributes.
  stops.push_back({"Page Variables\\Motion state with details",
                   [path = "Project:\\\\" + device + "\\Variables\\Motion state"] {
                     TheCommander()->EntryManager()->SetPathStr(path);
                     TVarAppViewForm* form = ShownIn<TVarAppViewForm>(TheCommander());
                     if (!form || !form->ListView->isVisible()) return false;
                     if (!form->HideDetails) form->ActShowDetails->trigger();
                     return true;
                   }});
  stops.push_back({"Page Control Panel at scale 1.5", [path = "Project:\\\\" + device + "\\Control Panel"] {
                     TheCommander()->EntryManager()->SetPathStr(path);
                     return true;
                   },
                   QSize(1280, 720)});
  return stops;
}

// The windows the menus open: commander actions and the Window menu's entries.
std::vector<TStop> WindowStops(TMainForm& Form) {
  std::vector<TStop> stops;
  for (const char* action : {"FindAct", "FindCapAct", "LoginAct", "ETHScanningAct", "ExportRawDataAct",
                             "Compare_Parameter1", "SetLoginTimeout1", "OpenOptionWindowMenu", "ReadDriveAct",
                             "ProcMonAct", "ObjectInspectorAct", "AboutMenuItem", "ShowSwitchIntf"})
    stops.push_back({action, [action] { return Trigger(action, "Box1"); }});
  TStop wizard{"MotorWizardAct", [] { return Trigger("MotorWizardAct", "Box1"); }};
  wizard.Then = EveryPage("BtNext");
  wizard.Fault = WizardPageFault;
  stops.push_back(wizard);
  for (const char* entry : {"&RORudi Debug Window", "&QelRS Test Tool", "&Script task manager"})
    stops.push_back({entry,
                     [&Form, entry] {
                       QAction* item = ViewEntry(Form, entry);
                       if (item) QTimer::singleShot(0, item, &QAction::trigger);
                       return item != nullptr;
                     },
                     QSize(1280, 800), OverTheMenuBar});
  return stops;
}

// The action of the view (of class T) the entry's page shows, triggered once enabled.
template <class T>
TStop ViewAction(std::string Name, const char* Entry, QAction* T::*Action, TLook Then = EveryTab()) {
  auto shown = std::make_shared<bool>(false);
  TStop stop{std::move(Name), [Entry, Action, shown] {
               TTreeAppForm* commander = TheCommander();
               // The entry chosen first: the view of another entry of its kind may show.
               if (!*shown) commander->EntryManager()->SetPathStr(DevicePath("Box1", Entry));
               *shown = true;
               T* view = ShownIn<T>(commander);
               if (!view) return false;
               commander->ActionListUpdate();
               QAction* action = view->*Action;
               if (!action->isEnabled()) return false;
               QTimer::singleShot(0, action, &QAction::trigger);
               return true;
             }};
  stop.Then = std::move(Then);
  return stop;
}

// The views' own windows: the oscilloscope's settings and display settings, a recording's
// properties, a new recording, the curve wizard with each of its types, and a new entry
// of the command table with each category.
std::vector<TStop> ViewStops() {
  std::vector<TStop> stops;
  stops.push_back(ViewAction("Oscilloscope Settings", "Oscilloscopes\\Default", &TOsciGraphView::SettingAct));
  stops.push_back(ViewAction("Display Settings", "Oscilloscopes\\Default", &TOsciGraphView::DisSetAct));
  stops.push_back(
      ViewAction("Display Settings of Temperature", "Oscilloscopes\\Temperature", &TOsciGraphView::DisSetAct));
  stops.push_back(ViewAction("Oscilloscope Properties", "Oscilloscopes\\Default", &TOsciGraphView::EditProperties));
  stops.push_back(ViewAction("Add Oscilloscope", "Oscilloscopes", &TOsciItemsViewForm::AddItemAct));
  stops.push_back(
      ViewAction("Curve Wizard", "Curves", &TCurveListViewForm::CreateCurveAct, EveryPage("NextBtn")));
  stops.push_back(ViewAction("Curve Wizard types", "Curves", &TCurveListViewForm::CreateCurveAct,
                             AfterNext("NextBtn", EveryItemOf("WizardTypeCbo"))));
  // A new command-table entry in the table's page, with each category of commands.
  stops.push_back(ViewAction("Page Command Table new entry", "Command Table", &TCommandTableViewForm::CreateEntry,
                             EveryItemOf("CommandCategoryCbo")));
  return stops;
}

// The project exported into Project through the export dialog, then opened again: the
// open-project dialog with the drive's row.
std::vector<TStop> ProjectStops(const fs::path& Project) {
  SetSaveDialogHandler([Project](const std::u16string&, const std::u16string&, const std::u16string&) {
    return PathToWide(Project);
  });
  TStop save{"AcSave2", [] { return Trigger("AcSave2", "Box1"); }};
  save.Then = [](QWidget* Window) {
    if (auto* dialog = dynamic_cast<TSaveConfDlgForm*>(Window)) dialog->NextBtn->click();
    return std::string();
  };
  auto chosen = std::make_shared<bool>(false);
  TStop open{"AcOpen2", [Project, chosen] {
               if (*chosen) return ChooseFile(Project);
               if (!fs::exists(Project) || TheCommander()->ProjectSave().Running()) return false;
               *chosen = Trigger("AcOpen2", "Box1");
               return false;
             }};
  open.Fault = WiderThanTheScreen;
  return {save, open};
}

// The configuration page, which a developer sees: logged in as one to a drive on UDP, the
// drive's "Config" entry shown once its controls are.
TStop DeveloperConfigPage(TChildProgram& Run) {
  auto stage = std::make_shared<int>(0);
  // The developer's drive, whose motor wizard has run, so that its configuration page opens.
  auto drive = std::make_shared<drivesim::TDriveSim>(std::vector<std::string>{"--udp4", "--parameter=6253,2,15,1"});
  TStop stop{"Page Config of a developer", [&Run, drive, stage] {
            switch (*stage) {
              case 0:
                Run.Login();
                ++*stage;
                return false;
              case 1:
                if (Run.FillDialog(drive->Udp4Ports().at(0), "DEVELOPER", DeveloperPassword)) ++*stage;
                return false;
              case 2:
                if (!Run.Ready("BOX2") || !ChooseDevice("BOX2"))
                  return false;
                ++*stage;
                [[fallthrough]];
              default:
                // The tree may list the entry only at its next update: asked again until it shows.
                for (QWidget* w : TheCommander()->findChildren<QWidget*>("TakeControlChkBox"))
                  if (w->isVisible()) return true;
                TheCommander()->EntryManager()->SetPathStr(DevicePath("BOX2", "Config"));
                return false;
            }
          }};
  stop.Fault = SidewaysScrolled;
  return stop;
}

// The motor wizard given the bundled actuator file of that name through Change Actuator
// (the program's own folder, the first part of a composite actuator), walked page by page.
TStop WizardOnFile(const std::string& File) {
  auto stage = std::make_shared<int>(0);
  TStop stop{"Motor Wizard " + File, [File, stage] {
               auto* wizard = ShownModal<TMotorWizardDialog>();
               const auto click = [](QDialog* Dialog, const char* Button) {
                 QTimer::singleShot(0, Dialog->findChild<QPushButton*>(Button), &QPushButton::click);
               };
               switch (*stage) {
                 case 0:
                   if (Trigger("MotorWizardAct", "Box1")) ++*stage;
                   return false;
                 case 1:
                   if (!wizard) return false;
                   SetOpenDialogHandler([File](const std::u16string&, const std::u16string&) {
                     return MotWizardManager->CurrentFolders().MotorData + AnsiToWide(File) + u".adf";
                   });
                   click(wizard, "NewMotBtn");
                   ++*stage;
                   return false;
                 default:
                   if (auto* folder = ShownModal<TADFSourceDir>()) {
                     folder->NativeADFRadio->setChecked(true);
                     click(folder, "OKBtn");
                   } else if (auto* parts = ShownModal<TSelPartForm>()) {
                     click(parts, "OKBtn");
                   }
                   return wizard && MotWizardManager->FADFName.starts_with(File);
               }
             }};
  stop.Then = EveryPage("BtNext");
  stop.Fault = WizardPageFault;
  stop.Window = [] { return ShownModal<TMotorWizardDialog>(); };
  return stop;
}

// Every bundled actuator file, in the order of their names.
std::vector<TStop> WizardFileStops() {
  std::vector<TStop> stops;
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(fs::path(VT_DATA_DIR) / "Motors_7"))
    if (entry.path().extension() == ".adf") files.push_back(entry.path().stem().string());
  std::sort(files.begin(), files.end());
  for (const std::string& file : files) stops.push_back(WizardOnFile(file));
  return stops;
}

void CloseAll(const std::set<QWidget*>& Windows) {
  for (QWidget* w : Windows)
    if (auto* dialog = qobject_cast<QDialog*>(w)) dialog->reject();
    else w->close();
}

using TStops = std::function<std::vector<TStop>(TChildProgram& Run, const fs::path& Dir)>;

// The stops Make gives, in turn, on the run command's drive: each window looked at, each
// of its parts shown by the stop's Then looked at in turn, then closed.
int Tour(const TStops& Make) {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  // One screen of 1280×800, as the user's.
  const fs::path screens = home.Path() / "screens.json";
  std::ofstream(screens) << R"({"screens": [{"name": "main", "x": 0, "y": 0, "width": 1280, "height": 800}]})";
  const std::string platform = "offscreen:configfile=" + screens.string();
  drivesim::TDriveSim sim({DrivePty(dir), "--udp4", "--user-password=",
                           "--command-set=3", "--protocol=0x90", "--firmware=procmon", "--parameter=1377,2,4,36",
                           "--text-parameter=1180,16,4,IFSW_ETH_V2S0_0", "--parameter=6253,2,15,1",
                           "--msg=0x1001,1,0:1200", "--err=0x1001,0xA8,2:190000,1765000400,1"});
  TChildProgram run(home, dir, program, {}, platform.c_str());
  run.KeepShownMessages();
  std::vector<TStop> stops;
  std::size_t next = 0;
  int wait = 0, tries = 0;
  std::set<QWidget*> before, opened;
  int cuts = 0;
  const auto look = [&](QWidget* Window, const std::string& Name) {
    std::vector<std::string> faults = Screenshot(Window, ("Tour_" + FileName(Name) + ".png").c_str());
    KeepScrolledContents(Window, "Tour_" + FileName(Name));
    for (const TLook& fault : {stops[next].Fault, TLook(EmptyTab)})
      if (const std::string line = fault(Window); !line.empty()) faults.push_back(line);
    for (const std::string& line : faults) {
      std::fprintf(stderr, "%s: %s\n", Name.c_str(), line.c_str());
      ++cuts;
    }
  };
  std::string part;
  run.Drive([&] {
    if (run.Step == 1) {
      if (!run.Ready("Box1") || !TheCommander()) return;
      stops = Make(run, dir.Path());
      ++run.Step;
    }
    if (wait > 0 && --wait > 0) return;
    if (run.Step == 3) {  // the stop's window filled: looked at, its next part shown, or closed
      const TStop& stop = stops[next];
      if (part.empty()) {
        opened.clear();
        if (stop.Name.starts_with("Page ")) opened.insert(TheCommander());
        else if (stop.Window) opened.insert(stop.Window());
        else
          for (QWidget* w : ShownTopLevels())
            if (!before.count(w)) opened.insert(w);
      }
      const std::string name = stop.Name + (part.empty() ? "" : " " + part);
      if (opened.empty()) std::fprintf(stderr, "%s: no window opened\n", name.c_str());
      for (QWidget* w : opened) look(w, name + (opened.size() > 1 ? " " + w->objectName().toStdString() : ""));
      part = opened.size() == 1 ? stop.Then(*opened.begin()) : std::string();
      wait = FillTicks / 2;
      if (!part.empty()) return;
      for (QWidget* w : opened)
        if (w != TheCommander() && w->isVisible()) CloseAll({w});
      ++next;
      run.Step = 2;
      wait = 5;
      return;
    }
    if (next == stops.size()) run.Finish(cuts == 0 ? 0 : 60);
    TheCommander()->resize(stops[next].Size);
    before = ShownTopLevels();
    if (!stops[next].Open()) {
      // A command the drive's user may not give is left out after a while, and said;
      // a dialog it left open meanwhile is closed.
      if (++tries < EnableTicks) return;
      std::fprintf(stderr, "%s: not enabled\n", stops[next].Name.c_str());
      if (QWidget* modal = QApplication::activeModalWidget()) CloseAll({modal});
      ++next;
      tries = 0;
      return;
    }
    tries = 0;
    run.Step = 3;
    wait = FillTicks;
  });
}

std::vector<TStop> EveryWindow(TChildProgram& Run, const fs::path& Dir) {
  std::vector<TStop> stops = PageStops();
  for (auto more : {WindowStops(Run.Form), ViewStops(), ProjectStops(Dir / "Tour.vxc2")})
    for (TStop& stop : more) stops.push_back(std::move(stop));
  stops.push_back(DeveloperConfigPage(Run));
  return stops;
}

TEST(WindowTour, NoTextOfAnyWindowIsCutAt1280x800) {
  ExpectChildPasses([&] { return Tour(EveryWindow); });
}

// Each page of the motor wizard on each bundled actuator file.
TEST(WindowTour, NoTextOfAnyMotorWizardPageIsCutAt1280x800) {
  ExpectChildPasses([] { return Tour([](TChildProgram&, const fs::path&) { return WizardFileStops(); }); });
}

}  // namespace
