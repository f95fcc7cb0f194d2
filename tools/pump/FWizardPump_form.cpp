// The component tree of the data pump's wizard window: names, captions, sizes and static
// properties only; the handlers are in FWizardPump.cpp.
#include <algorithm>

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/db/DataSource.h"
#include "platform/db/Fields.h"
#include "platform/dbclient/ClientDataSet.h"
#include "platform/gui/Application.h"
#include "platform/gui/Forms.h"
#include "platform/gui/SortedList.h"
#include "src/KZQDbTables.h"
#include "tools/pump/FWizardPump.h"

namespace Plexaro {

namespace {

// Every page header uses this: a read-only, frameless memo that never takes focus, with its lines
// joined by newlines. The vertical scroll bar is switched off, so a caller that needs scrolling,
// as the report page does, has to switch it back on after this returns.
QPlainTextEdit *HeaderMemo(const char *name, const QStringList &lines) {
  auto *memo = Named<QPlainTextEdit>(name);
  memo->setReadOnly(true);
  memo->setFrameShape(QFrame::NoFrame);
  memo->setPlainText(lines.join('\n'));
  memo->setFocusPolicy(Qt::NoFocus);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Without autofill the viewport paints no background of its own, so the header panel's
  // background shows behind the text.
  memo->viewport()->setAutoFillBackground(false);
  return memo;
}

// The header panel of a page: a picture and the page's explanation.
QWidget *HeaderPanel(const char *name, QLabel *&image, const char *imageName, QStyle::StandardPixmap picture,
                     QPlainTextEdit *memo) {
  auto *panel = Named<QWidget>(name);
  // With a fixed 80-pixel height and 6-pixel margins, 68 pixels remain: room for the 48-pixel
  // image. The memo beside it takes all the width that is left (stretch 1).
  panel->setFixedHeight(80);
  auto *layout = new QHBoxLayout(panel);
  layout->setContentsMargins(6, 6, 6, 6);
  image = Named<QLabel>(imageName);
  // The style's standard icon is drawn at most 40 by 40 inside a 48 by 48 label, so every page's
  // picture takes the same space.
  image->setPixmap(panel->style()->standardIcon(picture).pixmap(40, 40));
  image->setFixedSize(48, 48);
  layout->addWidget(image);
  layout->addWidget(memo, 1);
  return panel;
}

// The parameters of the alias chosen: shown only, never edited or focused.
TValueListEditor *AliasGrid(const char *name) {
  auto *grid = Named<TValueListEditor>(name);
  // An empty set of key options, no edit triggers and a disabled grid together keep the alias
  // parameters read-only.
  grid->SetKeyOptions({});
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->SetColWidths(150, 299);
  grid->setEnabled(false);
  grid->setToolTip("Alias parameters");
  TApplication::SetHelpContext(grid, 50);
  return grid;
}

// Every list sorts its items, so the order in which aliases or tables are added never shows. The
// alias lists pass multi as false and get single selection; the two table lists pass true and get
// extended selection, so several tables can be moved at once. A null hint leaves the tooltip
// unset.
TListBox *List(const char *name, bool multi, const char *hint = nullptr) {
  auto *list = Named<TListBox>(name);
  list->SetSorted(true);
  list->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
  if (hint) list->setToolTip(hint);
  return list;
}

// A component the helpers below create: the member it goes to, its name, its caption.
template <typename W>
struct TPart {
  // Because field is a reference to the form's own member pointer, a TPart passed by value still
  // fills that member. For example, {gbSource, "gbSource", "Source Alias Names"} binds to
  // TfmWizardPump::gbSource; with only two values in the braces, caption stays null.
  W *&field;
  const char *name;
  const char *caption = nullptr;
};

// An alias page: its header panel, then a group box with the sorted alias list (hint: the
// box's caption) beside the list's parameters, split at 200 pixels, the list at least 50 wide.
QWidget *AliasPage(const char *name, QWidget *header, TPart<QGroupBox> box, TPart<QSplitter> splitter,
                   TPart<TListBox> list, TPart<TValueListEditor> grid) {
  auto *page = Named<QWidget>(name);
  auto *layout = new QVBoxLayout(page);
  layout->addWidget(header);
  // Each part's field is assigned as it is created, so after the call the form's members point to
  // the new group box, splitter, list and grid.
  box.field = Named<QGroupBox>(box.name, box.caption);
  auto *boxLayout = new QHBoxLayout(box.field);
  splitter.field = Named<QSplitter>(splitter.name, Qt::Horizontal);
  // The box's caption doubles as the list's hint; on the source page that is "Source Alias Names".
  list.field = List(list.name, false, box.caption);
  grid.field = AliasGrid(grid.name);
  splitter.field->addWidget(list.field);
  splitter.field->addWidget(grid.field);
  // Non-collapsible children plus the 50-pixel minimum stop the list from being dragged down to
  // nothing.
  splitter.field->setChildrenCollapsible(false);
  list.field->setMinimumWidth(50);
  // QSplitter scales these sizes in proportion to its real width, so the 200 to 560 ratio holds at
  // any window size.
  splitter.field->setSizes({200, 560});
  boxLayout->addWidget(splitter.field);
  // Stretch 1 gives the group box all the height below the fixed header panel.
  layout->addWidget(box.field, 1);
  return page;
}

TDBGrid *Grid(const char *name, std::vector<TDBGridColumn> columns) {
  auto *grid = Named<TDBGrid>(name);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  // The last column stretches to fill the grid's width, so its given width only counts when the
  // grid is narrower than all the columns together.
  grid->horizontalHeader()->setStretchLastSection(true);
  grid->SetColumns(std::move(columns));
  return grid;
}

}  // namespace

// The window's own settings, then its parts one area at a time.
void TfmWizardPump::CreateComponents() {
  setObjectName("fmWizardPump");
  setWindowTitle("Plexaro Data Pump Tool");
  resize(814, 645);
  setMinimumSize(430, 400);
  // The font is set on the window before any child exists, so every child created below inherits
  // 8-point Segoe UI unless it sets its own.
  QFont font("Segoe UI");
  font.setPointSize(8);
  setFont(font);
  TApplication::SetHelpContext(this, 10);

  // Order matters. Actions come first because the menus, the table buttons and the wizard buttons
  // copy icons, texts and tooltips from them. CreateNonVisual comes last because it binds DBGrid1,
  // DBGrid2, MemoFieldMappings, rgBatchMode and DBMemoError, which the pages create.
  CreateActions();
  CreateMenus();
  auto *central = Named<QWidget>("paClient");
  auto *centralLayout = new QVBoxLayout(central);
  // Zero margins and spacing let the page control and the bottom panel meet edge to edge.
  centralLayout->setContentsMargins(0, 0, 0, 0);
  centralLayout->setSpacing(0);
  setCentralWidget(central);
  // The vertical layout stacks the pages above the bottom panel. The page control has stretch 1,
  // so it takes every pixel the fixed 33-pixel bottom panel does not.
  CreatePages(centralLayout);
  CreateBottomPanel(centralLayout);
  CreateNonVisual();
}

// The actions, in list order, and their list; the update rules and handlers are bound apart.
void TfmWizardPump::CreateActions() {
  auto action = [this](QAction *&field, const char *name, const char *caption, const char *hint,
                       QStyle::StandardPixmap picture) {
    field = Named<QAction>(name, caption, this);
    // The hint is optional: when given, it serves as both tooltip and status-bar text. About is
    // the one action created without it.
    if (hint) {
      field->setToolTip(hint);
      field->setStatusTip(hint);
    }
    // The icon comes from the window's current style, so it matches the platform's look.
    field->setIcon(style()->standardIcon(picture));
  };
  action(ExitAction, "ExitAction", "&Exit", "Exit from application", QStyle::SP_DialogCloseButton);
  action(HelpAction, "HelpAction", "Contents", "Show help contents", QStyle::SP_DialogHelpButton);
  action(NextAction, "NextAction", "&Next", "Next Page", QStyle::SP_ArrowRight);
  action(BackAction, "BackAction", "&Back", "Back to previous page", QStyle::SP_ArrowLeft);
  action(UpsizeAction, "UpsizeAction", "&Upsize", "Upsize target database", QStyle::SP_DialogApplyButton);
  action(HomeAction, "HomeAction", "Home", "Go to first page", QStyle::SP_DirHomeIcon);
  action(AddTableAction, "AddTableAction", "Add", "Add selected table", QStyle::SP_MediaSeekForward);
  action(RemoveTableAction, "RemoveTableAction", "Remove", "Remove selected table",
         QStyle::SP_MediaSeekBackward);
  action(AddAllAction, "AddAllAction", "Add All", "Add all tables", QStyle::SP_MediaSkipForward);
  action(RemoveAllAction, "RemoveAllAction", "Remove All", "Remove all tables", QStyle::SP_MediaSkipBackward);
  action(AboutAction, "AboutAction", "About...", nullptr, QStyle::SP_MessageBoxInformation);
  action(SaveReportAction, "SaveReportAction", "Save Report", "Save report file",
         QStyle::SP_DialogSaveButton);
  action(StopAction, "StopAction", "Stop", "Stop Upsize", QStyle::SP_BrowserStop);
  action(LoadConnAction, "LoadConnAction", "Load Connection File", "Load Connection File",
         QStyle::SP_DialogOpenButton);
  ActionList = Named<TActionList>("ActionList", this);
}

void TfmWizardPump::CreateMenus() {
  QMenuBar *menu = menuBar();
  menu->setObjectName("MainMenu");
  FileMenu = menu->addMenu("&File");
  FileMenu->setObjectName("File1");
  // Without this, Qt menus never show their items' tooltips.
  FileMenu->setToolTipsVisible(true);
  // The menu items are objects of their own names that follow their actions.
  LoadConnectionFile1 = MenuItemFor(LoadConnAction, "LoadConnectionFile1", FileMenu);
  SaveReport1 = MenuItemFor(SaveReportAction, "SaveReport1", FileMenu);
  Exit1 = MenuItemFor(ExitAction, "Exit1", FileMenu);
  // These addAction calls set the menu order: load, save, the N1 separator, then exit.
  FileMenu->addAction(LoadConnectionFile1);
  FileMenu->addAction(SaveReport1);
  FileMenu->addSeparator()->setObjectName("N1");
  FileMenu->addAction(Exit1);
  Help1 = menu->addMenu("&Help");
  Help1->setObjectName("Help1");
  Help1->setToolTipsVisible(true);
  Help2 = MenuItemFor(HelpAction, "Help2", Help1);
  About1 = MenuItemFor(AboutAction, "About1", Help1);
  Help1->addAction(Help2);
  Help1->addAction(About1);
}

// The page control with its five pages, tabs hidden.
void TfmWizardPump::CreatePages(QBoxLayout *client) {
  PageControl = Named<QTabWidget>("PageControl");
  // With the tab bar hidden, pages cannot be picked by tab; moving between them is left to code.
  PageControl->tabBar()->hide();
  PageControl->setDocumentMode(true);
  client->addWidget(PageControl, 1);
  // The creation order fixes the page indexes that the frame moves by: source 0, target 1, tables
  // 2, mappings 3, report 4.
  CreateSourcePage();
  CreateTargetPage();
  CreateTablesPage();
  CreateMappingsPage();
  CreateReportPage();
}

void TfmWizardPump::CreateSourcePage() {
  MemoSource = HeaderMemo(
      "MemoSource", {"Select an Alias from the Source Alias Names list for the source of the data to move, "
                     "then click 'Next' to continue.",
                     "Click 'Help' for an overview of how the Data Pump works."});
  paSourceTop =
      HeaderPanel("paSourceTop", ImageSource, "ImageSource", QStyle::SP_FileDialogInfoView, MemoSource);
  // The braces build TPart values bound to gbSource, VertSplitter, lbAlias and vlEditor, so
  // AliasPage fills those members. The splitter part gives no caption.
  tsSourceAlias = AliasPage("tsSourceAlias", paSourceTop, {gbSource, "gbSource", "Source Alias Names"},
                            {VertSplitter, "VertSplitter"}, {lbAlias, "lbAlias"}, {vlEditor, "vlEditor"});
  PageControl->addTab(tsSourceAlias, "Select Source Alias");
}

void TfmWizardPump::CreateTargetPage() {
  MemoDest = HeaderMemo("MemoDest",
                        {"Select an Alias from the Taget Alias Names list for the target to move the data.",
                         "Click 'Back' to return to the previous screen, or 'Next' to continue."});
  paTargetTop =
      HeaderPanel("paTargetTop", ImageTarget, "ImageTarget", QStyle::SP_FileDialogListView, MemoDest);
  // Same layout as the source page, filling gbDest, SplitterTarget, lbDest and vlDest.
  tsTargetAlias = AliasPage("tsTargetAlias", paTargetTop, {gbDest, "gbDest", "Target Alias Names"},
                            {SplitterTarget, "SplitterTarget"}, {lbDest, "lbDest"}, {vlDest, "vlDest"});
  PageControl->addTab(tsTargetAlias, "Select Target Alias");
}

void TfmWizardPump::CreateTablesPage() {
  tsTables = Named<QWidget>("tsTables");
  auto *layout = new QVBoxLayout(tsTables);
  MemoTables =
      HeaderMemo("MemoTables", {"Select from the list of tables to upsize by moving them from the Available "
                                "Tables list to the Selected Tables list.",
                                "Single arrow buttons move the selected  table  and double arrow  buttons "
                                "move all tables."});
  paTablesTop =
      HeaderPanel("paTablesTop", ImageTables, "ImageTables", QStyle::SP_FileDialogDetailedView, MemoTables);
  layout->addWidget(paTablesTop);
  // No gaps between the three parts: the available list takes half the page less half the
  // buttons' panel, and the chosen list the rest, so both are equally wide.
  auto *row = new QHBoxLayout();
  row->setSpacing(0);
  gbSourceTables = Named<QGroupBox>("gbSourceTables", "Available Tables:");
  lbSourceTables = List("lbSourceTables", true);
  (new QVBoxLayout(gbSourceTables))->addWidget(lbSourceTables);
  paTableButtons = Named<QWidget>("paTableButtons");
  // This is only a first width; it is widened below once the buttons exist and can report their
  // size hints.
  paTableButtons->setFixedWidth(72);
  auto *buttons = new QVBoxLayout(paTableButtons);
  buttons->setContentsMargins(0, 0, 0, 0);
  // Stretches above and below the four buttons centre them vertically.
  buttons->addStretch();
  // The glyph above the caption, the caption in full within the panel's width.
  auto tableButton = [&](QToolButton *&b, const char *name, QAction *a) {
    // The icon, text and tooltip are copied from the action once. Nothing here connects the
    // button's clicks or enabled state to the action.
    b = Named<QToolButton>(name);
    b->setIcon(a->icon());
    b->setText(a->text());
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setToolTip(a->toolTip());
    b->setMinimumHeight(44);
    // Expanding horizontally fills the panel's width. The fixed vertical policy, with the 44-pixel
    // minimum, keeps each button at least 44 pixels high.
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    buttons->addWidget(b);
  };
  // Top to bottom the buttons read Add, Add All, Remove, Remove All, whatever their numbered
  // names.
  tableButton(BitBtn2, "BitBtn2", AddTableAction);
  tableButton(BitBtn1, "BitBtn1", AddAllAction);
  tableButton(BitBtn3, "BitBtn3", RemoveTableAction);
  tableButton(BitBtn4, "BitBtn4", RemoveAllAction);
  // 72 pixels, or wider when the font needs it for a whole caption.
  int widest = 72;
  // For example, if "Remove All" needs 80 pixels in the current font, the panel becomes 80 wide;
  // if every button fits within 72, it stays 72.
  for (QToolButton *b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4})
    widest = std::max(widest, b->sizeHint().width());
  paTableButtons->setFixedWidth(widest);
  buttons->addStretch();
  gbDestTables = Named<QGroupBox>("gbDestTables", "Selected Tables:");
  lbTargetTables = List("lbTargetTables", true);
  (new QVBoxLayout(gbDestTables))->addWidget(lbTargetTables);
  row->addWidget(gbSourceTables);
  row->addWidget(paTableButtons);
  row->addWidget(gbDestTables, 1);
  layout->addLayout(row, 1);
  PageControl->addTab(tsTables, "Select Tables to Move");
}

