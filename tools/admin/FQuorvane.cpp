// The administrator's main window: creation, closing, the action rules run at every idle
// moment, the header texts, the alias and driver editing over two in-memory INI files, and the
// schema browser over the window's data module. Every handler runs guarded: an exception ends it
// where it arises and the default handler shows it.
#include "tools/admin/FQuorvane.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include "platform/db/DataSource.h"
#include "platform/gui/Actions.h"
#include "platform/gui/Application.h"
#include "platform/gui/DataControls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/MainForm.h"
#include "platform/gui/QtText.h"
#include "platform/gui/SortedList.h"
#include "platform/gui/ValueListEditor.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/SysUtils.h"
#include "plexaro_build.h"
#include "src/KZQDbTables.h"
#include "src/KZQMetadata.h"
#include "tools/common/DMetaData.h"
#include "tools/admin/FAboutQJW.h"

namespace Plexaro {

TfmQuorvane *fmQuorvane = nullptr;

namespace {

constexpr const char *SConfigurationFilter = "Configuration File for Plexaro Administrator|*.ini";
constexpr const char *SMakeConfigFile =
    "Do you wan't to make \"%s\" file as the new configuration file for this machine?";
constexpr const char *SDiscardChanges = "Changes are pending. Discard them and close the window?";
constexpr const char *SAliasNameEmpty = "An alias name cannot be empty.";
constexpr const char *SAliasNameBlanks = "An alias name cannot hold a line break or begin or end with a blank.";
constexpr const char *SAliasNameTaken = "An alias named \"%s\" exists already.";


void SetTabVisible(QTabWidget *control, QWidget *page, bool visible) {
  const int index = control->indexOf(page);
  if (index >= 0 && control->isTabVisible(index) != visible) control->setTabVisible(index, visible);
}

void SetText(QLabel *label, const std::string &text) {
  if (label->text() != ToQString(text)) label->setText(ToQString(text));
}

}  // namespace

void FillPopupFromToolBar(QMenu *menu, QToolBar *toolBar, bool allButtons) {
  if (!toolBar->isVisible()) return;
  if (QWidget *parent = toolBar->parentWidget(); parent && (!parent->isEnabled() || !parent->isVisible())) return;
  const QList<QAction *> buttons = toolBar->actions();
  if (buttons.isEmpty()) return;
  menu->addSeparator();
  for (QAction *button : buttons) {
    if (button->isSeparator()) {
      menu->addSeparator();
      continue;
    }
    if (!allButtons && !button->isEnabled()) continue;
    // A checked button of a group of radio-like actions stays on the tool bar only.
    if (button->isCheckable() && button->isChecked() && button->actionGroup()) continue;
    menu->addAction(button);
  }
}

TfmQuorvane::TfmQuorvane(QWidget *parent) : TMainForm(parent) {
  fmQuorvane = this;
  CreateForm();
}

TfmQuorvane::~TfmQuorvane() {
  DestroyForm();
  if (fmQuorvane == this) fmQuorvane = nullptr;
}

void TfmQuorvane::BindHandlers() {
  ActionList->OnUpdate = [this] { ActionListUpdate(); };
  ActionList->Add(acOpenDB, EnabledWhen([this] { return CanEditAlias(); }),
                  Runs([this] { acOpenDBExecute(); }));
  ActionList->Add(acWindowClose, EnabledWhen([this] { return !HasChanges(); }),
                  Runs([this] { acWindowCloseExecute(); }));
  ActionList->Add(acDBConnections, EnabledWhen([this] { return !IsConnected(); }),
                  Runs([this] { acDBConnectionsExecute(); }));
  ActionList->Add(acCloseDB, [this](QAction &a) { acCloseDBUpdate(a); },
                  Runs([this] { acCloseDBExecute(); }));
  ActionList->Add(acEditCut, EditActionRule(eaCut), EditActionHandler(eaCut));
  ActionList->Add(acEditCopy, EditActionRule(eaCopy), EditActionHandler(eaCopy));
  ActionList->Add(acEditPaste, EditActionRule(eaPaste), EditActionHandler(eaPaste));
  ActionList->Add(acEditSelectAll, EditActionRule(eaSelectAll), EditActionHandler(eaSelectAll));
  ActionList->Add(acEditUndo, EditActionRule(eaUndo), EditActionHandler(eaUndo));
  ActionList->Add(acApply, EnabledWhen([this] { return HasChanges(); }), Runs([this] { acApplyExecute(); }));
  ActionList->Add(acCancel, EnabledWhen([this] { return HasChanges(); }),
                  Runs([this] { acCancelExecute(); }));
  // Switching files while changes are pending would drop them without a word.
  ActionList->Add(actnOpen, EnabledWhen([this] { return !HasChanges(); }), [this](QAction &) {
    std::string fileName;
    if (Application().GetPrompts().OpenFileName("Open Configuration file", SConfigurationFilter, fileName))
      actnOpenAccept(fileName);
  });
  ActionList->Add(actnSaveAs, nullptr, [this](QAction &) {
    std::string fileName = actnSaveAsBeforeExecute();
    if (Application().GetPrompts().SaveFileName("Save Configuration File", SConfigurationFilter, "ini",
                                                fileName))
      actnSaveAsAccept(fileName);
  });
  ActionList->Add(actnNew, EnabledWhen([this] { return !HasChanges() && !IsConnected(); }),
                  Runs([this] { actnNewExecute(); }));
  ActionList->Add(actnDelete, EnabledWhen([this] { return CanEditAlias(); }),
                  Runs([this] { actnDeleteExecute(); }));
  ActionList->Add(actnRename, EnabledWhen([this] { return CanEditAlias(); }),
                  Runs([this] { actnRenameExecute(); }));
  ActionList->Add(acClone, EnabledWhen([this] { return CanEditAlias(); }),
                  Runs([this] { acCloneExecute(); }));
  ActionList->Add(actnAbout, nullptr, Runs([this] { actnAboutExecute(); }));
  ActionList->Add(actnContents, nullptr, Runs([this] { actnContentsExecute(); }));

  // The selection, not the current row: a mouse press makes the row current before it selects
  // it, the arrow keys select before they move the current row. The window's own selections
  // block the list's signals, so only the user's changes get here.
  connect(lbAlias, &QListWidget::itemSelectionChanged, this, Guarded([this] { lbAliasClick(); }));
  connect(lbDrivers, &QListWidget::itemSelectionChanged, this, Guarded([this] { lbDriversClick(); }));
  lbAlias->viewport()->installEventFilter(this);  // double clicks, also on the empty part
  vlEditor->SetOnStringsChange([this] { vlEditorStringsChange(); });
  vlDriver->SetOnStringsChange([this] { vlDriverStringsChange(); });
  for (TValueListEditor *editor : {vlEditor, vlDriver})
    connect(editor, &QWidget::customContextMenuRequested, this, [this, editor](const QPoint &pos) {
      guarded([this] { pmEditorPopup(); });
      pmEditor->exec(editor->viewport()->mapToGlobal(pos));
    });
  connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
    guarded([this] { pmActionsPopup(); });
    pmActions->exec(mapToGlobal(pos));
  });
  connect(pcDatabases, &QTabWidget::currentChanged, this, [this](int index) {
    if (index == FLeftPage) return;
    if (!pcDatabasesChanging()) {
      const QSignalBlocker blocker(pcDatabases);
      pcDatabases->setCurrentIndex(FLeftPage);
      return;
    }
    FLeftPage = index;
    guarded([this] { pcDatabasesChange(); });
  });
  connect(pcConfiguration, &QTabWidget::currentChanged, this, Guarded([this] { pcConfigurationChange(); }));
  connect(edSchemaName, &QLineEdit::returnPressed, this, Guarded([this] {
            char key = 13;
            edSchemaNameKeyPress(key);
          }));
  edSchemaName->installEventFilter(this);  // leaving the edit
  connect(cbShowDetails, &QCheckBox::toggled, this, Guarded([this] { cbShowDetailsClick(); }));
  connect(cbShowSysData, &QCheckBox::toggled, this, Guarded([this] { cbShowSysDataClick(); }));
}

