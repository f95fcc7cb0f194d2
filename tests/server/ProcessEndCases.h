// How a program ends once it has used a server, written once and run on each server
// (MySqlProcessEnd_test.cpp, FirebirdProcessEnd_test.cpp): a child process opens a query on an
// alias of the server and then returns from its work with the alias still connected, or is sent
// SIGTERM or SIGINT. The test's own process loads no client library: the child is the first.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "src/KZQDbTables.h"
#include "tests/dbx/ConformanceContext.h"
#include "tests/support/SuiteFixture.h"

namespace Plexaro::Testing {
namespace {

constexpr int ChildSkipped = 77;  // the server cannot serve this run
constexpr int ChildFailed = 3;

class ProcessEnd : public SuiteTest, public testing::WithParamInterface<ConformanceContext> {
 protected:
  // In the child: the alias "Main" over a fresh database of the server, and a query on it open.
  // Returns the open query's owner, which stays alive (and connected) until the process ends.
  void OpenQueryOnAlias() {
    if (!GetParam().SkipReason().empty()) _exit(ChildSkipped);
    const Dbx::DriverParams params = GetParam().Params(Dir().Path());
    std::string alias = "[Main]\nDriverName=" + GetParam().DriverName + "\n";
    for (const std::string &line : params.Lines()) alias += line + "\n";
    WriteAliases(alias);
    FQuery = Make<TKZQQuery>();
    FQuery->SetDatabaseName("Main");
    FQuery->SQL()->SetText("select 1 as A from " + std::string(GetParam().Name == "Firebird" ? "RDB$DATABASE" : "DUAL"));
    FQuery->Open();
    if (FQuery->FieldByName("A")->AsInteger() != 1) _exit(ChildFailed);
  }

  // Runs child in a process of its own; signal, when not 0, is sent once the child reports
  // that it is ready. The child's wait status, or -1 when it had to be killed.
  static int RunChild(const std::function<void(int ready)> &child, int signal = 0) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -2;
    const pid_t pid = fork();
    if (pid == 0) {
      close(pipeEnds[0]);
      try {
        child(pipeEnds[1]);
      } catch (...) {
        _exit(ChildFailed);
      }
      _exit(ChildFailed);  // the child ends by itself or by the signal
    }
    close(pipeEnds[1]);
    char byte = 0;
    const bool ready = read(pipeEnds[0], &byte, 1) == 1;
    close(pipeEnds[0]);
    if (ready && signal) kill(pid, signal);
    // Bounded, so a child that ignores the signal fails the test instead of hanging the run.
    int status = 0;
    for (int turn = 0; turn < 600; ++turn) {
      if (waitpid(pid, &status, WNOHANG) == pid) return status;
      usleep(100000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  static void Ready(int fd) {
    const char byte = 1;
    if (write(fd, &byte, 1) != 1) _exit(ChildFailed);
    close(fd);
  }

  TComponentPtr<TKZQQuery> FQuery;
};

// Returning from the program's work with the alias connected: the global session's pooled
// connections are freed at exit, after which the program's status is its own.
TEST_P(ProcessEnd, AProgramEndsCleanlyWithTheAliasStillConnected) {
  const int status = RunChild([&](int ready) {
    OpenQueryOnAlias();
    Ready(ready);
    std::exit(0);  // what returning from main does: static and exit-time finalization
  });
  if (WIFEXITED(status) && WEXITSTATUS(status) == ChildSkipped) GTEST_SKIP() << GetParam().SkipReason();
  ASSERT_TRUE(WIFEXITED(status)) << (WIFSIGNALED(status) ? "killed by signal " + IntToStr(WTERMSIG(status)) : "");
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// SIGTERM and SIGINT end a program that has connected, as they end one that has not.
TEST_P(ProcessEnd, SigtermAndSigintEndAProgramThatHasConnected) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
    const int status = RunChild(
        [&](int ready) {
          OpenQueryOnAlias();
          Ready(ready);
          for (;;) pause();
        },
        signal);
    if (WIFEXITED(status) && WEXITSTATUS(status) == ChildSkipped) GTEST_SKIP() << GetParam().SkipReason();
    ASSERT_NE(status, -1) << "the program went on running";
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    EXPECT_EQ(WTERMSIG(status), signal);
  }
}

}  // namespace
}  // namespace Plexaro::Testing
