// TfmQuorvane, the administrator's main window: it edits the alias configuration file and the
// drivers file in memory and writes them back on Apply, and browses the tables, columns, indexes
// and rows of one open alias through its schema metadata data module.
#pragma once

#include <memory>
#include <string>

#include "platform/gui/MainForm.h"
#include "platform/gui/SortedList.h"
#include "platform/rtl/Classes.h"

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QVBoxLayout;
class QWidget;

namespace Plexaro {

class TActionList;
class TDataSource;
class TDBGrid;
class TKZQMetadataNames;
class TMemIniFile;
class TStrings;
class TValueListEditor;
class TdmMetaData;

// Appends one entry per button of the tool bar to the menu (separators as separators), each
// bound to the button's action; with allButtons false, disabled buttons are left out. Nothing
// when the tool bar is not showing.
void FillPopupFromToolBar(QMenu *menu, QToolBar *toolBar, bool allButtons);

class TfmQuorvane : public TMainForm {
 public:
  // Builds the component tree and runs FormCreate.
  explicit TfmQuorvane(QWidget *parent = nullptr);
  ~TfmQuorvane() override;

  // ---- Components, named as in the form (objectName too)
  QWidget *paToolbars = nullptr;
  QToolBar *toMain = nullptr;
  QToolBar *toEdit = nullptr;
  QFrame *ImagePanel = nullptr;
  QLabel *Image = nullptr;
  QWidget *paLeft = nullptr;
  QFrame *paTop = nullptr;
  QLabel *stDatabases = nullptr;
  QTabWidget *pcDatabases = nullptr;
  QWidget *tsDatabases = nullptr;
  TListBox *lbAlias = nullptr;
  QWidget *tsDrivers = nullptr;
  TListBox *lbDrivers = nullptr;
  QSplitter *VertSplitter = nullptr;
  QWidget *paClient = nullptr;
  QFrame *paTopRight = nullptr;
  QLabel *stConfiguration = nullptr;
  QTabWidget *pcConfiguration = nullptr;
  QWidget *tsRiepilogo = nullptr;
  TValueListEditor *vlEditor = nullptr;
  QWidget *tsStrutture = nullptr;
  QWidget *paSchema = nullptr;
  QLabel *Label1 = nullptr;
  QLineEdit *edSchemaName = nullptr;
  QCheckBox *cbShowDetails = nullptr;
  QCheckBox *cbShowSysData = nullptr;
  QWidget *paTables = nullptr;
  TDBGrid *dgTabelle = nullptr;
  QSplitter *Splitter = nullptr;
  QTabWidget *pcStruttura = nullptr;
  QWidget *tsColonne = nullptr;
  TDBGrid *dgCampiTabella = nullptr;
  QWidget *tsIndici = nullptr;
  TDBGrid *dgIndiciTabella = nullptr;
  QWidget *tsData = nullptr;
  TDBGrid *dgData = nullptr;
  QWidget *tsDriverValues = nullptr;
  TValueListEditor *vlDriver = nullptr;
  QStatusBar *StatusBar1 = nullptr;
  QMenu *pmActions = nullptr;
  QMenu *pmEditor = nullptr;

  TActionList *ActionList = nullptr;
  QAction *acOpenDB = nullptr;
  QAction *acWindowClose = nullptr;
  QAction *acDBConnections = nullptr;
  QAction *acCloseDB = nullptr;
  QAction *acEditCut = nullptr;
  QAction *acEditCopy = nullptr;
  QAction *acEditPaste = nullptr;
  QAction *acEditSelectAll = nullptr;
  QAction *acEditUndo = nullptr;
  QAction *acApply = nullptr;
  QAction *acCancel = nullptr;
  QAction *actnOpen = nullptr;
  QAction *actnSaveAs = nullptr;
  QAction *actnNew = nullptr;
  QAction *actnDelete = nullptr;
  QAction *actnRename = nullptr;
  QAction *acClone = nullptr;
  QAction *actnAbout = nullptr;
  QAction *actnContents = nullptr;

  TDataSource *dsTabelle = nullptr;
  TDataSource *dsCampiTabella = nullptr;
  TDataSource *dsIndiciTabella = nullptr;
  TDataSource *dsDataTable = nullptr;