bool TfmQuorvane::eventFilter(QObject *watched, QEvent *event) {
  // The filter sees the double click before Qt drops it for a disabled list: a disabled list
  // (connected, or alias changes pending) opens nothing.
  if (watched == lbAlias->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    if (lbAlias->isEnabled()) guarded([this] { lbAliasDblClick(); });
    return true;
  }
  if (watched == edSchemaName && event->type() == QEvent::FocusOut) guarded([this] { edSchemaNameExit(); });
  return TMainForm::eventFilter(watched, event);
}

// ---- Creation, showing, closing, destruction

void TfmQuorvane::FormCreate() {
  dmMetaData = Create<TdmMetaData>(nullptr);
  dmMetaData->SetName("dmMetaData");
  const std::string folder = Application().ExeFolder();
  dmMetaData->SetConfigFile(GetConfigFileName(true, folder + Build::DefaultAliasFileName));
  dmMetaData->SetDriversFile(folder + Build::DriversFileName);
  std::string help = folder + "KZQAdmin.chm";
  if (!FileExists(help)) help = folder + "../tools/help/KZQAdmin.chm";
  Application().SetHelpFile(help);

  // Older builds open at a fixed size; the others follow the screen's pixel density.
  constexpr bool scaled = Build::WindowsScaleWithDpi && std::string_view(Build::Tag) != "D10_1" &&
                          std::string_view(Build::Tag) != "D10_2";
  const double scale = scaled ? logicalDpiX() / 96.0 : 1.0;
  resize(static_cast<int>(std::lround(scale * 1024.0)), static_cast<int>(std::lround(scale * 768.0)));

  pcDatabases->setCurrentIndex(0);
  pcConfiguration->setCurrentIndex(0);
  for (QLabel *bar : {stDatabases, stConfiguration}) {
    QPalette palette = bar->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::HighlightedText));
    bar->setPalette(palette);
    QFont font = bar->font();
    font.setBold(true);
    bar->setFont(font);
  }

  FSources = Make<TComponent>();
  auto source = [this](TDataSource *&field, const char *name, TDataSet *dataSet, TDBGrid *grid) {
    field = Create<TDataSource>(FSources.get());
    field->SetName(name);
    field->SetDataSet(dataSet);
    grid->SetDataSource(field);
  };
  source(dsTabelle, "dsTabelle", dmMetaData->tbTables, dgTabelle);
  source(dsCampiTabella, "dsCampiTabella", dmMetaData->tbFields, dgCampiTabella);
  source(dsIndiciTabella, "dsIndiciTabella", dmMetaData->tbIndexes, dgIndiciTabella);
  source(dsDataTable, "dsDataTable", dmMetaData->DataTable, dgData);

  pcDatabases->setCurrentWidget(tsDatabases);
  pcConfiguration->setCurrentWidget(tsRiepilogo);
  FLeftPage = pcDatabases->currentIndex();
  LoadInstalledDrivers();
  UpdateTabsVisibility();
  UpdateHeaders();
}

