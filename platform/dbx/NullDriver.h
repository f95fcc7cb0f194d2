// The driver handed out for a name that no driver answers: it knows its name and why it is
// missing, and every attempt to connect fails with that message.
#pragma once

#include <string>

#include "platform/dbx/DriverApi.h"

namespace Plexaro::Dbx {

class NullDriver : public Driver {
 public:
  NullDriver(std::string name, std::string reason);
  std::string Name() const override { return FName; }
  std::vector<std::string> DefaultParams() const override { return {}; }
  const std::string &Reason() const { return FReason; }

 protected:
  std::unique_ptr<Connection> DoConnect(const DriverParams &params) override;

 private:
  std::string FName, FReason;
};

}  // namespace Plexaro::Dbx
