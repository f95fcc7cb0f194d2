// The recording help viewer, and the Qt and the recording URL openers.
#include "platform/gui/Help.h"

#include <QDesktopServices>
#include <QUrl>

namespace Plexaro {

// Each call appends one Request in call order, filling only the fields that call passes; the
// others keep their defaults (context 0, empty keyword), so tests can compare whole requests.
void RecordingHelpViewer::ShowContext(const std::string &helpFile, int context) {
  Requests.push_back(Request{helpFile, "context", context, {}});
}

void RecordingHelpViewer::ShowKeyword(const std::string &helpFile, const std::string &keyword) {
  Requests.push_back(Request{helpFile, "keyword", 0, keyword});
}

void RecordingHelpViewer::ShowContents(const std::string &helpFile) {
  Requests.push_back(Request{helpFile, "contents", 0, {}});
}

// Overridden so that a topic request is recorded as "topic", rather than going through the base
// class's fallback to ShowContents.
void RecordingHelpViewer::ShowTopic(const std::string &helpFile) {
  Requests.push_back(Request{helpFile, "topic", 0, {}});
}

// Closing has no help file, so the request's helpFile is empty.
void RecordingHelpViewer::CloseAll() { Requests.push_back(Request{{}, "close", 0, {}}); }

// The result of openUrl is dropped, so callers never learn whether the desktop could open the
// address.
void QtUrlOpener::Open(const std::string &url) {
  QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

}  // namespace Plexaro
