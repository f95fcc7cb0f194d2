// What the server tests share: the run's settings from the environment, and whether a test
// is skipped and why. A server that cannot be reached skips its tests with the reason, unless
// the run requires its servers (PLEXARO_REQUIRE_SERVERS=1, as CI sets it): then they fail.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "platform/dbx/DriverRegistry.h"

namespace Plexaro::Testing {

inline std::string EnvValue(const char *name) {
  const char *v = std::getenv(name);
  return v ? v : "";
}

inline bool ServersRequired() { return EnvValue("PLEXARO_REQUIRE_SERVERS") == "1"; }

// The running test's name without its parameter: "TimeStampsKeepTheMillisecond".
inline std::string CurrentTestName() {
  const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
  if (!info) return {};
  const std::string name = info->name();
  return name.substr(0, name.find('/'));
}

inline std::unique_ptr<Dbx::Connection> ConnectDriver(const std::string &driver, const Dbx::DriverParams &params) {
  return Dbx::DriverRegistry::Instance().GetDriver(driver)->Connect(params);
}

// Why a server cannot serve this run, "" when it can: missing settings, or the message of a
// first connection. Asked once per program.
inline std::string ProbeServer(const std::string &driver, const std::string &missingSettings,
                               const std::function<Dbx::DriverParams()> &params) {
  if (!missingSettings.empty()) return missingSettings + " are not set: this run has no " + driver + " server";
  try {
    ConnectDriver(driver, params())->Close();
  } catch (const std::exception &e) {
    return "the " + driver + " server of this run cannot be reached: " + e.what();
  }
  return {};
}

// The skip reason a server test reports for an unreachable server: none when servers are required.
inline std::string UnreachableReason(const std::string &probe) { return ServersRequired() ? std::string() : probe; }

}  // namespace Plexaro::Testing
