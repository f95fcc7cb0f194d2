// A program built against an installed Plexaro: opens an alias of the given alias file by the
// suite's table component and prints the row count and the first rows of a table.
//   plexaro_client <alias file> <alias> <table>
#include <cstdio>
#include <exception>

#include "src/KZQDbTables.h"

using namespace Plexaro;

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <alias file> <alias> <table>\n", argv[0]);
    return 2;
  }
  try {
    SetCustomConfigFileName(argv[1]);
    auto database = Make<TKZQDatabase>();
    database->SetDatabaseName("ClientDb");
    database->SetAliasName(argv[2]);
    database->SetLoginPrompt(false);
    database->Open();
    auto table = Make<TKZQTable>();
    table->SetDatabaseName("ClientDb");
    table->SetTableName(argv[3]);
    table->Open();
    int rows = 0;
    for (table->First(); !table->Eof(); table->Next()) {
      if (rows < 3) {
        for (int i = 0; i < table->FieldCount(); ++i)
          std::printf("%s%s", i ? "|" : "", table->Fields()[i]->AsString().c_str());
        std::printf("\n");
      }
      ++rows;
    }
    std::printf("rows: %d\n", rows);
    table->Close();
    database->Close();
  } catch (const std::exception &e) {
    std::fprintf(stderr, "error: %s\n", e.what());
    return 1;
  }
  return 0;
}
