// TfmWizardPump, the data pump's main window: a wizard of five pages from the choice of the
// source alias to the report of a copy run, over the schema metadata data module.
#pragma once

#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/gui/Actions.h"
#include "platform/gui/DataControls.h"
#include "platform/gui/MainForm.h"
#include "platform/gui/SortedList.h"
#include "platform/gui/ValueListEditor.h"
#include "tools/pump/PumpRun.h"

class QAction;
class QBoxLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTabWidget;
class QToolButton;

namespace Plexaro {

class TClientDataSet;
class TDataSource;
class TField;
class TKZQBatchMove;
class TdmMetaData;

// Pages are moved by index; every move refreshes the caption itself. While a copy run is
// under way (InProcess) only Stop can be used: every other action's rule, and the rule checked
// again right before an action runs, require that no run is under way.
class TfmWizardPump : public TMainForm {
 public:
  explicit TfmWizardPump(QWidget *parent = nullptr);
  ~TfmWizardPump() override;

  bool InProcess() const { return FInProcess; }
  void SetInProcess(bool value);
  // The rows of the last run per table.
  const std::vector<TPumpTableCounts> &LastRunCounts() const { return FLastCounts; }

  // ---- Components, named as in the form
  QWidget *paBottom = nullptr;
  QProgressBar *ProgressBar = nullptr;
  QWidget *paButtons = nullptr;
  QPushButton *StopButton = nullptr, *BackButton = nullptr, *NextButton = nullptr, *UpsizeButton = nullptr,
              *HomeButton = nullptr, *ExitButton = nullptr;
  QTabWidget *PageControl = nullptr;
  QWidget *tsSourceAlias = nullptr, *tsTargetAlias = nullptr, *tsTables = nullptr, *tsMappings = nullptr,
          *tsReport = nullptr;
  QWidget *paSourceTop = nullptr, *paTargetTop = nullptr, *paTablesTop = nullptr, *paMappingsTop = nullptr,
          *paReportTop = nullptr;
  QLabel *ImageSource = nullptr, *ImageTarget = nullptr, *ImageTables = nullptr, *ImageMappings = nullptr,
         *ImageReport = nullptr;
  QPlainTextEdit *MemoSource = nullptr, *MemoDest = nullptr, *MemoTables = nullptr, *MemoMappings = nullptr,
                 *MemoResult = nullptr;
  QGroupBox *gbSource = nullptr, *gbDest = nullptr, *gbSourceTables = nullptr, *gbDestTables = nullptr;
  TListBox *lbAlias = nullptr, *lbDest = nullptr, *lbSourceTables = nullptr, *lbTargetTables = nullptr;
  QSplitter *VertSplitter = nullptr, *SplitterTarget = nullptr, *SplitterData = nullptr, *SplitterReport = nullptr;
  TValueListEditor *vlEditor = nullptr, *vlDest = nullptr;
  QWidget *paTableButtons = nullptr;
  QToolButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr, *BitBtn4 = nullptr;
  TDBGrid *DBGrid1 = nullptr, *DBGrid2 = nullptr;
  QWidget *paData = nullptr;
  QGroupBox *gbPK = nullptr, *gbFieldsMapping = nullptr;
  TRadioGroup *rgBatchMode = nullptr;
  QLabel *edCommitCountLabel = nullptr;
  QLineEdit *edCommitCount = nullptr;
  QPlainTextEdit *MemoFieldMappings = nullptr, *DBMemoError = nullptr;

  QAction *ExitAction = nullptr, *HelpAction = nullptr, *NextAction = nullptr, *BackAction = nullptr,
          *UpsizeAction = nullptr, *HomeAction = nullptr, *AddTableAction = nullptr, *RemoveTableAction = nullptr,
          *AddAllAction = nullptr, *RemoveAllAction = nullptr, *AboutAction = nullptr, *SaveReportAction = nullptr,
          *StopAction = nullptr, *LoadConnAction = nullptr;
  TActionList *ActionList = nullptr;
  QMenu *FileMenu = nullptr, *Help1 = nullptr;
  QAction *LoadConnectionFile1 = nullptr, *SaveReport1 = nullptr, *Exit1 = nullptr, *Help2 = nullptr,
          *About1 = nullptr;