void TfmWizardPump::CreateMappingsPage() {
  tsMappings = Named<QWidget>("tsMappings");
  auto *layout = new QVBoxLayout(tsMappings);
  MemoMappings =
      HeaderMemo("MemoMappings",
                 {"To modify fields mappings, change the Fields Mappings list. To change different Batch "
                  "mode for every table change Batch ",
                  "Mode options.",
                  "When all the necessary information is modified, click 'Upsize' to begin "
                  "process."});
  paMappingsTop = HeaderPanel("paMappingsTop", ImageMappings, "ImageMappings",
                              QStyle::SP_FileDialogContentsView, MemoMappings);
  layout->addWidget(paMappingsTop);
  SplitterData = Named<QSplitter>("SplitterData", Qt::Horizontal);
  // The table name and status cells are edited in place.
  DBGrid1 = Grid("DBGrid1", {{"TABLENAME", "Table Name", 176},
                             {"FIELDSSTATUS", "Fields status", 117},
                             {"BATCHMODEDESC", "Batch Mode", 87}});
  // BATCHMODEDESC is a calculated, read-only field (see CreateNonVisual), so only the first two
  // columns accept these edits. The batch mode itself changes through rgBatchMode.
  DBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
  SplitterData->addWidget(DBGrid1);
  paData = Named<QWidget>("paData");
  auto *data = new QVBoxLayout(paData);
  data->setContentsMargins(0, 0, 0, 0);
  gbPK = Named<QGroupBox>("gbPK", "Batch options");
  auto *pk = new QVBoxLayout(gbPK);
  edCommitCountLabel = Named<QLabel>("edCommitCountLabel", "Commit Count (0 for whole table)");
  // The edit starts at 100; per the label, 0 means the whole table.
  edCommitCount = Named<QLineEdit>("edCommitCount", "100");
  edCommitCountLabel->setBuddy(edCommitCount);
  pk->addWidget(edCommitCountLabel);
  pk->addWidget(edCommitCount);
  data->addWidget(gbPK);
  gbFieldsMapping = Named<QGroupBox>("gbFieldsMapping", "Fields Mappings");
  MemoFieldMappings = Named<QPlainTextEdit>("MemoFieldMappings");
  // With wrapping off, each mapping stays on one line, and long lines scroll sideways.
  MemoFieldMappings->setLineWrapMode(QPlainTextEdit::NoWrap);
  (new QVBoxLayout(gbFieldsMapping))->addWidget(MemoFieldMappings);
  data->addWidget(gbFieldsMapping, 1);
  rgBatchMode = Named<TRadioGroup>("rgBatchMode");
  rgBatchMode->setTitle("Batch Mode");
  // The item order matches the binding's value list in CreateNonVisual: Only Append is "0", Only
  // Update "1" and Update/Append "2" in BATCHMODE.
  rgBatchMode->SetItems({"Only Append", "Only Update", "Update/Append"});
  data->addWidget(rgBatchMode);
  SplitterData->addWidget(paData);
  // The 425 to 360 ratio is kept as the splitter scales to its real width.
  SplitterData->setSizes({425, 360});
  layout->addWidget(SplitterData, 1);
  PageControl->addTab(tsMappings, "Inspect or Modify Items");
}

