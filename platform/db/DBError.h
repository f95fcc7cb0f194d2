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

// The error a data set reports for one record that could not be applied (provider support):
// the message, a context text, an error code and the code of the error before it.
class EUpdateError : public EDatabaseError {
 public:
  EUpdateError(std::string message, std::string context = std::string(), int errorCode = 0,
               int previousError = 0)
      : EDatabaseError(std::move(message)), FContext(std::move(context)), FErrorCode(errorCode),
        FPreviousError(previousError) {}
  const std::string &Context() const { return FContext; }
  int ErrorCode() const { return FErrorCode; }
  int PreviousError() const { return FPreviousError; }

 private:
  std::string FContext;
  int FErrorCode;
  int FPreviousError;
};

}  // namespace Plexaro
