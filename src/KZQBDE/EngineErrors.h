// The engine-style exception EDBEngineError and its TDBError entries, for programs that catch
// the classic engine's errors. The suite itself raises its failures as EDatabaseError.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/DBError.h"
#include "platform/rtl/Classes.h"

namespace Plexaro {

class EDBEngineError;

// One engine error. Immutable once made, so copies of an exception can share it.
class TDBError : public TObject {
 public:
  // Makes the error and appends it to owner's list, which keeps it alive.
  static TDBError *Create(EDBEngineError &owner, uint16_t errorCode, int32_t nativeError,
                          const std::string &message);

  uint8_t Category() const { return static_cast<uint8_t>(FErrorCode >> 8); }
  uint16_t ErrorCode() const { return FErrorCode; }
  uint8_t SubCode() const { return static_cast<uint8_t>(FErrorCode & 0xFF); }
  const std::string &Message() const { return FMessage; }
  int32_t NativeError() const { return FNativeError; }

 private:
  TDBError(uint16_t errorCode, int32_t nativeError, std::string message)
      : FErrorCode(errorCode), FNativeError(nativeError), FMessage(std::move(message)) {}
  uint16_t FErrorCode;
  int32_t FNativeError;
  std::string FMessage;
};

// Copies of the exception (as throwing and catching by value make) share the error objects,
// which go when the last copy does.
class EDBEngineError : public EDatabaseError {
 public:
  // One error for errorCode, native error 0 and the code in decimal as its message; the
  // exception's own message stays empty.
  explicit EDBEngineError(uint16_t errorCode);

  int ErrorCount() const { return static_cast<int>(FErrors.size()); }
  // EListError "List index out of bounds (%d)" outside 0 .. ErrorCount() - 1.
  TDBError *Errors(int index) const { return GetError(index); }
  TDBError *GetError(int index) const;

 private:
  friend class TDBError;
  std::vector<std::shared_ptr<TDBError>> FErrors;
};

}  // namespace Plexaro
