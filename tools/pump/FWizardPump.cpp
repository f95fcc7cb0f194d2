// The wizard's handlers: the page flow and the run lock, the choice of source, target and
// tables, the mappings, the copy run and the report.
#include "tools/pump/FWizardPump.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <exception>

#include "platform/db/DataSource.h"
#include "platform/db/Fields.h"
#include "platform/dbclient/ClientDataSet.h"
#include "platform/gui/Application.h"
#include "platform/gui/Prompts.h"
#include "platform/gui/QtText.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Utf8.h"
#include "src/KZQDbTables.h"
#include "src/KZQMetadata.h"
#include "tools/common/DMetaData.h"
#include "tools/pump/FAboutDataPump.h"

namespace Plexaro {

namespace {

constexpr const char *SSameAlias = "Cannot select the same alias for source and target";
constexpr const char *SExitQuestion = "Are you sure you want to exit the Data Pump?";
constexpr const char *SUpsizeStopped = "Upsize process stopped!";


// Restores the cursor however the block ends.
struct TWaitCursor {
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

TfmWizardPump::TfmWizardPump(QWidget *parent) : TMainForm(parent) { CreateForm(); }

TfmWizardPump::~TfmWizardPump() { DestroyForm(); }

// ---- Frame

void TfmWizardPump::BindHandlers() {
  // Every rule but Stop's also requires that no run is under way.
  auto idle = EnabledWhen([this] { return Idle(); });
  ActionList->Add(ExitAction, idle, Runs([this] { close(); }));
  ActionList->Add(HelpAction, idle, Runs([] { Application().HelpContext(10); }));
  ActionList->Add(NextAction, EnabledWhen([this] { return Idle() && CanGoNext(); }),
                  Runs([this] { NextPage(); }));
  ActionList->Add(BackAction, EnabledWhen([this] { return Idle() && !IsFirstPage(); }),
                  Runs([this] { PriorPage(); }));
  ActionList->Add(UpsizeAction, EnabledWhen([this] { return Idle() && CanUpsize(); }),
                  Runs([this] { Upsize(); }));
  ActionList->Add(HomeAction, EnabledWhen([this] { return Idle() && !IsFirstPage(); }), Runs([this] {
                    CloseDatabases();
                    GoFirstPage();
                  }));
  ActionList->Add(AddTableAction,
                  EnabledWhen([this] { return Idle() && !lbSourceTables->selectedItems().isEmpty(); }),
                  Runs([this] { AddTables(); }));
  ActionList->Add(RemoveTableAction,
                  EnabledWhen([this] { return Idle() && !lbTargetTables->selectedItems().isEmpty(); }),
                  Runs([this] { RemoveTables(); }));
  ActionList->Add(AddAllAction, EnabledWhen([this] { return Idle() && lbSourceTables->count() > 0; }),
                  Runs([this] {
                    while (lbSourceTables->count() > 0) MoveToSelected(0);
                  }));
  ActionList->Add(RemoveAllAction, EnabledWhen([this] { return Idle() && lbTargetTables->count() > 0; }),
                  Runs([this] {
                    while (lbTargetTables->count() > 0) MoveToAvailable(0);
                  }));
  ActionList->Add(AboutAction, idle, Runs([this] { ShowAbout(); }));
  ActionList->Add(SaveReportAction,
                  EnabledWhen([this] { return Idle() && PageControl->currentWidget() == tsReport; }),
                  Runs([this] { SaveReport(); }));
  // Stop in the middle of a table (the window answers there) is noted: the table is copied to
  // its end and the run stops before the next one; until then only Stop changes state.
  ActionList->Add(StopAction, EnabledWhen([this] { return FInProcess; }), Runs([this] {
                    if (FRun) {
                      FInProcess = false;
                      SetEnabled(*StopAction, false);
                    } else {
                      SetInProcess(false);
                    }
                  }));
  ActionList->Add(LoadConnAction, EnabledWhen([this] { return Idle() && IsFirstPage(); }), Runs([this] {
                    // The file as it is now, not the copy the session read on its first alias query.
                    DropConfigIniFileCache();
                    LoadAliases();
                  }));

  BindButton(StopButton, StopAction);
  BindButton(BackButton, BackAction);
  BindButton(NextButton, NextAction);
  BindButton(UpsizeButton, UpsizeAction);
  BindButton(HomeButton, HomeAction);
  BindButton(ExitButton, ExitAction);
  BindButton(BitBtn2, AddTableAction);
  BindButton(BitBtn1, AddAllAction);
  BindButton(BitBtn3, RemoveTableAction);
  BindButton(BitBtn4, RemoveAllAction);

  // The parameters follow the selection, which a click, the arrow keys and a selection by
  // the program all change (the current row moves before the item is selected).
  connect(lbAlias, &QListWidget::itemSelectionChanged, this, [this] { guarded([&] { lbAliasClick(); }); });
  connect(lbDest, &QListWidget::itemSelectionChanged, this,
          [this] { guarded([&] { ShowTargetAliasParams(); }); });
  connect(lbAlias, &QListWidget::itemDoubleClicked, this, [this] {
    if (Idle()) guarded([&] { NextPage(); });
  });
  connect(lbDest, &QListWidget::itemDoubleClicked, this, [this] {
    if (Idle()) guarded([&] { NextPage(); });
  });
  connect(lbSourceTables, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
    if (Idle() && item) MoveToSelected(lbSourceTables->row(item));
  });
  connect(lbTargetTables, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
    if (Idle() && item) MoveToAvailable(lbTargetTables->row(item));
  });
  tsTables->installEventFilter(this);

