// The letters the source application generated: one LETTERS row per record
// of "COU COURRIER GENERE.txt", numbered by the stage from 1, each naming
// its document, copied from the letters folder into the base's document
// folder as "LET" + number + ".HED". A letter whose document is missing, or
// whose row the database refuses, is not imported and leaves its number to
// the next letter.

#include <QDate>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "database/names.h"
#include "engine/dataset.h"
#include "engine/field.h"
#include "engine/query.h"
#include "engine/table.h"
#include "engine/value.h"
#include "exportfiles/value_format.h"
#include "platform/ansi_text.h"
#include "platform/date_settings.h"
#include "stages/export_file_names.h"
#include "stages/letter_copies_ahead.h"
#include "stages/letter_documents.h"
#include "stages/run_context.h"
#include "stages/run_rules.h"
#include "stages/stage_steps.h"
#include "stages/stages.h"
#include "stages/whole_number.h"

namespace stages {

namespace names = database::names;

namespace {

const char kInsertLetter[] =
    "INSERT INTO LETTERS (Letters_ID, Patients_ID, Date_Consultation, FileName, Description) "
    "VALUES (:lettersID, :patientsID, :dateconsultation, :filename, :description)";

// What a record tells besides the row's fields. Every record starts from
// these empty values, whatever the previous one held.
struct LetterRecord {
  std::string code;          // CODE COURRIER GENERE, named when the row is refused
  std::string documentName;  // NOM FICHIER
  std::string description;   // LIBELLE
  QDate date;                // the row's date; invalid when it has none
};

// The LETTERS row of one letter, in either flavour of base.
class LetterRow {
 public:
  virtual ~LetterRow() = default;
  // The dataset that holds the row while it is filled.
  virtual engine::Dataset& Dataset() = 0;
  // A new row: every field empty but Letters_ID.
  virtual void Start(int id) = 0;
  virtual void SetPatient(int32_t patient) = 0;
  // Sets the date from the date text; returns the date the row holds.
  virtual QDate SetDate(const std::string& dateText) = 0;
  virtual void SetDescription(const std::string& description) = 0;
  virtual void SetFileName(const std::string& fileName) = 0;
  // Writes the row; the database's refusal comes back as its message.
  virtual std::optional<std::string> Write() = 0;
  virtual void Abandon() = 0;
  virtual std::string MissingDocumentLine(RunContext& run, const std::string& name) = 0;
};

// SQL server: one INSERT through QryT per letter.
class InsertedLetterRow : public LetterRow {
 public:
  explicit InsertedLetterRow(engine::Query& query) : query_(query) {
    query_.Close();
    query_.SetRequestLive(false);
    query_.SetSql(kInsertLetter);
  }

  engine::Dataset& Dataset() override { return query_; }
  void Start(int id) override {
    for (const char* name : {"patientsID", "dateconsultation", "description", "filename"}) {
      query_.ParamByName(name) = engine::Value();
    }
    query_.ParamByName("lettersID") = engine::Value::Integer(id);
  }
  void SetPatient(int32_t patient) override {
    query_.ParamByName("patientsID") = engine::Value::Integer(patient);
  }
  // A text that is no date gives the day of the run; the letter goes on.
  QDate SetDate(const std::string& dateText) override {
    const std::optional<QDate> read = platform::TryTextToDate(exportfiles::ConvertDate(dateText));
    const QDate date = read ? *read : QDate::currentDate();
    query_.ParamByName("dateconsultation") = engine::Value::Date(date);
    return date;
  }
  void SetDescription(const std::string& description) override {
    query_.ParamByName("description") = engine::Value::Text(description);
  }
  void SetFileName(const std::string& fileName) override {
    query_.ParamByName("filename") = engine::Value::Text(fileName);
  }
  std::optional<std::string> Write() override {
    return TryWrite([&] { query_.ExecSql(); });
  }
  void Abandon() override {}
  std::string MissingDocumentLine(RunContext& run, const std::string& name) override {
    return "Le document " + SourceDocumentPath(run.LettersFolder(), name) + " n'existe pas.";
  }

 private:
  engine::Query& query_;
};

// Paradox: one row appended to T on the table "Letters" per letter.
class AppendedLetterRow : public LetterRow {
 public:
  explicit AppendedLetterRow(engine::Table& table) : t_(table) { ReopenTable(t_, names::kLettersMixedCase); }

