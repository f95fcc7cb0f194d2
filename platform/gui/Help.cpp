// The Qt and the recording help viewers and URL openers.
#include "platform/gui/Help.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "platform/rtl/SysUtils.h"

namespace Plexaro {

namespace {

void OpenHelpFile(const std::string &helpFile) {
  QFileInfo info(QString::fromStdString(helpFile));
  if (helpFile.empty() || !info.isFile())
    throw Exception(Format("Cannot open the help file \"%s\"", {helpFile}));
  QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

}  // namespace

void QtHelpViewer::ShowContext(const std::string &helpFile, int context) {
  OpenHelpFile(helpFile);
}

void QtHelpViewer::ShowKeyword(const std::string &helpFile, const std::string &keyword) {
  OpenHelpFile(helpFile);
}

void QtHelpViewer::ShowContents(const std::string &helpFile) {
  OpenHelpFile(helpFile);
}

void RecordingHelpViewer::ShowContext(const std::string &helpFile, int context) {
  Requests.push_back(Request{helpFile, "context", context, {}});
}

void RecordingHelpViewer::ShowKeyword(const std::string &helpFile, const std::string &keyword) {
  Requests.push_back(Request{helpFile, "keyword", 0, keyword});
}

void RecordingHelpViewer::ShowContents(const std::string &helpFile) {
  Requests.push_back(Request{helpFile, "contents", 0, {}});
}

void QtUrlOpener::Open(const std::string &url) {
  QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

}  // namespace Plexaro
