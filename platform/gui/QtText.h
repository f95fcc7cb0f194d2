// Text between the suite's UTF-8 std::string and Qt's QString, in one place for every window.
#pragma once

#include <string>

#include <QString>

namespace Plexaro {

inline QString ToQString(const std::string &text) { return QString::fromStdString(text); }
inline std::string ToStdString(const QString &text) { return text.toStdString(); }

}  // namespace Plexaro
