// The component tree of the administrator's main window: panels, tool bars, menus, page
// controls, list boxes, key/value editors, the schema browser's page and the actions, with their
// names, captions, hints, shortcuts and sizes.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "platform/gui/Actions.h"
#include "platform/gui/Application.h"
#include "platform/gui/DataControls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/SortedList.h"
#include "platform/gui/ValueListEditor.h"
#include "tools/admin/FQuorvane.h"

namespace Plexaro {

namespace {

// A header bar: static text with a sunken border on the highlight colour.
QLabel *HeaderBar(QWidget *parent, const char *name, const char *text) {
  auto *label = Named<QLabel>(name, text, parent);
  // The sunken panel frame sets the bar apart from the panel around it, like the border of a
  // status panel.
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // A QLabel paints no background of its own, so without this the Window colour set below would
  // never show.
  label->setAutoFillBackground(true);
  QPalette palette = label->palette();
  // The Window role takes the palette's own Highlight colour, so the bar follows the current style
  // instead of a fixed colour.
  palette.setColor(QPalette::Window, palette.color(QPalette::Highlight));
  label->setPalette(palette);
  // Four pixels at each side keep the caption off the sunken border.
  label->setContentsMargins(4, 0, 4, 0);
  return label;
}

// A header panel of height 24 with a border of 3 around its bar.
QFrame *HeaderPanel(QWidget *parent, const char *name, QLabel *&bar, const char *barName, const char *text) {
  auto *panel = Named<QFrame>(name, parent);
  // With margins of 3 on each side, the bar inside is left 24 - 3 - 3 = 18 pixels of height.
  panel->setFixedHeight(24);
  auto *layout = new QHBoxLayout(panel);
  layout->setContentsMargins(3, 3, 3, 3);
  // The bar is passed back through the reference, so the caller's member (stDatabases,
  // stConfiguration) points at it and the handlers can change its text later.
  bar = HeaderBar(panel, barName, text);
  layout->addWidget(bar);
  return panel;
}

// Sorted as the window fills them, without regard to letter case.
TListBox *SortedList(QWidget *parent, const char *name) {
  auto *list = Named<TListBox>(name, parent);
  list->SetSorted(true);
  return list;
}

QWidget *Page(QTabWidget *control, const char *name, const char *caption) {
  // Tabs are added in call order, so a page's index is its creation order: in pcDatabases
  // tsDatabases is 0 and tsDrivers is 1.
  auto *page = Named<QWidget>(name, control);
  control->addTab(page, caption);
  return page;
}

// A page holding one widget that fills it.
template <typename T>
T *Fill(QWidget *page, T *widget) {
  // Constructing the layout with the page as parent installs it on the page, and a widget holds
  // only one layout, so each page can go through Fill once.
  auto *layout = new QVBoxLayout(page);
  // Zero margins let the widget reach the page's edges.
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(widget);
  return widget;
}

TValueListEditor *ParamEditor(QWidget *page, const char *name, int keyWidth, int valueWidth, int helpContext) {
  auto *editor = Fill(page, Named<TValueListEditor>(name, page));
  editor->SetKeyOptions({keyEdit, keyAdd, keyDelete, keyUnique});
  // The two widths are the key and value columns in pixels: 150 + 575 for vlEditor, 150 + 374 for
  // vlDriver.
  editor->SetColWidths(keyWidth, valueWidth);
  // With a custom policy, a right click emits customContextMenuRequested instead of showing a
  // built-in menu, so whatever is connected to that signal decides the menu.
  editor->setContextMenuPolicy(Qt::CustomContextMenu);
  TApplication::SetHelpContext(editor, helpContext);
  return editor;
}

// A grid with its designed columns (none: every field of the data set).
TDBGrid *Grid(QWidget *parent, const char *name, std::vector<TDBGridColumn> columns) {
  auto *grid = Named<TDBGrid>(name, parent);
  // The column list is moved in, not copied, since the caller hands over a temporary.
  grid->SetColumns(std::move(columns));
  return grid;
}

}  // namespace

void TfmQuorvane::CreateComponents() {
  setObjectName("fmQuorvane");
  setWindowTitle("Plexaro Administrator");
  // The starting size is 934 by 644; the minimum size set next stops the window shrinking below
  // 400 by 300.
  resize(934, 644);
  setMinimumSize(400, 300);
  QFont font("Segoe UI");
  font.setPointSize(8);
  setFont(font);
  TApplication::SetHelpContext(this, 20);

  // Actions come first: the tool bars and menus add these pointers, and their loops treat a null
  // pointer as a separator, so building actions later would silently turn every entry into a
  // separator.
  CreateActions();
  auto *central = new QWidget(this);
  // No margins and no spacing, so the tool bar row sits directly on the splitter below it.
  auto *centralLayout = new QVBoxLayout(central);
  centralLayout->setContentsMargins(0, 0, 0, 0);
  centralLayout->setSpacing(0);
  setCentralWidget(central);
  CreateToolBars(centralLayout);
  CreatePanels(centralLayout);
  // This must follow CreatePanels, which creates tsStrutture, the page whose layout this fills.
  CreateSchemaPage();
  CreateStatusBar();
  CreateMenus();
}

// The actions, in list order, with their captions, hints, shortcuts, pictures and categories.
void TfmQuorvane::CreateActions() {
  ActionList = Named<TActionList>("ActionList", this);
  // field is taken by reference so the member pointer itself is assigned; with withPicture false
  // the picture argument is not used and the action gets no icon.
  auto action = [this](QAction *&field, const char *name, const char *caption, const char *hint,
                       QKeySequence shortcut, QStyle::StandardPixmap picture, bool withPicture = true) {
    field = Named<QAction>(name, caption, this);
    field->setToolTip(hint);
    field->setStatusTip(hint);
    // An action with an empty shortcut gets neither a shortcut nor a shortcut context.
    if (!shortcut.isEmpty()) {
      field->setShortcut(shortcut);
      // The shortcut fires whenever this window is active, not only when the focus is in a
      // particular widget.
      field->setShortcutContext(Qt::WindowShortcut);
    }
    if (withPicture) field->setIcon(FadedWhenDisabled(QApplication::style()->standardIcon(picture)));
    // Adding the action to the window makes its shortcut work even when the action sits in no
    // visible menu or tool bar.
    addAction(field);
  };
  action(acOpenDB, "acOpenDB", "Open", "Open Database", {}, QStyle::SP_DialogOpenButton);
  action(acWindowClose, "acWindowClose", "Exit", "Exit from Quorvane", {}, QStyle::SP_DialogCloseButton);
  action(acDBConnections, "acDBConnections", "Load Connection File", "Load Connection File", {},
         QStyle::SP_DirOpenIcon);
  action(acCloseDB, "acCloseDB", "Close", "Close Database", {}, QStyle::SP_DialogNoButton);
  action(acEditCut, "acEditCut", "Cut", "Cut", QKeySequence("Ctrl+X"), QStyle::SP_DialogDiscardButton);
  action(acEditCopy, "acEditCopy", "Copy", "Copy", QKeySequence("Ctrl+C"), QStyle::SP_FileIcon);
  action(acEditPaste, "acEditPaste", "Paste", "Paste", QKeySequence("Ctrl+V"), QStyle::SP_FileDialogContentsView);
  action(acEditSelectAll, "acEditSelectAll", "Select All", "Select All", QKeySequence("Ctrl+A"),
         QStyle::SP_CustomBase, false);
  action(acEditUndo, "acEditUndo", "Undo", "Undo edit", QKeySequence("Ctrl+Z"), QStyle::SP_CustomBase, false);
  // Apply is on F10 and Cancel on F9.
  action(acApply, "acApply", "Apply", "Apply changes", QKeySequence(Qt::Key_F10), QStyle::SP_DialogApplyButton);
  action(acCancel, "acCancel", "Cancel", "Cancel changes", QKeySequence(Qt::Key_F9), QStyle::SP_DialogCancelButton);
  action(actnOpen, "actnOpen", "Open Configuration...", "Open Configuration file", {}, QStyle::SP_DirOpenIcon);
  action(actnSaveAs, "actnSaveAs", "Save Configuration As...", "Save Configuration File", {},
         QStyle::SP_DialogSaveButton);
  action(actnNew, "actnNew", "New", "New Database Alias", QKeySequence("Ctrl+N"), QStyle::SP_FileDialogNewFolder);
  action(actnDelete, "actnDelete", "Delete", "Delete Database Alias", QKeySequence("Ctrl+D"), QStyle::SP_TrashIcon);
  action(actnRename, "actnRename", "Rename", "Rename Database Alias", QKeySequence("Ctrl+M"),
         QStyle::SP_FileDialogDetailedView);
  action(acClone, "acClone", "Clone as...", "Clone Database Alias", QKeySequence("Ctrl+S"),
         QStyle::SP_FileDialogListView);
  action(actnAbout, "actnAbout", "About", "About Quorvane", {}, QStyle::SP_MessageBoxInformation);
  // An empty hint leaves both the tool tip and the status tip empty.
  action(actnContents, "actnContents", "Contents", "", {}, QStyle::SP_DialogHelpButton);
  // Only these eight actions get a category property; the others have none.
  acWindowClose->setProperty("category", "Window");
  for (QAction *edit : {acEditCut, acEditCopy, acEditPaste, acEditSelectAll, acEditUndo})
    edit->setProperty("category", "Edit");
  actnOpen->setProperty("category", "File");
  actnSaveAs->setProperty("category", "File");
}

// The top row of the central area: the main and the edit tool bar, the picture at the right end.
void TfmQuorvane::CreateToolBars(QVBoxLayout *column) {
  // The layout was built on the central widget, so its parent widget is where the row's widgets
  // belong.
  QWidget *central = column->parentWidget();
  QStyle *style = QApplication::style();
  paToolbars = Named<QWidget>("paToolbars", central);
  // Fixed at 27 pixels, so the row never takes height from the splitter under it.
  paToolbars->setFixedHeight(27);
  auto *toolbarLayout = new QHBoxLayout(paToolbars);
  toolbarLayout->setContentsMargins(0, 0, 0, 0);
  toolbarLayout->setSpacing(0);
  toMain = Named<QToolBar>("toMain", paToolbars);
  toMain->setIconSize(QSize(16, 16));
  // The casts give the braced list one element type; a bare nullptr has its own type and the
  // list's type could not be deduced.
  for (QAction *a : {acOpenDB, acCloseDB, static_cast<QAction *>(nullptr), actnNew, actnRename, actnDelete, acClone,
                     static_cast<QAction *>(nullptr), acCancel, acApply, static_cast<QAction *>(nullptr)}) {
    if (a)
      toMain->addAction(a);
    else
      toMain->addSeparator();
  }
  toEdit = Named<QToolBar>("toEdit", paToolbars);
  toEdit->setIconSize(QSize(16, 16));
  // Only Cut, Copy and Paste are on the edit tool bar; Select All and Undo are reached through the
  // Edit menu and their shortcuts.
  for (QAction *a : {acEditCut, acEditCopy, acEditPaste}) toEdit->addAction(a);
  ImagePanel = Named<QFrame>("ImagePanel", paToolbars);
  ImagePanel->setFixedWidth(76);
  ImagePanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto *imageLayout = new QHBoxLayout(ImagePanel);
  imageLayout->setContentsMargins(1, 1, 1, 1);
  Image = Named<QLabel>("Image", ImagePanel);
  Image->setAlignment(Qt::AlignCenter);
  // The picture is drawn at 20 by 20 inside a 76 pixel wide panel with a 1 pixel margin.
  Image->setPixmap(style->standardIcon(QStyle::SP_DriveNetIcon).pixmap(20, 20));
  imageLayout->addWidget(Image);
  toolbarLayout->addWidget(toMain);
  toolbarLayout->addWidget(toEdit);
  // The stretch takes all spare width, pushing ImagePanel to the right end of the row.
  toolbarLayout->addStretch(1);
  toolbarLayout->addWidget(ImagePanel);
  column->addWidget(paToolbars);
}

// The two panels beside the splitter: the alias and driver lists on the left, the editors and
// the schema browser's page on the right.
void TfmQuorvane::CreatePanels(QVBoxLayout *column) {
  QWidget *central = column->parentWidget();
  // A horizontal splitter places its children side by side: paLeft first, paClient second.
  VertSplitter = Named<QSplitter>("VertSplitter", Qt::Horizontal, central);
  VertSplitter->setHandleWidth(4);
  // Together with the minimum width of 50 on each panel, neither side can be dragged shut.
  VertSplitter->setChildrenCollapsible(false);
  // Stretch 1 gives the splitter all the height left after the 27 pixel tool bar row.
  column->addWidget(VertSplitter, 1);

  paLeft = Named<QWidget>("paLeft", VertSplitter);
  paLeft->setMinimumWidth(50);
  auto *leftLayout = new QVBoxLayout(paLeft);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->setSpacing(0);
  paTop = HeaderPanel(paLeft, "paTop", stDatabases, "stDatabases", "All Database Aliases");
  leftLayout->addWidget(paTop);
  pcDatabases = Named<QTabWidget>("pcDatabases", paLeft);
  tsDatabases = Page(pcDatabases, "tsDatabases", "Databases");
  lbAlias = Fill(tsDatabases, SortedList(tsDatabases, "lbAlias"));
  tsDrivers = Page(pcDatabases, "tsDrivers", "Configuration");
  lbDrivers = Fill(tsDrivers, SortedList(tsDrivers, "lbDrivers"));
  leftLayout->addWidget(pcDatabases, 1);

  paClient = Named<QWidget>("paClient", VertSplitter);
  paClient->setMinimumWidth(50);
  auto *rightLayout = new QVBoxLayout(paClient);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->setSpacing(0);
  paTopRight = HeaderPanel(paClient, "paTopRight", stConfiguration, "stConfiguration", "Definition of");
  rightLayout->addWidget(paTopRight);
  pcConfiguration = Named<QTabWidget>("pcConfiguration", paClient);
  // Page order in pcConfiguration: tsRiepilogo is 0, tsStrutture 1, tsDriverValues 2.
  tsRiepilogo = Page(pcConfiguration, "tsRiepilogo", "Definition");
  vlEditor = ParamEditor(tsRiepilogo, "vlEditor", 150, 575, 50);
  tsStrutture = Page(pcConfiguration, "tsStrutture", "Data structure");
  // tsStrutture gets only its help context here; its contents come from CreateSchemaPage.
  TApplication::SetHelpContext(tsStrutture, 60);
  tsDriverValues = Page(pcConfiguration, "tsDriverValues", "Driver Parameters");
  vlDriver = ParamEditor(tsDriverValues, "vlDriver", 150, 374, 65);
  rightLayout->addWidget(pcConfiguration, 1);
  // On a resize, the extra width goes to paClient while paLeft keeps its width.
  VertSplitter->setStretchFactor(0, 0);
  VertSplitter->setStretchFactor(1, 1);
  // 200 + 4 for the handle + 730 = 934, the window's starting width.
  VertSplitter->setSizes({200, 730});  // room for both tab captions in the fonts at hand
}

// The schema browser's page: the schema name and the two check boxes above, the table list and
// the pages of the chosen table's columns, indexes and rows below.
void TfmQuorvane::CreateSchemaPage() {
  auto *structureLayout = new QVBoxLayout(tsStrutture);
  structureLayout->setContentsMargins(0, 0, 0, 0);
  structureLayout->setSpacing(0);
  paSchema = Named<QWidget>("paSchema", tsStrutture);
  // Fixed at 29 pixels; with margins of 2 above and below, the controls get 25.
  paSchema->setFixedHeight(29);
  auto *schemaLayout = new QHBoxLayout(paSchema);
  schemaLayout->setContentsMargins(4, 2, 4, 2);
  Label1 = Named<QLabel>("Label1", "Schema Name:", paSchema);
  Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  edSchemaName = Named<QLineEdit>("edSchemaName", paSchema);
  edSchemaName->setFixedWidth(117);
  cbShowDetails = Named<QCheckBox>("cbShowDetails", "Show details (fields and indexes)", paSchema);
  cbShowSysData = Named<QCheckBox>("cbShowSysData", "Show system data", paSchema);
  schemaLayout->addWidget(Label1);
  schemaLayout->addWidget(edSchemaName);
  schemaLayout->addSpacing(12);
  schemaLayout->addWidget(cbShowDetails);
  schemaLayout->addSpacing(12);
  schemaLayout->addWidget(cbShowSysData);
  schemaLayout->addStretch(1);
  structureLayout->addWidget(paSchema);
  paTables = Named<QWidget>("paTables", tsStrutture);
  auto *tablesLayout = new QVBoxLayout(paTables);
  tablesLayout->setContentsMargins(0, 0, 0, 0);
  Splitter = Named<QSplitter>("Splitter", Qt::Vertical, paTables);
  // Each entry reads as field name, column title and width in pixels; the grid is the splitter's
  // first child, so the table list sits above the pages.
  dgTabelle = Grid(Splitter, "dgTabelle",
                   {{"TABLE_NAME", "Table Name", 160},
                    {"CATALOG_NAME", "Catalog Name", 100},
                    {"SCHEMA_NAME", "Schema Name", 100},
                    {"TABLE_TYPE", "Object Type", 0}});
  // As the splitter's second child, the column, index and data pages sit below the table list.
  pcStruttura = Named<QTabWidget>("pcStruttura", Splitter);
  tsColonne = Page(pcStruttura, "tsColonne", "Columns");
  dgCampiTabella = Fill(tsColonne, Grid(tsColonne, "dgCampiTabella",
                                        {{"COLUMN_NAME", "Column Name", 100},
                                         {"COLUMN_POSITION", "Pos.", 33},
                                         {"COLUMN_DATATYPE", "Data Type", 74},
                                         {"COLUMN_TYPENAME", "Type Name", 80},
                                         {"COLUMN_LENGTH", "Length", 54},
                                         {"COLUMN_PRECISION", "Precision", 56},
                                         {"COLUMN_SCALE", "Scale", 45},
                                         {"COLUMN_NULLABLE", "Nullable", 61}}));
  tsIndici = Page(pcStruttura, "tsIndici", "Indexes");
  dgIndiciTabella = Fill(tsIndici, Grid(tsIndici, "dgIndiciTabella",
                                        {{"INDEX_NAME", "Index Name", 100},
                                         {"COLUMN_NAME", "Column Name", 114},
                                         {"COLUMN_POSITION", "Pos.", 53},
                                         {"PKEY_NAME", "P.K.Name", 100},
                                         {"INDEX_TYPE", "Index Type", 56},
                                         {"FILTER", "Filter", 50},
                                         {"SORT_ORDER", "Sort Order", 50}}));
  tsData = Page(pcStruttura, "tsData", "Data");
  // With no designed columns, dgData shows whatever fields the data set has, so its columns change
  // with the chosen table.
  dgData = Fill(tsData, Grid(tsData, "dgData", {}));
  // The table list starts 169 pixels high and the pages 400.
  Splitter->setSizes({169, 400});
  // Neither the table list nor the pages can be dragged shut.
  Splitter->setChildrenCollapsible(false);
  tablesLayout->addWidget(Splitter);
  structureLayout->addWidget(paTables, 1);
}

// The status bar at the bottom, without panels.
void TfmQuorvane::CreateStatusBar() {
  StatusBar1 = Named<QStatusBar>("StatusBar1", this);
  setStatusBar(StatusBar1);
}

// The main menu and the two popup menus, whose entries are rebuilt each time they open.
void TfmQuorvane::CreateMenus() {
  auto *mainMenu = menuBar();
  // The main menu gets its own object name, which the other menus do not share.
  mainMenu->setObjectName("MivranMainMenu");
  QMenu *object = mainMenu->addMenu("Object");
  // The Object menu holds every alias action, plus file and exit entries, in an order different
  // from the tool bar's.
  for (QAction *a : {acOpenDB, acCloseDB, static_cast<QAction *>(nullptr), actnNew, actnDelete, actnRename, acApply,
                     acCancel, acClone, static_cast<QAction *>(nullptr), actnOpen, actnSaveAs, acWindowClose}) {
    if (a)
      object->addAction(a);
    else
      object->addSeparator();
  }
  QMenu *edit = mainMenu->addMenu("Edit");
  // Undo and Select All, which are not on the edit tool bar, get their menu entries here.
  for (QAction *a : {acEditUndo, static_cast<QAction *>(nullptr), acEditCut, acEditCopy, acEditPaste,
                     static_cast<QAction *>(nullptr), acEditSelectAll}) {
    if (a)
      edit->addAction(a);
    else
      edit->addSeparator();
  }
  QMenu *help = mainMenu->addMenu("Help");
  help->addAction(actnContents);
  help->addAction(actnAbout);

  // Each popup menu starts with the single entry added here; its entries are rebuilt when it
  // opens.
  pmActions = Named<QMenu>("pmActions", this);
  pmActions->addAction("A run-time");
  pmEditor = Named<QMenu>("pmEditor", this);
  pmEditor->addAction("At run-time");
  // The window also emits customContextMenuRequested on a right click instead of showing the
  // default menu of its tool bars.
  setContextMenuPolicy(Qt::CustomContextMenu);
}

}  // namespace Plexaro
