// The template driver object: its default parameters and connecting.
#include "platform/dbx/drivers/template/Driver.h"

namespace Plexaro::Dbx {

void TemplateNotWritten(const char *member) {
  throw EDriverError(std::string(TemplateDriverName) + ": " + member + " is not written yet");
}

// The parameters an alias of this driver starts with, in the order the editor shows them.
std::vector<std::string> TemplateDriver::DefaultParams() const {
  return {"HostName=", "Database=", "User_Name=", "Password="};
}

std::unique_ptr<Connection> TemplateDriver::DoConnect(const DriverParams &params) {
  return std::make_unique<TemplateConnection>(params);
}

}  // namespace Plexaro::Dbx
