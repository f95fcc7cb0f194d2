// The small pieces of window machinery the data pump needs: dialogs that tests can answer,
// handlers that never let an exception into Qt's event loop, actions whose update rules run
// when the program goes idle and again right before they execute, and a read-only grid model
// over the records of a data set.
#pragma once

#include <QAbstractButton>
#include <QAbstractTableModel>
#include <QAction>
#include <QObject>

#include <functional>
#include <string>
#include <vector>

namespace Plexaro {

class TDataSet;

namespace PumpGui {

struct TSaveOptions {
  std::string Filter;            // "Description (*.ext)|*.ext"
  std::string DefaultExtension;  // added to a name typed without one
  bool OverwritePrompt = true;
};

// Every message box and file chooser of the program goes through the current prompts.
class TPrompts {
 public:
  virtual ~TPrompts() = default;
  virtual bool AskYesNo(QWidget *parent, const std::string &text) = 0;  // information, Yes and No
  virtual void Inform(QWidget *parent, const std::string &text) = 0;    // information, OK
  virtual void ShowError(QWidget *parent, const std::string &text) = 0;
  virtual std::string SaveFileName(QWidget *parent, const TSaveOptions &options) = 0;  // "" when cancelled
  // Shows the topic of that help context in the help file.
  virtual void ShowHelp(QWidget *parent, const std::string &helpFile, int context) = 0;
};

TPrompts &Prompts();
// nullptr puts back the prompts that show real dialogs.
void SetPrompts(TPrompts *prompts);

// Runs body; an EAbort is dropped silently, any other exception is shown as an error message,
// and nothing reaches the event loop.
void Guarded(QWidget *parent, const std::function<void()> &body);

// The button runs the action when clicked and takes its enabled state from it.
void BindButton(QAbstractButton *button, QAction *action);

// Owns the rules of its actions. Rules run when the event loop is about to wait (idle), when
// asked, and right before an action runs: an action whose rule no longer holds does nothing.
class TActionRules : public QObject {
 public:
  explicit TActionRules(QWidget *window);
  // rule may be empty (the action keeps whatever state it is given).
  void Add(QAction *action, std::function<bool()> rule, std::function<void()> execute);
  void UpdateAll();
  const std::vector<QAction *> &Actions() const { return FOrder; }

 private:
  struct TEntry {
    QAction *Action;
    std::function<bool()> Rule;
  };
  QWidget *FWindow;
  std::vector<TEntry> FEntries;
  std::vector<QAction *> FOrder;
  bool FUpdating = false;
};

// The data set's records as rows and the given fields as columns, read once per Reload;
// the data set's cursor is put back where it was.
class TDataSetModel : public QAbstractTableModel {
 public:
  struct TColumn {
    std::string FieldName;
    std::string Title;
  };
  TDataSetModel(TDataSet *dataSet, std::vector<TColumn> columns, QObject *parent);
  void Reload();
  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  TDataSet *FDataSet;
  std::vector<TColumn> FColumns;
  std::vector<std::vector<std::string>> FRows;
};

}  // namespace PumpGui
}  // namespace Plexaro
