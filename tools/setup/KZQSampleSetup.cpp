// Makes the SQLite sample databases that the administrator's ready configuration names: a shop
// (customers, products, orders and their lines) and a small library, with a few thousand rows,
// names with blanks and non-ASCII text, indexes, and some NULLs.
//   KZQSampleSetup <folder>     writes <folder>/shop.db and <folder>/library.db anew
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Owns one SQLite connection for the life of the object; every failure becomes a
// std::runtime_error carrying SQLite's message, so a caller needs only one catch.
class Db {
 public:
  explicit Db(const std::string &path) {
    // The flags create the file when it is missing. main removes any leftover temporary file
    // first, so each set-up starts from an empty database.
    if (sqlite3_open_v2(path.c_str(), &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
      throw std::runtime_error(path + ": " + sqlite3_errmsg(FDb));
  }
  ~Db() { sqlite3_close(FDb); }
  Db(const Db &) = delete;
  Db &operator=(const Db &) = delete;

  void Exec(const std::string &sql) {
    char *error = nullptr;
    // SQLite allocates the error text itself. It is copied into a std::string before sqlite3_free
    // releases it, and only then thrown.
    if (sqlite3_exec(FDb, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      std::string message = error ? error : "unknown error";
      sqlite3_free(error);
      throw std::runtime_error(message + " in: " + sql);
    }
  }

  // Inserts one row per call of Row through one prepared statement; values are bound, never
  // spliced into the text. An empty optional text binds NULL.
  class Insert {
   public:
    // Binds take the values in placeholder order. Each call of Int, Real, Text or Null fills the
    // next "?", so the chain must follow the column order of the insert text.
    Insert(Db &db, const std::string &sql) : FDb(db.FDb) {
      if (sqlite3_prepare_v2(FDb, sql.c_str(), -1, &FStmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string(sqlite3_errmsg(FDb)) + " in: " + sql);
    }
    ~Insert() { sqlite3_finalize(FStmt); }
    Insert &Int(long long v) {
      // FIndex is raised before use because SQLite numbers parameters from 1: the first bind of a
      // row goes to parameter 1.
      sqlite3_bind_int64(FStmt, ++FIndex, v);
      return *this;
    }
    Insert &Real(double v) {
      sqlite3_bind_double(FStmt, ++FIndex, v);
      return *this;
    }
    Insert &Text(const std::string &v) {
      // SQLITE_TRANSIENT makes SQLite copy the bytes at once. Callers pass temporaries, such as a
      // concatenated name, that are destroyed before Row runs.
      sqlite3_bind_text(FStmt, ++FIndex, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
      return *this;
    }
    Insert &Null() {
      sqlite3_bind_null(FStmt, ++FIndex);
      return *this;
    }
    // After one step, reset rewinds the statement and clear_bindings sets every parameter back to
    // NULL. FIndex goes back to 0, so the next row binds from parameter 1 again.
    void Row() {
      if (sqlite3_step(FStmt) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(FDb));
      sqlite3_reset(FStmt);
      sqlite3_clear_bindings(FStmt);
      FIndex = 0;
    }

   private:
    sqlite3 *FDb;
    sqlite3_stmt *FStmt = nullptr;
    int FIndex = 0;
  };

 private:
  sqlite3 *FDb = nullptr;
};

// A small deterministic generator, so every set-up makes the same rows.
class Numbers {
 public:
  unsigned Next() {
    // Unsigned arithmetic wraps, so the state is kept modulo the width of unsigned. The low 8
    // bits, the weakest of such a generator, are dropped and 24 bits are kept, giving 0 to
    // 16777215.
    FState = FState * 1103515245u + 12345u;
    return (FState >> 8) & 0xFFFFFF;
  }
  // n must be positive. The result lies in 0 to n-1; for example, Below(5) yields 0 to 4.
  int Below(int n) { return static_cast<int>(Next() % static_cast<unsigned>(n)); }

 private:
  unsigned FState = 20240611u;
};

// The index wraps by the array's length, so any non-negative i is in range. For example,
// Pick(Sizes, 13) gives Sizes[1], "medium".
template <size_t N>
const char *Pick(const char *const (&items)[N], int i) {
  return items[static_cast<size_t>(i) % N];
}

const char *const FirstNames[] = {"Anna", "Björn", "Chloé", "Dmitrij", "Eva", "François", "Günther", "Hana",
                                  "Ilse", "José", "Kristýna", "Łukasz", "María", "Niamh", "Øystein", "Pål",
                                  "Renée", "Søren", "Tomás", "Zoë", "Ярослав", "さくら"};
const char *const LastNames[] = {"Andersson", "Brontë", "Castro", "Dvořák", "Eriksen", "Fröhlich", "García",
                                 "Hämäläinen", "Iglesias", "Jørgensen", "Kowalski", "López", "Müller", "Novák",
                                 "O'Brien", "Petrović", "Quintão", "Rossi", "Schröder", "Těšínský", "Ullmann",
                                 "Vázquez", "Weiß", "Żukowski", "山田"};
const char *const Cities[] = {"Berlin", "København", "Kraków", "Lisboa", "Malmö", "München", "Praha",
                              "Reykjavík", "São Paulo", "Zürich", "Göteborg", "Łódź", "Москва", "東京"};
// Countries runs parallel to Cities, one entry per city at the same index, so the duplicates are
// intended pairs. Both arrays must keep the same length and order.
const char *const Countries[] = {"DE", "DK", "PL", "PT", "SE", "DE", "CZ", "IS", "BR", "CH", "SE", "PL", "RU", "JP"};
const char *const Kinds[] = {"Crème brûlée", "Smørrebrød", "Pâté", "Käsespätzle", "Pierogi", "Bacalhau",
                             "Kanelbulle", "Goulash", "Tortilla", "Frikadelle", "Knödel", "Trdelník"};
const char *const Sizes[] = {"small", "medium", "large", "family size"};
const char *const States[] = {"open", "paid", "shipped", "delivered", "returned"};

void MakeShop(const std::string &path) {
  Db db(path);
  // With the delete journal mode the database stays one file after commit, which is what main
  // renames into place.
  db.Exec("pragma journal_mode = delete");
  // All tables and rows go in one transaction. An exception skips the commit, so nothing reaches
  // the file, and main never renames it.
  db.Exec("begin");
  db.Exec(
      "create table Customers (CustomerID integer primary key, Name varchar(60) not null, "
      "City varchar(40), Country char(2), Email varchar(80), \"Credit Limit\" numeric(10,2), "
      "Since date)");
  db.Exec(
      "create table Products (ProductID integer primary key, Code varchar(12) not null, "
      "Description varchar(80) not null, \"Unit Price\" numeric(10,2) not null, Stock integer, "
      "Notes text)");
  db.Exec(
      "create table Orders (OrderID integer primary key, CustomerID integer not null references "
      "Customers (CustomerID), \"Order Date\" timestamp not null, Status varchar(10) not null, "
      "Comment varchar(200))");
  db.Exec(
      "create table \"Order Lines\" (OrderID integer not null references Orders (OrderID), "
      "Line integer not null, ProductID integer not null references Products (ProductID), "
      "Quantity integer not null, \"Unit Price\" numeric(10,2) not null, Discount double precision, "
      "primary key (OrderID, Line))");
  db.Exec("create table \"Städte\" (Name varchar(40) primary key, Land char(2), Einwohner integer)");
  db.Exec("create unique index Products_Code on Products (Code)");
  db.Exec("create index Customers_Name on Customers (Name, City)");
  db.Exec("create index Orders_Customer on Orders (CustomerID, \"Order Date\")");
  db.Exec("create index \"Order Lines by Product\" on \"Order Lines\" (ProductID)");

  Numbers n;
  {
    // Each Insert lives in its own block, so its statement is finalized before the commit and
    // before Db's destructor. sqlite3_close refuses to close while statements remain.
    Db::Insert city(db, "insert into \"Städte\" values (?, ?, ?)");
    for (size_t i = 0; i < std::size(Cities); ++i)
      city.Text(Cities[i]).Text(Countries[i]).Int(100000 + n.Below(9000000)).Row();
  }
  const int customers = 500, products = 200, orders = 2000;
  {
    Db::Insert customer(db, "insert into Customers values (?, ?, ?, ?, ?, ?, ?)");
    for (int id = 1; id <= customers; ++id) {
      const int c = n.Below(static_cast<int>(std::size(Cities)));
      // Below(100) exceeds both array lengths; Pick wraps the value, so every first and last name
      // can occur.
      customer.Int(id).Text(std::string(Pick(FirstNames, n.Below(100))) + " " + Pick(LastNames, n.Below(100)));
      customer.Text(Cities[c]).Text(Countries[c]);
      // Every 7th customer has no e-mail (71 of 500), and every 11th has no credit limit (45).
      // Otherwise the limit is 500 to 20000 in steps of 500.
      if (id % 7 == 0)
        customer.Null();
      else
        customer.Text("customer" + std::to_string(id) + "@example.org");
      if (id % 11 == 0)
        customer.Null();
      else
        customer.Real(500.0 * (1 + n.Below(40)));
      char since[16];
      // Days stop at 28 so that every month gives a valid date. The ten characters and the
      // terminator fit the 16-byte buffer.
      std::snprintf(since, sizeof since, "%04d-%02d-%02d", 2010 + n.Below(14), 1 + n.Below(12), 1 + n.Below(28));
      customer.Text(since).Row();
    }
  }
  {
    Db::Insert product(db, "insert into Products values (?, ?, ?, ?, ?, ?)");
    for (int id = 1; id <= products; ++id) {
      char code[16];
      // Codes run from "P-00001" to "P-00200". They are unique by id, which the unique index
      // Products_Code requires.
      std::snprintf(code, sizeof code, "P-%05d", id);
      // Example: id 13 gives Kinds[1] and Sizes[13/12 % 4 = 1], "Smørrebrød, medium". Sizes change
      // only every 12 ids.
      product.Int(id).Text(code).Text(std::string(Pick(Kinds, id)) + ", " + Pick(Sizes, id / 12));
      // Prices are 1.00 to 99.99, bound as doubles into numeric(10,2) columns.
      product.Real((100 + n.Below(9900)) / 100.0);
      if (id % 9 == 0)
        product.Null();
      else
        product.Int(n.Below(1000));
      if (id % 5 == 0)
        product.Text("Keep cool.\nBest before the date on the lid.");
      else
        product.Null();
      product.Row();
    }
  }
  {
    Db::Insert order(db, "insert into Orders values (?, ?, ?, ?, ?)");
    Db::Insert line(db, "insert into \"Order Lines\" values (?, ?, ?, ?, ?, ?)");
    for (int id = 1; id <= orders; ++id) {
      char date[32];
      std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d:%02d", 2020 + n.Below(5), 1 + n.Below(12),
                    1 + n.Below(28), n.Below(24), n.Below(60), n.Below(60));
      // CustomerID is 1 to 500 and so always names an existing customer. The status index is
      // Below(100) wrapped over the five states.
      order.Int(id).Int(1 + n.Below(customers)).Text(date).Text(Pick(States, n.Below(100)));
      if (id % 13 == 0)
        order.Text("Bitte klingeln – 2. Stock, Tür links");
      else
        order.Null();
      order.Row();
      // Each order gets 1 to 5 lines, numbered from 1. The pair (OrderID, Line) is therefore
      // unique, as the composite primary key demands.
      const int lines = 1 + n.Below(5);
      for (int l = 1; l <= lines; ++l) {
        line.Int(id).Int(l).Int(1 + n.Below(products)).Int(1 + n.Below(20)).Real((100 + n.Below(9900)) / 100.0);
        // About one line in four gets a discount of 0.00 to 0.29; the rest leave Discount NULL.
        if (n.Below(4) == 0)
          line.Real(n.Below(30) / 100.0);
        else
          line.Null();
        line.Row();
      }
    }
  }
  db.Exec("commit");
}

void MakeLibrary(const std::string &path) {
  Db db(path);
  db.Exec("pragma journal_mode = delete");
  db.Exec("begin");
  db.Exec("create table Authors (AuthorID integer primary key, Name varchar(80) not null, Born integer)");
  db.Exec(
      "create table Books (BookID integer primary key, AuthorID integer references Authors (AuthorID), "
      "Title varchar(120) not null, \"Published in\" integer, ISBN varchar(20))");
  db.Exec(
      "create table Loans (LoanID integer primary key, BookID integer not null references Books (BookID), "
      "Reader varchar(60) not null, \"Lent on\" date not null, \"Returned on\" date)");
  db.Exec("create index Books_Author on Books (AuthorID)");
  db.Exec("create index Loans_Book on Loans (BookID, \"Lent on\")");
  const std::vector<std::pair<const char *, int>> authors = {
      {"Fjodor Dostojewski", 1821}, {"Selma Lagerlöf", 1858}, {"Halldór Laxness", 1902},
      {"Wisława Szymborska", 1923}, {"José Saramago", 1922},  {"Karel Čapek", 1890},
      {"Natsume Sōseki", 1867},     {"Günter Grass", 1927},   {"Anonymous", 0}};
  Numbers n;
  {
    Db::Insert author(db, "insert into Authors values (?, ?, ?)");
    for (size_t i = 0; i < authors.size(); ++i) {
      // Author ids are 1 to 9, matching the range that the book loop draws from with
      // Below(authors.size()).
      author.Int(static_cast<long long>(i + 1)).Text(authors[i].first);
      // A birth year of 0 marks an unknown one and is stored as NULL, as for "Anonymous".
      if (authors[i].second)
        author.Int(authors[i].second);
      else
        author.Null();
      author.Row();
    }
  }
  {
    Db::Insert book(db, "insert into Books values (?, ?, ?, ?, ?)");
    for (int id = 1; id <= 300; ++id) {
      book.Int(id).Int(1 + n.Below(static_cast<int>(authors.size())));
      book.Text("Volume " + std::to_string(id) + ": " + Pick(Kinds, id) + " & " + Pick(Cities, id / 3));
      book.Int(1850 + n.Below(170));
      // Every 6th book (50 of 300) has no ISBN. Otherwise the digits after "978-" form a ten-digit
      // number from 1000000000 upward.
      if (id % 6 == 0)
        book.Null();
      else
        book.Text("978-" + std::to_string(1000000000 + n.Below(8999999)));
      book.Row();
    }
  }
  {
    Db::Insert loan(db, "insert into Loans values (?, ?, ?, ?, ?)");
    for (int id = 1; id <= 1500; ++id) {
      char lent[16], back[16];
      // Months stop at 11 so that the return date one month later, m + 1, is still a valid month.
      // Days up to 28 are valid in both months.
      const int y = 2021 + n.Below(4), m = 1 + n.Below(11), d = 1 + n.Below(28);
      std::snprintf(lent, sizeof lent, "%04d-%02d-%02d", y, m, d);
      std::snprintf(back, sizeof back, "%04d-%02d-%02d", y, m + 1, d);
      loan.Int(id).Int(1 + n.Below(300)).Text(std::string(Pick(FirstNames, n.Below(100))) + " " +
                                              Pick(LastNames, n.Below(100)));
      loan.Text(lent);
      // Every 4th loan (375 of 1500) is still out, with a NULL return date.
      if (id % 4 == 0)
        loan.Null();
      else
        loan.Text(back);
      loan.Row();
    }
  }
  db.Exec("commit");
}

}  // namespace

int main(int argc, char **argv) {
  // Exactly one argument, the folder, is accepted. A wrong count prints the usage and exits with
  // 2; a failed set-up exits with 1.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  try {
    const std::filesystem::path folder(argv[1]);
    std::filesystem::create_directories(folder);
    // Each database is built under a temporary name and renamed, so a failed set-up never
    // leaves half a database under the name the aliases use.
    for (const auto &[name, make] : {std::pair{"shop.db", &MakeShop}, std::pair{"library.db", &MakeLibrary}}) {
      const std::filesystem::path target = folder / name;
      const std::filesystem::path temp = folder / (std::string(name) + ".tmp");
      // A temporary file left by an earlier failed run is removed. Otherwise its tables would
      // already exist and the set-up would fail.
      std::filesystem::remove(temp);
      make(temp.string());
      // rename replaces an existing database of that name, so a rerun writes both files anew.
      std::filesystem::rename(temp, target);
    }
  } catch (const std::exception &e) {
    std::fprintf(stderr, "KZQSampleSetup: %s\n", e.what());
    return 1;
  }
  return 0;
}