  QJWBatchMove->OnAppendError = [this](TKZQBatchMove *, const std::string &m) { BatchMoveError("APPEND", m); };
  QJWBatchMove->OnUpdateError = [this](TKZQBatchMove *, const std::string &m) { BatchMoveError("UPDATE", m); };
  QJWBatchMove->OnDeleteError = [this](TKZQBatchMove *, const std::string &m) { BatchMoveError("DELETE", m); };
  QJWBatchMove->OnUnespectedError = [this](TKZQBatchMove *, const std::string &m) { BatchMoveError("BATCH", m); };
  cdsMappings->OnCalcFields = [this](TDataSet *) { cdsMappingsCalcFields(); };
  // A record the grid inserts or appends starts in the mode of every other new record, so the
  // grid, the radio group and the run all see the same mode.
  cdsMappings->OnNewRecord = [this](TDataSet *) { cdsMappingsBATCHMODE->SetAsInteger(2); };
}

bool TfmWizardPump::eventFilter(QObject *watched, QEvent *event) {
  if (watched == tsTables && event->type() == QEvent::Resize) tsTablesResize();
  return TMainForm::eventFilter(watched, event);
}

void TfmWizardPump::FormCreate() {
  dmMetaData = Make<TdmMetaData>();
  FCaption = Application().Title();
  PageControl->setCurrentIndex(0);
  RefreshCaption();
  QFont bold = MemoSource->font();
  bold.setBold(true);
  for (QPlainTextEdit *memo : {MemoSource, MemoDest, MemoTables, MemoMappings, MemoResult}) memo->setFont(bold);
  const std::string folder = Application().ExeFolder();
  std::string helpFile = folder + "KZQDataPump.chm";
  if (!QFileInfo::exists(ToQString(helpFile))) helpFile = folder + "../tools/help/KZQDataPump.chm";
  Application().SetHelpFile(helpFile);
  SetMappingControlsEnabled(true);
  FResultText = MemoResult->toPlainText();
  ActionList->UpdateNow();
}

void TfmWizardPump::FormShow() {
  if (lbAlias->count() == 0) {
    try {
      LoadAliases();
    } catch (...) {
      if (lbAlias->isVisible()) lbAlias->setFocus();
      throw;
    }
  }
  if (lbAlias->isVisible()) lbAlias->setFocus();
}

bool TfmWizardPump::FormClose() {
  if (FCloseConfirmed) {
    CloseDatabases();
    return true;
  }
  if (FRun) {
    // In the middle of a table: the table is finished first.
    if (Application().GetPrompts().MessageDlg(SExitQuestion, mtInformation, mbYesNo) == mrYes) FCloseAfterTable = true;
    return false;
  }
  if (PageControl->currentWidget() != tsSourceAlias &&
      Application().GetPrompts().MessageDlg(SExitQuestion, mtInformation, mbYesNo) != mrYes)
    return false;
  CloseDatabases();
  return true;
}

void TfmWizardPump::FormDestroy() {
  try {
    CloseDatabases();
  } catch (...) {
  }
  dmMetaData.reset();
}

void TfmWizardPump::keyPressEvent(QKeyEvent *event) {
  const int key = event->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    ActionList->UpdateNow();
    // A focused button takes Enter; otherwise Next and Upsize are the default buttons, of
    // which at most one is enabled.
    if (auto *button = qobject_cast<QPushButton *>(focusWidget())) {
      button->click();
    } else if (NextAction->isEnabled()) {
      NextAction->trigger();
    } else if (UpsizeAction->isEnabled()) {
      UpsizeAction->trigger();
    }
    return;
  }
  if (key == Qt::Key_Escape) {
    StopAction->trigger();
    return;
  }
  TMainForm::keyPressEvent(event);
}

