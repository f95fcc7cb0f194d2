// A suite test run on one driver of the conformance contexts: the alias "Main" names a fresh
// database of that driver, and FDb is a connection of the driver's own to it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/dbx/DriverRegistry.h"
#include "tests/dbx/ConformanceContext.h"
#include "tests/support/SuiteFixture.h"

namespace Plexaro::Testing {

class DriverSuiteTest : public SuiteTest, public testing::WithParamInterface<ConformanceContext> {
 protected:
  // Skips the test with the context's reason where its driver cannot run here; a subclass's
  // SetUp returns when IsSkipped().
  void SetUp() override {
    SuiteTest::SetUp();
    const std::string reason = GetParam().SkipReason();
    if (!reason.empty()) GTEST_SKIP() << GetParam().Name << ": " << reason;
    FParams = GetParam().Params(Dir().Path());
    std::string alias = "[Main]\nDriverName=" + GetParam().DriverName + "\n";
    for (const std::string &line : FParams.Lines()) alias += line + "\n";
    WriteAliases(alias);
    FDb = Dbx::DriverRegistry::Instance().GetDriver(GetParam().DriverName)->Connect(FParams);
  }
  void TearDown() override {
    FDb.reset();
    SuiteTest::TearDown();
  }

  std::unique_ptr<Dbx::Connection> FDb;
  Dbx::DriverParams FParams;  // of the database that FDb and the alias "Main" reach
};

}  // namespace Plexaro::Testing