void TfmWizardPump::CreateReportPage() {
  tsReport = Named<QWidget>("tsReport");
  auto *layout = new QVBoxLayout(tsReport);
  MemoResult = HeaderMemo("MemoResult", {"Error Report: view errors occured during upsize process.",
                                         "You can save this report using File menu."});
  // The run adds a line per table: the header scrolls to every one of them.
  MemoResult->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  paReportTop =
      HeaderPanel("paReportTop", ImageReport, "ImageReport", QStyle::SP_MessageBoxWarning, MemoResult);
  layout->addWidget(paReportTop);
  SplitterReport = Named<QSplitter>("SplitterReport", Qt::Vertical);
  // Only OBJECT and OPERATION appear as columns; the ERROR memo of the current row shows in
  // DBMemoError below.
  DBGrid2 = Grid("DBGrid2", {{"OBJECT", "Object", 303}, {"OPERATION", "Operation", 315}});
  DBMemoError = Named<QPlainTextEdit>("DBMemoError");
  DBMemoError->setReadOnly(true);
  DBMemoError->setLineWrapMode(QPlainTextEdit::NoWrap);
  SplitterReport->addWidget(DBGrid2);
  SplitterReport->addWidget(DBMemoError);
  // The grid starts with about 70 percent of the height and the error memo with the rest.
  SplitterReport->setSizes({400, 172});
  layout->addWidget(SplitterReport, 1);
  PageControl->addTab(tsReport, "Report");
}