void TfmWizardPump::PageControlChange() { RefreshCaption(); }

void TfmWizardPump::RefreshCaption() {
  setWindowTitle(ToQString(FCaption + " - ") + PageControl->tabText(PageControl->currentIndex()));
}

bool TfmWizardPump::IsFirstPage() const { return PageControl->currentIndex() == 0; }

bool TfmWizardPump::CanGoNext() const {
  return PageControl->currentWidget() != tsMappings && PageControl->currentWidget() != tsReport;
}

bool TfmWizardPump::CanUpsize() const {
  return PageControl->currentWidget() == tsMappings && cdsMappings->Active() && cdsMappings->RecordCount() > 0;
}

bool TfmWizardPump::Idle() const { return !FInProcess && !FRunning; }

void TfmWizardPump::NextPage() {
  QWidget *page = PageControl->currentWidget();
  if (page == tsSourceAlias) {
    ConnectSource();
    FillTargetAliases();
  } else if (page == tsTargetAlias) {
    ConnectTarget();
    FillSourceTables();
  } else if (page == tsTables) {
    BuildMappings();
  }
  if (PageControl->currentIndex() + 1 < PageControl->count()) PageControl->setCurrentIndex(PageControl->currentIndex() + 1);
  PageControlChange();
  if (lbAlias->isVisible() && lbAlias->isEnabled())
    lbAlias->setFocus();
  else if (lbDest->isVisible() && lbDest->isEnabled())
    lbDest->setFocus();
}

void TfmWizardPump::PriorPage() {
  PageControl->setCurrentIndex(PageControl->currentIndex() - 1);
  PageControlChange();
}

void TfmWizardPump::GoFirstPage() {
  PageControl->setCurrentIndex(0);
  PageControlChange();
}

void TfmWizardPump::SetInProcess(bool value) {
  FInProcess = value;
  for (int i = 0; i < ActionList->Count(); ++i) {
    QAction *action = ActionList->Actions(i);
    SetEnabled(*action, value ? action == StopAction : action != StopAction);
  }
}

// Half of the width the lists share (the page within its margins) less half the buttons'
// panel; the chosen list takes the rest, the same width.
void TfmWizardPump::tsTablesResize() {
  const QMargins margins = tsTables->layout() ? tsTables->layout()->contentsMargins() : QMargins();
  const int width = tsTables->width() - margins.left() - margins.right();
  gbSourceTables->setFixedWidth(width / 2 - paTableButtons->width() / 2);
}

// ---- Source, target and tables

void TfmWizardPump::LoadAliases() {
  lbAlias->clear();
  vlEditor->Clear();
  TStringList names;
  KZQSession()->GetAliasNames(&names);
  for (int i = 0; i < names.Count(); ++i) lbAlias->Add(names[i]);
  if (lbAlias->count() > 0) {
    lbAlias->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    lbAliasClick();
  }
}

