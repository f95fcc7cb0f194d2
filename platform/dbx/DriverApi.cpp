// The framework's side of the driver interface: parameters, connecting, and name quoting.
#include "platform/dbx/DriverApi.h"

#include "plexaro_build.h"
#include "platform/dbx/DbxConsts.h"

namespace Plexaro::Dbx {

DriverParams::DriverParams(std::initializer_list<std::pair<std::string, std::string>> items) : FItems(items) {}

DriverParams DriverParams::FromLines(const std::vector<std::string> &lines) {
  DriverParams p;
  for (const std::string &line : lines) p.AddLine(line);
  return p;
}

// Splits at the first '=', so "Password=a=b" gives name "Password" and value "a=b"; a line without
// '=' becomes a name with an empty value. Names are not trimmed and duplicates are kept.
void DriverParams::AddLine(std::string_view line) {
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos)
    FItems.emplace_back(std::string(line), std::string());
  else
    FItems.emplace_back(std::string(line.substr(0, eq)), std::string(line.substr(eq + 1)));
}

// Case-insensitive and first match wins; a missing name and an empty value both give "".
std::string DriverParams::Value(std::string_view name) const {
  for (const auto &[n, v] : FItems)
    if (SameText(n, name)) return v;
  return {};
}

TTransIsolationLevel DriverParams::TransIsolation(std::string_view driverName) const {
  // The key is the driver's name followed by " TransIsolation"; an empty, missing or unrecognised
  // value falls back to read committed.
  const std::string value = Trim(Value(std::string(driverName) + " TransIsolation"));
  if (SameText(value, "dirtyread")) return xilDIRTYREAD;
  if (SameText(value, "repeatableread")) return xilREPEATABLEREAD;
  return xilREADCOMMITTED;
}

bool DriverParams::Has(std::string_view name) const {
  for (const auto &item : FItems)
    if (SameText(item.first, name)) return true;
  return false;
}

// An existing name is replaced in place, so line order is kept; a new one goes to the end.
void DriverParams::Set(std::string_view name, std::string value) {
  for (auto &item : FItems)
    if (SameText(item.first, name)) {
      item.second = std::move(value);
      return;
    }
  FItems.emplace_back(std::string(name), std::move(value));
}

std::vector<std::string> DriverParams::Lines() const {
  std::vector<std::string> lines;
  // A name read from a line without '=' comes back with a trailing '='.
  for (const auto &[n, v] : FItems) lines.push_back(n + "=" + v);
  return lines;
}

std::unique_ptr<Connection> Driver::Connect(const DriverParams &params) {
  std::string version = Build::MetadataVersion;
  // A blank value keeps the build's default; anything else must be exactly "3.0" or "4.0" after
  // trimming, and it is checked before DoConnect so a bad value fails without opening a
  // connection.
  const std::string asked = Trim(params.Value(ParamMetaDataVersion));
  if (!asked.empty() && asked != "3.0" && asked != "4.0")
    throw EDriverError(Format(DbxConsts::SBadMetaDataVersion, {asked}));
  // A request for "3.0" is honoured only when this is not the oldest build.
  if (!Build::IsOldestBuild && asked == "3.0") version = "3.0";
  std::unique_ptr<Connection> connection = DoConnect(params);
  PLEXARO_ASSERT(connection != nullptr);
  // Stamped after DoConnect, so every driver's connection carries the registry name and the chosen
  // version.
  connection->FDriverName = Name();
  connection->FMetaDataVersion = version;
  return connection;
}

// Only the closing character is doubled: QuoteName("a]b", '[', ']') gives "[a]]b]".
std::string QuoteName(std::string_view name, char open, char close) {
  std::string quoted(1, open);
  for (char c : name) {
    quoted.push_back(c);
    if (c == close) quoted.push_back(c);
  }
  quoted.push_back(close);
  return quoted;
}

// The row-by-row route every driver has: bind, run, next row.
Statement::BulkResult Statement::ExecuteBulk(const std::vector<std::vector<Variant>> &rows,
                                             const std::vector<TFieldType> &types) {
  return EachRow(rows, [&](const std::vector<Variant> &row) {
    // Binds by position; a column beyond the types given binds as ftUnknown.
    for (size_t k = 0; k < row.size(); ++k) Bind(static_cast<int>(k), row[k], k < types.size() ? types[k] : ftUnknown);
    Execute();
  });
}

std::vector<Row> RunCatalogQuery(Statement &query, const std::vector<std::string> &params) {
  // Parameters bind in order from 0, all as strings.
  for (size_t i = 0; i < params.size(); ++i) query.Bind(static_cast<int>(i), params[i], ftString);
  query.Execute();
  std::vector<Row> rows;
  // Columns are read after Execute, and every row copies each value through Value, so the rows
  // hold values as read rather than as stored.
  const size_t columns = query.Columns().size();
  while (query.Next()) {
    Row row;
    row.reserve(columns);
    for (size_t i = 0; i < columns; ++i) row.push_back(query.Value(static_cast<int>(i)));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<Row> Connection::CatalogQuery(const std::string &sql, const std::vector<std::string> &params) {
  return RunCatalogQuery(*PrepareCatalogQuery(sql), params);
}

}  // namespace Plexaro::Dbx
