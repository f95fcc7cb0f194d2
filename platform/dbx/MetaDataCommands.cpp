// Schema lists and metadata commands on any connection: the request is parsed here once and
// answered from the driver's schema facts, so every driver lays its lists out alike.
#include <algorithm>

#include "platform/dbx/DbxConsts.h"
#include "platform/dbx/DriverApi.h"
#include "platform/dbx/SchemaColumns.h"
#include "platform/dbx/StatementText.h"

namespace Plexaro::Dbx {

namespace {

struct QualifiedName {
  std::string Schema, Name;
};

// A name of a command's arguments, in double quotes or the driver's quote character, its parts
// as written (a part may be a pattern); a quote that is never closed is an error of the command.
TQualifiedName CommandName(const std::string &text, char quote) {
  // An unterminated quote raises SMetaDataQuote with the whole text, so a caller never gets a
  // half-read name.
  TQualifiedName name = ReadQualifiedName(text, TSqlDialect::NamesQuotedBy(quote), TNameWords::AnyText);
  if (name.Unterminated) DatabaseError(Format(DbxConsts::SMetaDataQuote, {text}));
  return name;
}

// "name", "schema.name" or "catalog.schema.name", each part possibly quoted.
QualifiedName ParseQualified(std::string_view text, char quote) {
  // Only the last two parts are kept. "cat.sch.tbl" gives Schema "sch" and Name "tbl", and a lone
  // "tbl" leaves Schema empty, which means the connection's default.
  const std::vector<std::string> parts = CommandName(Trim(text), quote).Names();
  QualifiedName q;
  q.Name = parts.back();
  if (parts.size() >= 2) q.Schema = parts[parts.size() - 2];
  return q;
}

// The arguments of a command: words separated by blanks outside quotes, kept as written, each
// with the offset just past it.
struct Word {
  std::string Text;
  size_t End = 0;
};

// A quote, whether double or the driver's, is skipped whole by ReadQuoted, so blanks inside it
// don't split the word, and the quotes stay in it. For GetColumns "My Table" % the words are
// GetColumns, "My Table" and %. Any byte up to the space character, control characters included,
// separates words.
std::vector<Word> Words(std::string_view text, char quote) {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  std::vector<Word> words;
  size_t i = 0;
  while (i < text.size()) {
    if (blank(text[i])) {
      ++i;
      continue;
    }
    const size_t begin = i;
    while (i < text.size() && !blank(text[i])) {
      if (text[i] == '"' || text[i] == quote) {
        std::string name;
        i = ReadQuoted(text, i, name);
        if (i == std::string_view::npos) DatabaseError(Format(DbxConsts::SMetaDataQuote, {std::string(text)}));
      } else {
        ++i;
      }
    }
    words.push_back({std::string(text.substr(begin, i - begin)), i});
  }
  return words;
}

// The text after the first n words, trimmed.
std::string RestAfter(std::string_view text, const std::vector<Word> &words, size_t n) {
  // With n of 0 this gives the whole text trimmed, and with n past the count it gives "". The end
  // of word n-1 marks where the rest starts.
  if (n > words.size()) return {};
  return Trim(text.substr(n == 0 ? 0 : words[n - 1].End));
}

// An index name is one name, never qualified: quoted as a whole, or taken as written.
std::string IndexNameArgument(const std::string &rest, char quote) {
  // Only a single quoted part is unquoted. "a b" gives a b, while "a"."b", which also starts and
  // ends with a quote, is returned as written.
  if (rest.size() >= 2 && (rest.front() == '"' || rest.front() == quote) && rest.back() == rest.front()) {
    const TQualifiedName name = CommandName(rest, quote);
    if (name.Parts.size() == 1) return name.Parts.front().Value;
  }
  return rest;
}

// Items are split at ";" or ",", trimmed, and empty ones skipped; names match ignoring case.
// "Table, View;" gives Table and View, and any other word raises.
std::vector<TableKind> TableKinds(const std::string &list) {
  std::vector<TableKind> kinds;
  std::string word;
  auto take = [&] {
    const std::string w = Trim(word);
    word.clear();
    if (w.empty()) return;
    if (SameText(w, "Table")) kinds.push_back(TableKind::Table);
    else if (SameText(w, "View")) kinds.push_back(TableKind::View);
    else if (SameText(w, "SystemTable")) kinds.push_back(TableKind::SystemTable);
    else if (SameText(w, "Synonym")) kinds.push_back(TableKind::Synonym);
    else DatabaseError(Format(DbxConsts::SMetaDataCommandArgs, {"GetTables", "table types among Table, View, SystemTable, Synonym"}));
  };
  for (char c : list) {
    if (c == ';' || c == ',') take();
    else word.push_back(c);
  }
  take();
  return kinds;
}

// An empty QuoteChar falls back to the double quote.
char QuoteOf(const Connection &c) {
  const std::string q = c.QuoteChar();
  return q.empty() ? '"' : q.front();
}

}  // namespace

// A schema inside objectName overrides the schema argument for columns, indexes and parameters.
// Tables and procedures use only schema and pattern and ignore objectName. The list's layout
// follows MetaDataVersion.
std::unique_ptr<Statement> Connection::OpenSchemaList(TSchemaType type, const std::string &schema,
                                                      const std::string &objectName, const std::string &pattern) {
  const MetaDataGeneration g = GenerationOf(MetaDataVersion());
  const char quote = QuoteOf(*this);
  QualifiedName object;
  if (!Trim(objectName).empty()) object = ParseQualified(objectName, quote);
  const std::string objectSchema = object.Schema.empty() ? schema : object.Schema;
  switch (type) {
    case stTables:
    case stSysTables:
      return TablesList(DriverName(), g, GetTables({schema, pattern}, type == stSysTables));
    case stColumns:
      return ColumnsList(DriverName(), g, GetColumns(objectSchema, object.Name, pattern));
    case stIndexes:
      return IndexColumnsSchemaList(DriverName(), g, GetIndexes(objectSchema, object.Name));
    case stProcedures:
      return ProceduresList(DriverName(), g, GetProcedures({schema, pattern}));
    case stProcedureParams:
      return ProcedureParamsList(DriverName(), g, GetProcedureParams(objectSchema, object.Name, pattern));
    default:
      // stNoSchema, stPackages and stUserNames have no list here.
      throw EDriverError(Format(DbxConsts::SBadSchemaType, {static_cast<int>(type)}));
  }
}

// Command names match ignoring case, and answers always use the 4.0 layout whatever the
// connection's MetaDataVersion.
std::unique_ptr<Statement> Connection::ExecuteMetaDataCommand(const std::string &text) {
  const char quote = QuoteOf(*this);
  const std::vector<Word> words = Words(text, quote);
  if (words.empty()) DatabaseError(Format(DbxConsts::SUnknownMetaDataCommand, {text}));
  const std::string &command = words[0].Text;
  const MetaDataGeneration g = MetaDataGeneration::V4;
  auto need = [&](size_t n, const char *what) {
    if (words.size() < n) DatabaseError(Format(DbxConsts::SMetaDataCommandArgs, {command, what}));
  };
  auto arg = [&](size_t i) { return i < words.size() ? words[i].Text : std::string(); };

  if (SameText(command, "GetTables")) {
    const QualifiedName name = arg(1).empty() ? QualifiedName{} : ParseQualified(arg(1), quote);
    // The kind list is everything after the name, so blanks within it don't matter; without one,
    // tables and views are listed.
    std::vector<TableKind> kinds = arg(2).empty() ? std::vector<TableKind>{TableKind::Table, TableKind::View}
                                                  : TableKinds(RestAfter(text, words, 2));
    std::vector<TableInfo> tables;
    const SchemaFilter filter{name.Schema, name.Name};
    auto wanted = [&](TableKind k) { return std::find(kinds.begin(), kinds.end(), k) != kinds.end(); };
    // The ordinary list is fetched only when a non-system kind is wanted, and it is then filtered
    // by kind; the system list is taken whole. "GetTables % SystemTable" makes only the second
    // call.
    if (wanted(TableKind::Table) || wanted(TableKind::View) || wanted(TableKind::Synonym))
      for (TableInfo &t : GetTables(filter, false))
        if (wanted(t.Kind)) tables.push_back(std::move(t));
    if (wanted(TableKind::SystemTable))
      for (TableInfo &t : GetTables(filter, true)) tables.push_back(std::move(t));
    return TablesList(DriverName(), g, tables);
  }
  if (SameText(command, "GetColumns")) {
    // The count includes the command word, so 2 means one argument.
    need(2, "a table name");
    const QualifiedName table = ParseQualified(arg(1), quote);
    // The third word, quotes and all, is the column pattern; when it is absent, "" matches every
    // column.
    return ColumnsList(DriverName(), g, GetColumns(table.Schema, table.Name, arg(2)));
  }
  if (SameText(command, "GetIndexes")) {
    need(2, "a table name");
    // Unlike GetColumns, everything after the command is the table name, so GetIndexes takes no
    // pattern.
    const QualifiedName table = ParseQualified(RestAfter(text, words, 1), quote);
    return IndexesCommandList(DriverName(), GetIndexes(table.Schema, table.Name));
  }
  if (SameText(command, "GetIndexColumns")) {
    need(2, "a table name");
    const QualifiedName table = ParseQualified(arg(1), quote);
    std::vector<IndexInfo> indexes = GetIndexes(table.Schema, table.Name);
    // The index name is compared exactly, case included; an empty one keeps every index of the
    // table.
    const std::string index = IndexNameArgument(RestAfter(text, words, 2), quote);
    if (!index.empty())
      std::erase_if(indexes, [&](const IndexInfo &ix) { return ix.Name != index; });
    return IndexColumnsCommandList(DriverName(), indexes);
  }
  if (SameText(command, "GetProcedures")) {
    const QualifiedName name = arg(1).empty() ? QualifiedName{} : ParseQualified(arg(1), quote);
    return ProceduresList(DriverName(), g, GetProcedures({name.Schema, name.Name}));
  }
  if (SameText(command, "GetProcedureParameters")) {
    need(2, "a procedure name");
    const QualifiedName proc = ParseQualified(arg(1), quote);
    return ProcedureParamsList(DriverName(), g, GetProcedureParams(proc.Schema, proc.Name, arg(2)));
  }
  DatabaseError(Format(DbxConsts::SUnknownMetaDataCommand, {command}));
}

}  // namespace Plexaro::Dbx