void TfmQuorvane::FormShow() {
  RefreshCaption();
  if (lbAlias->count() == 0) LoadAliases();
}

bool TfmQuorvane::FormClose() {
  Prompts &prompts = Application().GetPrompts();
  // Exit is disabled while changes are pending; the close box asks before it drops them.
  if (HasChanges() && prompts.MessageDlg(SDiscardChanges, mtWarning, mbYesNo) != mrYes) return false;
  // A registry that fails now is reported, and the window closes all the same.
  guarded([&] {
    if (!dmMetaData) return;
    const std::string registered = GetConfigFileName(false, "");
    if (dmMetaData->ConfigFile() != registered &&
        prompts.MessageDlg(Format(SMakeConfigFile, {dmMetaData->ConfigFile()}), mtWarning, mbYesNo, 0) == mrYes)
      SetConfigFileNameInRegistry(dmMetaData->ConfigFile());
  });
  return true;
}

void TfmQuorvane::FormDestroy() {
  // The grids let go of their sources before the sources and the data sets go.
  for (TDBGrid *grid : {dgTabelle, dgCampiTabella, dgIndiciTabella, dgData})
    if (grid) grid->SetDataSource(nullptr);
  if (dmMetaData) {
    try {
      dmMetaData->SQLMetaData->Close();
    } catch (const std::exception &) {
      // The window goes in any case; the database is freed with the module below.
    }
  }
  ConnIni.reset();
  DriversIni.reset();
  FSources.reset();
  TdmMetaData *module = dmMetaData;
  dmMetaData = nullptr;
  if (module) FreeComponent(module);
}

