// The engine-style exception and its error entries.
#include "src/KZQBDE/EngineErrors.h"

namespace Plexaro {

TDBError *TDBError::Create(EDBEngineError &owner, uint16_t errorCode, int32_t nativeError,
                           const std::string &message) {
  // The list holds the only shared owner shown, so the returned pointer stays valid while a copy
  // of owner keeps its list.
  std::shared_ptr<TDBError> error(new TDBError(errorCode, nativeError, message));
  owner.FErrors.push_back(error);
  return error.get();
}

EDBEngineError::EDBEngineError(uint16_t errorCode) : EDatabaseError(std::string()) {
  // Code 9729 gives one error with native error 0 and message "9729".
  TDBError::Create(*this, errorCode, 0, IntToStr(errorCode));
}

TDBError *EDBEngineError::GetError(int index) const {
  // With one error, index 1 or -1 raises this.
  if (index < 0 || index >= ErrorCount()) throw EListError(Format("List index out of bounds (%d)", {index}));
  return FErrors[static_cast<size_t>(index)].get();
}

}  // namespace Plexaro
