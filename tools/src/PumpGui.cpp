// Dialogs, guarded handlers, action rules and the grid model of the data pump.
#include "tools/src/PumpGui.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QFileDialog>
#include <QMessageBox>
#include <QWidget>

#include <exception>

#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"
#include "platform/rtl/SysUtils.h"

namespace Plexaro::PumpGui {

namespace {

QString Q(const std::string &s) { return QString::fromStdString(s); }

class TDialogPrompts : public TPrompts {
 public:
  bool AskYesNo(QWidget *parent, const std::string &text) override {
    return QMessageBox::information(parent, QCoreApplication::applicationName(), Q(text),
                                    QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  }
  void Inform(QWidget *parent, const std::string &text) override {
    QMessageBox::information(parent, QCoreApplication::applicationName(), Q(text), QMessageBox::Ok);
  }
  void ShowError(QWidget *parent, const std::string &text) override {
    QMessageBox::critical(parent, QCoreApplication::applicationName(), Q(text), QMessageBox::Ok);
  }
  std::string SaveFileName(QWidget *parent, const TSaveOptions &options) override {
    // "Description (*.ext)|*.ext" pairs become Qt's "Description (*.ext)" entries.
    QStringList parts = Q(options.Filter).split('|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) filters << parts[i];
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(Q(options.DefaultExtension));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.OverwritePrompt);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first().toStdString();
  }
  // The help file is opened by the desktop's viewer; it has no way to be told the context.
  void ShowHelp(QWidget *, const std::string &helpFile, int) override {
    QDesktopServices::openUrl(QUrl::fromLocalFile(Q(helpFile)));
  }
};

TDialogPrompts GDialogPrompts;
TPrompts *GPrompts = &GDialogPrompts;

}  // namespace

TPrompts &Prompts() { return *GPrompts; }
void SetPrompts(TPrompts *prompts) { GPrompts = prompts ? prompts : &GDialogPrompts; }

void Guarded(QWidget *parent, const std::function<void()> &body) {
  try {
    body();
  } catch (const EAbort &) {
  } catch (const std::exception &e) {
    try {
      Prompts().ShowError(parent, e.what());
    } catch (...) {
    }
  } catch (...) {
    try {
      Prompts().ShowError(parent, "Unknown error");
    } catch (...) {
    }
  }
}

void BindButton(QAbstractButton *button, QAction *action) {
  button->setEnabled(action->isEnabled());
  QObject::connect(button, &QAbstractButton::clicked, action, [action] { action->trigger(); });
  QObject::connect(action, &QAction::changed, button, [button, action] {
    if (button->isEnabled() != action->isEnabled()) button->setEnabled(action->isEnabled());
  });
}

TActionRules::TActionRules(QWidget *window) : QObject(window), FWindow(window) {
  if (auto *dispatcher = QAbstractEventDispatcher::instance())
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { UpdateAll(); });
}

void TActionRules::Add(QAction *action, std::function<bool()> rule, std::function<void()> execute) {
  FEntries.push_back({action, rule});
  FOrder.push_back(action);
  QObject::connect(action, &QAction::triggered, this, [this, action, rule, execute] {
    Guarded(FWindow, [&] {
      if (rule) {
        const bool enabled = rule();
        if (action->isEnabled() != enabled) action->setEnabled(enabled);
      }
      if (action->isEnabled() && execute) execute();
    });
  });
}

void TActionRules::UpdateAll() {
  if (FUpdating) return;
  FUpdating = true;
  Guarded(FWindow, [&] {
    for (const TEntry &entry : FEntries) {
      if (!entry.Rule) continue;
      const bool enabled = entry.Rule();
      // Only what differs: a change queues events, and idle would never end.
      if (entry.Action->isEnabled() != enabled) entry.Action->setEnabled(enabled);
    }
  });
  FUpdating = false;
}

TDataSetModel::TDataSetModel(TDataSet *dataSet, std::vector<TColumn> columns, QObject *parent)
    : QAbstractTableModel(parent), FDataSet(dataSet), FColumns(std::move(columns)) {}

void TDataSetModel::Reload() {
  beginResetModel();
  FRows.clear();
  if (FDataSet->Active() && FDataSet->State() == dsBrowse) {
    const int current = FDataSet->RecNo();
    FDataSet->DisableControls();
    try {
      for (FDataSet->First(); !FDataSet->Eof(); FDataSet->Next()) {
        std::vector<std::string> row;
        for (const TColumn &c : FColumns) {
          TField *field = FDataSet->FindField(c.FieldName);
          row.push_back(field ? field->AsString() : std::string());
        }
        FRows.push_back(std::move(row));
      }
      if (current > 0) FDataSet->SetRecNo(current);
    } catch (...) {
      FDataSet->EnableControls();
      endResetModel();
      throw;
    }
    FDataSet->EnableControls();
  }
  endResetModel();
}

int TDataSetModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TDataSetModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FColumns.size());
}

QVariant TDataSetModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
  const std::string &text = FRows[index.row()][index.column()];
  // A cell shows one line; the memo below the grid shows the whole text.
  if (role == Qt::DisplayRole) return Q(text.substr(0, text.find_first_of("\r\n")));
  return Q(text);
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return {};
  return Q(FColumns[section].Title);
}

}  // namespace Plexaro::PumpGui
