// An independent reader of Paradox tables for the tests: the Debian pxlib,
// with its known read faults worked around; the one copy every test links.
//
// pxlib 0.6.8 misreads null 4-byte fields on 64-bit machines, never flags
// null floating-point fields and takes a Bytes value starting with 0 as
// null: a field is taken as null here when all its bytes are zero, which is
// the format's own rule, and every other value is decoded by pxlib. Opening
// a .MB whose size is a multiple of 4 KiB crashes pxlib while it lists the
// file's blocks, a list that reading does not need: the .MB is attached
// without it.
#pragma once

#include <string>
#include <vector>

#include "engine/value.h"

namespace testing_support {

struct PxlibTable {
  int headerRecordCount = 0;
  std::vector<std::string> fieldNames;  // as stored
  std::vector<int> fieldTypes;
  // One value per field, text and memos as stored (the table's code page).
  std::vector<std::vector<engine::Value>> rows;
  std::string errors;  // what pxlib reported, empty when all went well
};

// Reads every record of `dbPath` with pxlib. A non-empty `mbPath` attaches
// the blob file; a non-empty `pxPath` makes pxlib load the primary index
// and check it against the table (record counts), then read through it.
PxlibTable ReadWithPxlib(const std::string& dbPath, const std::string& mbPath = {},
                         const std::string& pxPath = {});
// Reads the table `name` ("PATIENTS") of the Paradox folder `folder`, its
// .DB, .MB and .PX found whatever their letter case; `withIndex` false
// leaves the .PX aside. A missing .DB is an error of the result.
PxlibTable ReadFolderTableWithPxlib(const std::string& folder, const std::string& name, bool withIndex);

// The code page a Paradox table stores its text in (header word at 0x6A),
// 0 when its header cannot be read.
int TableCodePage(const std::string& dbPath);

}  // namespace testing_support