// ---- Action rules and predicates

bool TfmQuorvane::IsConnected() const { return dmMetaData && dmMetaData->SQLMetaData->Connected(); }

namespace {

// The list's selected item (the current one when it is selected), null when none is: the same
// item whether the mouse, the keys or the program selected it, at every moment of the change.
QListWidgetItem *SelectedItem(const QListWidget *list) {
  if (QListWidgetItem *current = list->currentItem(); current && current->isSelected()) return current;
  const QList<QListWidgetItem *> selected = list->selectedItems();
  return selected.isEmpty() ? nullptr : selected.front();
}

}  // namespace

std::string TfmQuorvane::GetSelectedAlias() const {
  const QListWidgetItem *item = SelectedItem(lbAlias);
  return item ? ToStdString(item->text()) : std::string();
}

std::string TfmQuorvane::GetSelectedDriver() const {
  const QListWidgetItem *item = SelectedItem(lbDrivers);
  return item ? ToStdString(item->text()) : std::string();
}

bool TfmQuorvane::CanEditAlias() const {
  return !GetSelectedAlias().empty() && !HasChanges() && pcDatabases->currentWidget() == tsDatabases &&
         !IsConnected();
}

void TfmQuorvane::ActionListUpdate() {
  const bool connected = IsConnected();
  SetEnabled(lbAlias, !connected && !FAliasChanged);
  SetEnabled(lbDrivers, !connected && !FDriverChanged);
  SetEnabled(vlEditor, !connected && !GetSelectedAlias().empty());
  // The parameters of the open alias show in bold while it is connected.
  QFont editorFont = font();
  editorFont.setBold(connected || editorFont.bold());
  if (vlEditor->font() != editorFont) vlEditor->setFont(editorFont);
  SetEnabled(vlDriver, !connected && !GetSelectedDriver().empty());
}

void TfmQuorvane::acCloseDBUpdate(QAction &action) {
  SetEnabled(action, IsConnected());
  SetTabVisible(pcConfiguration, tsStrutture, action.isEnabled());
}

void TfmQuorvane::acWindowCloseExecute() { close(); }

void TfmQuorvane::actnContentsExecute() { Application().HelpContext(10); }

void TfmQuorvane::actnAboutExecute() { ShowAboutBox<TfmAboutQJW>(); }

bool TfmQuorvane::pcDatabasesChanging() { return !HasChanges(); }

void TfmQuorvane::pcDatabasesChange() {
  UpdateTabsVisibility();
  UpdateHeaders();
  RefreshCaption();
}

void TfmQuorvane::pcConfigurationChange() { UpdateHeaders(); }

void TfmQuorvane::pmActionsPopup() {
  ActionList->UpdateNow();
  pmActions->clear();
  FillPopupFromToolBar(pmActions, toMain, false);
}

void TfmQuorvane::pmEditorPopup() {
  ActionList->UpdateNow();
  pmEditor->clear();
  FillPopupFromToolBar(pmEditor, toEdit, true);
}

void TfmQuorvane::RefreshCaption() {
  const bool databases = pcDatabases->currentWidget() == tsDatabases;
  const std::string file = databases ? dmMetaData->ConfigFile() : dmMetaData->DriversFile();
  setWindowTitle(ToQString(Application().Title() + " " + file));
}

void TfmQuorvane::UpdateTabsVisibility() {
  const bool databases = pcDatabases->currentWidget() == tsDatabases;
  SetTabVisible(pcConfiguration, tsRiepilogo, databases);
  SetTabVisible(pcConfiguration, tsStrutture, databases);
  SetTabVisible(pcConfiguration, tsDriverValues, !databases);
}

