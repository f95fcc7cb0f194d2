// The messages of the GUI layer.
#pragma once

namespace Plexaro::GuiConsts {

inline constexpr const char *SInvalidKeyName = "Invalid key name \"%s\"";
inline constexpr const char *SInvalidKeyValue = "Invalid value for key \"%s\"";
inline constexpr const char *SUnknownException = "Unknown exception";
inline constexpr const char *SDeleteRecordQuestion = "Delete record?";

}  // namespace Plexaro::GuiConsts
