// The ODBC connection string for a SQL Server base, built from the
// database's parameters, for the FreeTDS ODBC driver.
//
//   Parameter        ODBC attribute     Note
//   ODBC DRIVER      DRIVER             the installed ODBC driver; default FreeTDS
//   SERVER NAME      Server, Port       "host", "host\instance" or "host,port"
//   DATABASE NAME    Database
//   USER NAME        UID
//   PASSWORD         PWD                never shown: see Masked below
//   BLOB SIZE        TextSize           kilobytes -> bytes: the largest memo or
//                                       blob the server sends
//   BLOBS TO CACHE   (none)             a client-side cache of the original
//                                       engine; ODBC has no equivalent
//   CA FILE          (none)             the driver takes it from its own
//                                       configuration file (mssql_dialect.cpp)
//   LANGDRIVER       ClientCharset      BLLT1FR0 and the other Windows Latin 1
//                                       language drivers -> CP1252
//   (always)         TDS_Version=7.4    one protocol version, no fallback: the
//                                       driver would otherwise retry with an
//                                       older login packet carrying the
//                                       password in clear
//   (always)         Encryption=require the login and the session encrypted;
//                                       a server that cannot encrypt is refused
//   (always)         Timeout            the query timeout, in seconds
//
// The program's name goes as APP. A value holding ';', '{', '}', '=' or
// blanks at its ends is written in braces with '}' doubled, so no value can
// add an attribute of its own.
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

// Raises EngineError when a parameter holds a character no connection
// string can carry (NUL) or BLOB SIZE is not a whole number.
// `queryTimeoutSeconds` bounds every statement.
OdbcConnectionString BuildOdbcConnectionString(const std::vector<std::string>& params,
                                               int queryTimeoutSeconds = kStatementTimeoutSeconds);

}  // namespace engine::sql