void TfmQuorvane::UpdateHeaders() {
  QWidget *right = pcConfiguration->currentWidget();
  if (pcDatabases->currentWidget() == tsDatabases) {
    const std::string alias = GetSelectedAlias();
    // The user the connection was made with: reading the database's own Params would copy the
    // connection's list into it, and that copy would override the sections of later aliases.
    std::string user;
    if (IsConnected()) user = dmMetaData->SQLMetaData->SQLConnection()->Params()->Values("User_Name");
    SetText(stDatabases, "All Database Aliases");
    if (alias.empty())
      SetText(stConfiguration, "");
    else if (right == tsRiepilogo)
      SetText(stConfiguration, Format("Configuration Parameters of Connection \"%s\"", {alias}));
    else if (right == tsStrutture)
      SetText(stConfiguration, Format("Data structure of \"%s\". Connected User: \"%s\"", {alias, user}));
  } else {
    const std::string driver = GetSelectedDriver();
    SetText(stDatabases, "Configuration parameters");
    if (driver.empty())
      SetText(stConfiguration, "");
    else if (right == tsDriverValues)
      SetText(stConfiguration, Format("Configuration Parameters of Driver \"%s\"", {driver}));
  }
}

// ---- Lists and editors

void TfmQuorvane::ClearList(QListWidget *list) {
  const QSignalBlocker blocker(list);
  list->clear();
  list->setCurrentRow(-1);
}

void TfmQuorvane::SelectListItem(QListWidget *list, const std::string &text) {
  const QSignalBlocker blocker(list);
  for (int i = 0; i < list->count(); ++i)
    if (SameText(ToStdString(list->item(i)->text()), text)) {
      list->setCurrentRow(i);
      list->item(i)->setSelected(true);
      return;
    }
  list->setCurrentRow(-1);
  list->clearSelection();
}

// The lists sort themselves, as the user reads them, without regard to letter case.
void TfmQuorvane::FillSorted(TListBox *list, const TStrings &items) {
  std::vector<std::string> names;
  for (int i = 0; i < items.Count(); ++i) names.push_back(items[i]);
  const QSignalBlocker blocker(list);
  list->SetItems(names);
  list->setCurrentRow(-1);
}

void TfmQuorvane::LoadAliases() {
  if (!ConnIni) ConnIni = std::make_unique<TMemIniFile>(dmMetaData->ConfigFile());
  ClearList(lbAlias);
  TStringList sections;
  ConnIni->ReadSections(&sections);
  FillSorted(lbAlias, sections);
  FAliasChanged = false;
}

void TfmQuorvane::LoadInstalledDrivers() {
  if (!DriversIni) DriversIni = std::make_unique<TMemIniFile>(dmMetaData->DriversFile());
  ClearList(lbDrivers);
  TStringList drivers;
  DriversIni->ReadSection("Installed Drivers", &drivers);
  FillSorted(lbDrivers, drivers);
  FDriverChanged = false;
}

// Emptying an empty editor is no change of its rows.
void TfmQuorvane::ClearEditor(TValueListEditor *editor) {
  if (editor->RowCount() > 0) editor->Clear();
}

// Emptying the editor because nothing is selected is no edit of any alias.
void TfmQuorvane::ShowAliasParams() {
  const bool changed = FAliasChanged;
  ClearEditor(vlEditor);
  const std::string alias = GetSelectedAlias();
  FShownAlias = alias;
  UpdateHeaders();  // also when nothing is selected any more: the header names no alias then
  if (alias.empty()) {
    FAliasChanged = changed;
    return;
  }
  TStringList lines;
  ConnIni->ReadSectionValues(alias, &lines);
  vlEditor->SetStrings(lines);
  SetupParamEditors(vlEditor);
  FAliasChanged = false;
}

void TfmQuorvane::ShowDriverParams() {
  const bool changed = FDriverChanged;
  ClearEditor(vlDriver);
  const std::string driver = GetSelectedDriver();
  FShownDriver = driver;
  UpdateHeaders();
  if (driver.empty()) {
    FDriverChanged = changed;
    return;
  }
  TStringList lines;
  DriversIni->ReadSectionValues(driver, &lines);
  vlDriver->SetStrings(lines);
  SetupParamEditors(vlDriver);
  FDriverChanged = false;
}