// Progress bar and the six buttons of the wizard, left to right in tab order.
void TfmWizardPump::CreateBottomPanel(QBoxLayout *client) {
  paBottom = Named<QWidget>("paBottom");
  // 33 pixels less the 2-pixel top and bottom margins leave 29 for the bar and buttons.
  paBottom->setFixedHeight(33);
  auto *bottom = new QHBoxLayout(paBottom);
  bottom->setContentsMargins(6, 2, 6, 2);
  ProgressBar = Named<QProgressBar>("ProgressBar");
  ProgressBar->setTextVisible(false);
  // The bar starts hidden. While it is hidden, the stretch added after it pushes the buttons to
  // the right edge.
  ProgressBar->hide();
  bottom->addWidget(ProgressBar, 1);
  bottom->addStretch(0);
  paButtons = Named<QWidget>("paButtons");
  auto *buttons = new QHBoxLayout(paButtons);
  buttons->setContentsMargins(0, 0, 0, 0);
  auto button = [&](QPushButton *&b, const char *name, QAction *a) {
    b = Named<QPushButton>(name, a->icon(), a->text());
    b->setToolTip(a->toolTip());
    // Not auto-default, so focusing one of these buttons does not make it the one that Enter
    // presses.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  };
  button(StopButton, "StopButton", StopAction);
  button(BackButton, "BackButton", BackAction);
  button(NextButton, "NextButton", NextAction);
  NextButton->setLayoutDirection(Qt::RightToLeft);  // the glyph right of the caption
  button(UpsizeButton, "UpsizeButton", UpsizeAction);
  button(HomeButton, "HomeButton", HomeAction);
  button(ExitButton, "ExitButton", ExitAction);
  // The tab order chain follows the buttons' left-to-right order.
  setTabOrder(StopButton, BackButton);
  setTabOrder(BackButton, NextButton);
  setTabOrder(NextButton, UpsizeButton);
  setTabOrder(UpsizeButton, HomeButton);
  setTabOrder(HomeButton, ExitButton);
  bottom->addWidget(paButtons);
  client->addWidget(paBottom);
}

// The data sets of the mappings and the report with their field objects and sources, the
// data-aware controls on them, the batch mover and the save dialog's settings.
void TfmWizardPump::CreateNonVisual() {
  // FComponents is made first because every data set, field, source and the batch mover below are
  // created with it as owner.
  FComponents = Make<TComponent>();
  cdsMappings = Create<TClientDataSet>(FComponents.get());
  cdsMappings->SetName("cdsMappings");
  // Generic over the field type, so the same steps serve string, memo and integer fields, and the
  // returned pointer keeps the passed type until it is stored. A null label or a zero size skips
  // that setter: BATCHMODE has no label, and FIELDSMAPPING, a memo, has no size. The data set is
  // attached last, after name, field name, label and size are set.
  auto field = [](auto *f, TDataSet *ds, const char *name, const char *label, int size,
                  const char *component) {
    f->SetName(component);
    f->SetFieldName(name);
    if (label) f->SetDisplayLabel(label);
    if (size) f->SetSize(size);
    f->SetDataSet(ds);
    return f;
  };
  // TABLENAME holds the whole name: a cut name would copy from and into another table.
  cdsMappingsTABLENAME = field(Create<TStringField>(FComponents.get()), cdsMappings, "TABLENAME",
                               "Table Name", 255, "cdsMappingsTABLENAME");
  cdsMappingsFIELDSSTATUS = field(Create<TStringField>(FComponents.get()), cdsMappings, "FIELDSSTATUS",
                                  "Fields status", 20, "cdsMappingsFIELDSSTATUS");
  cdsMappingsFIELDSMAPPING = field(Create<TMemoField>(FComponents.get()), cdsMappings, "FIELDSMAPPING",
                                   "Fields Mappings", 0, "cdsMappingsFIELDSMAPPING");
  cdsMappingsPKFIELDS = field(Create<TStringField>(FComponents.get()), cdsMappings, "PKFIELDS",
                              "Primary Key fields", 20, "cdsMappingsPKFIELDS");
  cdsMappingsBATCHMODE = field(Create<TIntegerField>(FComponents.get()), cdsMappings, "BATCHMODE", nullptr, 0,
                               "cdsMappingsBATCHMODE");
  auto *desc = Create<TStringField>(FComponents.get());
  // The kind is set before the lambda attaches the field, so it joins cdsMappings as a calculated
  // field rather than a stored one.
  desc->SetFieldKind(fkCalculated);
  cdsMappingsBATCHMODEDESC =
      field(desc, cdsMappings, "BATCHMODEDESC", "Batch Mode", 15, "cdsMappingsBATCHMODEDESC");
  desc->SetReadOnly(true);  // follows BATCHMODE; the grid offers no editor for it
  dsMappings = Create<TDataSource>(FComponents.get());
  dsMappings->SetName("dsMappings");
  // The mappings source is left at its default editing behaviour, since DBGrid1, the
  // field-mappings memo and the radio group edit through it.
  dsMappings->SetDataSet(cdsMappings);

  cdsReport = Create<TClientDataSet>(FComponents.get());
  cdsReport->SetName("cdsReport");
  cdsReportOBJECT =
      field(Create<TStringField>(FComponents.get()), cdsReport, "OBJECT", "Object", 30, "cdsReportOBJECT");
  cdsReportOPERATION = field(Create<TStringField>(FComponents.get()), cdsReport, "OPERATION", "Operation", 30,
                             "cdsReportOPERATION");
  // ERROR is a memo field given a size of 200.
  cdsReportERROR =
      field(Create<TMemoField>(FComponents.get()), cdsReport, "ERROR", "Error", 200, "cdsReportERROR");
  dsReports = Create<TDataSource>(FComponents.get());
  dsReports->SetName("dsReports");
  // Auto edit is switched off for the report's source only, which views the run's results.
  dsReports->SetAutoEdit(false);
  dsReports->SetDataSet(cdsReport);

  // The data-aware controls on their sources.
  DBGrid1->SetDataSource(dsMappings);
  // The bindings need both the page controls and the sources created above, which is why they come
  // at the end of creation.
  FFieldMappingsBinding = std::make_unique<TDBMemoBinding>(MemoFieldMappings, dsMappings, "FIELDSMAPPING");
  // The three values follow rgBatchMode's items in order, so the first radio item stores "0" in
  // BATCHMODE.
  FBatchModeBinding = std::make_unique<TDBRadioGroupBinding>(rgBatchMode, dsMappings, "BATCHMODE",
                                                             std::vector<std::string>{"0", "1", "2"});
  DBGrid2->SetDataSource(dsReports);
  FErrorBinding = std::make_unique<TDBMemoBinding>(DBMemoError, dsReports, "ERROR");

  // The batch mover is owned by FComponents like the data sets, so it lives exactly as long as
  // they do.
  QJWBatchMove = Create<TKZQBatchMove>(FComponents.get());
  QJWBatchMove->SetName("QJWBatchMove");

  // Only the settings are stored here; no dialog is created. The filter pairs a description with
  // its pattern, split by "|".
  SaveDialogFilter = "ClientDataSet xml file (*.xml)|*.xml";
  SaveDialogDefaultExt = "xml";
}

}  // namespace Plexaro
