// The batch mover's copy path: an append into a destination that writes each post at once,
// done without the destination's record buffer. The source is walked forward on its SQL data
// set (a suite source opens without fetching a packet), each value goes through the
// destination field's own conversion, and the insert the destination would generate runs as
// one prepared statement per pattern of NULL fields (or, where the driver's bulk execute gives
// a column its DEFAULT, one statement for all), a queue of records at a time through the
// driver's bulk execute. Records, batches, counters and error events follow the record loop
// of BatchMove.cpp step by step: a record that fails ends its batch there, and the records
// queued after it are written again in the next batch.
#include "src/KZQDbTables/BatchCopy.h"

#include <algorithm>

#include "platform/db/DBConsts.h"
#include "platform/db/DBError.h"
#include "platform/dbx/SqlDataSet.h"
#include "src/KZQDbTables/DBDataSet.h"
#include "src/KZQDbTables/Database.h"

namespace Plexaro {

namespace {

// Events that the record loop fires on the destination for each append and that a handler
// could use to change what is written.
bool DestinationHasRecordEvents(TDataSet *d) {
  return d->BeforeInsert || d->AfterInsert || d->BeforePost || d->AfterPost || d->OnNewRecord ||
         d->OnPostError || d->BeforeCancel || d->AfterCancel || d->BeforeScroll || d->AfterScroll ||
         d->OnCalcFields;
}

bool SourceHasRecordEvents(TDataSet *s) {
  return s->BeforeScroll || s->AfterScroll || s->OnCalcFields || s->OnFilterRecord || s->Filtered();
}

}  // namespace

TStrings *TKZQBatchMove::RecordValueList() const {
  if (FPendingValueList) {
    const auto make = std::move(FPendingValueList);
    FPendingValueList = nullptr;
    make(*FRecordValueList);
  }
  return FRecordValueList.get();
}

bool TKZQBatchMove::CopyPathPossible(bool sourceActive) const {
  if (FMode != batAppend || DestinationUpdateObject() || FDestination->CachedUpdates() || FDestination->AutoRefresh())
    return false;
  if (DestinationHasRecordEvents(FDestination) || SourceHasRecordEvents(FSource)) return false;
  if (auto *suite = dynamic_cast<TKZQDBDataSet *>(FSource)) {
    // A suite source is opened by the mover without a packet, so it must be closed now; a
    // local order or a master would change which records come in which order.
    return !sourceActive && suite->IndexFieldNames().empty() && suite->IndexName().empty() &&
           !suite->GetDataSource() && !suite->BeforeOpen && !suite->AfterOpen;
  }
  return dynamic_cast<TCustomSQLDataSet *>(FSource) != nullptr;
}

std::unique_ptr<TKZQBatchMove::TCopyPlan> TKZQBatchMove::MakeCopyPlan() {
  TKZQDatabase *database = FRun->Database;
  if (!database || !database->SQLConnection() || !FDestination->CanModify()) return nullptr;
  Dbx::Connection *connection = database->SQLConnection()->DriverConnection();
  if (!connection) return nullptr;
  auto plan = std::make_unique<TCopyPlan>();
  plan->Connection = connection;
  plan->BulkDefaults = connection->Capabilities().BulkDefaults;
  auto *suite = dynamic_cast<TKZQDBDataSet *>(FSource);
  plan->Walked = suite ? static_cast<TDataSet *>(suite->InternalDataSet()) : FSource;
  if (!plan->Walked || !plan->Walked->Active()) return nullptr;
  plan->TableName = FDestination->StatementTableName();
  TFields &fields = FDestination->Fields();
  for (int i = 0; i < fields.Count(); ++i) {
    TCopyPlan::TColumn column;
    TField *field = fields[i];
    if (field->FieldKind() != fkData) return nullptr;
    column.Destination = field;
    if (TField *source = MapSourceField(field)) {
      // Setting a read-only field fails every record: the record loop reports that.
      if (source->FieldKind() != fkData || field->ReadOnly()) return nullptr;
      TField *walked = plan->Walked == FSource ? source : plan->Walked->FindField(source->FieldName());
      if (!walked || walked->DataType() != source->DataType()) return nullptr;
      column.Source = walked;
    }
    // As in the generated insert, every data field goes in with its value, the auto-increment
    // field too: copied keys stay as they were. A NULL is left out.
    column.Inserted = true;
    column.Required = field->Required() && !field->ReadOnly();
    column.BindType = field->DataType();
    if (auto *text = dynamic_cast<TStringField *>(field); text && text->FixedChar()) {
      if (column.BindType == ftString) column.BindType = ftFixedChar;
      if (column.BindType == ftWideString) column.BindType = ftFixedWideChar;
    }
    column.Line = FDestination->QualifiedFieldName(field->FieldName()) + ": ";
    plan->Columns.push_back(std::move(column));
  }
  return plan;
}

// The value lines of a record as the record loop writes them: one per value of row (a
// conversion that failed ends them there).
void TKZQBatchMove::SetPendingValues(TCopyPlan &plan, const std::vector<Variant> &row) {
  FRecordValueList->Clear();
  if (!plan.LineNames) {
    auto names = std::make_shared<std::vector<std::string>>();
    for (const TCopyPlan::TColumn &column : plan.Columns) names->push_back(column.Line);
    plan.LineNames = std::move(names);
  }
  FPendingValueList = [names = plan.LineNames, row](TStrings &list) {
    list.Clear();
    for (size_t k = 0; k < row.size(); ++k) list.Add((*names)[k] + ValueLineText(row[k]));
  };
}

void TKZQBatchMove::FlushCopyRows(TCopyPlan &plan) {
  TBatchRun &run = *FRun;
  std::vector<std::vector<Variant>> &queue = plan.Queue;
  size_t from = 0;
  while (from < queue.size()) {
    if (run.BatchCount == 0) StartBatch();
    size_t count = queue.size() - from;
    if (FCommitCount > 0) count = std::min(count, static_cast<size_t>(FCommitCount - run.BatchCount));
    Dbx::Statement::BulkResult result;
    TCopyPlan::TInsert *insert = nullptr;
    try {
      auto found = plan.Inserts.find(plan.QueuePattern);
      if (found == plan.Inserts.end()) {
        TCopyPlan::TInsert made;
        std::string columns, values;
        for (size_t k = 0; k < plan.Columns.size(); ++k) {
          if (plan.QueuePattern[k] != '1') continue;
          if (!columns.empty()) {
            columns += ", ";
            values += ", ";
          }
          columns += FDestination->QualifiedFieldName(plan.Columns[k].Destination->FieldName());
          values += "?";
          made.Columns.push_back(k);
          made.Types.push_back(plan.Columns[k].BindType);
        }
        // A record whose every field is NULL is a row of the server's defaults, said as the
        // generated insert says it.
        const std::string sql =
            !columns.empty()                            ? " (" + columns + ") values (" + values + ")"
            : plan.Connection->HasInsertDefaultValues() ? std::string(" default values")
                                                        : std::string(" () values ()");
        made.Statement = plan.Connection->Prepare("insert into " + plan.TableName + sql);
        found = plan.Inserts.emplace(plan.QueuePattern, std::move(made)).first;
      }
      insert = &found->second;
    } catch (const std::exception &e) {
      // The record loop prepares at each post: the record fails, the next one tries again.
      result.FailedRow = 0;
      result.Error = e.what();
    }
    if (insert && !plan.BulkDefaults && from == 0 && count == queue.size() &&
        insert->Columns.size() == plan.Columns.size()) {
      // Every column is bound, the whole queue goes and a Null stays a Null: its rows are the
      // bound rows.
      result = insert->Statement->ExecuteBulk(queue, insert->Types);
    } else if (insert) {
      // The values move to the bound rows; those still wanted (the value lines of the last
      // written row, the failing row and the rows after it) move back afterwards.
      std::vector<std::vector<Variant>> &rows = plan.BoundRows;
      rows.resize(count);
      for (size_t r = 0; r < count; ++r) {
        std::vector<Variant> &bound = rows[r];
        bound.clear();
        for (size_t k : insert->Columns) {
          bound.push_back(std::move(queue[from + r][k]));
          if (plan.BulkDefaults && bound.back().IsNull()) bound.back() = Variant();  // the column's DEFAULT
        }
      }
      result = insert->Statement->ExecuteBulk(rows, insert->Types);
      auto restore = [&](size_t r) {
        for (size_t j = 0; j < insert->Columns.size(); ++j) {
          Variant &value = queue[from + r][insert->Columns[j]];
          value = std::move(rows[r][j]);
          if (value.IsEmpty()) value = Variant::Null();
        }
      };
      if (result.Written > 0) restore(result.Written - 1);
      // The failing row shows its values; those after it are written again in the next batch.
      if (result.FailedRow >= 0)
        for (size_t r = static_cast<size_t>(result.FailedRow); r < count; ++r) restore(r);
    }
    for (size_t k = 0; k < result.Written; ++k) {
      CountMoved(false);
      ++run.BatchCount;
      ++run.Handled;
    }
    if (result.Written > 0) SetPendingValues(plan, queue[from + result.Written - 1]);
    if (result.FailedRow < 0) {
      from += count;
      if (run.BatchCount == FCommitCount) {
        run.BatchCount = 0;
        CloseBatch();
      }
      continue;
    }
    const size_t failed = from + result.Written;
    FRecordCounted = false;
    SetPendingValues(plan, queue[failed]);
    RecordFailed(result.Error);
    from = failed + 1;
  }
  for (std::vector<Variant> &row : queue) {
    row.clear();
    plan.Spare.push_back(std::move(row));
  }
  queue.clear();
}

void TKZQBatchMove::CopyRecords(TCopyPlan &plan) {
  TBatchRun &run = *FRun;
  TDataSet *walked = plan.Walked;
  const size_t columns = plan.Columns.size();
  std::string pattern(columns, '0');
  // A moment the walked data set holds as the driver's time stamp goes to a date-time or
  // time-stamp destination as that stamp, without the date-time the field shows in between:
  // every driver binds a time stamp as it binds the date-time of the same moment.
  const auto moment = [](TFieldType t) { return t == ftDateTime || t == ftTimeStamp; };
  const auto stampType = [](TFieldType t) { return t == ftTimeStamp || t == ftOraTimeStamp || t == ftTimeStampOffset; };
  std::vector<char> stampAsRead(columns, 0);
  for (size_t k = 0; k < columns; ++k) {
    const TCopyPlan::TColumn &column = plan.Columns[k];
    if (column.Source && column.Source->FieldKind() == fkData)
      stampAsRead[k] = moment(column.Source->DataType()) && moment(column.Destination->DataType());
  }
  // The value of a walked data field as its data set stores it, where the data set answers
  // for it (a time stamp held for a field of another type reads as the field shows it);
  // otherwise as the field's Value reads it.
  TStoredValue stored;
  const auto sourceValue = [&](const TCopyPlan::TColumn &column, size_t k) -> Variant {
    if (!column.Source) return Variant::Null();
    if (walked->GetStoredValue(column.Source, stored)) {
      if (stored.Kind == TStoredValue::Null) return Variant::Null();
      Variant value = stored.Kind == TStoredValue::Boxed ? *stored.AsBoxed : stored.ToVariant();
      const bool stamp = value.VarType() == varSQLTimeStamp;
      if (stamp && stampAsRead[k]) return value;
      if (!stamp || stampType(column.Source->DataType())) {
        if (value.IsEmpty()) return Variant::Null();
        if (column.Destination->StoresAsIs(value)) return value;
        return column.Destination->ConvertValue(value);
      }
    }
    return column.Destination->ConvertValue(column.Source->Value());
  };
  for (;;) {
    if (FRecordCount > 0 && static_cast<size_t>(run.Handled) + plan.Queue.size() >= static_cast<size_t>(FRecordCount)) {
      FlushCopyRows(plan);
      if (run.Handled >= FRecordCount) break;
      continue;
    }
    if (walked->Eof()) break;
    std::vector<Variant> row;
    if (!plan.Spare.empty()) {
      row = std::move(plan.Spare.back());
      plan.Spare.pop_back();
    }
    row.reserve(columns);
    bool failed = false;
    std::string failure;
    try {
      for (size_t k = 0; k < columns; ++k) {
        const TCopyPlan::TColumn &column = plan.Columns[k];
        Variant value = sourceValue(column, k);
        if (value.IsEmpty()) value = Variant::Null();
        pattern[k] = column.Inserted && (plan.BulkDefaults || !value.IsNull()) ? '1' : '0';
        row.push_back(std::move(value));
      }
      for (size_t k = 0; k < columns; ++k)
        if (plan.Columns[k].Required && row[k].IsNull())
          DatabaseErrorFmt(DBConsts::SFieldRequired, {plan.Columns[k].Destination->DisplayName()});
    } catch (const std::exception &e) {
      failed = true;
      failure = e.what();
    }
    if (failed) {
      FlushCopyRows(plan);
      if (run.BatchCount == 0) StartBatch();
      FRecordCounted = false;
      SetPendingValues(plan, row);
      RecordFailed(failure);
      walked->Next();
      continue;
    }
    if (!plan.Queue.empty() && pattern != plan.QueuePattern) FlushCopyRows(plan);
    plan.QueuePattern = pattern;
    plan.Queue.push_back(std::move(row));
    walked->Next();
    if (plan.Queue.size() >= TCopyPlan::QueueLimit ||
        (FCommitCount > 0 && run.BatchCount + static_cast<int>(plan.Queue.size()) >= FCommitCount))
      FlushCopyRows(plan);
  }
  FlushCopyRows(plan);
  if (run.BatchCount > 0 || run.OwnTransaction) {
    run.BatchCount = 0;
    CloseBatch();
  }
}

}  // namespace Plexaro
