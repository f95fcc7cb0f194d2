// The template connection: opening, preparing one statement, transactions, identity.
#include "platform/dbx/drivers/template/Driver.h"

namespace Plexaro::Dbx {

// Open the client library's connection from params, set its lock or busy timeout, and raise
// EDriverError with the library's message (never the password or a connection string).
TemplateConnection::TemplateConnection(const DriverParams &) : FSession(std::make_shared<TemplateSession>()) {
  TemplateNotWritten("connecting");
}

// Destructors never throw: Close must swallow what the library reports while closing.
TemplateConnection::~TemplateConnection() { Close(); }

// Prepare exactly one statement: when the library reports where the first statement ends,
// refuse anything but blanks, semicolons and comments after it (SSecondStatement); otherwise
// take the text SingleStatement from StatementText.h gives in the server's dialect (TSqlDialect).
std::unique_ptr<Statement> TemplateConnection::Prepare(const std::string &sql) {
  TemplateNotWritten("Prepare");
}

// Servers without procedures raise SNoProcedures here and report Capabilities().StoredProcedures false.
std::unique_ptr<Statement> TemplateConnection::PrepareProcedure(const std::string &,
                                                                const std::vector<ProcedureParamDesc> &) {
  TemplateNotWritten("PrepareProcedure");
}

// A second begin without nested transactions raises SNestedTransaction.
void TemplateConnection::BeginTransaction(TTransIsolationLevel) { TemplateNotWritten("BeginTransaction"); }
void TemplateConnection::Commit() { TemplateNotWritten("Commit"); }
void TemplateConnection::Rollback() { TemplateNotWritten("Rollback"); }
int TemplateConnection::TransactionDepth() const { return 0; }

// Read the identity through the client API as a 64-bit value, never through SQL text.
int64_t TemplateConnection::LastIdentity() { TemplateNotWritten("LastIdentity"); }

DriverCapabilities TemplateConnection::Capabilities() const { return DriverCapabilities{}; }

// The older interface's option numbers the server understands; false for the others.
bool TemplateConnection::SetOption(int, const Variant &) { return false; }

// The dialect's reserved words: from the client library where it lists them, else from the
// server's documented list.
bool TemplateConnection::IsReservedWord(std::string_view) const { return false; }

// Roll back what is open, release every statement, then the connection; never throws.
void TemplateConnection::Close() { FSession->Open = false; }

}  // namespace Plexaro::Dbx