void TfmQuorvane::SetupParamEditors(TValueListEditor *editor) {
  static const char *const readOnly[] = {"VendorName", "GetDriverFunc", "LibraryName", "VendorLib"};
  static const char *const booleans[] = {"AUTHENTICATION", "LONGSTRINGS", "ENABLEBCD",  "FETCHALL",
                                         "PREPARED",       "MULTIPLE TRANSACTION", "TRIM CHAR", "TRIMFIXEDCHAR"};
  for (int i = 0; i < editor->RowCount(); ++i) {
    const std::string key = editor->Keys(i);
    TItemProp &prop = editor->ItemProps(i);
    const std::string upper = UpperCase(key);
    for (const char *name : readOnly)
      if (SameText(key, name)) prop.ReadOnly = true;
    if (upper.find("TRANSISOLATION") != std::string::npos)
      prop.PickList.insert(prop.PickList.end(), {"dirtyread", Build::ReadCommittedName, "repeatableread"});
    for (const char *word : booleans)
      if (upper.find(word) != std::string::npos) {
        prop.PickList.insert(prop.PickList.end(), {"False", "True"});
        break;
      }
  }
}

// A value typed into the editor is stored when the editor loses the focus, which a click on
// the list does before the list selects: that edit is pending, and the list goes back to the
// item it belongs to, as a list disabled by pending changes would stay.
void TfmQuorvane::lbAliasClick() {
  if (FAliasChanged) {
    SelectListItem(lbAlias, FShownAlias);
    return;
  }
  ShowAliasParams();
}

void TfmQuorvane::lbDriversClick() {
  if (FDriverChanged) {
    SelectListItem(lbDrivers, FShownDriver);
    return;
  }
  ShowDriverParams();
  FDriverChanged = false;
}

void TfmQuorvane::vlEditorStringsChange() { FAliasChanged = true; }

void TfmQuorvane::vlDriverStringsChange() { FDriverChanged = true; }

void TfmQuorvane::acDBConnectionsExecute() { LoadAliases(); }

void TfmQuorvane::ClearSection(TMemIniFile *ini, const std::string &section) {
  TStringList keys;
  ini->ReadSection(section, &keys);
  for (int i = 0; i < keys.Count(); ++i) ini->DeleteKey(section, keys[i]);
}

namespace {

// Replaces the keys of the section by the editor's rows (rows without a key are left out). The
// rows are tried on a scratch object first, so a row the file cannot hold changes nothing.
void StoreRows(TMemIniFile *ini, const std::string &section, TValueListEditor *editor,
               void (*clear)(TMemIniFile *, const std::string &)) {
  TStringList rows;
  editor->GetStrings(rows);
  TMemIniFile probe("");
  for (int i = 0; i < rows.Count(); ++i) probe.WriteString(section, rows.Names(i), rows.ValueFromIndex(i));
  clear(ini, section);
  ini->AddSection(section);
  for (int i = 0; i < rows.Count(); ++i) ini->WriteString(section, rows.Names(i), rows.ValueFromIndex(i));
}

}  // namespace

void TfmQuorvane::StoreAliasParams() {
  const std::string alias = GetSelectedAlias();
  if (alias.empty() || !ConnIni) return;  // nothing shown to store
  StoreRows(ConnIni.get(), alias, vlEditor, &TfmQuorvane::ClearSection);
}

// Every Apply writes the drivers file, also when no driver is shown to store. A window whose
// start failed before it read the drivers file has none to write.
void TfmQuorvane::StoreDriverParams() {
  if (!DriversIni) return;
  const std::string driver = GetSelectedDriver();
  if (!driver.empty()) StoreRows(DriversIni.get(), driver, vlDriver, &TfmQuorvane::ClearSection);
  FDriverChanged = true;
}

// A flag without its in-memory file (a start that failed half way) has nothing to write.
void TfmQuorvane::SaveChangedFiles() {
  if (FAliasChanged && ConnIni) {
    ConnIni->UpdateFile();
    FAliasChanged = false;
  }
  if (FDriverChanged && DriversIni) {
    DriversIni->UpdateFile();
    FDriverChanged = false;
  }
}

