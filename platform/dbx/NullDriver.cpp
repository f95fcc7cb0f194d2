// A missing driver fails loudly at the first use instead of handing out a null pointer.
#include "platform/dbx/NullDriver.h"

namespace Plexaro::Dbx {

NullDriver::NullDriver(std::string name, std::string reason) : FName(std::move(name)), FReason(std::move(reason)) {}

std::unique_ptr<Connection> NullDriver::DoConnect(const DriverParams &) { throw EDriverError(FReason); }

}  // namespace Plexaro::Dbx
