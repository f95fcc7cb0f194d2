// Action lists and their idle update. A trigger first runs the action's rule again: the state
// shown may be stale (a shortcut pressed before the next idle moment), and a disabled action
// must do nothing.
#include "platform/gui/Actions.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>

#include "platform/gui/Application.h"

namespace Plexaro {

namespace {

// A function-local static, so the registry exists before the first list registers in its
// constructor. The constructor appends each list and the destructor removes it, so the registry
// holds exactly the live lists, in creation order.
std::vector<TActionList *> &Lists() {
  static std::vector<TActionList *> lists;
  return lists;
}

// Counts rule runs from both Update (the trigger path) and UpdateNow. Nothing shown resets it.
long gUpdateCount = 0;

}  // namespace

TActionList::TActionList(QObject *parent) : QObject(parent) {
  Application();  // installs the idle and menu hooks
  // Lists are visited by UpdateAll in this registration order.
  Lists().push_back(this);
}

TActionList::~TActionList() {
  auto &lists = Lists();
  // Removes every entry of this list. UpdateAll's membership check relies on this to skip a list
  // destroyed during its walk.
  lists.erase(std::remove(lists.begin(), lists.end(), this), lists.end());
}

// Calling Add twice with the same action stores two items and connects two slots, so both rules
// run on each trigger and the handler runs twice. The handler lives only in the slot's capture,
// not in FItems.
QAction *TActionList::Add(QAction *action, TActionRule rule, TActionHandler handler) {
  FItems.push_back(Item{action, std::move(rule)});
  // With this list as the context object, Qt drops the connection when the list dies, so the
  // captured this is never used afterwards.
  connect(action, &QAction::triggered, this, [this, action, handler] {
    guarded([&] {
      Update(action);
      // A null handler is allowed: the rule still runs on each trigger.
      if (!action->isEnabled() || !handler) return;
      handler(*action);
    });
  });
  return action;
}

// Runs every matching item's rule, not just the first, without its own guard. An exception reaches
// the guarded call in the trigger slot.
void TActionList::Update(QAction *action) {
  for (auto &item : FItems)
    if (item.action == action && item.rule) {
      ++gUpdateCount;
      item.rule(*action);
    }
}

void TActionList::UpdateNow() {
  // Returns at once when this list is already updating, for a rule that leads back here. Reset
  // clears the flag on every exit, including an exception from the erase or the copy.
  if (FUpdating) return;
  FUpdating = true;
  struct Reset {
    bool &flag;
    ~Reset() { flag = false; }
  } reset{FUpdating};
  // Items whose QPointer went null because their action was destroyed leave here and nowhere else.
  // Until then, Count and Actions still report them, with a null action.
  FItems.erase(std::remove_if(FItems.begin(), FItems.end(), [](const Item &i) { return i.action.isNull(); }),
               FItems.end());
  // Each step runs guarded, so one failing rule leaves the others working. A rule may add
  // actions; the walk goes over a copy.
  if (OnUpdate) guarded(OnUpdate);
  std::vector<Item> items = FItems;
  // The copied QPointers also go null when an earlier rule destroys an action, so the per-item
  // check skips such actions mid-walk.
  for (auto &item : items)
    if (item.action && item.rule) {
      // Counted before the rule runs, so a rule that throws still counts.
      ++gUpdateCount;
      guarded([&] { item.rule(*item.action); });
    }
}

void TActionList::UpdateAll() {
  // A rule that raises shows an error box, whose own loop goes idle: no update inside it.
  static bool running = false;
  if (running) return;
  running = true;
  struct Reset {
    ~Reset() { running = false; }
  } reset;
  // Walks a copy because updating one list may create or destroy others. The find check skips
  // lists destroyed meanwhile; lists created meanwhile wait for the next update.
  std::vector<TActionList *> lists = Lists();
  for (TActionList *list : lists)
    if (std::find(Lists().begin(), Lists().end(), list) != Lists().end()) list->UpdateNow();
}

long TActionList::UpdateCount() {
  return gUpdateCount;
}

TActionRule EnabledWhen(std::function<bool()> when) {
  // when() is evaluated afresh at every rule run.
  return [when = std::move(when)](QAction &action) { SetEnabled(action, when()); };
}

TActionHandler Runs(std::function<void()> body) {
  return [body = std::move(body)](QAction &) { body(); };
}

void SetEnabled(QAction &action, bool value) {
  if (action.isEnabled() != value) action.setEnabled(value);
}

void SetChecked(QAction &action, bool value) {
  if (action.isChecked() != value) action.setChecked(value);
}

void SetVisible(QAction &action, bool value) {
  if (action.isVisible() != value) action.setVisible(value);
}

void SetEnabled(QWidget *widget, bool value) {
  // isEnabledTo(parent) is the widget's own state: a widget disabled only through a disabled
  // parent counts as enabled and is left alone. A null widget is ignored, and so is the widget in
  // SetVisible.
  if (widget && widget->isEnabledTo(widget->parentWidget() ? widget->parentWidget() : widget) != value)
    widget->setEnabled(value);
}

void SetVisible(QWidget *widget, bool value) {
  if (widget && widget->isVisibleTo(widget->parentWidget() ? widget->parentWidget() : widget) != value)
    widget->setVisible(value);
}

QIcon FadedWhenDisabled(const QIcon &picture) {
  // A null icon comes back unchanged. Otherwise the result holds only Normal and Disabled pixmaps,
  // at these five sizes.
  if (picture.isNull()) return picture;
  QIcon result;
  for (int extent : {16, 20, 24, 32, 48}) {
    const QPixmap normal = picture.pixmap(QSize(extent, extent));
    // Sizes the icon cannot render are skipped.
    if (normal.isNull()) continue;
    result.addPixmap(normal, QIcon::Normal);
    // Converted to ARGB32 so each scan line can be read as QRgb values.
    QImage faded = normal.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < faded.height(); ++y) {
      auto *line = reinterpret_cast<QRgb *>(faded.scanLine(y));
      for (int x = 0; x < faded.width(); ++x) {
        const int grey = 128 + qGray(line[x]) / 2;  // lighter: toward the face of the button
        // Example: an opaque black pixel becomes grey 128 with alpha 255*2/5 = 102. A white one
        // becomes grey 128+127 = 255.
        line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) * 2 / 5);
      }
    }
    QPixmap disabled = QPixmap::fromImage(faded);
    // Keeps the normal pixmap's device pixel ratio, so the faded form draws at the same logical
    // size on high-DPI screens.
    disabled.setDevicePixelRatio(normal.devicePixelRatio());
    result.addPixmap(disabled, QIcon::Disabled);
  }
  return result;
}