void TfmWizardPump::lbAliasClick() { ShowSourceAliasParams(); }

// The editor masks the value of "Password" in every role.
void TfmWizardPump::ShowAliasParams(const std::string &alias, TValueListEditor *grid) {
  grid->Clear();
  if (alias.empty()) return;
  TStringList params;
  KZQSession()->GetAliasParams(alias, &params);
  grid->SetStrings(params);
}

void TfmWizardPump::ShowSourceAliasParams() { ShowAliasParams(GetSourceAlias(), vlEditor); }
void TfmWizardPump::ShowTargetAliasParams() { ShowAliasParams(GetTargetAlias(), vlDest); }

std::string TfmWizardPump::GetSourceAlias() const {
  const QList<QListWidgetItem *> selected = lbAlias->selectedItems();
  return selected.isEmpty() ? std::string() : ToStdString(selected.front()->text());
}

std::string TfmWizardPump::GetTargetAlias() const {
  const QList<QListWidgetItem *> selected = lbDest->selectedItems();
  return selected.isEmpty() ? std::string() : ToStdString(selected.front()->text());
}

void TfmWizardPump::ConnectSource() { dmMetaData->OpenDatabase(GetSourceAlias()); }

void TfmWizardPump::FillTargetAliases() {
  lbDest->clear();
  vlDest->Clear();
  lbDest->SetItems(lbAlias->Items());
  if (lbDest->count() > 0) {
    lbDest->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    ShowTargetAliasParams();
  }
}

void TfmWizardPump::ConnectTarget() {
  const std::string source = GetSourceAlias(), target = GetTargetAlias();
  if (SameText(source, target)) throw Exception(SSameAlias);
  dmMetaData->OpenTargetDatabase(target);
}

void TfmWizardPump::CloseDatabases() {
  dmMetaData->SQLMetaData->Close();
  dmMetaData->SQLTargetDB->Close();
}

void TfmWizardPump::FillSourceTables() {
  lbSourceTables->clear();
  lbTargetTables->clear();
  TWaitCursor wait;
  TKZQSQLMetadata *tables = dmMetaData->tbTables;
  tables->Open();
  try {
    tables->First();
    TField *name = tables->FieldByName(tables->MetadataNames()->META_TABLE_NAME());
    for (; !tables->Eof(); tables->Next()) lbSourceTables->Add(name->AsString());
  } catch (...) {
    tables->Close();
    throw;
  }
  tables->Close();
}

void TfmWizardPump::MoveToSelected(int index) {
  lbTargetTables->Add(lbSourceTables->Item(index));
  lbSourceTables->Delete(index);
}

void TfmWizardPump::MoveToAvailable(int index) {
  lbSourceTables->Add(lbTargetTables->Item(index));
  lbTargetTables->Delete(index);
}

// Downward, so the indexes still to be moved stay valid.
void TfmWizardPump::AddTables() {
  for (int i = lbSourceTables->count() - 1; i >= 0; --i)
    if (lbSourceTables->item(i)->isSelected()) MoveToSelected(i);
}

void TfmWizardPump::RemoveTables() {
  for (int i = lbTargetTables->count() - 1; i >= 0; --i)
    if (lbTargetTables->item(i)->isSelected()) MoveToAvailable(i);
}

void TfmWizardPump::CreateMappings() {
  if (cdsMappings->Active()) {
    cdsMappings->EmptyDataSet();
  } else {
    cdsMappings->CreateDataSet();
    cdsMappings->SetLogChanges(false);
  }
}

