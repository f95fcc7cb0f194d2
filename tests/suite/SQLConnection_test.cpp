// The pooled connection: loading the alias section at connect and its failures, the driver
// entries it keeps, closing by its last user and the driver options of the oldest build.
#include "src/KZQDbTables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>

#include "platform/dbx/drivers/fake/Driver.h"
#include "tests/support/SuiteFixture.h"

using namespace Plexaro;
using Testing::MessageOf;

namespace {

// Registers the fake driver and clears its script, so nothing recorded by an earlier test carries
// over. It then writes an alias file whose Main section points at main.db. TearDown clears the
// script again after the base teardown.
class SQLConnectionTest : public Testing::SuiteTest {
 protected:
  void SetUp() override {
    SuiteTest::SetUp();
    Dbx::RegisterFakeDriver();
    Script().Reset();
    WriteAliases(SqliteAlias("Main", "main.db"));
  }
  void TearDown() override {
    SuiteTest::TearDown();
    Script().Reset();
  }
  // The fake driver's single shared script, which the tests use to set the driver's defaults and
  // read back what it was given at connect and in its log.
  static Dbx::FakeScript &Script() { return Dbx::TheFakeScript(); }
  // The alias picks the section of the alias file; the database name is the one queries refer to.
  static TComponentPtr<TKZQDatabase> NewDatabase(const std::string &alias, const std::string &name) {
    auto database = Make<TKZQDatabase>();
    database->SetAliasName(alias);
    database->SetDatabaseName(name);
    return database;
  }
};

// The ways the alias configuration is broken, one per LoadFailure case.
enum class TBreak { NoKey, NoValue, NoFile, UnknownAlias, CommentsOnly };

struct LoadCase {
  const char *name;
  TBreak broken;
  std::string message;  // for NoFile, %s stands for the missing file
};

// Makes gtest print a failing case by its name.
void PrintTo(const LoadCase &c, std::ostream *os) { *os << c.name; }

class LoadFailure : public SQLConnectionTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadFailure, LeavesTheDatabaseClosedUntilTheConfigurationIsFixed) {
  const LoadCase &c = GetParam();
  auto database = NewDatabase("Main", "Main");
  switch (c.broken) {
    // NoKey removes the registry key and NoValue registers an empty file name. NoFile registers a
    // path with no file behind it. UnknownAlias writes a file without a Main section. CommentsOnly
    // writes a Main section whose only line is commented out, so Main counts as unknown too.
    case TBreak::NoKey: RemoveRegistryKey(); break;
    case TBreak::NoValue: RegisterAliasFile(""); break;
    case TBreak::NoFile: RegisterAliasFile(Dir().File("missing.ini")); break;
    case TBreak::UnknownAlias: WriteAliases(SqliteAlias("Elsewhere", "main.db")); break;
    case TBreak::CommentsOnly: WriteAliases("[Main]\n; DriverName=Sqlite\n"); break;
  }
  // Only the NoFile message carries the missing path, substituted for %s.
  const std::string expected = c.broken == TBreak::NoFile ? Format(c.message, {Dir().File("missing.ini")}) : c.message;
  EXPECT_EQ(MessageOf([&] { database->Open(); }), expected);
  // A second Open fails again with the same exception class: a missing registry key raises
  // ERegistryException and every other break raises EDatabaseError, so the failure is not
  // remembered between opens.
  if (c.broken == TBreak::NoKey)
    EXPECT_THROW(database->Open(), ERegistryException);
  else
    EXPECT_THROW(database->Open(), EDatabaseError);
  EXPECT_FALSE(database->Connected());
  EXPECT_FALSE(database->SQLConnection()->Connected());

  // Restoring the registration and the file lets the same database object open, so nothing of the
  // failure stays with it.
  RegisterAliasFile(AliasFile());
  WriteAliases(SqliteAlias("Main", "main.db"));
  database->Open();
  EXPECT_TRUE(database->Connected());
}

