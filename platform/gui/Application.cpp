// The application object and the guarded runner. One event filter of the application serves
// the idle update of the action lists, the update when a menu opens and F1 help.
#include "platform/gui/Application.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <unistd.h>

#include <climits>

#include "platform/gui/Actions.h"
#include "platform/gui/ChmViewer.h"
#include "platform/rtl/SysUtils.h"

namespace Plexaro {

namespace {

const char *const kHelpContextProperty = "plexaroHelpContext";
const char *const kHelpKeywordProperty = "plexaroHelpKeyword";
const char *const kHelpTypeProperty = "plexaroHelpType";

std::string ReadExeName() {
  char buffer[PATH_MAX];
  // readlink does not add a terminator, so its length n is used directly. Failure (-1) gives an
  // empty name, and ExeFolder then answers "./".
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// Watches the whole application: a menu about to show updates the actions first, F1 asks for
// the focused widget's help context, and the dispatcher's idle moment updates every list.
class ApplicationHooks : public QObject {
 public:
  explicit ApplicationHooks(QObject *parent) : QObject(parent) {
    // A filter on the application sees events for every object.
    qApp->installEventFilter(this);
    // aboutToBlock fires just before the dispatcher waits for events: the idle moment. Without a
    // dispatcher yet, only menu openings update the actions.
    if (auto *dispatcher = QAbstractEventDispatcher::instance())
      connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [] { guarded(TActionList::UpdateAll); });
  }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    // Runs every rule before any QMenu appears, so its items show the current state.
    if (event->type() == QEvent::Show && qobject_cast<QMenu *>(watched)) {
      guarded(TActionList::UpdateAll);
    } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F1 &&
               static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
      auto *widget = qobject_cast<QWidget *>(watched);
      // A key event unhandled by a widget is passed on to its parents, and the filter sees each
      // delivery. Checking against the focus widget handles F1 only once.
      if (widget && widget == QApplication::focusWidget()) {
        int context = TApplication::HelpContextOf(widget);
        // Context 0 means none: F1 then passes on to the widget normally.
        if (context != 0) {
          guarded([context] { Application().HelpContext(context); });
          // Returning true consumes the F1 key press.
          return true;
        }
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

// Goes null when its parent qApp is destroyed, letting InstallHooks install anew for a later
// QApplication.
QPointer<ApplicationHooks> gHooks;

void InstallHooks() {
  // Before a QApplication exists, nothing is installed; the next call to Application() tries
  // again.
  if (!gHooks && qApp) gHooks = new ApplicationHooks(qApp);
}

}  // namespace

TApplication::TApplication()
    : FExeName(ReadExeName()),
      FPrompts(std::make_unique<QtPrompts>()),
      FHelpViewer(std::make_unique<ChmHelpViewer>()),
      FUrlOpener(std::make_unique<QtUrlOpener>()) {
  InstallHooks();
}

TApplication::~TApplication() = default;

TApplication &Application() {
  // A function-local static: built on the first call and destroyed at program exit.
  static TApplication application;
  InstallHooks();  // also after a test made a new QApplication
  return application;
}

void TApplication::SetIcon(const QIcon &value) {
  FIcon = value;
  if (qApp) QApplication::setWindowIcon(value);
}

std::string TApplication::ExeFolder() const {
  auto slash = FExeName.rfind('/');
  // Example: "/opt/app/bin/prog" gives "/opt/app/bin/". A name without a slash gives "./".
  return slash == std::string::npos ? std::string("./") : FExeName.substr(0, slash + 1);
}

bool TApplication::HelpCommand(unsigned command, const THelpData &data) {
  bool callHelp = true;
  bool result = false;
  // callHelp starts true, so an OnHelp that leaves it alone still lets the viewer run. A handled
  // command then returns true whatever OnHelp answered.
  if (OnHelp) result = OnHelp(command, data, callHelp);
  if (!callHelp) return result;
  switch (command) {
    case HELP_CONTEXT:
    case HELP_CONTEXTPOPUP:
      FHelpViewer->ShowContext(FHelpFile, static_cast<int>(data.Number));
      return true;
    case HELP_KEY:
    case HELP_COMMAND:
      FHelpViewer->ShowKeyword(FHelpFile, data.Text);
      return true;
    case HELP_CONTENTS:
    case HELP_FINDER:
      FHelpViewer->ShowContents(FHelpFile);
      return true;
    case HELP_QUIT:
      FHelpViewer->CloseAll();
      return true;
    default:
      // Unknown commands return OnHelp's answer, which is false when no OnHelp is set.
      return result;
  }
}

bool TApplication::HelpContext(int context) {
  return HelpCommand(HELP_CONTEXT, context);
}

bool TApplication::HelpKeyword(const std::string &keyword) {
  // Sent as HELP_COMMAND; the viewer treats it the same as HELP_KEY.
  return HelpCommand(HELP_COMMAND, THelpData(keyword));
}

void TApplication::SetHelpContext(QWidget *widget, int context) {
  widget->setProperty(kHelpContextProperty, context);
}

int TApplication::HelpContextOf(const QWidget *widget) {
  for (; widget; widget = widget->parentWidget()) {
    // A missing property reads as 0, so the walk goes on to the parent. The first nonzero context
    // wins.
    int context = widget->property(kHelpContextProperty).toInt();
    if (context != 0) return context;
  }
  return 0;
}

int TApplication::OwnHelpContext(const QWidget *widget) {
  return widget ? widget->property(kHelpContextProperty).toInt() : 0;
}

void TApplication::SetHelpKeyword(QWidget *widget, const std::string &keyword) {
  widget->setProperty(kHelpKeywordProperty, QString::fromStdString(keyword));
}

std::string TApplication::HelpKeywordOf(const QWidget *widget) {
  return widget ? widget->property(kHelpKeywordProperty).toString().toStdString() : std::string();
}

void TApplication::SetHelpType(QWidget *widget, THelpType type) {
  widget->setProperty(kHelpTypeProperty, static_cast<int>(type));
}

THelpType TApplication::HelpTypeOf(const QWidget *widget) {
  QVariant type = widget ? widget->property(kHelpTypeProperty) : QVariant();
  // Anything stored other than htKeyword reads as htContext, including an unset property or a null
  // widget.
  return type.isValid() && type.toInt() == htKeyword ? htKeyword : htContext;
}

void TApplication::ShowException(const std::exception &e) {
  // dynamic_cast also silences classes derived from EAbort.
  if (dynamic_cast<const EAbort *>(&e)) return;
  ShowException(std::string(e.what()));
}

void TApplication::ShowException(const std::string &message) {
  std::string text = message;
  if (!text.empty()) {
    unsigned char last = static_cast<unsigned char>(text.back());
    // Example: "Disk full" becomes "Disk full.", while "Done." is left as is. A final byte of 0x80
    // or above, as in the tail of a UTF-8 character, gets no period.
    if (last > '.' && last < 0x80) text += '.';
  }
  FPrompts->ShowError(text);
}

void TApplication::ProcessMessages() {
  QCoreApplication::processEvents();
}

void TApplication::UpdateActionsNow() {
  TActionList::UpdateAll();
}

std::unique_ptr<Prompts> TApplication::SetPrompts(std::unique_ptr<Prompts> value) {
  // After the swap, value holds the previous service; returning it lets the caller restore it
  // later.
  std::swap(value, FPrompts);
  return value;
}

std::unique_ptr<HelpViewer> TApplication::SetHelpViewer(std::unique_ptr<HelpViewer> value) {
  std::swap(value, FHelpViewer);
  return value;
}

std::unique_ptr<UrlOpener> TApplication::SetUrlOpener(std::unique_ptr<UrlOpener> value) {
  std::swap(value, FUrlOpener);
  return value;
}

bool guarded(const std::function<void()> &body) {
  try {
    body();
    // True only when body returned normally; both catch paths fall through to return false.
    return true;
  } catch (const std::exception &e) {
    try {
      Application().ShowException(e);
    } catch (...) {
      // Showing the message failed as well; nothing may leave the event loop's handler.
    }
  } catch (...) {
    try {
      // Exceptions not derived from std::exception carry no message, so a fixed one is shown.
      Application().ShowException(std::string("Unknown exception"));
    } catch (...) {
    }
  }
  return false;
}

}  // namespace Plexaro