  // Not visual, owned by FComponents.
  TClientDataSet *cdsMappings = nullptr;
  TField *cdsMappingsTABLENAME = nullptr, *cdsMappingsFIELDSSTATUS = nullptr, *cdsMappingsFIELDSMAPPING = nullptr,
         *cdsMappingsPKFIELDS = nullptr, *cdsMappingsBATCHMODE = nullptr, *cdsMappingsBATCHMODEDESC = nullptr;
  TDataSource *dsMappings = nullptr;
  TClientDataSet *cdsReport = nullptr;
  TField *cdsReportOBJECT = nullptr, *cdsReportOPERATION = nullptr, *cdsReportERROR = nullptr;
  TDataSource *dsReports = nullptr;
  TKZQBatchMove *QJWBatchMove = nullptr;
  // The save dialog's settings; the dialog asks before overwriting an existing file.
  std::string SaveDialogFilter, SaveDialogDefaultExt;

 protected:
  void CreateComponents() override;  // FWizardPump_form.cpp
  void BindHandlers() override;
  void FormCreate() override;
  void FormShow() override;
  bool FormClose() override;  // false: the close is refused
  void FormDestroy() override;
  void keyPressEvent(QKeyEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  // The component tree by area (FWizardPump_form.cpp).
  void CreateActions();
  void CreateMenus();
  void CreatePages(QBoxLayout *client);
  void CreateSourcePage();
  void CreateTargetPage();
  void CreateTablesPage();
  void CreateMappingsPage();
  void CreateReportPage();
  void CreateBottomPanel(QBoxLayout *client);
  void CreateNonVisual();

  // ---- Frame
  void PageControlChange();
  void RefreshCaption();
  void NextPage();
  void PriorPage();
  void GoFirstPage();
  bool IsFirstPage() const;
  bool CanGoNext() const;
  bool CanUpsize() const;
  bool Idle() const;  // no run under way
  void tsTablesResize();

  // ---- Source, target and tables
  void LoadAliases();
  void lbAliasClick();
  void ShowSourceAliasParams();
  void ShowTargetAliasParams();
  void ShowAliasParams(const std::string &alias, TValueListEditor *grid);
  std::string GetSourceAlias() const;
  std::string GetTargetAlias() const;
  void ConnectSource();
  void FillTargetAliases();
  void ConnectTarget();
  void CloseDatabases();
  void FillSourceTables();
  void MoveToSelected(int index);
  void MoveToAvailable(int index);
  void AddTables();
  void RemoveTables();
  void BuildMappings();
  void AddTableMapping(const std::string &tableName);
  void cdsMappingsCalcFields();
  void CreateMappings();
  void SetMappingControlsEnabled(bool value);

  // ---- Run and report
  void Upsize();
  void CloseAfterTable();
  void ClearReport();
  void AddReportLine(const std::string &object, const std::string &operation, const std::string &error);
  void BatchMoveError(const std::string &operation, const std::string &errMsg);
  void SaveReport();
  void ShowAbout();

  bool FInProcess = false;
  bool FRunning = false;  // Upsize is on the stack, from its first step to its last
  std::string FCaption;
  TComponentPtr<TdmMetaData> dmMetaData;
  TComponentPtr<TComponent> FComponents;  // owner of the data sets and the batch mover
  TPumpRun *FRun = nullptr;
  std::vector<TPumpTableCounts> FLastCounts;
  // Page 3's memo and radio group and page 4's memo on the current record; declared after
  // FComponents, so they leave their data sources before the sources go.
  std::unique_ptr<TDBMemoBinding> FFieldMappingsBinding, FErrorBinding;
  std::unique_ptr<TDBRadioGroupBinding> FBatchModeBinding;
  bool FCloseAfterTable = false;  // confirmed during a table, done after it
  bool FCloseConfirmed = false;
  QString FResultText;  // the report page's header lines
};

}  // namespace Plexaro
