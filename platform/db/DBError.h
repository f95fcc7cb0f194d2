// The database framework's error exception and the routine every database failure goes through.
#pragma once

#include <string>

#include "platform/rtl/SysUtils.h"

namespace Plexaro {

class TComponent;

class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
};

// Raises EDatabaseError; "Name: " goes in front when the component has a name.
[[noreturn]] void DatabaseError(const std::string &message, const TComponent *component = nullptr);
[[noreturn]] void DatabaseErrorFmt(std::string_view format, std::initializer_list<TVarRec> args,
                                   const TComponent *component = nullptr);

}  // namespace Plexaro