void BindButton(QAbstractButton *button, QAction *action) {
  // The state is copied once here; afterwards the action's changed signal keeps the button in
  // step. Each connection ends when either object dies.
  button->setEnabled(action->isEnabled());
  // trigger() reaches Add's slot, so the rule runs again before the handler.
  QObject::connect(button, &QAbstractButton::clicked, action, [action] { action->trigger(); });
  QObject::connect(action, &QAction::changed, button, [button, action] { SetEnabled(button, action->isEnabled()); });
}

QAction *MenuItemFor(QAction *action, const char *name, QObject *owner) {
  // Parented to owner, which owns and deletes it.
  auto *item = new QAction(owner);
  item->setObjectName(name);
  auto follow = [item, action] {
    item->setText(action->text());
    item->setToolTip(action->toolTip());
    item->setStatusTip(action->statusTip());
    item->setIcon(action->icon());
    item->setShortcut(action->shortcut());
    item->setCheckable(action->isCheckable());
    item->setChecked(action->isChecked());
    item->setEnabled(action->isEnabled());
    item->setVisible(action->isVisible());
  };
  // Run once so the item starts in step, before any change arrives.
  follow();
  QObject::connect(action, &QAction::changed, item, follow);
  // Forwards to the action's own trigger, so Add's slot rechecks the rule.
  QObject::connect(item, &QAction::triggered, action, [action] { action->trigger(); });
  return item;
}

namespace {

// The focused edit control: a line edit (also the cell editor of a view) or a text edit.
struct EditTarget {
  QLineEdit *line = nullptr;
  QTextEdit *text = nullptr;
  QPlainTextEdit *plain = nullptr;
};

EditTarget FocusedEdit() {
  EditTarget t;
  QWidget *w = QApplication::focusWidget();
  // With nothing focused, all three pointers stay null.
  if (!w) return t;
  t.line = qobject_cast<QLineEdit *>(w);
  t.text = qobject_cast<QTextEdit *>(w);
  t.plain = qobject_cast<QPlainTextEdit *>(w);
  if (!t.text && !t.plain && w->parentWidget()) {  // the viewport of a text edit has the focus proxy
    t.text = qobject_cast<QTextEdit *>(w->parentWidget());
    t.plain = qobject_cast<QPlainTextEdit *>(w->parentWidget());
  }
  return t;
}

bool CanDo(TEditActionKind kind) {
  EditTarget t = FocusedEdit();
  if (t.line) {
    // Any echo mode but Normal hides the text, so cut and copy stay off and hidden text never
    // reaches the clipboard. Paste and select all still work.
    bool secret = t.line->echoMode() != QLineEdit::Normal;
    switch (kind) {
      case eaCut: return t.line->hasSelectedText() && !t.line->isReadOnly() && !secret;
      case eaCopy: return t.line->hasSelectedText() && !secret;
      case eaPaste: return !t.line->isReadOnly();
      case eaSelectAll: return !t.line->text().isEmpty();
      case eaUndo: return t.line->isUndoAvailable();
    }
  }
  if (t.text || t.plain) {
    // Each value comes from whichever of text and plain is set, text first.
    bool readOnly = t.text ? t.text->isReadOnly() : t.plain->isReadOnly();
    bool selected = t.text ? t.text->textCursor().hasSelection() : t.plain->textCursor().hasSelection();
    bool empty = t.text ? t.text->document()->isEmpty() : t.plain->document()->isEmpty();
    bool undo = t.text ? t.text->document()->isUndoAvailable() : t.plain->document()->isUndoAvailable();
    switch (kind) {
      case eaCut: return selected && !readOnly;
      case eaCopy: return selected;
      case eaPaste: return !readOnly;
      case eaSelectAll: return !empty;
      case eaUndo: return undo && !readOnly;
    }
  }
  // No edit control has focus: every edit action is disabled.
  return false;
}

template <typename W>
void Do(W *w, TEditActionKind kind) {
  switch (kind) {
    case eaCut: w->cut(); break;
    case eaCopy: w->copy(); break;
    case eaPaste: w->paste(); break;
    case eaSelectAll: w->selectAll(); break;
    case eaUndo: w->undo(); break;
  }
}

}  // namespace

TActionRule EditActionRule(TEditActionKind kind) {
  // The focus is looked up at each run, so the enabled state follows focus changes at the next
  // idle moment or menu opening.
  return [kind](QAction &action) { SetEnabled(action, CanDo(kind)); };
}

TActionHandler EditActionHandler(TEditActionKind kind) {
  return [kind](QAction &) {
    // Looks up focus at trigger time, in the same order as CanDo. With no edit control focused,
    // nothing happens.
    EditTarget t = FocusedEdit();
    if (t.line) Do(t.line, kind);
    else if (t.text) Do(t.text, kind);
    else if (t.plain) Do(t.plain, kind);
  };
}

}  // namespace Plexaro
