// The ODBC connection string for a SQL Server base, built from the
// database's parameters, for the FreeTDS ODBC driver.
//
//   Parameter        ODBC attribute     Note
//   ODBC DRIVER      DRIVER             the installed ODBC driver; default FreeTDS
//   SERVER NAME      Server, Port       "host", "host\instance" or "host,port";
//                                       with a certificate to check, a section
//                                       of the driver's configuration instead
//                                       (Servername, see mssql_dialect.cpp)
//   DATABASE NAME    Database
//   USER NAME        UID
//   PASSWORD         PWD                never shown: see Masked below
//   BLOB SIZE        (checked only)     a whole number of kilobytes; memos and
//                                       blobs are read back whole whatever it
//                                       says (TextSize at its largest), since a
//                                       cut memo would be written back cut
//   BLOBS TO CACHE   (none)             a client-side cache of the original
//                                       engine; ODBC has no equivalent
//   CA FILE          (none)             the driver takes it from its own
//                                       configuration file (mssql_dialect.cpp)
//   LANGDRIVER       (none)             the columns' code page is the server's
//   (FreeTDS)        ClientCharset=UTF-8  QtSql hands the driver its texts as
//                                       UTF-8 and reads them back as UTF-8; the
//                                       driver converts to and from the
//                                       columns' code page, whatever the locale
//   (always)         TDS_Version=7.4    one protocol version, no fallback: the
//                                       driver would otherwise retry with an
//                                       older login packet carrying the
//                                       password in clear
//   (always)         Encryption=require the login and the session encrypted;
//                                       a server that cannot encrypt is refused
//   (always)         Timeout            the query timeout, in seconds
//
// The program's name goes as APP. A value holding ';', '{', '}', '=' or
// blanks at its ends is written in braces, so no value can add an attribute
// of its own. ODBC doubles a '}' inside braces; FreeTDS does not undo that
// and ends a braced value at the first "};" instead: for FreeTDS the value
// goes in braces as it is, and one holding "};" cannot be carried at all.
#pragma once

#include <string>
#include <vector>

#include "engine/sql/sql_timeouts.h"

namespace engine::sql {

struct OdbcConnectionString {
  std::string text;    // for the driver
  std::string masked;  // the same with the password as "****", for messages
  std::string password;
};

// A value as an ODBC connection string carries it: in braces, '}' doubled,
// when it holds ';', '{', '}', '=' or blanks at its ends.
std::string OdbcAttributeValue(const std::string& value);

// Whether the ODBC DRIVER of these parameters is FreeTDS (the default).
bool IsFreeTdsDriver(const std::vector<std::string>& params);

// Raises EngineError when a parameter holds a character no connection
// string can carry (NUL; "};" for FreeTDS) or BLOB SIZE is not a whole
// number. `queryTimeoutSeconds` bounds every statement. `freeTdsSection`,
// when not empty, names the section of FreeTDS's configuration that gives
// the server (Servername) in place of Server and Port.
OdbcConnectionString BuildOdbcConnectionString(const std::vector<std::string>& params,
                                               int queryTimeoutSeconds = kStatementTimeoutSeconds,
                                               const std::string& freeTdsSection = "");

}  // namespace engine::sql
