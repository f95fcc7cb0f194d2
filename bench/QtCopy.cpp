// Qt SQL's copy over its SQLite driver, compiled only where Qt 6 SQL was found.
#include "bench/QtCopy.h"

#include <stdexcept>

#ifdef PLEXARO_BENCH_QT
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#endif

namespace BenchQt {

#ifdef PLEXARO_BENCH_QT
void QtSqlCopy(const std::string &sourceFile, const std::string &targetFile) {
  static int argc = 1;
  static char name[] = "BatchMove_bench";
  static char *argv[] = {name, nullptr};
  QCoreApplication application(argc, argv);
  auto fail = [](const QString &what, const QSqlError &error) {
    throw std::runtime_error((what + ": " + error.text()).toStdString());
  };
  {
    QSqlDatabase from = QSqlDatabase::addDatabase("QSQLITE", "source");
    from.setDatabaseName(QString::fromStdString(sourceFile));
    QSqlDatabase to = QSqlDatabase::addDatabase("QSQLITE", "target");
    to.setDatabaseName(QString::fromStdString(targetFile));
    if (!from.open()) fail("open source", from.lastError());
    if (!to.open()) fail("open target", to.lastError());
    QSqlQuery select(from);
    select.setForwardOnly(true);
    if (!select.exec("select * from T")) fail("select", select.lastError());
    if (!to.transaction()) fail("begin", to.lastError());
    QSqlQuery insert(to);
    if (!insert.prepare("insert into T values (?, ?, ?, ?, ?, ?)")) fail("prepare", insert.lastError());
    while (select.next()) {
      for (int column = 0; column < 6; ++column) insert.bindValue(column, select.value(column));
      if (!insert.exec()) fail("insert", insert.lastError());
    }
    if (!to.commit()) fail("commit", to.lastError());
  }
  QSqlDatabase::removeDatabase("source");
  QSqlDatabase::removeDatabase("target");
}
#else
void QtSqlCopy(const std::string &, const std::string &) {
  throw std::runtime_error("built without Qt 6 SQL");
}
#endif

}  // namespace BenchQt