  TdmMetaData *dmMetaData = nullptr;

  // ---- Handlers of the window and its actions
  void FormCreate() override;
  void FormShow() override;
  // Returns whether the window may close.
  bool FormClose() override;
  void FormDestroy() override;
  void ActionListUpdate();
  void acCloseDBUpdate(QAction &action);
  void acWindowCloseExecute();
  void actnContentsExecute();
  void actnAboutExecute();
  // Whether the left page may change.
  bool pcDatabasesChanging();
  void pcDatabasesChange();
  void pcConfigurationChange();
  void pmActionsPopup();
  void pmEditorPopup();

  // ---- Alias and driver editing
  void lbAliasClick();
  void lbDriversClick();
  void vlEditorStringsChange();
  void vlDriverStringsChange();
  void acDBConnectionsExecute();
  void actnNewExecute();
  void acCloneExecute();
  void actnRenameExecute();
  void actnDeleteExecute();
  void acApplyExecute();
  void acCancelExecute();
  // After the open dialog (fileName chosen) and the save dialog.
  void actnOpenAccept(const std::string &fileName);
  // The file name the save dialog starts with.
  std::string actnSaveAsBeforeExecute();
  void actnSaveAsAccept(const std::string &fileName);

  // ---- Schema browser
  void acOpenDBExecute();
  void lbAliasDblClick();
  void acCloseDBExecute();
  void edSchemaNameExit();
  void edSchemaNameKeyPress(char &key);
  void cbShowDetailsClick();
  void cbShowSysDataClick();

  // ---- State, for the handlers and for whoever inspects the window
  bool IsConnected() const;
  bool HasChanges() const { return FAliasChanged || FDriverChanged; }
  bool AliasChanged() const { return FAliasChanged; }
  bool DriverChanged() const { return FDriverChanged; }
  std::string GetSelectedAlias() const;
  std::string GetSelectedDriver() const;
  bool CanEditAlias() const;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  // FQuorvane_form.cpp: the component tree, one area at a time.
  void CreateComponents() override;
  void CreateActions();
  void CreateToolBars(QVBoxLayout *column);
  void CreatePanels(QVBoxLayout *column);
  void CreateSchemaPage();
  void CreateStatusBar();
  void CreateMenus();
  void BindHandlers() override;

  void RefreshCaption();
  void UpdateTabsVisibility();
  void UpdateHeaders();

  void LoadAliases();
  void LoadInstalledDrivers();
  void ShowAliasParams();
  void ShowDriverParams();
  void SetupParamEditors(TValueListEditor *editor);
  static void ClearEditor(TValueListEditor *editor);
  void StoreAliasParams();
  void StoreDriverParams();
  static void ClearSection(TMemIniFile *ini, const std::string &section);
  void SaveChangedFiles();
  void WriteAlias(const std::string &section, const TStrings *lines);
  // The shown configuration file and the caption name fileName.
  void SwitchConfigFile(const std::string &fileName);
  void RenameAlias();
  // Empty when name may become the name of the alias now called current; else why not.
  std::string CheckAliasName(const std::string &name, const std::string &current) const;
  std::string FreeAliasName(const std::string &base) const;

  void BindSchemaGridColumns(const TKZQMetadataNames *names);
  void ApplySchemaName();

  // Selects the item equal to text (without regard to case), or none when there is no such
  // item, without running the click handler.
  void SelectListItem(QListWidget *list, const std::string &text);
  void ClearList(QListWidget *list);
  void FillSorted(TListBox *list, const TStrings &items);

  int FLeftPage = 0;  // the left page before a change, to refuse it
  bool FAliasChanged = false;
  bool FDriverChanged = false;
  std::string FShownAlias, FShownDriver;  // the items whose sections the editors were loaded from
  std::unique_ptr<TMemIniFile> ConnIni;
  std::unique_ptr<TMemIniFile> DriversIni;
  TComponentPtr<TComponent> FSources;  // owner of the four data sources
};

// The one main window of the program.
extern TfmQuorvane *fmQuorvane;

}  // namespace Plexaro