// The column list is opened by hand on each located table rather than through the data
// module's details, which would also open its row table on every table: that table is not
// used here, and it cannot open a name that needs quoting under a schema name.
void TfmWizardPump::BuildMappings() {
  CreateMappings();
  cdsMappings->DisableControls();
  auto restore = [this] {
    try {
      dmMetaData->tbFields->Close();
    } catch (...) {
    }
    dmMetaData->tbTables->Close();
    cdsMappings->EnableControls();
  };
  try {
    TWaitCursor wait;
    dmMetaData->tbTables->Open();
    for (int i = 0; i < lbTargetTables->count(); ++i) AddTableMapping(lbTargetTables->Item(i));
    cdsMappings->First();
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

void TfmWizardPump::AddTableMapping(const std::string &tableName) {
  TKZQSQLMetadata *tables = dmMetaData->tbTables;
  if (!tables->Locate(tables->MetadataNames()->META_TABLE_NAME(), Variant(tableName), TLocateOptions{})) return;
  TKZQSQLMetadata *fields = dmMetaData->tbFields;
  fields->Close();
  fields->SetSchemaInfoObjectName(tableName);
  fields->Open();
  TField *column = fields->FieldByName(fields->MetadataNames()->META_COLUMN_NAME());
  cdsMappings->Append();
  try {
    cdsMappingsTABLENAME->SetAsString(tableName);
    cdsMappingsFIELDSSTATUS->SetAsString("Unchanged");
    std::string mapping;
    for (fields->First(); !fields->Eof(); fields->Next())
      mapping += column->AsString() + "=" + column->AsString() + "\r\n";
    cdsMappingsFIELDSMAPPING->SetAsString(mapping);
    cdsMappingsBATCHMODE->SetAsInteger(2);
    cdsMappings->Post();
  } catch (...) {
    cdsMappings->Cancel();
    throw;
  }
}

void TfmWizardPump::cdsMappingsCalcFields() {
  const int mode = cdsMappingsBATCHMODE->IsNull() ? 0 : cdsMappingsBATCHMODE->AsInteger();
  const std::vector<std::string> captions = rgBatchMode->Items();
  cdsMappingsBATCHMODEDESC->SetAsString(mode >= 0 && mode < static_cast<int>(captions.size()) ? captions[mode] : "");
}

void TfmWizardPump::SetMappingControlsEnabled(bool value) {
  for (QWidget *w : {static_cast<QWidget *>(DBGrid1), static_cast<QWidget *>(MemoFieldMappings),
                     static_cast<QWidget *>(rgBatchMode), static_cast<QWidget *>(edCommitCount)})
    if (w->isEnabled() != value) w->setEnabled(value);
}

// ---- Run and report

void TfmWizardPump::ClearReport() {
  if (cdsReport->Active()) {
    cdsReport->EmptyDataSet();
  } else {
    cdsReport->CreateDataSet();
    cdsReport->SetLogChanges(false);
  }
}

void TfmWizardPump::AddReportLine(const std::string &object, const std::string &operation, const std::string &error) {
  try {
    cdsReport->Append();
    cdsReportOBJECT->SetAsString(object.substr(0, Utf8Prefix(object, 30)));
    cdsReportOPERATION->SetAsString(operation);
    cdsReportERROR->SetAsString(error);
    cdsReport->Post();
  } catch (...) {
    try {
      cdsReport->Cancel();
    } catch (...) {
    }
  }
}

void TfmWizardPump::BatchMoveError(const std::string &operation, const std::string &errMsg) {
  std::string error = errMsg + "\r\n";
  TStrings *values = QJWBatchMove->RecordValueList();
  for (int i = 0; i < values->Count(); ++i) error += values->Strings(i) + "\r\n";
  AddReportLine(FRun ? FRun->CurrentTable() : std::string(), operation, error);
}

// The run walks the mappings as they stood when it started; page 3's controls stay disabled
// until it ends, and a second Upsize (a queued click, Enter while a question is shown) returns
// at once. During a table the mover lets the window handle its pending messages every few
// hundred records, so it repaints and answers; Stop still takes effect before the next table.
void TfmWizardPump::Upsize() {
  if (FRunning || FInProcess) return;
  FRunning = true;
  std::exception_ptr failure;
  std::unique_ptr<TPumpRun> run;
  const QString mappingsText = MemoMappings->toPlainText();
  MemoResult->setPlainText(FResultText);
  bool reportHeld = false;
  try {
    ClearReport();
    // The report's grid and memo read it once, after the run, not at every failure reported.
    cdsReport->DisableControls();
    reportHeld = true;
    cdsMappings->First();
    std::vector<TPumpTableJob> jobs;
    for (; !cdsMappings->Eof(); cdsMappings->Next()) {
      const int mode = cdsMappingsBATCHMODE->IsNull() ? 0 : cdsMappingsBATCHMODE->AsInteger();
      // A record inserted in the grid and left without a table name names nothing to copy.
      if (Trim(cdsMappingsTABLENAME->AsString()).empty()) continue;
      jobs.push_back({cdsMappingsTABLENAME->AsString(), cdsMappingsFIELDSMAPPING->AsString(),
                      static_cast<TKZQBatchMode>(mode >= 0 && mode <= 2 ? mode : 0)});
    }
    cdsMappings->First();
    SetMappingControlsEnabled(false);
    CloseDatabases();
    ConnectSource();
    ConnectTarget();
    ProgressBar->setMaximum(static_cast<int>(jobs.size()));
    ProgressBar->setValue(0);
    ProgressBar->show();
    run = std::make_unique<TPumpRun>(
        QJWBatchMove, dmMetaData->SQLMetaData->DatabaseName(), dmMetaData->SQLTargetDB->DatabaseName(),
        [this](const std::string &o, const std::string &op, const std::string &e) { AddReportLine(o, op, e); });
    QJWBatchMove->SetCommitCount(StrToInt(ToStdString(edCommitCount->text().trimmed())));
    SetInProcess(true);
    int number = 0;
    for (const TPumpTableJob &job : jobs) {
      ++number;
      ProgressBar->setValue(ProgressBar->value() + 1);
      Application().ProcessMessages();
      if (!FInProcess) {
        Application().GetPrompts().MessageDlg(SUpsizeStopped, mtInformation, {mbOK});
        break;
      }
      const QString heading = QString("Copying table %1 of %2: %3").arg(number).arg(jobs.size()).arg(ToQString(job.TableName));
      MemoMappings->setPlainText(heading);
      run->OnProgress = [this, heading](int done) {
        MemoMappings->setPlainText(heading + "\n" + QString("Rows copied so far: %1").arg(done));
        Application().ProcessMessages();
      };
      FRun = run.get();
      try {
        run->CopyTable(job);
      } catch (...) {
        FRun = nullptr;
        throw;
      }
      FRun = nullptr;
      CloseAfterTable();
    }
  } catch (...) {
    failure = std::current_exception();
  }
  FRun = nullptr;
  MemoMappings->setPlainText(mappingsText);
  if (reportHeld) {
    try {
      cdsReport->First();
    } catch (...) {
    }
    cdsReport->EnableControls();
  }
  try {
    NextPage();
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  ProgressBar->hide();
  SetInProcess(false);
  if (run) FLastCounts = run->Counts();
  run.reset();
  // The counts of every table copied go to the run's memo; the report keeps the failures.
  QString result = FResultText;
  for (const TPumpTableCounts &counts : FLastCounts) result += "\n" + ToQString(PumpCountsLine(counts));
  MemoResult->setPlainText(result);
  SetMappingControlsEnabled(true);
  FRunning = false;
  CloseAfterTable();
  if (failure) std::rethrow_exception(failure);
}

// A close the user confirmed while a table was being copied takes effect once the table is
// done: the databases are closed and the window closes without asking again.
void TfmWizardPump::CloseAfterTable() {
  if (!FCloseAfterTable) return;
  FCloseAfterTable = false;
  FCloseConfirmed = true;
  close();
  FCloseConfirmed = false;
}

void TfmWizardPump::SaveReport() {
  std::string name;
  if (!Application().GetPrompts().SaveFileName("", SaveDialogFilter, SaveDialogDefaultExt, name) || name.empty())
    return;
  if (QFileInfo(ToQString(name)).suffix().isEmpty()) name += "." + SaveDialogDefaultExt;
  if (!cdsReport->Active()) ClearReport();
  cdsReport->SaveToFile(name);
}

void TfmWizardPump::ShowAbout() { ShowAboutBox<TfmAboutDataPump>(); }

}  // namespace Plexaro
