/*
 * Decodes a Paradox table into engine values through pxlib, as a second opinion on the engine's
 * own reading. ReadFolderTableWithPxlib finds the files, ReadWithPxlib captures what the library
 * prints, and ReadRecords opens the table, attaches the .MB and index, and passes each field of
 * each record to ReadField. Problems from every stage gather in the table's `errors` string, so
 * rows are to be relied on only when it is empty.
 */
#include "tests/support/pxlib_reader.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/files.h"

extern "C" {
#include <paradox.h>
}

// pxlib internals (exported, not declared in its public header) used to
// attach a .MB without listing its blocks.
extern "C" {
// Declared by hand, so the compiler cannot check them against the library: they must keep its
// exact signatures.
pxstream_t* px_stream_new_file(pxdoc_t* pxdoc, int mode, int close, FILE* fp);
size_t px_mb_read(pxblob_t* p, pxstream_t* stream, size_t len, void* buffer);
int px_mb_seek(pxblob_t* p, pxstream_t* stream, long offset, int whence);
long px_mb_tell(pxblob_t* p, pxstream_t* stream);
size_t px_mb_write(pxblob_t* p, pxstream_t* stream, size_t len, void* buffer);
mbhead_t* get_mb_head(pxblob_t* pxblob, pxstream_t* pxs);
}

