// The variable list of a section of 1,000 variables, offscreen: a refresh in which every
// value changed, as the list follows each pass of a cyclic read. Prints it beside the
// 16.7 ms frame of a 60 Hz display, where it should take at most half a frame, and beside
// a QTableView over a QStandardItemModel of the same rows and cells whose refresh sets
// the changed values' cells from the new values.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

#include <memory>
#include <string>
#include <vector>

#include "BenchDevices.h"
#include "BenchSummary.h"
#include "runtime/settings/ApplicationState.h"
#include "variables/VariableItem.h"
#include "variables/VariableManager.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"
#include "variables/forms/ExpListView.h"
#include "variables/forms/VarAppView.h"

using namespace vt;

namespace {

constexpr int Rows = 1000;
constexpr double FrameMs = 1000.0 / 60.0;
constexpr double RefreshGoalFrames = 0.5;

// One section of Rows 32-bit variables, as a module description.
std::string SectionDescription() {
  std::string text =
      "[D /VariableArray [A [R [D:Directory /UPID 70000 /Level 1 /Caption 'Bench' /Permission 85 /AddrUsage 0] "
      "[A 70000 1 'Bench' 85 0]]\n";
  for (int i = 1; i <= Rows; ++i) {
    const std::string upid = std::to_string(0x4000 + i);
    const std::string caption = "'Value " + std::to_string(i) + "'";
    text += "[R [D:UInt32 /UPID " + upid + " /Level 2 /Caption " + caption +
            " /Permission 85 /AddrUsage 1 /DisplayMode 'DEC'] [A " + upid + " 2 " + caption + " 85 1 'DEC']]\n";
  }
  return text + "]]\n";
}

// A device with the variable service holding the section, and the list's form on it.
struct TRig : TBenchDevice {
  TRig() : TBenchDevice("variable_view", "Bench.IN2", SectionDescription()) {
    CreateVariableManager();
    RegisterVariableClasses(*VariableManager());
    DeviceManager()->RegisterServiceClass("VariableService", DeviceServiceClassOf<TVariableService>());
    Device->SetStrVar(u"UserName", u"USER");
    Service = AddService<TVariableService>("VariableService");
    Service->LoadVariableFromTrees();
    Service->LoadVariables(Read("Bench.IN2"), "Bench");
    Section = Service->FindDirWithCaption("Bench");
    Form = std::make_unique<TVarAppViewForm>();
    Form->ApplicationExecute(vaCreate);
    Form->FVariableService = Service;
    Form->FVariableDirItem = Section;
    Form->FPermissionRead = 0x01;
    Form->FPermissionWrite = 0x02;
    Form->FRawDataDispMode = ApplicationState().RawDataDispMode;  // as the view takes it when shown
    Form->resize(900, 600);
    Form->show();
    SetValues(0);
    Form->UpdateListView();
  }
  ~TRig() {
    Form->ApplicationExecute(vaDestroy);
    Form.reset();
    FreeDevices();
    FreeVariableManager();
  }
  // Every variable's value changed to its index plus Base, also in Values for the peer.
  void SetValues(std::uint32_t Base) {
    Values.resize(static_cast<std::size_t>(Section->GetCount()));
    for (int i = 0; i < Section->GetCount(); ++i) {
      const std::uint32_t value = Base + static_cast<std::uint32_t>(i);
      Section->GetVarItem(i)->SetDataCache(std::string(reinterpret_cast<const char*>(&value), sizeof value));
      Values[static_cast<std::size_t>(i)] = value;
    }
  }

  TVariableService* Service = nullptr;
  TDirItem* Section = nullptr;
  std::unique_ptr<TVarAppViewForm> Form;
  std::vector<std::uint32_t> Values;
};

TRig* GRig = nullptr;

// The peer: a table of the list's rows and cells, as our list shows them, in a window of
// the same size.
struct TPeerTable {
  TPeerTable() : Model(0, Columns) {
    const QTreeWidget& list = *GRig->Form->ListView;
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
      QList<QStandardItem*> cells;
      for (int c = 0; c < Columns; ++c) cells.append(new QStandardItem(list.topLevelItem(row)->text(c)));
      Model.appendRow(cells);
    }
    View.setModel(&Model);
    View.verticalHeader()->hide();
    View.resize(900, 600);
    View.show();
  }
  // The value cell (decimal) and the raw data cell (hexadecimal) of every row from the
  // values, as ours shows them.
  void Refresh(const std::vector<std::uint32_t>& Values) {
    for (int row = 0; row < Model.rowCount(); ++row) {
      const std::uint32_t value = Values[static_cast<std::size_t>(row)];
      Set(row, 1, QString::number(value));
      Set(row, 2, QString::number(value, 16).toUpper().rightJustified(8, '0') + 'h');
    }
  }
  void Set(int Row, int Column, const QString& Text) {
    if (QStandardItem* cell = Model.item(Row, Column); cell->text() != Text) cell->setText(Text);
  }

  static constexpr int Columns = TVarAppViewForm::ColumnCount;
  QStandardItemModel Model;
  QTableView View;
};

void BM_UpdateListView(benchmark::State& state) {
  std::uint32_t base = 0;
  for (auto _ : state) {
    state.PauseTiming();
    GRig->SetValues(base += Rows);
    state.ResumeTiming();
    GRig->Form->UpdateListView();
    QApplication::processEvents();  // the list paints its rows
  }
  state.counters["rows"] = GRig->Form->ListView->topLevelItemCount();
}
BENCHMARK(BM_UpdateListView)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeerTableRefresh(benchmark::State& state) {
  TPeerTable peer;
  QApplication::processEvents();
  std::uint32_t base = 0;
  for (auto _ : state) {
    state.PauseTiming();
    GRig->SetValues(base += Rows);
    state.ResumeTiming();
    peer.Refresh(GRig->Values);
    QApplication::processEvents();  // the table paints its rows
  }
  state.counters["rows"] = peer.Model.rowCount();
}
BENCHMARK(BM_PeerTableRefresh)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  InitializeRounds(&argc, argv);
  TMeanTimes summary;
  RunWithRig(GRig, summary);
  const double refreshMs = summary.Seconds["BM_UpdateListView"] * 1000;
  const double peerMs = summary.Seconds["BM_PeerTableRefresh"] * 1000;
  benchmark::Shutdown();
  const TRatio peer = summary.Ratio("BM_UpdateListView", "BM_PeerTableRefresh", WallTime);
  PrintGoalLine(refreshMs / FrameMs, AtMost(RefreshGoalFrames),
                "variable list of %d rows refreshed, every value changed, in %.2f ms = %.2f frames of 60 Hz; a "
                "QTableView over a QStandardItemModel of the same rows %.2f ms: %.2fx [%d rounds %.3g..%.3g]",
                Rows, refreshMs, refreshMs / FrameMs, peerMs, peer.Value, peer.Rounds, peer.Least, peer.Most);
  return 0;
}