INSTANTIATE_TEST_SUITE_P(
    Configuration, LoadFailure,
    ::testing::Values(
        LoadCase{"NoRegistryKey", TBreak::NoKey,
                 "Cannot read Windows registry parameter \"" + std::string(Build::RegistryValueName) +
                     "\" of key \"\\SOFTWARE\\Plexaro\""},
        LoadCase{"NoRegisteredFile", TBreak::NoValue, "Driver/Connection Registry File '' not found"},
        LoadCase{"FileMissing", TBreak::NoFile, "Driver/Connection Registry File '%s' not found"},
        LoadCase{"AliasMissing", TBreak::UnknownAlias, "Unknown alias name Main"},
        LoadCase{"AliasOnlyComments", TBreak::CommentsOnly, "Unknown alias name Main"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SQLConnectionTest, LoadingWithoutAnAliasNameIsRefused) {
  // A connection without an alias name cannot load a section: loading raises, while
  // UpdateDriverParams returns quietly and leaves Params empty.
  auto connection = Make<TKZQSQLConnection>();
  EXPECT_EQ(MessageOf([&] { connection->LoadParamsFromIniFile(AliasFile()); }), "Connection name missing");
  connection->UpdateDriverParams();  // nothing to load without a name
  EXPECT_EQ(connection->Params()->Count(), 0);
}

TEST_F(SQLConnectionTest, TheAliasSectionAloneBecomesTheParameters) {
  // Driver defaults that the Full section does not list; the check after the open shows they do
  // not reach the connect parameters.
  Script().DefaultParams = {"HostName=fakehost", "BlobSize=-1"};
  WriteAliases(
      "[Full]\nDriverName=Fake\nDatabase=x\nLibraryName=libfake.so\nVendorLib=libvendor.so\n"
      "GetDriverFunc=getFake\nPassword=secret\n"
      "[Bare]\nDriverName=Fake\nDatabase=y\n");
  auto database = NewDatabase("Full", "Db");
  database->Open();
  TKZQSQLConnection *connection = database->SQLConnection();
  EXPECT_EQ(connection->DriverName(), "Fake");
  EXPECT_EQ(connection->LibraryName(), "libfake.so");
  EXPECT_EQ(connection->VendorLib(), "libvendor.so");
  EXPECT_EQ(connection->GetDriverFunc(), "getFake");
  // Params holds exactly the section's lines in file order, the library entries and Password
  // included.
  EXPECT_EQ(Testing::Lines(*connection->Params()),
            (std::vector<std::string>{"DriverName=Fake", "Database=x", "LibraryName=libfake.so",
                                      "VendorLib=libvendor.so", "GetDriverFunc=getFake", "Password=secret"}));
  EXPECT_EQ(Script().LastConnectParams.Value("HostName"), "");

  database->Close();
  // Switching to Bare reloads the parameters from Bare's section and clears the library entries,
  // which Bare does not list, rather than keeping Full's.
  database->SetAliasName("Bare");
  EXPECT_EQ(connection->ConnectionName(), "Bare");
  EXPECT_EQ(connection->VendorLib(), "");
  EXPECT_EQ(connection->LibraryName(), "");
  EXPECT_EQ(connection->GetDriverFunc(), "");
  EXPECT_EQ(connection->Params()->Values("Database"), "y");
}

TEST_F(SQLConnectionTest, ANewAliasNameClosesAndReloadsTheConnection) {
  WriteAliases(SqliteAlias("Main", "main.db") + SqliteAlias("Other", "other.db"));
  auto database = NewDatabase("Main", "Main");
  database->Open();
  TKZQSQLConnection *connection = database->SQLConnection();
  // Setting a new alias on an open database closes the connection object and reloads its Database
  // value from the Other section, while the database still reports itself connected.
  database->SetAliasName("Other");
  EXPECT_FALSE(connection->Connected());
  EXPECT_TRUE(database->Connected());
  EXPECT_EQ(database->AliasName(), "Other");
  EXPECT_EQ(connection->Params()->Values("Database"), Dir().File("other.db"));
}

TEST_F(SQLConnectionTest, EachConnectReadsTheFileRegisteredAtThatMoment) {
  Dir().Write("second.ini", SqliteAlias("Main", "second.db"));
  auto database = NewDatabase("Main", "Main");
  database->Open();
  EXPECT_EQ(database->SQLConnection()->Params()->Values("Database"), Dir().File("main.db"));
  database->Close();
  // The registered file is read again at each connect, so the next open takes second.db.
  RegisterAliasFile(Dir().File("second.ini"));
  database->Open();
  EXPECT_EQ(database->SQLConnection()->Params()->Values("Database"), Dir().File("second.db"));
  database->Close();
  // The custom file name takes precedence over the registered second.ini, so main.db is read
  // again.
  SetCustomConfigFileName(AliasFile());
  database->Open();
  EXPECT_EQ(database->SQLConnection()->Params()->Values("Database"), Dir().File("main.db"));
}

// The bytes the process has passed through read() so far, whatever file they came from.
int64_t BytesReadByProcess() {
  // rchar counts every byte passed through read-family calls, page-cache hits included. The loop
  // reads key and value pairs until it finds the rchar line.
  std::ifstream io("/proc/self/io");
  std::string key;
  int64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  // Without the line the test fails, and 0 is returned so every difference comes out as 0.
  ADD_FAILURE() << "no rchar in /proc/self/io";
  return 0;
}

// Counts how often the alias file is read, by the bytes read while a step runs: the file is
// padded to far more than the other files a connect reads (the registry file, the SQLite
// header and schema) can come to, so the count is the bytes read divided by its size.
class AliasFileReads : public SQLConnectionTest {
 protected:
  void WritePaddedAliases(const std::string &sections) {
    // The padding section makes the file several megabytes, far larger than the other files a
    // connect touches.
    const std::string padding = "[Padding]\nFill=" + std::string(PaddingBytes, 'x') + "\n";
    WriteAliases(sections + padding);
    // FFileSize is the size of the whole file as written: the sections plus the padding.
    FFileSize = static_cast<int64_t>((sections + padding).size());
  }
  template <class F>
  int64_t ReadsDuring(F &&step) {
    const int64_t before = BytesReadByProcess();
    step();
    // Integer division drops the small reads of other files. For example, one read of a 4 MiB file
    // plus a few kilobytes of others gives 1, and two reads give 2.
    return (BytesReadByProcess() - before) / FFileSize;
  }
  // 4 << 20 is 4,194,304 bytes of padding.
  static constexpr size_t PaddingBytes = 4 << 20;
  // Starts at 1 so that ReadsDuring never divides by zero before the file is written.
  int64_t FFileSize = 1;
};

TEST_F(AliasFileReads, EachRouteFromTheAliasToTheDriverReadsTheFileOnce) {
  WritePaddedAliases(SqliteAlias("Main", "main.db") + SqliteAlias("Other", "other.db"));
  auto database = NewDatabase("Main", "Main");
  EXPECT_EQ(ReadsDuring([&] { database->Open(); }), 1) << "first open";
  EXPECT_EQ(database->SQLConnection()->Params()->Values("Database"), Dir().File("main.db"));
  database->Close();
  EXPECT_EQ(ReadsDuring([&] { database->Open(); }), 1) << "open again";
  database->Close();
  // The administrator's route: close, name another alias, open.
  EXPECT_EQ(ReadsDuring([&] {
              database->SetAliasName("Other");
              database->Open();
            }),
            1)
      << "another alias";
  EXPECT_EQ(database->SQLConnection()->Params()->Values("Database"), Dir().File("other.db"));
  database->Close();
  // A query on a database name the session does not know yet.
  auto query = Make<TKZQQuery>();
  query->SetDatabaseName("Main");
  query->SQL()->SetText("select 1 as X");
  EXPECT_EQ(ReadsDuring([&] { query->Open(); }), 1) << "query on the fly";
  // select 1 as X needs no table; reading 1 shows the connection made from the file works.
  EXPECT_EQ(query->FieldByName("X")->AsInteger(), 1);
}

TEST_F(AliasFileReads, AChangeAfterTheAliasWasSetIsReadAgainAtTheConnect) {
  WritePaddedAliases(SqliteAlias("Main", "main.db") + SqliteAlias("Other", "other.db"));
  auto database = NewDatabase("Main", "Main");
  database->Open();
  database->Close();
  TKZQSQLConnection *connection = database->SQLConnection();
  // A value set on the connection only does not outlive the next connect.
  database->SetAliasName("Other");
  // The value is set on the connection after the alias change; the connect that follows reloads
  // the section and replaces it.
  connection->Params()->SetValues("Database", Dir().File("elsewhere.db"));
  EXPECT_EQ(ReadsDuring([&] { database->Open(); }), 1);
  EXPECT_EQ(connection->Params()->Values("Database"), Dir().File("other.db"));
  database->Close();
  // Nor does a file rewritten in between.
  database->SetAliasName("Main");
  // Only Main remains in the rewritten file, now pointing at third.db; FFileSize is updated to the
  // new, smaller size.
  WritePaddedAliases(SqliteAlias("Main", "third.db"));
  EXPECT_EQ(ReadsDuring([&] { database->Open(); }), 1);
  EXPECT_EQ(connection->Params()->Values("Database"), Dir().File("third.db"));
}

TEST_F(SQLConnectionTest, TryCloseLeavesTheConnectionOpenForAnotherConnectedUser) {
  auto first = NewDatabase("Main", "Shared");
  auto second = NewDatabase("Main", "Shared");
  // Both databases share a handle under the same name "Shared", so they share one connection
  // object.
  first->SetHandleShared(true);
  second->SetHandleShared(true);
  first->Open();
  second->Open();
  TKZQSQLConnection *connection = first->SQLConnection();
  // The second database is still connected, so TryClose for the first leaves the connection open.
  connection->TryClose(first.get());
  EXPECT_TRUE(connection->Connected());
  EXPECT_TRUE(connection->AnyOtherConnected(first.get()));
  second->Close();
  EXPECT_FALSE(connection->AnyOtherConnected(first.get()));
  // Open makes sure the connection is up before the last user's TryClose, whatever the second
  // database's Close did to it.
  connection->Open();
  connection->TryClose(first.get());
  EXPECT_FALSE(connection->Connected());
  // A null database is rejected by an assertion in both TryClose and CheckDatabaseNameUnique.
  EXPECT_THROW(connection->TryClose(nullptr), EAssertionFailed);
  EXPECT_THROW(connection->CheckDatabaseNameUnique(nullptr), EAssertionFailed);
}

TEST_F(SQLConnectionTest, MetadataVersionIsReportedOnlyWhileOpen) {
  // Old sets MetaDataVersion=3.0 for the same file, so only its connection differs.
  WriteAliases(SqliteAlias("Main", "main.db") + SqliteAlias("Old", "main.db", "MetaDataVersion=3.0\n"));
  auto database = NewDatabase("Main", "Main");
  // A closed connection never reports 4.0; an open one reports it only outside the oldest build.
  EXPECT_FALSE(database->SQLConnection()->IsMetadataVersion40());
  database->Open();
  EXPECT_EQ(database->SQLConnection()->IsMetadataVersion40(), !Build::IsOldestBuild);
  auto old = NewDatabase("Old", "Old");
  old->Open();
  EXPECT_FALSE(old->SQLConnection()->IsMetadataVersion40());
}

#if PLEXARO_OLDEST_BUILD
TEST_F(SQLConnectionTest, DriverOptionsGoToTheDriverInTheirOrder) {
  // The options are expected in a fixed order, not the file's: RequiredFields comes first in the
  // file but is sent last. Spaces around a value are dropped, so " 2 " is sent as 2. "true" and "
  // True " are sent as 1 and "no" as 0, text values go quoted, and the empty FetchAll sends
  // nothing.
  WriteAliases(
      "[Fake]\nDriverName=Fake\nRequiredFields=ID\nCharLength= 2 \nLongStrings=true\nEnableBCD=no\n"
      "UseQuoteChar= True \nCharset=UTF8\nCommand Timeout=30\nFetchAll=\n");
  auto database = NewDatabase("Fake", "Fake");
  database->Open();
  std::vector<std::string> options;
  // rfind with position 0 only matches at the start, so it keeps the log lines that begin with
  // "option".
  for (const std::string &line : Script().LogLines())
    if (line.rfind("option", 0) == 0) options.push_back(line);
  EXPECT_EQ(options, (std::vector<std::string>{"option 202 [1]", "option 101 [1]", "option 102 [0]", "option 203 [2]",
                                               "option 204 ['UTF8']", "option 306 [30]", "option 307 ['ID']"}));
}

TEST_F(SQLConnectionTest, AnIntegerOptionThatIsNoNumberFailsTheConnect) {
  // "ten" cannot be read as an integer, so the connect fails with a conversion error and neither
  // the database nor its connection is left connected.
  WriteAliases("[Fake]\nDriverName=Fake\nIntegerPrecision=ten\n");
  auto database = NewDatabase("Fake", "Fake");
  EXPECT_THROW(database->Open(), EConvertError);
  EXPECT_FALSE(database->Connected());
  EXPECT_FALSE(database->SQLConnection()->Connected());
}
#endif

}  // namespace
