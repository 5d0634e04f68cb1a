/*
 * Writes one small sample export with a fixed seed and checks its bytes against a strict parser,
 * the program's own export reader, the generator's manifest and the sizes of the destination
 * fields. ReadBytes hands a file's raw bytes to ParseExport, and the fixture's Read splits the
 * resulting rows into a header and records whose values are looked up by column name. The tests
 * share the one export folder and manifest made before the first of them runs, so a test must not
 * alter either. Those that need another seed or other options write into a temporary folder of
 * their own.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <set>

#include "database/destination_schema.h"
#include "exportfiles/export_file.h"
#include "platform/ansi_text.h"
#include "platform/settings_file.h"
#include "tools/sample/sample_export.h"

namespace {

using Record = std::vector<std::string>;

// clang-format off
const char* const kExportFiles[] = {
    "GLB MEDECIN.txt",          "ADR CARNET ADRESSE.txt",     "REF FONCTION.txt",
    "GLB PATIENT.txt",          "ANT ANTECEDENT.txt",         "ANT ANTECEDENT PATIENT.txt",
    "CON CONSULTATION.txt",     "CON SOUS CONSULTATION.txt",  "COU COURRIER GENERE.txt",
    "REF TYPE SITUATION.txt",   "REF TYPE MODE DE VIE.txt",   "REF TYPE ACTIVITE.txt",
    "REF TYPE PROFESSION.txt",  "ORD PRESCRIPTION.txt",       "LIN LIENS CONSULTATION.txt"};
// clang-format on

// The files whose readers take one physical line per record.
// clang-format off
const std::set<std::string> kSingleLineFiles = {
    "GLB MEDECIN.txt",         "REF FONCTION.txt",        "ANT ANTECEDENT.txt",
    "REF TYPE SITUATION.txt",  "REF TYPE MODE DE VIE.txt", "REF TYPE ACTIVITE.txt",
    "REF TYPE PROFESSION.txt", "LIN LIENS CONSULTATION.txt"};
// clang-format on

std::string ReadBytes(const QString& path) {
  // A fatal assertion cannot be used in a function that returns a value, so a file that fails to
  // open marks the test as failed and the caller goes on with an empty string.
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  QByteArray bytes = file.readAll();
  // The explicit length keeps any NUL byte; building the string from the pointer alone would stop
  // at the first one.
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// A strict reader of the export format, independent of the writer: fields
// separated by ";", a quoted field runs to its closing quote (doubled quotes
// inside), records end at CR LF outside quotes. Fails the test on anything else.
std::vector<Record> ParseExport(const std::string& bytes) {
  // Each turn of the loop reads one field and then what must follow it: ";" goes on with the same
  // record, CR LF closes it. On a format failure the records completed so far are returned, so the
  // caller still gets something to work on.
  std::vector<Record> records;
  Record record;
  size_t i = 0;
  while (i < bytes.size()) {
    std::string value;
    // A quote opens a quoted field only as the first byte of the field; further on in an unquoted
    // value it is taken as it stands.
    if (bytes[i] == '"') {
      // The loop has no end condition because only two things may end it: the closing quote, or
      // the end of the bytes, which is a failure. ";" and CR LF met here belong to the value.
      for (++i;; ++i) {
        if (i >= bytes.size()) {
          ADD_FAILURE() << "unclosed quote";
          return records;
        }
        if (bytes[i] == '"') {
          // Looking one byte ahead tells a doubled quote from the closing one: "a""b" between its
          // outer quotes gives a"b, the extra step skipping the second of the pair. A quote that
          // is the very last byte counts as closing.
          if (i + 1 < bytes.size() && bytes[i + 1] == '"') {
            value += '"';
            ++i;
          } else {
            // Steps over the closing quote so that i stands on the separator, as it does after an
            // unquoted value; the check below then serves both cases.
            ++i;
            break;
          }
        } else {
          value += bytes[i];
        }
      }
    } else {
      while (i < bytes.size() && bytes[i] != ';' && bytes[i] != '\r') value += bytes[i++];
    }
    // Empty values are kept, which holds the columns in place: "a;;b" gives three fields, and "a;"
    // before CR LF gives two, the second one empty.
    record.push_back(value);
    if (i < bytes.size() && bytes[i] == ';') {
      ++i;
    } else if (bytes.compare(i, 2, "\r\n") == 0) {
      i += 2;
      records.push_back(std::move(record));
      // A moved-from vector has no specified content, so it is emptied before the next record is
      // gathered.
      record.clear();
    } else {
      // i may equal the size here, when the bytes stop right after a value; reading a const string
      // at that index gives NUL, so this is reported as byte 0. The cast keeps accented bytes from
      // printing as negative numbers.
      ADD_FAILURE() << "unexpected byte " << int(static_cast<unsigned char>(bytes[i])) << " at " << i;
      return records;
    }
  }
  // Fields can be left over here only when the bytes end just after a ";", since an end right
  // after a value has already failed in the loop.
  EXPECT_TRUE(record.empty()) << "last record without its line end";
  return records;
}

// An export file as the strict parser sees it, header apart; values are raw Windows-1252 bytes. It
// is not exportfiles::ExportFile, the program's reader, which is tested against it.
struct ExportFile {
  Record header;
  std::vector<Record> records;

  // Gives the position of the first column with exactly this name. A missing one fails the test
  // but still returns 0, so the caller carries on with the first column's values and may report
  // further failures that only follow from this one.
  size_t Column(const std::string& name) const {
    for (size_t i = 0; i < header.size(); ++i)
      if (header[i] == name) return i;
    ADD_FAILURE() << "no column " << name;
    return 0;
  }
  // The reference points into r, so r must outlive it. A record shorter than the header makes at()
  // throw rather than read past its end.
  const std::string& Value(const Record& r, const std::string& column) const { return r.at(Column(column)); }
};

class SampleExportTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, as writing the export for each test would repeat
  // the same work. The scale of 0.01 and the seed of 7 are repeated by the tests that compare
  // another run with this one, so they must change together.
  static void SetUpTestSuite() {
    folder_ = new QTemporaryDir();
    manifest_ = new sample::SampleManifest(
        sample::WriteSampleExport({folder_->path() + "/export", "", 0.01, 7}));
  }
  // Deleting the QTemporaryDir also removes the export from disk.
  static void TearDownTestSuite() {
    delete manifest_;
    delete folder_;
  }

  // Ends with "/" because callers append the file name directly.
  static QString ExportFolder() { return folder_->path() + "/export/"; }

  // Reads and parses the file again at each call, so callers that use a file more than once keep
  // the result.
  static ExportFile Read(const std::string& name) {
    std::vector<Record> rows = ParseExport(ReadBytes(ExportFolder() + QString::fromStdString(name)));
    if (rows.empty()) {
      ADD_FAILURE() << name << " has no header";
      return {};
    }
    // The header is copied before the erase, which shifts the first data record into its place.
    Record header = rows.front();
    rows.erase(rows.begin());
    return {header, rows};
  }

  // Raw pointers let the folder be created in SetUpTestSuite rather than during static
  // initialization; both are null outside the life of the suite.
  static inline QTemporaryDir* folder_ = nullptr;
  static inline sample::SampleManifest* manifest_ = nullptr;
};

TEST_F(SampleExportTest, SameSeedAndScaleGiveTheSameBytes) {
  QTemporaryDir again;
  // The letters go to a folder of another name and place this time, so the comparison also shows
  // that their location leaves no trace in the files.
  sample::WriteSampleExport({again.path(), again.path() + "/lettres", 0.01, 7});
  QDir first(ExportFolder());
  int compared = 0;
  QDirIterator files(ExportFolder(), QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    QString path = files.next();
    QString relative = first.relativeFilePath(path);
    // "Courrier/" is nine characters long, so "Courrier/x.rtf" has its twin at "lettres/x.rtf";
    // the other files keep their relative path.
    QString twin = again.path() + "/" + (relative.startsWith("Courrier/") ? "lettres/" + relative.mid(9) : relative);
    ASSERT_TRUE(QFile::exists(twin)) << relative.toStdString();
    ASSERT_EQ(ReadBytes(path), ReadBytes(twin)) << relative.toStdString();
    ++compared;
  }
  // Sixteen is the fifteen export files plus the manifest file written beside them; the letter
  // documents come on top. The count also keeps the loop from passing on an empty folder.
  EXPECT_EQ(compared, 16 + manifest_->expected.at("Letters"));

  // The opposite check: without it, a generator that ignored its seed would pass the comparison
  // above.
  QTemporaryDir otherSeed;
  sample::WriteSampleExport({otherSeed.path(), "", 0.01, 8});
  EXPECT_NE(ReadBytes(ExportFolder() + "GLB PATIENT.txt"), ReadBytes(otherSeed.path() + "/GLB PATIENT.txt"));
}

TEST_F(SampleExportTest, LongHistoriesAddPiecesOfOneRowAtTheEndOfTheirFiles) {
  QTemporaryDir other;
  // Same scale and seed as the shared export, so that the longHistories flag is the only
  // difference between the two.
  sample::SampleOptions options{other.path() + "/export", "", 0.01, 7};
  options.longHistories = true;
  const sample::SampleManifest manifest = sample::WriteSampleExport(options);
  const QString otherFolder = other.path() + "/export/";
  // Each case names a file that grows, the column whose value all added records must share, the
  // manifest count that grows with them, and by how much.
  const struct {
    std::string file, rowColumn, manifestKey;
    int added;
  } cases[] = {
      {"ANT ANTECEDENT PATIENT.txt", "CODE PATIENT", "Antecedents", sample::kLongHistoryAntecedents},
      {"CON SOUS CONSULTATION.txt", "CODETITRE", "ConsultationDetails", sample::kLongHistoryDetails},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const ExportFile plain = Read(c.file);
    std::vector<Record> rows = ParseExport(ReadBytes(otherFolder + QString::fromStdString(c.file)));
    // This must stop the test on failure, since the checks below step back c.added records from
    // the end. The 1 is the header, which ParseExport leaves as the first row.
    ASSERT_EQ(rows.size(), plain.records.size() + 1 + c.added);
    // The records of the plain sample first, unchanged; then one row's.
    EXPECT_TRUE(std::equal(plain.records.begin(), plain.records.end(), rows.begin() + 1));
    const size_t column = plain.Column(c.rowColumn);
    const std::string row = (rows.end() - c.added)->at(column);
    EXPECT_FALSE(row.empty());
    EXPECT_TRUE(std::all_of(rows.end() - c.added, rows.end(), [&](const Record& r) { return r.at(column) == row; }));
    // The count rises by the full number added, so each added piece must be one the manifest
    // counts as usable, not as empty or as lacking its consultation.
    EXPECT_EQ(manifest.expected.at(c.manifestKey), manifest_->expected.at(c.manifestKey) + c.added);
  }
  // Every other file as without them.
  for (const char* name : kExportFiles) {
    if (std::string(name) == cases[0].file || std::string(name) == cases[1].file) continue;
    EXPECT_EQ(ReadBytes(otherFolder + name), ReadBytes(ExportFolder() + name)) << name;
  }
}

TEST_F(SampleExportTest, EveryFileParsesIntoRecordsOfItsHeaderWidth) {
  for (const char* name : kExportFiles) {
    SCOPED_TRACE(name);
    ExportFile file = Read(name);
    ASSERT_GE(file.header.size(), 2u);
    // The manifest counts data records, without the header line.
    EXPECT_EQ(static_cast<int64_t>(file.records.size()), manifest_->records.at(name));
    EXPECT_GT(file.records.size(), 0u);
    for (const Record& r : file.records) {
      ASSERT_EQ(r.size(), file.header.size());
      // A line ending in ";" would have the reader join the next line to it.
      ASSERT_FALSE(r.back().empty());
      if (kSingleLineFiles.count(name)) {
        for (const std::string& v : r) ASSERT_EQ(v.find_first_of("\r\n"), std::string::npos) << v;
      }
    }
  }
  // Values that span lines, as the joined reader must rebuild them.
  bool multiLine = false;
  ExportFile consultations = Read("CON CONSULTATION.txt");
  for (const Record& r : consultations.records)
    multiLine |= consultations.Value(r, "DONNEES").find("\r\n") != std::string::npos;
  EXPECT_TRUE(multiLine);
}

// The program's own export reader sees what the strict reader above sees:
// joined reading rebuilds the values that span lines (their CR LF becomes one
// CR), single-line reading suffices for the files read that way.
TEST_F(SampleExportTest, TheExportReaderReadsEveryRecordWhole) {
  for (const char* name : kExportFiles) {
    SCOPED_TRACE(name);
    const ExportFile expected = Read(name);
    // Reads the same file from disk through the program's reader, so the two readers share nothing
    // but the bytes.
    exportfiles::ExportFile file((ExportFolder() + name).toStdString());
    std::vector<std::string> header, values;
    file.ReadHeader(header);
    ASSERT_EQ(header, expected.header);
    size_t records = 0;
    while (!file.AtEnd()) {
      if (kSingleLineFiles.count(name)) {
        file.ReadSingleLineRecord(values);
      } else {
        file.ReadExportRecord(values, header.size());
      }
      // Checked before indexing: a reader that split a record in two would yield more records than
      // expected and run past the end of the vector.
      ASSERT_LT(records, expected.records.size());
      // The increment comes first, so the failure message below numbers the records from 1.
      Record joined = expected.records[records++];
      for (std::string& v : joined) {
        // Removes the LF and keeps the CR, the form the joined reader gives: "a", CR LF, "b"
        // becomes "a", CR, "b". The strict parser keeps both bytes, hence the change on a copy.
        for (size_t at; (at = v.find("\r\n")) != std::string::npos;) v.erase(at + 1, 1);
      }
      ASSERT_EQ(values, joined) << "record " << records;
    }
    // Catches the reverse case, where the reader joined two records or stopped early.
    EXPECT_EQ(records, expected.records.size());
  }
}

TEST_F(SampleExportTest, TextIsWindows1252WithCrLfLineEndsOnly) {
  std::string all;
  for (const char* name : kExportFiles) {
    SCOPED_TRACE(name);
    const std::string bytes = ReadBytes(ExportFolder() + name);
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\n') {
        // The index test comes first so that an LF as the very first byte fails instead of reading
        // before the start.
        ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "LF alone at " << i;
      }
      if (bytes[i] == '\r') {
        ASSERT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "CR alone at " << i;
      }
      ASSERT_NE(bytes[i], '\x1A') << "Ctrl-Z at " << i;
    }
    // These two bytes are "é" in UTF-8; in Windows-1252 the letter is the single byte E9. Finding
    // the pair would mean text was written without conversion.
    EXPECT_EQ(bytes.find("\xC3\xA9"), std::string::npos) << "UTF-8 text";
    // The files are gathered because each special character need only occur somewhere in the
    // export, not in every file.
    all += bytes;
  }
  // é è ç à ô œ … « » µ °
  for (char c : std::string("\xE9\xE8\xE7\xE0\xF4\x9C\x85\xAB\xBB\xB5\xB0"))
    EXPECT_NE(all.find(c), std::string::npos) << "byte " << int(static_cast<unsigned char>(c));
  EXPECT_NE(all.find("\"\""), std::string::npos) << "a doubled quote";
  EXPECT_NE(all.find(" 00:00:00"), std::string::npos) << "a date with its time";
}

// The codes of a reference file.
std::set<std::string> Codes(const ExportFile& file) {
  // Relies on the code being the first column of a reference file.
  std::set<std::string> codes;
  for (const Record& r : file.records) codes.insert(r[0]);
  return codes;
}

TEST_F(SampleExportTest, ManifestCountsMatchTheFiles) {
  // Recounts from the files alone what the manifest claims, key by key. A key starts at 0 on first
  // use, and the final comparison covers the keys as well as the numbers, so a new manifest key
  // needs its count here.
  std::map<std::string, int64_t> counted;
  counted["Users"] = static_cast<int64_t>(Read("GLB MEDECIN.txt").records.size());
  counted["Correspondents"] = static_cast<int64_t>(Read("ADR CARNET ADRESSE.txt").records.size());

  ExportFile patients = Read("GLB PATIENT.txt");
  counted["Patients"] = static_cast<int64_t>(patients.records.size());
  for (const Record& r : patients.records)
    for (int n = 1; n <= 6; ++n) {
      const std::string& code = patients.Value(r, "CODE CORRESPONDANT " + std::to_string(n));
      // An empty code and "-1" both stand for no correspondent. Six columns holding 12, 15, "-1"
      // and three empty values add 2.
      counted["PatientCorrespondentLinks"] += !code.empty() && code != "-1";
    }
  // Codes used by the data that their reference file lacks.
  auto countUnknown = [&](const char* referenceFile, const ExportFile& data, const char* column) {
    std::set<std::string> known = Codes(Read(referenceFile));
    // Taking the reference creates the key even when nothing is unknown, and it stays valid
    // because a std::map does not move its elements.
    int64_t& unknown = counted[std::string("UnknownCodes.") + referenceFile];
    for (const Record& r : data.records) {
      const std::string& code = data.Value(r, column);
      // Counts uses, not distinct codes: one unknown code on three records adds 3. "0" means no
      // code and is left out.
      unknown += code != "0" && !known.count(code);
    }
  };
  countUnknown("REF FONCTION.txt", Read("ADR CARNET ADRESSE.txt"), "CODE FONCTION");
  countUnknown("REF TYPE SITUATION.txt", patients, "CODE TYPE SITUATION");
  countUnknown("REF TYPE MODE DE VIE.txt", patients, "CODE TYPE MODE DE VIE");
  countUnknown("REF TYPE ACTIVITE.txt", patients, "CODE TYPE ACTIVITE");
  countUnknown("REF TYPE PROFESSION.txt", patients, "CODE TYPE PROFESSION");
  ExportFile antecedents = Read("ANT ANTECEDENT PATIENT.txt");
  countUnknown("ANT ANTECEDENT.txt", antecedents, "CODE ANTECEDENT");
  counted["Antecedents"] = static_cast<int64_t>(antecedents.records.size());

  // Consultations: one row per patient and day (the date text before its time).
  ExportFile consultations = Read("CON CONSULTATION.txt");
  // Filled from every consultation, merged ones included, since the details and prescriptions
  // further down find their day, or find that it is missing, through this map.
  std::map<std::string, std::string> dayOfConsultation;  // CODETITRE -> day
  std::set<std::pair<std::string, std::string>> rows;
  for (const Record& r : consultations.records) {
    // The first ten characters are the date; dropping the time lets two consultations of one
    // patient on the same day fall together.
    std::string day = consultations.Value(r, "DATE").substr(0, 10);
    dayOfConsultation[consultations.Value(r, "CODETITRE")] = day;
    rows.insert({consultations.Value(r, "CODE PATIENT"), day});
  }
  counted["Consultations"] = static_cast<int64_t>(rows.size());
  // What the set absorbed: three records, two of them for the same patient and day, give 2 rows
  // and 1 merged.
  counted["ConsultationsMerged"] = static_cast<int64_t>(consultations.records.size() - rows.size());

  ExportFile details = Read("CON SOUS CONSULTATION.txt");
  for (const Record& r : details.records) {
    // The order of the tests decides the count: an empty detail counts as empty even when its
    // consultation is missing too, so each record is counted once.
    if (details.Value(r, "DONNEES").empty()) {
      ++counted["ConsultationDetailsEmpty"];
    } else if (dayOfConsultation.count(details.Value(r, "CODETITRE"))) {
      ++counted["ConsultationDetails"];
    } else {
      ++counted["ConsultationDetailsMissingConsultation"];
    }
  }

  // Letters whose document is in the letters folder, whatever the case of its extension.
  ExportFile letters = Read("COU COURRIER GENERE.txt");
  QDir lettersFolder(ExportFolder() + "Courrier");
  std::set<QString> documents;
  for (const QString& name : lettersFolder.entryList(QDir::Files)) documents.insert(name.toLower());
  for (const Record& r : letters.records) {
    // The export gives the name without its extension and in Windows-1252, so it is converted
    // before being compared with the file names. Lower case on both sides makes "A.RTF" match "a".
    QString name = platform::AnsiToQString(letters.Value(r, "NOM FICHIER")).toLower() + ".rtf";
    ++counted[documents.count(name) ? "Letters" : "LettersMissingDocument"];
  }
  // Checked from the folder's side as well, since the loop above would not notice a document that
  // no letter names.
  EXPECT_EQ(static_cast<int64_t>(documents.size()), manifest_->expected.at("Letters"));

  // Prescriptions: linked, to a consultation the export has; one row per patient and day.
  ExportFile links = Read("LIN LIENS CONSULTATION.txt");
  std::map<std::string, std::pair<std::string, std::string>> linkOf;  // ordonnance -> (patient, consultation)
  // If a prescription code came twice, the last link would win; PrescriptionLinks below counts the
  // link records, not the entries of this map.
  for (const Record& r : links.records)
    linkOf[links.Value(r, "CODE ORDONNANCE")] = {links.Value(r, "CODE PATIENT"), links.Value(r, "CODE CONSULTATION")};
  counted["PrescriptionLinks"] = static_cast<int64_t>(links.records.size());
  ExportFile items = Read("ORD PRESCRIPTION.txt");
  std::set<std::pair<std::string, std::string>> prescriptionRows;
  for (const Record& r : items.records) {
    auto link = linkOf.find(items.Value(r, "CODE ORDONNANCE"));
    // Unlinked items must be sorted out first, as the next test reads the link.
    if (link == linkOf.end()) {
      ++counted["PrescriptionItemsUnlinked"];
    } else if (!dayOfConsultation.count(link->second.second)) {
      ++counted["PrescriptionItemsMissingConsultation"];
    } else {
      ++counted["PrescriptionItems"];
      // The patient comes from the link and the day from its consultation, so items of several
      // prescriptions for one patient and day make a single row. The consultation is known to
      // exist here, so [] adds nothing to the map.
      prescriptionRows.insert({link->second.first, dayOfConsultation[link->second.second]});
    }
  }
  counted["PrescriptionRows"] = static_cast<int64_t>(prescriptionRows.size());

  // Compares both maps whole: a key present on one side only fails just like a wrong number.
  EXPECT_EQ(counted, manifest_->expected);
  // Even the demo size holds each deliberate fault at least once.
  for (const auto& [key, count] : manifest_->expected) EXPECT_GT(count, 0) << key;

  // The manifest on disk must say the same as the one returned to the caller; the counts are
  // compared as text, in plain decimal.
  platform::SettingsFile written((ExportFolder() + sample::kManifestFileName).toStdString());
  for (const auto& [key, count] : manifest_->expected)
    EXPECT_EQ(written.ReadString("Expected", key, ""), std::to_string(count)) << key;
  for (const auto& [file, count] : manifest_->records)
    EXPECT_EQ(written.ReadString("Records", file, ""), std::to_string(count)) << file;
  EXPECT_EQ(written.ReadString("Sample", "Seed", ""), "7");
}

TEST_F(SampleExportTest, LetterDocumentsAreRtfAndOneFillsExactlyOneCopyChunk) {
  QDir lettersFolder(ExportFolder() + "Courrier");
  int chunkSized = 0;
  for (const QFileInfo& info : lettersFolder.entryInfoList(QDir::Files)) {
    std::string bytes = ReadBytes(info.filePath());
    // rfind limited to position 0 is a "starts with" test that does not search the rest of the
    // document.
    EXPECT_EQ(bytes.rfind("{\\rtf1\\ansi", 0), 0u) << info.fileName().toStdString();
    // Adds 1 only for a document of exactly 8192 bytes; one of 8191 or 8193 does not count.
    chunkSized += bytes.size() == 8192;
  }
  EXPECT_EQ(chunkSized, 1);
}

// A column whose value the import writes into a text field, and how long the
// stored value gets: as read (a joined line break becomes one CR), or
// formatted (digits, plus the blanks the phone and social security formats put in).
struct ColumnIntoField {
  // The first pair names the source in the export, the second the destination table and field.
  const char* file;
  const char* column;
  const char* table;
  const char* field;
  // The enum has no name, so code outside reaches its type through decltype of the member.
  enum { AsRead, Phone, SocialSecurity } stored;
};
// Labels of reference files are listed under the table of the record that uses the code, not under
// a table of their own. A new entry needs a column found in the file's header and a table and
// field found in DestinationTables().
const ColumnIntoField kColumnsIntoFields[] = {
    {"GLB MEDECIN.txt", "NOM", "MEDECINS", "NOM", ColumnIntoField::AsRead},
    {"GLB MEDECIN.txt", "PRENOM", "MEDECINS", "PRENOM", ColumnIntoField::AsRead},
    {"ADR CARNET ADRESSE.txt", "NOM", "MEDTRAIT", "NOM", ColumnIntoField::AsRead},
    {"ADR CARNET ADRESSE.txt", "PRENOM", "MEDTRAIT", "PRENOM", ColumnIntoField::AsRead},
    {"ADR CARNET ADRESSE.txt", "RUE", "MEDTRAIT", "ADRESSE", ColumnIntoField::AsRead},
    {"ADR CARNET ADRESSE.txt", "CODE POSTAL", "MEDTRAIT", "CP", ColumnIntoField::AsRead},
    {"ADR CARNET ADRESSE.txt", "VILLE", "MEDTRAIT", "VILLE", ColumnIntoField::AsRead},
    {"ADR CARNET ADRESSE.txt", "ETAT", "MEDTRAIT", "PAYS", ColumnIntoField::AsRead},
    {"ADR CARNET ADRESSE.txt", "TELEPHONE PERSONNEL", "MEDTRAIT", "TEL", ColumnIntoField::Phone},
    {"ADR CARNET ADRESSE.txt", "TELEPHONE PROFESSIONNEL", "MEDTRAIT", "TELBUREAU", ColumnIntoField::Phone},
    {"ADR CARNET ADRESSE.txt", "FAX", "MEDTRAIT", "FAX", ColumnIntoField::Phone},
    {"REF FONCTION.txt", "LIBELLE", "MEDTRAIT", "SPECIALISATION", ColumnIntoField::AsRead},
    {"GLB PATIENT.txt", "NOM", "PATIENTS", "NOM", ColumnIntoField::AsRead},
    {"GLB PATIENT.txt", "PRENOM", "PATIENTS", "PRENOM", ColumnIntoField::AsRead},
    {"GLB PATIENT.txt", "NOM DE NAISSANCE", "PATIENTS", "NOM_DE_JEUNE_FILLE", ColumnIntoField::AsRead},
    {"GLB PATIENT.txt", "ADRESSE", "PATIENTS", "ADRESSE", ColumnIntoField::AsRead},
    {"GLB PATIENT.txt", "CODE POSTAL", "PATIENTS", "CP", ColumnIntoField::AsRead},
    {"GLB PATIENT.txt", "VILLE", "PATIENTS", "VILLE", ColumnIntoField::AsRead},
    {"GLB PATIENT.txt", "NUMERO DOSSIER", "PATIENTS", "ANCIEN_NUMERO_DE_DOSSIER", ColumnIntoField::AsRead},
    {"GLB PATIENT.txt", "TEL DOMICILE", "PATIENTS", "TELEPHONE", ColumnIntoField::Phone},
    {"GLB PATIENT.txt", "TEL BUREAU", "PATIENTS", "TELEPHONE_BUREAU", ColumnIntoField::Phone},
    {"GLB PATIENT.txt", "TEL AUTRE", "PATIENTS", "TELEPHONE_PORTABLE", ColumnIntoField::Phone},
    {"GLB PATIENT.txt", "FAX", "PATIENTS", "FAX", ColumnIntoField::Phone},
    {"GLB PATIENT.txt", "NUMERO SECURITE SOCIAL", "PATIENTS", "N_SS", ColumnIntoField::SocialSecurity},
    {"REF TYPE PROFESSION.txt", "LIBELLE", "ANTECED", "PROFESSION_ACTUELLE", ColumnIntoField::AsRead},
    {"COU COURRIER GENERE.txt", "LIBELLE", "LETTERS", "Description", ColumnIntoField::AsRead},
};

// Gives the length to allow for, without formatting the value. For Phone, "01.23.45.67.89" has 10
// digits and gives 14; for SocialSecurity, 15 digits give 16; as read, "a", CR LF, "b" is 4 bytes
// and gives 3.
size_t StoredLength(const std::string& value, decltype(ColumnIntoField::stored) stored) {
  size_t digits = 0, lineBreaks = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    digits += value[i] >= '0' && value[i] <= '9';
    // Near the end compare takes only the bytes left, so a final CR alone does not match and
    // nothing is read past the end.
    lineBreaks += value.compare(i, 2, "\r\n") == 0;
  }
  switch (stored) {
    case ColumnIntoField::Phone: return digits + 4;  // at most four blanks between the pairs
    case ColumnIntoField::SocialSecurity: return digits + 1;
    default: return value.size() - lineBreaks;
  }
}

// Nothing the sample holds is cut by the field that receives it.
TEST_F(SampleExportTest, ValuesFitTheDestinationFieldsTheyGoTo) {
  const auto tables = database::DestinationTables();
  for (const ColumnIntoField& c : kColumnsIntoFields) {
    SCOPED_TRACE(std::string(c.file) + " " + c.column + " -> " + c.table + "." + c.field);
    const engine::FieldDef* field = database::FindField(*database::FindTable(tables, c.table), c.field);
    ASSERT_NE(field, nullptr);
    ExportFile file = Read(c.file);
    size_t longest = 0;
    // Only the longest value needs checking against the field: if it fits, the others do too.
    for (const Record& r : file.records) longest = std::max(longest, StoredLength(file.Value(r, c.column), c.stored));
    EXPECT_LE(longest, static_cast<size_t>(field->size));
  }
  // NOM_DE_L_ASSURE gathers the insured's name, first name and birth date.
  ExportFile patients = Read("GLB PATIENT.txt");
  const engine::FieldDef* insured = database::FindField(*database::FindTable(tables, "PATIENTS"), "NOM_DE_L_ASSURE");
  for (const Record& r : patients.records) {
    // Each 1 is a separator between two parts: lengths of 6, 4 and 10 give 22. Both are counted
    // even when a part is empty, so the sum errs on the long side.
    size_t length = patients.Value(r, "ASSURE NOM").size() + 1 + patients.Value(r, "ASSURE PRENOM").size() + 1 +
                    patients.Value(r, "ASSURE DN").size();
    ASSERT_LE(length, static_cast<size_t>(insured->size));
  }
}

}  // namespace
