// The fake driver, for tests: it serves canned rows and schema facts exactly as a test scripts
// them, logs every command it receives, and fails on command. Registered as "Fake" when a test
// calls RegisterFakeDriver; every fake connection follows the one global script.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/dbx/DriverApi.h"
#include "platform/dbx/RowSet.h"

namespace Plexaro::Dbx {

inline constexpr const char *FakeDriverName = "Fake";

// Where a scripted fault strikes.
enum class FakePoint { Connect, Prepare, Execute, Fetch, Begin, Commit, Rollback };

// What a statement that a rule matches yields.
struct FakeResult {
  std::vector<ColumnDesc> Columns;
  std::vector<Row> Rows;              // in the order given
  int64_t RowsAffected = 0;
  std::optional<int64_t> Identity;    // the connection's last identity after this statement
  std::vector<Variant> Outputs;       // by parameter position, for procedure calls
};

// One entry of the command log.
struct FakeCommand {
  std::string Kind;             // connect, prepare, execute, call, begin, commit, rollback, close, option, schema
  std::string Text;             // the statement, procedure, option or schema request
  std::vector<Variant> Params;  // the values bound when it ran
};

struct FakeSession;

class FakeScript {
 public:
  // A canned result for statements (or procedure names) that equal pattern, or start with it
  // when pattern ends in "*"; names compare with their exact case. The first matching rule in
  // the order given serves; times < 0 serves always, else that many times. A statement that
  // no rule matches yields no rows and 0 rows affected.
  FakeScript &On(std::string pattern, FakeResult result, int times = -1);
  // The nth occurrence (1-based, counted since Reset over all connections) of point fails with
  // message. A Fetch fault strikes on the nth row fetched and loses the connection; a failed
  // commit leaves the transaction open.
  FakeScript &FailOn(FakePoint point, int nth, std::string message);
  FakeScript &DisconnectAfterRows(int rows, std::string message);
  // As FailOn, and the connection is lost with the failure: it is closed, and its transaction
  // ends unseen (as a server that went away in the middle of the command, a commit included).
  FakeScript &LoseConnectionOn(FakePoint point, int nth, std::string message);
  void Reset();  // back to an empty script and log

  std::vector<std::string> LogLines() const;  // "execute select ... [1, 'a', NULL]"
  int Occurrences(FakePoint point) const;

  // Schema facts, served in the order given; names compare with their exact case.
  std::vector<TableInfo> Tables;
  std::vector<ColumnInfo> Columns;
  std::vector<IndexInfo> Indexes;
  std::vector<ProcedureInfo> Procedures;
  std::vector<ProcedureParamInfo> ProcedureParams;

  std::vector<std::string> DefaultParams;
  DriverCapabilities Capabilities{true, false, true, true};
  std::string QuoteChar = "\"";
  std::vector<std::string> ReservedWords;  // the dialect's, matched without case
  int64_t Identity = 0;
  // A commit or rollback that fails ends the transaction all the same (a server that gives
  // the transaction up on the failure); otherwise the driver keeps holding it.
  bool FailedEndEndsTransaction = false;
  DriverParams LastConnectParams;
  std::vector<FakeCommand> Log;

  // Used by the fake connections.
  struct Rule {
    std::string Pattern;
    FakeResult Result;
    int Times;
  };
  const FakeResult *Match(const std::string &text);
  // Counts an occurrence and raises when a fault is due; a fault that loses the connection
  // closes session first.
  void Hit(FakePoint point, FakeSession *session = nullptr);

 private:
  struct Fault {
    FakePoint Point;
    int Nth;
    std::string Message;
    bool LosesConnection = false;
  };
  std::vector<Rule> FRules;
  std::vector<Fault> FFaults;
  int FCounts[7] = {};
};

FakeScript &TheFakeScript();
void RegisterFakeDriver();

class FakeDriver : public Driver {
 public:
  std::string Name() const override { return FakeDriverName; }
  std::vector<std::string> DefaultParams() const override { return TheFakeScript().DefaultParams; }

 protected:
  std::unique_ptr<Connection> DoConnect(const DriverParams &params) override;
};

// The connection state its statements share.
struct FakeSession {
  bool Open = true;
  int Depth = 0;
};

class FakeConnection : public Connection {
 public:
  FakeConnection();
  ~FakeConnection() override;

  std::unique_ptr<Statement> Prepare(const std::string &sql) override;
  std::unique_ptr<Statement> PrepareProcedure(const std::string &name,
                                              const std::vector<ProcedureParamDesc> &params) override;
  void BeginTransaction(TTransIsolationLevel isolation) override;
  void Commit() override;
  void Rollback() override;
  int TransactionDepth() const override { return FSession->Depth; }
  int64_t LastIdentity() override;
  std::string QuoteChar() const override { return TheFakeScript().QuoteChar; }
  std::string QuoteIdentifier(std::string_view name) const override;
  DriverCapabilities Capabilities() const override { return TheFakeScript().Capabilities; }
  bool SetOption(int option, const Variant &value) override;
  bool IsReservedWord(std::string_view word) const override;

  std::vector<TableInfo> GetTables(const SchemaFilter &filter, bool systemTables) override;
  std::vector<ColumnInfo> GetColumns(const std::string &schema, const std::string &table,
                                     const std::string &columnPattern) override;
  std::vector<IndexInfo> GetIndexes(const std::string &schema, const std::string &table) override;
  std::vector<ProcedureInfo> GetProcedures(const SchemaFilter &filter) override;
  std::vector<ProcedureParamInfo> GetProcedureParams(const std::string &schema, const std::string &procedure,
                                                     const std::string &paramPattern) override;

  void Close() override;
  bool Connected() const override { return FSession->Open; }

 private:
  void CheckOpen() const;
  std::shared_ptr<FakeSession> FSession;
};

class FakeStatement : public BufferedStatement {
 public:
  FakeStatement(std::shared_ptr<FakeSession> session, std::string text, int paramCount, bool procedure);

  int ParamCount() const override { return FParamCount; }
  void Bind(int index, const Variant &value, TFieldType type) override;
  void ClearBindings() override;
  void Execute() override;
  int64_t RowsAffected() const override { return FResult.RowsAffected; }
  const std::vector<ColumnDesc> &Columns() const override { return FResult.Columns; }
  bool Next() override;
  Variant Value(int column) const override;
  Variant OutputValue(int index) const override;
  void Close() override;

 private:
  void CheckOpen() const;
  std::shared_ptr<FakeSession> FSession;
  std::string FText;
  int FParamCount;
  bool FProcedure;
  std::vector<Variant> FParams;
  FakeResult FResult;  // its rows are held by the base once executed
};

}  // namespace Plexaro::Dbx
