// The template driver: the file set and classes every new driver starts from. Copy the folder,
// rename "Template" throughout, and fill in each member; README.md in platform/dbx says what
// each one must do. Built as a module, it also serves the test of module loading.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/dbx/DriverApi.h"
#include "platform/dbx/RowSet.h"

namespace Plexaro::Dbx {

inline constexpr const char *TemplateDriverName = "Template";

// The client library's handles, shared by a connection and its statements, so that closing
// the connection can release every statement first and later calls fail cleanly.
struct TemplateSession {
  bool Open = false;
};

[[noreturn]] void TemplateNotWritten(const char *member);

class TemplateDriver : public Driver {
 public:
  std::string Name() const override { return TemplateDriverName; }
  std::vector<std::string> DefaultParams() const override;

 protected:
  std::unique_ptr<Connection> DoConnect(const DriverParams &params) override;
};

class TemplateConnection : public Connection {
 public:
  explicit TemplateConnection(const DriverParams &params);
  ~TemplateConnection() override;

  std::unique_ptr<Statement> Prepare(const std::string &sql) override;
  std::unique_ptr<Statement> PrepareProcedure(const std::string &name,
                                              const std::vector<ProcedureParamDesc> &params) override;
  void BeginTransaction(TTransIsolationLevel isolation) override;
  void Commit() override;
  void Rollback() override;
  int TransactionDepth() const override;
  int64_t LastIdentity() override;
  std::string QuoteChar() const override { return "\""; }
  std::string QuoteIdentifier(std::string_view name) const override { return QuoteName(name, '"', '"'); }
  DriverCapabilities Capabilities() const override;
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
  std::shared_ptr<TemplateSession> FSession;
};

// The rows and the cursor over them are BufferedStatement's: Execute fills FRows with the values
// as the library gives them, ReadStored converts one for its column (Types.cpp). A driver that
// streams also overrides Streams and FetchRow.
class TemplateStatement : public BufferedStatement {
 public:
  TemplateStatement(std::shared_ptr<TemplateSession> session, std::string sql);

  int ParamCount() const override;
  void Bind(int index, const Variant &value, TFieldType type) override;
  void ClearBindings() override;
  void Execute() override;
  int64_t RowsAffected() const override { return FRowsAffected; }
  const std::vector<ColumnDesc> &Columns() const override { return FColumns; }
  Variant OutputValue(int index) const override;
  void Close() override;

 protected:
  Variant ReadStored(const Variant &stored, const ColumnDesc &column) const override;

 private:
  std::shared_ptr<TemplateSession> FSession;
  std::string FSql;
  std::vector<ColumnDesc> FColumns;
  int64_t FRowsAffected = 0;
};

// Type rules (Types.cpp): the server's type names to field types, and back for binding.
ColumnDesc TemplateColumnType(const std::string &serverTypeName, int length, int precision, int scale);

}  // namespace Plexaro::Dbx
