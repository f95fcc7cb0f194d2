// The file version a build writes into each executable (cmake/PlexaroVersionInfo.cmake: a
// marked constant "<DEL>PLXFVER1:major.minor.release.build;") and the reader that finds it in
// any file, plus the file's modification time.
#pragma once

#include <string>

#include "platform/rtl/DateTime.h"

namespace Plexaro {

// The four numbers of fileName's version; all 0 when the file has none or cannot be read.
// Each number is 0..65535, as the version resource holds them.
void GetFileVersionNumbers(const std::string &fileName, int &major, int &minor, int &release, int &build);

// The local date and time of fileName's last modification, following a symbolic link; the
// current date and time when it cannot be read.
TDateTime GetFileDateTime(const std::string &fileName);

}  // namespace Plexaro
