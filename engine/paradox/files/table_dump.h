// A Paradox table as text, for checking a table by eye or against a
// reference dump.
//
// Line 1: "#fields", then "name:type:length" per field (the type code of
// the table header, the field's bytes in the record). Line 2: "#records"
// and the row count. Then one line per row, in table order, fields
// separated by tabs: "\N" for null; text and bytes with "\\", "\t", "\r",
// "\n" and "\0" escaped; dates YYYY-MM-DD, times HH:MM:SS, timestamps
// "YYYY-MM-DD HH:MM:SS"; numbers with up to 15 significant digits;
// logicals true or false; BCD values as an empty text.
#pragma once

#include <ostream>
#include <string>

namespace engine::paradox {

// `stored`: Alpha text, memos and field names exactly as stored, in the
// table's code page; otherwise converted to UTF-8. Raises EngineError when
// the table cannot be read. A table that another program is writing is
// read again until it is read between two of its changes; after a few
// seconds of changes, EngineError (TableLocked) says it is in use.
void DumpTable(const std::string& dbPath, bool stored, std::ostream& out);

}  // namespace engine::paradox