void TfmQuorvane::WriteAlias(const std::string &section, const TStrings *lines) {
  // Written even when it gets no line, so that an empty alias copied or renamed stays listed.
  ConnIni->AddSection(section);
  for (int i = 0; i < lines->Count(); ++i) {
    const std::string name = lines->Names(i).empty() ? (*lines)[i] : lines->Names(i);
    std::string value;
    for (int j = 0; j < lines->Count(); ++j) {
      const std::string other = lines->Names(j).empty() ? (*lines)[j] : lines->Names(j);
      if (SameText(other, name)) {
        value = lines->ValueFromIndex(j);
        break;
      }
    }
    ConnIni->WriteString(section, name, value);
  }
  LoadAliases();
  SelectListItem(lbAlias, section);
  ShowAliasParams();
  FAliasChanged = true;
}

std::string TfmQuorvane::CheckAliasName(const std::string &name, const std::string &current) const {
  if (name.empty()) return SAliasNameEmpty;
  if (name.find_first_of("\r\n") != std::string::npos || Trim(name) != name) return SAliasNameBlanks;
  TStringList sections;
  ConnIni->ReadSections(&sections);
  for (int i = 0; i < sections.Count(); ++i)
    if (SameText(sections[i], name) && !SameText(sections[i], current)) return Format(SAliasNameTaken, {name});
  return {};
}

std::string TfmQuorvane::FreeAliasName(const std::string &base) const {
  if (!ConnIni->HasSection(base)) return base;
  for (int n = 2;; ++n) {
    const std::string name = base + "_" + std::to_string(n);
    if (!ConnIni->HasSection(name)) return name;
  }
}

void TfmQuorvane::actnNewExecute() {
  std::string options;
  for (int i = 0; i < lbDrivers->count(); ++i) options += ToStdString(lbDrivers->item(i)->text()) + "\n";
  const int chosen = Application().GetPrompts().ChooseOption("Select Driver for new Alias", options);
  if (chosen < 0 || chosen >= lbDrivers->count()) return;
  const std::string driver = ToStdString(lbDrivers->item(chosen)->text());
  TStringList lines;
  DriversIni->ReadSectionValues(driver, &lines);
  lines.Add("DriverName=" + driver);
  // An alias of the driver's name may exist already: the new one never falls together with it.
  WriteAlias(FreeAliasName(driver), &lines);
  RenameAlias();
}

void TfmQuorvane::acCloneExecute() {
  const std::string name = GetSelectedAlias();
  std::string answer = name;
  if (!Application().GetPrompts().InputQuery(Format("Save %s as", {name}), "New Name", answer) || answer == name)
    return;
  if (const std::string why = CheckAliasName(answer, name); !why.empty()) throw Exception(why);
  TStringList lines;
  ConnIni->ReadSectionValues(name, &lines);
  WriteAlias(answer, &lines);
}

void TfmQuorvane::actnRenameExecute() { RenameAlias(); }

void TfmQuorvane::RenameAlias() {
  const std::string name = GetSelectedAlias();
  std::string answer = name;
  if (!Application().GetPrompts().InputQuery(Format("Rename Alias %s", {name}), "Alias Name:", answer)) return;
  if (const std::string why = CheckAliasName(answer, name); !why.empty()) throw Exception(why);
  TStringList lines;
  ConnIni->ReadSectionValues(name, &lines);
  ConnIni->EraseSection(name);
  if (QListWidgetItem *item = SelectedItem(lbAlias)) item->setText(ToQString(answer));
  WriteAlias(answer, &lines);
}

void TfmQuorvane::actnDeleteExecute() {
  ConnIni->EraseSection(GetSelectedAlias());
  {
    const QSignalBlocker blocker(lbAlias);
    if (QListWidgetItem *item = SelectedItem(lbAlias)) delete lbAlias->takeItem(lbAlias->row(item));
    lbAlias->setCurrentRow(-1);
  }
  ShowAliasParams();
  FAliasChanged = true;
}

void TfmQuorvane::acApplyExecute() {
  StoreAliasParams();
  StoreDriverParams();
  SaveChangedFiles();
}

void TfmQuorvane::acCancelExecute() {
  if (FAliasChanged) {
    ConnIni.reset();
    LoadAliases();
  } else if (FDriverChanged) {
    DriversIni.reset();
    LoadInstalledDrivers();
  }
  // The list filled again has nothing selected; the editor keeps its rows, the header no name.
  UpdateHeaders();
}

