// Qt SQL's copy and walk over its SQLite driver, compiled only where Qt 6 SQL was found.
#include "bench/QtCopy.h"

#include <cstdio>
#include <stdexcept>

#ifdef PLEXARO_BENCH_QT
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#endif

namespace BenchQt {

#ifdef PLEXARO_BENCH_QT
// Opens the two files as the named connections "source" and "target", reads the source's T forward
// only and inserts each row's six values through one prepared statement inside one transaction,
// committing once at the end. Any step that fails throws with Qt's error text.
void QtSqlCopy(const std::string &sourceFile, const std::string &targetFile) {
  // Static, because QCoreApplication keeps references to argc and argv for as long as it lives.
  static int argc = 1;
  static char name[] = "BatchMove_bench";
  static char *argv[] = {name, nullptr};
  QCoreApplication application(argc, argv);
  auto fail = [](const QString &what, const QSqlError &error) {
    throw std::runtime_error((what + ": " + error.text()).toStdString());
  };
  {
    // The block's braces matter: every QSqlDatabase and QSqlQuery made here must be destroyed
    // before removeDatabase runs below, or Qt reports the connection as still in use.
    QSqlDatabase from = QSqlDatabase::addDatabase("QSQLITE", "source");
    from.setDatabaseName(QString::fromStdString(sourceFile));
    QSqlDatabase to = QSqlDatabase::addDatabase("QSQLITE", "target");
    to.setDatabaseName(QString::fromStdString(targetFile));
    if (!from.open()) fail("open source", from.lastError());
    if (!to.open()) fail("open target", to.lastError());
    QSqlQuery select(from);
    // Forward only, so Qt does not keep the rows it has already passed.
    select.setForwardOnly(true);
    if (!select.exec("select * from T")) fail("select", select.lastError());
    if (!to.transaction()) fail("begin", to.lastError());
    QSqlQuery insert(to);
    if (!insert.prepare("insert into T values (?, ?, ?, ?, ?, ?)")) fail("prepare", insert.lastError());
    while (select.next()) {
      // Each QVariant is handed to the insert as Qt read it, with no conversion on the way.
      for (int column = 0; column < 6; ++column) insert.bindValue(column, select.value(column));
      if (!insert.exec()) fail("insert", insert.lastError());
    }
    if (!to.commit()) fail("commit", to.lastError());
  }
  QSqlDatabase::removeDatabase("source");
  QSqlDatabase::removeDatabase("target");
}

int64_t QtSqlWalk(const std::string &sourceFile) {
  static int argc = 1;
  static char name[] = "BatchMove_bench";
  static char *argv[] = {name, nullptr};
  QCoreApplication application(argc, argv);
  int64_t walked = 0, length = 0;
  {
    QSqlDatabase from = QSqlDatabase::addDatabase("QSQLITE", "source");
    from.setDatabaseName(QString::fromStdString(sourceFile));
    if (!from.open()) throw std::runtime_error(("open source: " + from.lastError().text()).toStdString());
    QSqlQuery select(from);
    select.setForwardOnly(true);
    if (!select.exec("select * from T"))
      throw std::runtime_error(("select: " + select.lastError().text()).toStdString());
    // The column count is taken from the result's record, so the walk reads every column the
    // select returns.
    const int columns = select.record().count();
    while (select.next()) {
      // Converting each value to text and adding its length makes every field actually be read.
      for (int column = 0; column < columns; ++column) length += select.value(column).toString().size();
      ++walked;
    }
  }
  QSqlDatabase::removeDatabase("source");
  if (length == 42) std::fputc(' ', stderr);  // keeps the reads
  return walked;
}
#else
// Without Qt SQL both entry points keep their signatures but only throw.
void QtSqlCopy(const std::string &, const std::string &) {
  throw std::runtime_error("built without Qt 6 SQL");
}
int64_t QtSqlWalk(const std::string &) {
  throw std::runtime_error("built without Qt 6 SQL");
}
#endif

}  // namespace BenchQt
