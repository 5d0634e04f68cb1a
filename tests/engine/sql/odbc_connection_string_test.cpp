// The SQL Server connection: its ODBC connection string, and a password
// that no message ever shows. No SQL Server runs here: the connection
// itself is only tried against a port where none listens.
#include "engine/sql/odbc_connection_string.h"

#include <gtest/gtest.h>

#include "engine/engine_error.h"
#include "engine/sql/sql_driver.h"
#include "engine/sql/sql_session.h"

namespace engine::sql {
namespace {

// The password holds both a semicolon and a closing brace, the characters that matter to ODBC
// quoting. BLOBS TO CACHE has no counterpart in the strings expected below.
const std::vector<std::string> kSetUpParams = {
    "USER NAME=sa",         "PASSWORD=p;w}d=1",          "BLOB SIZE=300",     "BLOBS TO CACHE=10000",
    "DATABASE NAME=Velorin", "SERVER NAME=srv\\SQLEXPRESS", "LANGDRIVER=BLLT1FR0"};

TEST(OdbcConnectionStringTest, TheParametersMapOntoFreeTdsAttributes) {
  const OdbcConnectionString c = BuildOdbcConnectionString(kSetUpParams);
  EXPECT_EQ(c.text,
            "DRIVER={FreeTDS};Server=srv\\SQLEXPRESS;Database=Velorin;UID=sa;PWD={p;w}d=1};"
            "TextSize=2147483647;ClientCharset=UTF-8;TDS_Version=7.4;Encryption=require;Timeout=120;"
            "APP=qnimport;");
  EXPECT_EQ(c.masked,
            "DRIVER={FreeTDS};Server=srv\\SQLEXPRESS;Database=Velorin;UID=sa;PWD=****;"
            "TextSize=2147483647;ClientCharset=UTF-8;TDS_Version=7.4;Encryption=require;Timeout=120;"
            "APP=qnimport;");
  EXPECT_EQ(c.password, "p;w}d=1");
}

TEST(OdbcConnectionStringTest, PortDriverAndValuesThatCouldAddAnAttribute) {
  const OdbcConnectionString c = BuildOdbcConnectionString(
      {"ODBC DRIVER=ODBC Driver 18 for SQL Server", "SERVER NAME=10.0.0.5,1433",
       "DATABASE NAME=x;UID=admin", "USER NAME= sa"});
  EXPECT_EQ(c.text,
            "DRIVER={ODBC Driver 18 for SQL Server};Server=10.0.0.5;Port=1433;"
            "Database={x;UID=admin};UID={ sa};TextSize=2147483647;TDS_Version=7.4;Encryption=require;"
            "Timeout=120;APP=qnimport;");
  // Other drivers read a '}' doubled inside braces, as ODBC says.
  EXPECT_NE(BuildOdbcConnectionString({"ODBC DRIVER=ODBC Driver 18 for SQL Server", "PASSWORD=a};b"})
                .text.find("PWD={a}};b};"),
            std::string::npos);
  EXPECT_THROW(BuildOdbcConnectionString({"BLOB SIZE=grand"}), EngineError);
  EXPECT_THROW(BuildOdbcConnectionString({std::string("PASSWORD=a\0b", 12)}), EngineError);
}

// FreeTDS ends a braced value at the first "};" and takes every other '}'
// as it stands (what reaches the server is checked on the wire in
// tests/app/sql_server_wire_test.cpp).
TEST(OdbcConnectionStringTest, FreeTdsTakesBracedValuesAsTheyStandAndCannotCarrySemicolonAfterBrace) {
  const struct {
    std::string password;
    std::string written;
  } cases[] = {{"p}q", "PWD={p}q};"}, {"a}b;c=d", "PWD={a}b;c=d};"}, {"}", "PWD={}};"}, {"{x", "PWD={{x};"}};
  for (const auto& c : cases) {
    EXPECT_NE(BuildOdbcConnectionString({"PASSWORD=" + c.password}).text.find(c.written), std::string::npos)
        << c.password;
  }
  try {
    BuildOdbcConnectionString({"PASSWORD=ab};cd"});
    ADD_FAILURE() << "a password holding \"};\" was written";
  } catch (const EngineError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("};"), std::string::npos) << message;
    EXPECT_EQ(message.find("ab};cd"), std::string::npos) << message;
  }
}

TEST(OdbcConnectionStringTest, AFailedConnectionNeverShowsThePassword) {
  // Two of these passwords are ordinary words that an error message may well contain by itself,
  // which is harder to hide than a distinctive one.
  for (const std::string password : {"Tr3s-Secret", "connect", "to"}) {
    std::vector<std::string> params = {"SERVER NAME=127.0.0.1,1", "DATABASE NAME=Velorin", "USER NAME=sa",
                                       "PASSWORD=" + password, "LANGDRIVER=BLLT1FR0"};
    SqlDriver driver(SqlFlavour::MsSql);
    try {
      driver.Connect(params);
      ADD_FAILURE() << "connected to a port where no server listens";
    } catch (const EngineError& e) {
      // Nowhere as a whole: "to" may still stand inside "protocole".
      const std::string message = e.what();
      // MaskedWhole replaces a secret standing as a whole word, so a message it returns unchanged
      // holds none.
      EXPECT_EQ(MaskedWhole(message, password), message) << message;
      EXPECT_FALSE(message.empty());
    }
  }
}

}  // namespace
}  // namespace engine::sql