namespace testing_support {

using engine::Value;
namespace {

// Added to a Paradox day count to get the serial day number pxlib converts: day 1 becomes 1721426,
// which is 1 January of year 1.
constexpr long kSdnOfDayZero = 1721425;
constexpr double kMsPerDay = 86400000.0;

// `data` must be the std::string that ReadRecords registers as the handler's user data.
void CollectError(pxdoc_t*, int, const char* message, void* data) {
  auto* errors = static_cast<std::string*>(data);
  *errors += message;
  *errors += '\n';
}

QDate DateOfDay(long day) {
  int year = 0, month = 0, dayOfMonth = 0;
  PX_SdnToGregorian(day + kSdnOfDayZero, &year, &month, &dayOfMonth);
  return QDate(year, month, dayOfMonth);
}

bool AllZero(const char* data, int length) {
  for (int i = 0; i < length; ++i)
    if (data[i] != 0) return false;
  return true;
}

Value ReadField(pxdoc_t* doc, const pxfield_t& field, char* data, std::string& errors) {
  const int length = field.px_flen;
  // Must come before any decoding. A true zero is not caught, as Paradox stores numbers with the
  // sign bit flipped: a short 0 is the bytes 80 00.
  if (AllZero(data, length)) return Value();
  switch (field.px_ftype) {
    case pxfAlpha: {
      char* text = nullptr;
      if (PX_get_data_alpha(doc, data, length, &text) <= 0) return Value();
      Value value = Value::Text(text);
      // The buffer was allocated by pxlib and is released through the document's own deallocator,
      // once Value has been built from it.
      doc->free(doc, text);
      return value;
    }
    case pxfBytes: {
      char* bytes = nullptr;
      if (PX_get_data_bytes(doc, data, length, &bytes) <= 0) {
        errors += "Bytes value not read\n";
        return Value();
      }
      // The length is given so that zero bytes inside the value do not cut it short.
      Value value = Value::Text(std::string(bytes, length));
      doc->free(doc, bytes);
      return value;
    }
    case pxfShort: {
      short int v = 0;
      PX_get_data_short(doc, data, length, &v);
      return Value::Integer(v);
    }
    case pxfLong:
    case pxfAutoInc:
    case pxfDate:
    // All four are stored as 4-byte integers: a date counts days, a time milliseconds since
    // midnight.
    case pxfTime: {
      long v = 0;
      PX_get_data_long(doc, data, length, &v);
      if (field.px_ftype == pxfDate) return Value::Date(DateOfDay(v));
      if (field.px_ftype == pxfTime) return Value::Time(QTime::fromMSecsSinceStartOfDay(static_cast<int>(v)));
      return Value::Integer(v);
    }
    case pxfNumber:
    case pxfCurrency:
    case pxfTimestamp: {
      double v = 0;
      PX_get_data_double(doc, data, length, &v);
      if (field.px_ftype != pxfTimestamp) return Value::Float(v);
      // A timestamp counts milliseconds from day zero. 176400000 gives 2 whole days and a rest of
      // 3600000, so 01:00 on 2 January of year 1.
      const double days = std::floor(v / kMsPerDay);
      return Value::DateTime(QDateTime(DateOfDay(static_cast<long>(days)),
                                       QTime::fromMSecsSinceStartOfDay(static_cast<int>(v - days * kMsPerDay))));
    }
    case pxfLogical: {
      char v = 0;
      PX_get_data_byte(doc, data, length, &v);
      return Value::Logical(v != 0);
    }
    case pxfMemoBLOb:
    case pxfBLOb:
    case pxfFmtMemoBLOb:
    case pxfOLE: {
      int modification = 0, size = 0;
      char* blob = nullptr;
      const int result = PX_get_data_blob(doc, data, length, &modification, &size, &blob);
      if (result < 0) {
        errors += "blob not read\n";
        return Value();
      }
      // A result of 0 gives an empty text, not a null; nulls have already returned above.
      Value value = Value::Text(result == 0 ? std::string() : std::string(blob, size));
      if (blob != nullptr) doc->free(doc, blob);
      return value;
    }
    default:
      errors += "field type not handled by the test reader\n";
      return Value();
  }
}

void AttachBlobFile(pxdoc_t* doc, FILE* file) {
  pxblob_t* blob = PX_new_blob(doc);
  // px_false leaves the FILE open when pxlib is done with the stream; ReadRecords closes it.
  pxstream_t* stream = px_stream_new_file(doc, pxfFileRead, px_false, file);
  blob->mb_stream = stream;
  blob->read = px_mb_read;
  blob->seek = px_mb_seek;
  blob->tell = px_mb_tell;
  blob->write = px_mb_write;
  // Comes last, once the stream and the callbacks are in place.
  blob->mb_head = get_mb_head(blob, stream);
}

PxlibTable ReadRecords(const std::string& dbPath, const std::string& mbPath, const std::string& pxPath) {
  PxlibTable table;
  pxdoc_t* doc = PX_new();
  doc->errorhandler = CollectError;
  // Points into the local `table`, so both documents are deleted before the function returns.
  doc->errorhandler_user_data = &table.errors;
  pxdoc_t* index = nullptr;
  FILE* mb = nullptr;
  if (PX_open_file(doc, dbPath.c_str()) < 0) {
    table.errors += "cannot open " + dbPath + "\n";
    PX_delete(doc);
    return table;
  }
  if (!mbPath.empty()) {
    mb = std::fopen(mbPath.c_str(), "rb");
    if (mb == nullptr)
      table.errors += "cannot open " + mbPath + "\n";
    else
      AttachBlobFile(doc, mb);
  }
  if (!pxPath.empty()) {
    index = PX_new();
    index->errorhandler = CollectError;
    index->errorhandler_user_data = &table.errors;
    if (PX_open_file(index, pxPath.c_str()) < 0 || PX_read_primary_index(index) < 0 ||
        PX_add_primary_index(doc, index) < 0)
      table.errors += "primary index refused\n";
  }
  table.headerRecordCount = PX_get_num_records(doc);
  const int fieldCount = PX_get_num_fields(doc);
  pxfield_t* fields = PX_get_fields(doc);
  for (int i = 0; i < fieldCount; ++i) {
    table.fieldNames.push_back(fields[i].px_fname);
    table.fieldTypes.push_back(fields[i].px_ftype);
  }
  std::vector<char> record(PX_get_recordsize(doc));
  // Any error so far stops the reading: after an unopened .MB or a refused index the field names
  // are filled but there are no rows. A field that fails still leaves its row in the table, as the
  // last one.
  for (int r = 0; r < table.headerRecordCount && table.errors.empty(); ++r) {
    if (PX_get_record(doc, r, record.data()) == nullptr) {
      table.errors += "record " + std::to_string(r) + " not read\n";
      break;
    }
    std::vector<Value> row;
    int offset = 0;
    for (int i = 0; i < fieldCount; ++i) {
      // A BCD field takes 17 bytes of the record whatever px_flen says; a wrong length here would
      // shift every field after it.
      const int length = fields[i].px_ftype == pxfBCD ? 17 : fields[i].px_flen;
      row.push_back(ReadField(doc, fields[i], record.data() + offset, table.errors));
      offset += length;
    }
    table.rows.push_back(std::move(row));
  }
  PX_close(doc);
  PX_delete(doc);
  if (index != nullptr) {
    PX_close(index);
    PX_delete(index);
  }
  // After PX_close, as the document's blob stream reads from this file.
  if (mb != nullptr) std::fclose(mb);
  return table;
}

// What `read` prints on the error stream.
template <typename Read>
std::string ErrorStreamOf(Read read) {
  // Sends text already buffered to the real error stream, so that it is not taken for output of
  // `read`.
  std::fflush(stderr);
  FILE* capture = std::tmpfile();
  const int saved = ::dup(STDERR_FILENO);
  ::dup2(::fileno(capture), STDERR_FILENO);
  read();
  // Must precede the restoring dup2, or text still buffered would miss the capture.
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  std::string printed;
  std::rewind(capture);
  for (int c; (c = std::fgetc(capture)) != EOF;) printed += static_cast<char>(c);
  std::fclose(capture);
  return printed;
}

}  // namespace

// pxlib prints on the error stream what it finds wrong with a table that it
// reads all the same (a header whose record count is not the blocks'): an
// error here too.
PxlibTable ReadWithPxlib(const std::string& dbPath, const std::string& mbPath, const std::string& pxPath) {
  PxlibTable table;
  const std::string printed = ErrorStreamOf([&] { table = ReadRecords(dbPath, mbPath, pxPath); });
  // Appended after the read, so a printed warning does not stop it: the rows are complete but
  // `errors` is not empty.
  table.errors += printed;
  return table;
}

PxlibTable ReadFolderTableWithPxlib(const std::string& folder, const std::string& name, bool withIndex) {
  const auto db = platform::FindFileIgnoringCase(folder, name + ".DB");
  if (!db) {
    PxlibTable missing;
    missing.errors = "no table " + name + " in " + folder + "\n";
    return missing;
  }
  const auto mb = platform::FindFileIgnoringCase(folder, name + ".MB");
  const auto px = withIndex ? platform::FindFileIgnoringCase(folder, name + ".PX") : std::nullopt;
  // An empty path means no such file, and ReadRecords then skips that attachment.
  return ReadWithPxlib(*db, mb.value_or(""), px.value_or(""));
}

int TableCodePage(const std::string& dbPath) {
  std::ifstream file(dbPath, std::ios::binary);
  // Just long enough to include the two bytes at 0x6A and 0x6B.
  unsigned char header[0x6C];
  if (!file.read(reinterpret_cast<char*>(header), sizeof header)) return 0;
  // Low byte first: E4 04 gives 0x04E4, code page 1252.
  return header[0x6A] | header[0x6B] << 8;
}

}  // namespace testing_support