  engine::Dataset& Dataset() override { return t_; }
  void Start(int id) override {
    t_.Append();
    t_.FieldByName(names::kLettersId).SetInteger(id);
  }
  void SetPatient(int32_t patient) override { t_.FieldByName(names::kPatientsIdMixedCase).SetInteger(patient); }
  // Through the date field's own text conversion: a text it refuses ends the run.
  QDate SetDate(const std::string& dateText) override {
    engine::Field& field = t_.FieldByName(names::kDateConsultationMixedCase);
    field.SetString(dateText);
    return field.AsDate();
  }
  void SetDescription(const std::string& description) override {
    t_.FieldByName(names::kDescription).SetString(description);
  }
  void SetFileName(const std::string& fileName) override {
    t_.FieldByName(names::kFileName).SetString(fileName);
  }
  std::optional<std::string> Write() override {
    return TryWrite([&] { t_.Post(); });
  }
  void Abandon() override { t_.Cancel(); }
  std::string MissingDocumentLine(RunContext&, const std::string& name) override {
    return "Le document " + name + " n'existe pas.";
  }

 private:
  engine::Table& t_;
};

// The column pass: the record's values into the row and the record. Column
// names are compared as they are written, letter case included.
LetterRecord ReadLetter(RunContext& run, LetterRow& row) {
  LetterRecord letter;
  const size_t columns = std::min(run.HeaderFields.size(), run.RecordValues.size());
  for (size_t i = 0; i < columns; ++i) {
    const std::string& column = run.HeaderFields[i];
    const std::string& value = run.RecordValues[i];
    if (value.empty()) continue;
    if (column == "CODE COURRIER GENERE") {
      letter.code = value;
    } else if (column == code_columns::kPatient) {
      row.SetPatient(WholeNumber(value));
    } else if (column == "DATE") {
      letter.date = row.SetDate(DateText(value));
    } else if (column == "LIBELLE") {
      letter.description = value;
      row.SetDescription(value);
    } else if (column == kDocumentNameColumn) {
      letter.documentName = value;
    }
  }
  return letter;
}

// Imports the current record as the letter numbered `id`: its document
// first, then its row. False when the letter is not imported (its document
// missing, its row refused): nothing of it stays, neither row nor document.
bool ImportLetter(RunContext& run, LetterRow& row, int id, LetterRecord& letter) {
  row.Start(id);
  PendingRows pending{&row.Dataset()};
  letter = ReadLetter(run, row);
  const std::string fileName = "LET" + std::to_string(id) + ".HED";
  row.SetFileName(fileName);

  const DocumentSearch search = FindLetterDocument(run.LettersFolder(), letter.documentName);
  if (!search.path) {
    row.Abandon();
    run.view.AddLogLine(row.MissingDocumentLine(run, letter.documentName));
    for (const std::string& reason : search.reasons) run.view.AddLogLine(reason);
    run.view.RecordSetAside({RecordFate::Skipped, set_aside::kLetterDocumentMissing, letter.code,
                             SourceDocumentPath(run.LettersFolder(), letter.documentName)});
    return false;
  }
  // Copied ahead by then, as a rule (letter_copies_ahead.h).
  const std::string documentFolder = DocumentFolder(run.BaseFolder());
  std::optional<PlacedDocument> document;
  if (run.LetterCopies && run.LetterCopies->TakeCopy(run.ExportFile->RecordsRead(), id, *search.path, documentFolder)) {
    document.emplace(*search.path, documentFolder, fileName, PlacedDocument::AlreadyCopied{});
  } else {
    document.emplace(*search.path, documentFolder, fileName);
  }
  if (const std::optional<std::string> line = LinkedDocumentLine(run.LettersFolder(), *search.path)) {
    run.view.AddLogLine(*line);
  }
  if (std::optional<std::string> refusal = row.Write()) {
    run.view.AddLogLine(*refusal + " on IdItem " + letter.code);
    row.Abandon();
    run.view.RecordSetAside({RecordFate::Refused, set_aside::kRefusedByBase, letter.code, *refusal});
    return false;
  }
  document->Keep();
  return true;
}

}  // namespace

void ImportLetters(RunContext& run) {
  run.view.SetStatus("Importation des courriers");

  std::unique_ptr<LetterRow> row;
  if (run.IsSqlBase) {
    row = std::make_unique<InsertedLetterRow>(run.QryT);
  } else {
    row = std::make_unique<AppendedLetterRow>(run.T);
  }
  exportfiles::ExportFile& file = OpenStageFile(run, export_files::kLetters);

  // Between records: the number of letters imported.
  int records = 0;
  while (ReadStageRecord(file, run)) {
    ++records;
    LetterRecord letter;
    if (!ImportLetter(run, *row, records, letter)) --records;
    run.view.SetStatus("Courrier " + letter.description + " du " +
                       (letter.date.isValid() ? platform::DateToText(letter.date) : ""));
    run.view.Yield();
  }

  // The copies ahead that no letter took go.
  run.LetterCopies.reset();
  run.IdValues.UpdateIDValues(names::kLetters, records, false);
  file.Close();
  run.view.AddLogLine(std::to_string(records) + platform::Ansi(" courriers importés."));
}

}  // namespace stages
