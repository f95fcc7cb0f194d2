// The quoted messages of the development environment's registration routines.
#pragma once

namespace Plexaro::IdeConsts {

inline constexpr const char *SRegisterError = "Invalid component registration";
inline constexpr const char *SInvalidFieldRegistration = "Invalid field registration";
inline constexpr const char *SClassNotFound = "Class %s not found";
inline constexpr const char *SDuplicateClass = "A class named %s already exists";

}  // namespace Plexaro::IdeConsts
