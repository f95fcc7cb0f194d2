// A fake statement: it records the values bound, asks the script for its result and serves it.
#include "platform/dbx/DbxConsts.h"
#include "platform/dbx/drivers/fake/Driver.h"

namespace Plexaro::Dbx {

FakeStatement::FakeStatement(std::shared_ptr<FakeSession> session, std::string text, int paramCount, bool procedure)
    : BufferedStatement(FakeDriverName),
      FSession(std::move(session)),
      FText(std::move(text)),
      FParamCount(paramCount),
      FProcedure(procedure),
      FParams(static_cast<size_t>(paramCount), Variant::Null()) {}

void FakeStatement::CheckOpen() const {
  if (!FSession->Open) throw EDriverError(Format(DbxConsts::SConnectionClosed, {FakeDriverName}));
}

void FakeStatement::Bind(int index, const Variant &value, TFieldType) {
  CheckOpen();
  // Indices are zero-based, from 0 to ParamCount - 1.
  if (index < 0 || index >= FParamCount)
    throw EDriverError(Format(DbxConsts::SParamIndex, {FakeDriverName, index, FParamCount}));
  // An empty value is stored as Null.
  FParams[static_cast<size_t>(index)] = value.IsEmpty() ? Variant::Null() : value;
}

// The count stays; only the values go back to Null.
void FakeStatement::ClearBindings() { FParams.assign(FParams.size(), Variant::Null()); }

void FakeStatement::Execute() {
  CheckOpen();
  FakeScript &script = TheFakeScript();
  // The previous result and rows are dropped before anything can raise, so a failed execute leaves
  // no stale rows.
  FResult = FakeResult{};
  ClearRows();
  // Logged with the bound values before the Execute fault point, so a failed run still shows in
  // the log.
  script.Log.push_back({FProcedure ? "call" : "execute", FText, FParams});
  script.Hit(FakePoint::Execute, FSession.get());
  // The result is copied out of the script, so the rule's later changes do not reach this
  // statement.
  if (const FakeResult *r = script.Match(FText)) FResult = *r;
  // String columns scripted without a size take the size of their longest value.
  std::vector<ColumnDesc> fitted = FResult.Columns;
  // Sizes are fitted on a copy so that only columns scripted with size 0 take a fitted size;
  // scripted sizes stay.
  FitStringSizes(fitted, FResult.Rows, 1);
  for (size_t i = 0; i < fitted.size(); ++i)
    if (FResult.Columns[i].Size == 0) FResult.Columns[i].Size = fitted[i].Size;
  // The script's identity changes only when the result sets one.
  if (FResult.Identity) script.Identity = *FResult.Identity;
  // The rows move into the base, which serves them from here on.
  FRows = std::move(FResult.Rows);
}

bool FakeStatement::Next() {
  CheckOpen();
  // A Fetch occurrence is counted only while another row remains, so stepping past the last row
  // never meets a Fetch fault.
  if (FCurrent + 1 < static_cast<long>(FRows.size())) {
    try {
      TheFakeScript().Hit(FakePoint::Fetch);
    } catch (...) {
      // Any Fetch fault closes the session, but its transaction depth is left as it was.
      FSession->Open = false;  // the server went away in the middle of the rows
      throw;
    }
  }
  return BufferedStatement::Next();
}

Variant FakeStatement::Value(int column) const {
  CheckOpen();
  return BufferedStatement::Value(column);
}

Variant FakeStatement::OutputValue(int index) const {
  // An index outside the scripted outputs yields Unassigned, and no open check is made.
  if (index < 0 || index >= static_cast<int>(FResult.Outputs.size())) return Unassigned;
  return FResult.Outputs[static_cast<size_t>(index)];
}

// Only the rows are dropped; columns, rows affected and bound values remain.
void FakeStatement::Close() { ClearRows(); }

}  // namespace Plexaro::Dbx
