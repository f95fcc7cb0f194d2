// Action lists: each QAction has an update rule that sets its state; all rules run when the
// event loop goes idle, when a menu opens and right before an action executes, so a disabled
// action never runs its handler. Rules must change only what differs (the setters below do),
// or the idle moment would wake the loop again and again.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

class QAbstractButton;
class QAction;
class QIcon;
class QWidget;

namespace Plexaro {

using TActionRule = std::function<void(QAction &action)>;
using TActionHandler = std::function<void(QAction &action)>;

class TActionList : public QObject {
 public:
  explicit TActionList(QObject *parent = nullptr);
  ~TActionList() override;

  // Registers action with its rule (none: the state changes only when set by hand) and its
  // handler, which runs guarded on every trigger that the rule allows. The list does not own
  // the action; an action that dies leaves the list.
  QAction *Add(QAction *action, TActionRule rule, TActionHandler handler);
  // Runs OnUpdate, then every action's rule.
  void UpdateNow();
  int Count() const { return static_cast<int>(FItems.size()); }
  QAction *Actions(int index) const { return FItems.at(static_cast<size_t>(index)).action; }

  // Runs first at every update (the list's own update event).
  std::function<void()> OnUpdate;

  // Every list alive, for the idle update.
  static void UpdateAll();
  // How many times any rule ran; tests see that an idle moment does not loop.
  static long UpdateCount();

 private:
  struct Item {
    QPointer<QAction> action;
    TActionRule rule;
  };
  void Update(QAction *action);
  std::vector<Item> FItems;
  bool FUpdating = false;
};

// The two usual adaptors: a rule that enables the action exactly while when() holds, and a
// handler that runs body.
TActionRule EnabledWhen(std::function<bool()> when);
TActionHandler Runs(std::function<void()> body);

// Setters that change only what differs.
void SetEnabled(QAction &action, bool value);
void SetChecked(QAction &action, bool value);
void SetVisible(QAction &action, bool value);
void SetEnabled(QWidget *widget, bool value);
void SetVisible(QWidget *widget, bool value);

// The button follows the action: a click triggers it (so its rule is asked again first) and the
// button is enabled exactly while the action is.
void BindButton(QAbstractButton *button, QAction *action);

// A menu item of its own name, owned by owner, that follows the action as the button does: it
// takes the action's caption, hint, picture, shortcut, check mark, enabled state and visibility
// whenever they change, and choosing it triggers the action.
QAction *MenuItemFor(QAction *action, const char *name, QObject *owner);

// The picture with a disabled form that is plainly disabled: grey and faded. The style's own
// disabled form only greys a picture, and a picture drawn in greys then looks the same enabled
// and disabled.
QIcon FadedWhenDisabled(const QIcon &picture);

// The standard edit actions over the focused edit control (a line edit, a text edit or the cell
// editor of a view): the rule enables while the control can carry the action out.
enum TEditActionKind { eaCut, eaCopy, eaPaste, eaSelectAll, eaUndo };
TActionRule EditActionRule(TEditActionKind kind);
TActionHandler EditActionHandler(TEditActionKind kind);

}  // namespace Plexaro