void TfmQuorvane::actnOpenAccept(const std::string &fileName) {
  dmMetaData->SetConfigFile(fileName);
  if (ConnIni)
    ConnIni->Rename(fileName, true);
  else
    ConnIni = std::make_unique<TMemIniFile>(fileName);
  LoadAliases();
  RefreshCaption();
}

std::string TfmQuorvane::actnSaveAsBeforeExecute() { return dmMetaData->ConfigFile(); }

void TfmQuorvane::actnSaveAsAccept(const std::string &fileName) {
  // What the editors hold goes into the saved files, as Apply would store it.
  StoreAliasParams();
  StoreDriverParams();
  if (!ConnIni) ConnIni = std::make_unique<TMemIniFile>(dmMetaData->ConfigFile());
  const std::string previous = ConnIni->FileName();
  ConnIni->Rename(fileName, false);
  FAliasChanged = true;
  try {
    SaveChangedFiles();
  } catch (...) {
    // The window names the file it writes to. When the alias file could not be written, it
    // goes back to the file it showed, the changes pending for it; when only the drivers file
    // failed, the alias file stands under its new name and the window switches to it.
    if (FAliasChanged)
      ConnIni->Rename(previous, false);
    else
      SwitchConfigFile(fileName);
    throw;
  }
  SwitchConfigFile(fileName);
}

void TfmQuorvane::SwitchConfigFile(const std::string &fileName) {
  dmMetaData->SetConfigFile(fileName);
  RefreshCaption();
}

// ---- Schema browser

void TfmQuorvane::acOpenDBExecute() {
  dmMetaData->OpenDatabase(GetSelectedAlias());
  BindSchemaGridColumns(dmMetaData->tbTables->MetadataNames());
  edSchemaName->setText(ToQString(dmMetaData->SchemaName()));
  cbShowDetails->setChecked(dmMetaData->ShowMetaDetails());
}

void TfmQuorvane::lbAliasDblClick() { acOpenDBExecute(); }

void TfmQuorvane::acCloseDBExecute() { dmMetaData->SQLMetaData->Close(); }

void TfmQuorvane::BindSchemaGridColumns(const TKZQMetadataNames *names) {
  PLEXARO_ASSERT(names != nullptr);
  const TKZQMetadataNames &m = *names;
  const std::string tables[] = {m.META_TABLE_NAME(), m.META_CATALOG_NAME(), m.META_SCHEMA_NAME(),
                                m.META_TABLE_TYPE()};
  const std::string columns[] = {m.META_COLUMN_NAME(),      m.META_COLUMN_POSITION(), m.META_COLUMN_DATATYPE(),
                                 m.META_COLUMN_TYPENAME(),  m.META_COLUMN_LENGTH(),   m.META_COLUMN_PRECISION(),
                                 m.META_COLUMN_SCALE(),     m.META_COLUMN_NULLABLE()};
  const std::string indexes[] = {m.META_INDEX_NAME(), m.META_COLUMN_NAME(), m.META_COLUMN_POSITION(),
                                 m.META_PKEY_NAME(),  m.META_INDEX_TYPE(),  m.META_FILTER(),
                                 m.META_SORT_ORDER()};
  for (int i = 0; i < 4; ++i) dgTabelle->GridModel()->SetColumnFieldName(i, tables[i]);
  for (int i = 0; i < 8; ++i) dgCampiTabella->GridModel()->SetColumnFieldName(i, columns[i]);
  for (int i = 0; i < 7; ++i) dgIndiciTabella->GridModel()->SetColumnFieldName(i, indexes[i]);
  for (TDBGrid *grid : {dgTabelle, dgCampiTabella, dgIndiciTabella}) grid->ApplyWidths();
}

void TfmQuorvane::ApplySchemaName() { dmMetaData->SetSchemaName(ToStdString(edSchemaName->text())); }

void TfmQuorvane::edSchemaNameExit() { ApplySchemaName(); }

void TfmQuorvane::edSchemaNameKeyPress(char &key) {
  if (key == 13) ApplySchemaName();
}

void TfmQuorvane::cbShowDetailsClick() { dmMetaData->SetShowMetaDetails(cbShowDetails->isChecked()); }

void TfmQuorvane::cbShowSysDataClick() { dmMetaData->SetShowSystemData(cbShowSysData->isChecked()); }

}  // namespace Plexaro
