#include "app/check/export_check.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "app/check/export_records.h"
#include "app/check/file_encoding.h"
#include "app/run/required_export_files.h"
#include "database/prescription_table.h"
#include "exportfiles/prescription_links.h"
#include "exportfiles/reference_lookup.h"
#include "exportfiles/whole_number.h"
#include "platform/ansi_text.h"
#include "platform/date_settings.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "stages/consultation_map.h"
#include "stages/export_file_names.h"
#include "stages/letter_documents.h"
#include "stages/run_rules.h"
#include "stages/stage_steps.h"

namespace app {
namespace {

namespace files = stages::export_files;
using platform::AnsiToQString;

constexpr int64_t kRecordsBetweenYields = 4096;

// The run reads its dates with '/' between day, month and year.
constexpr char kRunDateSeparator = '/';
// The longest value an export record may hold. The longest texts of a
// practice (a consultation's notes, a letter's title) stay far below it.
constexpr size_t kLongestValue = size_t{32} << 20;

// The reference files whose labels the stages look up by code.
constexpr const char *kReferenceFiles[] = {files::kFunctions,  files::kSituations,  files::kWaysOfLife,
                                           files::kActivities, files::kProfessions, files::kAntecedentCodes};

class ExportCheck {
 public:
  ExportCheck(std::string exportFolder, std::string lettersFolder, const ExportCheckOptions &options)
      : exportFolder_(std::move(exportFolder)),
        lettersFolder_(std::move(lettersFolder)),
        sqlBase_(options.sqlBase),
        baseFolder_(options.baseFolder),
        nearestForms_(options.nearestForms),
        yield_(options.yield),
        counted_(options.counted) {}

  ExportProblems Run() {
    for (const RequiredExportFile &file : RequiredExportFiles()) {
      const std::optional<std::string> path =
          platform::FindFileIgnoringCase(platform::AddBackslash(exportFolder_), file.name);
      if (path && CheckFileEncoding(*path, AnsiToQString(file.name), problems_)) wronglyEncoded_.insert(file.name);
    }
    CheckLettersFolder();
    CheckUsers();
    CheckCorrespondents();
    CheckPatients();
    CheckAntecedents();
    CheckConsultations();
    CheckConsultationDetails();
    CheckLetters();
    if (PrescriptionsImported()) {
      CheckPrescriptions();
      CheckPrescriptionLinks();
    }
    for (const char *file : kReferenceFiles) CheckReferenceFile(file);
    if (nearestForms_) {
      for (ExportProblem &warning : nearestForms_->Warnings()) problems_.push_back(std::move(warning));
    }
    return std::move(problems_);
  }

 private:
  // Calls `visit` on each record of `file`, its values looked at for the
  // characters stored in their nearest form first.
  template <typename Visit>
  void EachRecord(const char *file, RecordReading reading, Visit visit) {
    // Read as Windows-1252, its records would only tell of its encoding again.
    if (wronglyEncoded_.count(file) != 0) return;
    int64_t records = 0;
    const bool read = ForEachRecord(exportFolder_, file, reading, problems_, [&](const ExportRecord &record) {
      ++records;
      if (yield_ && ++recordsRead_ % kRecordsBetweenYields == 0) yield_();
      if (record.number == 1) CheckKeyColumns(file, record.header);
      WarnOfNulBytes(file, record);
      RequireSaneLengths(file, record);
      if (nearestForms_) {
        for (const std::string &value : record.values) nearestForms_->Look(file, value);
      }
      visit(record);
    });
    if (read && counted_) counted_(file, records);
  }

  // On a base whose EDITOR.INI describes no prescription table, the
  // prescriptions stage reads neither of its files.
  bool PrescriptionsImported() const {
    return baseFolder_.empty() || database::RechercherTablePrescription(baseFolder_) != database::kNoPrescriptionTable;
  }

  // A value far longer than any field of a practice's record (a file
  // damaged, a record that never ends) would take the run's memory many
  // times over: it stops the run before the purge.
  void RequireSaneLengths(const char *file, const ExportRecord &record) {
    for (size_t i = 0; i < record.values.size(); ++i) {
      if (record.values[i].size() <= kLongestValue) continue;
      Add(ExportProblem::Severity::Error, file, record, i < record.header.size() ? record.header[i] : std::string(),
          QStringLiteral("la valeur fait %1 Mo, plus que les %2 Mo qu'une valeur peut faire : le fichier est sans "
                         "doute abîmé (un guillemet jamais fermé, une fin de ligne perdue). Exportez-le de nouveau.")
              .arg(record.values[i].size() >> 20)
              .arg(kLongestValue >> 20));
    }
  }

  // The columns the file's stage cannot do without, when it has records:
  // without its key code a stage writes rows without a key, which the base
  // refuses one by one.
  void CheckKeyColumns(const char *file, const std::vector<std::string> &header) {
    for (const stages::KeyColumn &key : stages::KeyColumns()) {
      if (std::string_view(key.file) != file) continue;
      const bool present = std::any_of(header.begin(), header.end(), [&](const std::string &name) {
        return (key.upperCased ? platform::UpperLocale(name) : name) == key.column;
      });
      if (present) continue;
      problems_.push_back({ExportProblem::Severity::Error, AnsiToQString(file), ExportProblem::Place::Line, 1,
                           AnsiToQString(key.column),
                           QStringLiteral("l'en-tête du fichier n'a pas cette colonne, sans laquelle ses "
                                          "enregistrements ne peuvent pas être importés : exportez de nouveau "
                                          "le fichier avec toutes ses colonnes.")});
    }
  }

  // A NUL byte in a quoted value: every flavour stores the text before it.
  void WarnOfNulBytes(const char *file, const ExportRecord &record) {
    const size_t count = std::min(record.header.size(), record.values.size());
    for (size_t i = 0; i < count; ++i) {
      const std::string &value = record.values[i];
      const size_t nul = value.find('\0');
      if (nul == std::string::npos) continue;
      Add(ExportProblem::Severity::Warning, file, record, record.header[i],
          QStringLiteral("la valeur contient un caractère nul : seul « %1 », ce qui le précède, sera importé.")
              .arg(AnsiToQString(value.substr(0, nul))));
    }
  }

  // The letters stage refuses to copy a document onto itself: a letters
  // folder that is the base's own document folder stops the run.
  void CheckLettersFolder() {
    if (baseFolder_.empty() || lettersFolder_.empty()) return;
    if (!platform::IsSameFile(lettersFolder_, stages::DocumentFolder(baseFolder_))) return;
    problems_.push_back({ExportProblem::Severity::Error, platform::PathToQString(lettersFolder_),
                         ExportProblem::Place::File, 0, QString(),
                         QStringLiteral("le dossier des courriers est le dossier des documents de la base : "
                                        "choisissez le dossier des courriers de l'exportation.")});
  }

  // A code the stage writes as a key it does not expect twice.
  void RequireUniqueCode(const char *file, const ExportRecord &record, const std::string &column,
                         const std::string &value) {
    const std::optional<int32_t> code = exportfiles::TryWholeNumber(value);
    if (!code) return;
    const auto [first, added] = firstRecordOf_[file].emplace(*code, record.number);
    if (added) return;
    Add(ExportProblem::Severity::Error, file, record, column,
        QStringLiteral("le code %1 est déjà celui de l'enregistrement %2 : la base refuserait ce double et "
                       "l'importation s'arrêterait. Corrigez l'un des deux codes dans l'export.")
            .arg(*code)
            .arg(first->second));
  }

  bool IsUniqueCode(const char *file, const std::string &column) const {
    for (const stages::UniqueCode &unique : stages::UniqueCodes()) {
      if (std::string_view(unique.file) == file && column == unique.column) return true;
    }
    return false;
  }

  // The number counts records after the header, not lines: in a file read as Joined, one record
  // may span several lines.
  void Add(ExportProblem::Severity severity, const char *file, const ExportRecord &record,
           const std::string &column, const QString &message) {
    problems_.push_back({severity, AnsiToQString(file), ExportProblem::Place::Record, record.number,
                         AnsiToQString(column), message});
  }

  // A code the stage converts to a whole number: an error when it is none.
  void RequireWholeNumber(const char *file, const ExportRecord &record, const std::string &column,
                          const std::string &value) {
    if (exportfiles::TryWholeNumber(value)) return;
    // The conversion's error is built only for its text, so the check words the fault as the
    // conversion does; nothing is thrown here.
    Add(ExportProblem::Severity::Error, file, record, column,
        AnsiToQString(exportfiles::NotAWholeNumber(value).what()) +
            QStringLiteral(" : corrigez ce code dans l'export."));
  }

  void AddDateError(const char *file, const ExportRecord &record, const std::string &column,
                    const std::string &dateText) {
    // The export writes its dates day first; a Paradox run reads them under
    // its own short date format.
    const std::string expected = sqlBase_ ? "dd/mm/yyyy" : platform::ShortDateFormat();
    Add(ExportProblem::Severity::Error, file, record, column,
        QStringLiteral("'%1' n'est pas une date correcte (attendue sous la forme %2).")
            .arg(AnsiToQString(dateText), AnsiToQString(expected)));
  }

  // A value the stage reads at `position` of the record, which must hold it.
  bool RequirePosition(const char *file, const ExportRecord &record, size_t position,
                       const std::string &column) {
    // Positions count from 0 but the message counts from 1: with 3 values, position 3 is reported
    // as column 4 missing.
    if (position < record.values.size()) return true;
    Add(ExportProblem::Severity::Error, file, record, column,
        QStringLiteral("l'enregistrement n'a que %1 valeur(s), la colonne n°%2 "
                       "manque : la ligne est "
                       "coupée ou il lui manque des ';'.")
            .arg(record.values.size())
            .arg(position + 1));
    return false;
  }

  // Each of the four known columns read through its position; the two codes
  // as whole numbers, empty or not.
  void CheckUsers() {
    const char *file = files::kUsers;
    EachRecord(file, RecordReading::SingleLine, [&](const ExportRecord &record) {
      for (size_t i = 0; i < record.header.size(); ++i) {
        const std::string &column = record.header[i];
        const bool code = stages::FindWholeNumberColumn(file, column) != nullptr;
        if (std::find(std::begin(stages::kUserColumns), std::end(stages::kUserColumns), column) ==
            std::end(stages::kUserColumns)) {
          continue;
        }
        if (RequirePosition(file, record, i, column) && code) {
          RequireWholeNumber(file, record, column, record.values[i]);
          if (IsUniqueCode(file, column)) RequireUniqueCode(file, record, column, record.values[i]);
        }
      }
    });
  }

  void CheckCorrespondents() {
    const char *file = files::kCorrespondents;
    EachRecord(file, RecordReading::Joined, [&](const ExportRecord &record) {
      ForEachWholeNumber(file, record, [&](const std::string &column, const std::string &value) {
        RequireWholeNumber(file, record, column, value);
        if (IsUniqueCode(file, column)) RequireUniqueCode(file, record, column, value);
        LookUpAsTheStage(file, record, column, value);
      });
    });
  }

  // A patient's correspondent codes are read once its row is written: those
  // of a patient the base refuses as a double are never read.
  void CheckPatients() {
    const char *file = files::kPatients;
    std::unordered_map<int32_t, int> firstRecordOf;
    EachRecord(file, RecordReading::Joined, [&](const ExportRecord &record) {
      bool refused = false;
      ForEachWholeNumber(file, record, [&](const std::string &column, const std::string &value) {
        RequireWholeNumber(file, record, column, value);
        LookUpAsTheStage(file, record, column, value);
        if (column != stages::code_columns::kPatient) return;
        const std::optional<int32_t> code = exportfiles::TryWholeNumber(value);
        if (!code) return;
        const auto [first, added] = firstRecordOf.emplace(*code, record.number);
        if (added) return;
        refused = true;
        Add(ExportProblem::Severity::Warning, file, record, column,
            QStringLiteral("le patient n°%1 est déjà celui de l'enregistrement %2 : la base refusera "
                           "celui-ci.")
                .arg(*code)
                .arg(first->second));
      });
      if (refused) return;
      ForEachValue(record, true, [&](const std::string &column, const std::string &value) {
        if (stages::IsCorrespondentColumn(column) && value != stages::kNoCorrespondent) {
          RequireWholeNumber(file, record, column, value);
        }
      });
    });
  }

  // The second and third values, read by position whatever the record holds.
  void CheckAntecedents() {
    const char *file = files::kPatientAntecedents;
    EachRecord(file, RecordReading::Joined, [&](const ExportRecord &record) {
      for (size_t position : stages::kAntecedentPositions) {
        const std::string column = position < record.header.size() ? record.header[position] : "";
        if (!RequirePosition(file, record, position, column)) return;
        const std::string &value = record.values[position];
        if (value.empty()) continue;
        if (position >= record.header.size()) {
          Add(ExportProblem::Severity::Error, file, record, column,
              QStringLiteral("l'en-tête n'a que %1 colonne(s), "
                             "la colonne n°%2 manque.")
                  .arg(record.header.size())
                  .arg(position + 1));
        } else if (stages::FindWholeNumberColumn(file, column) != nullptr) {
          RequireWholeNumber(file, record, column, value);
        } else {
          LookUpAsTheStage(file, record, column, value);
        }
      }
    });
  }

  // Column names compared after upper-casing, as the stage does. The date
  // is read when its column is met, with the patient known at that point; a
  // consultation of a patient and day already written is merged into that
  // row. A Paradox row takes its owner as a number: a new row's, empty or
  // not, and a merged one's when given (a SQL server is given the owner as
  // text and may refuse the row, which the run logs and sets aside).
  void CheckConsultations() {
    const char *file = files::kConsultations;
    EachRecord(file, RecordReading::Joined, [&](const ExportRecord &record) {
      std::string code;
      std::string owner;
      std::string ownerColumn = "CODE MEDECIN";
      int32_t patient = 0;
      int32_t testedPatient = 0;
      std::optional<QDate> date;
      bool dated = false;
      ForEachWholeNumber(file, record, [&](const std::string &column, const std::string &value) {
        RequireWholeNumber(file, record, column, value);
      });
      ForEachUpperCasedValue(record, [&](const std::string &column, const std::string &name, const std::string &value) {
        if (column == stages::code_columns::kPatient) {
          patient = exportfiles::TryWholeNumber(value).value_or(0);
        } else if (column == "CODE MEDECIN") {
          owner = value;
          ownerColumn = name;
        } else if (column == "CODETITRE") {
          code = value;
        } else if (column == "DATE") {
          const std::string dateText = stages::DateText(value);
          date = stages::TryConsultationDate(dateText, sqlBase_);
          if (!date) AddDateError(file, record, name, dateText);
          testedPatient = patient;
          dated = true;
        }
      });
      if (!dated) {
        Add(ExportProblem::Severity::Warning, file, record, "DATE",
            QStringLiteral("la consultation n°%1 n'a pas de date : elle ne sera pas importée.")
                .arg(AnsiToQString(code)));
        return;
      }
      // Only a dated consultation is written, and so found by its details.
      consultations_.Add(code, record.number);
      if (!date) return;
      const bool merged = consultationDays_.count(PatientDay(testedPatient, *date)) != 0;
      if (!merged) consultationDays_.insert(PatientDay(patient, *date));
      if (!sqlBase_ && (!merged || !owner.empty())) RequireWholeNumber(file, record, ownerColumn, owner);
    });
  }

  void CheckConsultationDetails() {
    const char *file = files::kConsultationDetails;
    EachRecord(file, RecordReading::Joined, [&](const ExportRecord &record) {
      std::string code;
      std::string text;
      std::string codeColumn;
      ForEachUpperCasedValue(record, [&](const std::string &column, const std::string &name, const std::string &value) {
        if (column == "CODETITRE") {
          code = value;
          codeColumn = name;
        } else if (column == "DONNEES") {
          text = value;
        }
      });
      if (code.empty() || text.empty()) {
        Add(ExportProblem::Severity::Warning, file, record, code.empty() ? "CODETITRE" : "DONNEES",
            code.empty() ? QStringLiteral("ce détail n'a pas de code de consultation : il ne sera pas importé.")
                         : QStringLiteral("ce détail n'a pas de texte : il ne sera pas importé."));
        return;
      }
      if (consultations_.Find(code)) return;
      Add(ExportProblem::Severity::Warning, file, record, codeColumn,
          QStringLiteral("aucune consultation datée de %1 n'a le code %2 : "
                         "ce détail ne sera pas importé.")
              .arg(AnsiToQString(files::kConsultations), AnsiToQString(code)));
    });
  }

  void CheckLetters() {
    const char *file = files::kLetters;
    EachRecord(file, RecordReading::Joined, [&](const ExportRecord &record) {
      std::string documentName;
      bool named = false;
      ForEachWholeNumber(file, record, [&](const std::string &column, const std::string &value) {
        RequireWholeNumber(file, record, column, value);
      });
      ForEachValue(record, true, [&](const std::string &column, const std::string &value) {
        if (column == "DATE") {
          const std::string dateText = stages::DateText(value);
          if (stages::LetterDateEndsRun(dateText, sqlBase_)) AddDateError(file, record, column, dateText);
        } else if (column == "NOM FICHIER") {
          documentName = value;
          named = true;
        }
      });
      if (stages::FindLetterDocument(lettersFolder_, documentName).path) return;
      Add(ExportProblem::Severity::Warning, file, record, named ? "NOM FICHIER" : "",
          QStringLiteral("le document %1 n'est pas dans le dossier des "
                         "courriers %2 : ce courrier ne sera "
                         "pas importé.")
              .arg(AnsiToQString(documentName + ".RTF"), platform::PathToQString(lettersFolder_)));
    });
  }

  // A prescription is filed under the consultation its number links to in
  // the links file, read as the stage reads it: one without a link, or
  // linked to a consultation not imported, is left out. The column pass
  // stops at a code below 0, as the stage's does.
  void CheckPrescriptions() {
    const char *file = files::kPrescriptions;
    std::optional<exportfiles::PrescriptionLinks> links;
    bool linksRead = false;
    EachRecord(file, RecordReading::Joined, [&](const ExportRecord &record) {
      exportfiles::PrescriptionLink link;
      link.consultationCode = 0;
      link.patientCode = 0;
      const size_t count = std::min(record.header.size(), record.values.size());
      for (size_t i = 0; i < count && link.consultationCode >= 0 && link.patientCode >= 0; ++i) {
        if (record.values[i].empty() || record.header[i] != stages::code_columns::kPrescription) continue;
        RequireWholeNumber(file, record, record.header[i], record.values[i]);
        const std::optional<int32_t> number = exportfiles::TryWholeNumber(record.values[i]);
        if (!number) return;
        // A links file that cannot be read, or a lookup that meets a code
        // that is no number, stops the run: the links file's own check
        // tells why.
        try {
          if (!linksRead) {
            linksRead = true;
            links.emplace(platform::AddBackslash(exportFolder_) + files::kPrescriptionLinks);
          }
          if (!links) return;
          link = links->Find(*number);
        } catch (const std::exception &) {
          links.reset();
          linksLookupFails_ = true;
          return;
        }
      }
      if (link.consultationCode >= 1 && consultations_.Find(int64_t{link.consultationCode})) return;
      Add(ExportProblem::Severity::Warning, file, record, stages::code_columns::kPrescription,
          QStringLiteral("cette prescription n'est liée à aucune consultation importée (%1) : elle ne sera pas "
                         "importée.")
              .arg(AnsiToQString(files::kPrescriptionLinks)));
    });
  }

  // A lookup reads the non-empty codes of the three columns as whole
  // numbers, record after record, up to the prescription's number: the
  // first code that is no number stops the run when a lookup of the
  // prescriptions reached it (CheckPrescriptions), and only then.
  void CheckPrescriptionLinks() {
    const char *file = files::kPrescriptionLinks;
    bool badCodeMet = false;
    EachRecord(file, RecordReading::SingleLine, [&](const ExportRecord &record) {
      ForEachUpperCasedValue(record, [&](const std::string &column, const std::string &name, const std::string &value) {
        if (badCodeMet || !exportfiles::IsPrescriptionLinkCode(column)) return;
        if (exportfiles::TryWholeNumber(value)) return;
        badCodeMet = true;
        if (linksLookupFails_) RequireWholeNumber(file, record, name, value);
      });
    });
  }

  // Its records are read by the lookups of the stages' codes
  // (LookUpAsTheStage); here, what every file is read for.
  void CheckReferenceFile(const char *file) {
    EachRecord(file, RecordReading::SingleLine, [](const ExportRecord &) {});
  }

  // The label of a code looked up as its stage looks it up, when `column`
  // of `file` names a reference list: a lookup that meets a record short of
  // values there stops the run, an error of this record, told once per list.
  void LookUpAsTheStage(const char *file, const ExportRecord &record, const std::string &column,
                        const std::string &value) {
    const stages::LabelLookup *lookup = stages::FindLabelLookup(file, column);
    if (lookup == nullptr || value.empty()) return;
    const std::string referenceFile = lookup->referenceFile;
    if (failedLookups_.count(referenceFile) != 0 || wronglyEncoded_.count(referenceFile) != 0) return;
    if (lookup->positiveOnly && exportfiles::TryWholeNumber(value).value_or(0) <= 0) return;
    try {
      lookups_.LookupLabel(exportFolder_, referenceFile, lookup->column, value, stages::kLabelColumn);
    } catch (const platform::ListIndexError &error) {
      failedLookups_.insert(referenceFile);
      Add(ExportProblem::Severity::Error, file, record, column, AnsiToQString(error.what()));
    } catch (const platform::FileError &) {
      // The reference file's own reading tells why it cannot be read.
      failedLookups_.insert(referenceFile);
    }
  }

  static uint64_t PatientDay(int32_t patient, const QDate &date) {
    return (uint64_t{static_cast<uint32_t>(patient)} << 32) | static_cast<uint32_t>(date.toJulianDay());
  }

  // Calls `visit` with each value that the file's stage reads as a whole
  // number (stages/run_rules.h) and its column's name. The columns are
  // found once per file, at its first record.
  template <typename Visit>
  void ForEachWholeNumber(const char *file, const ExportRecord &record, Visit visit) {
    if (record.number == 1) {
      wholeNumberColumns_.clear();
      for (const std::string &name : record.header) {
        wholeNumberColumns_.push_back(stages::FindWholeNumberColumn(file, name));
      }
    }
    const size_t count = std::min(record.header.size(), record.values.size());
    for (size_t i = 0; i < count; ++i) {
      const stages::WholeNumberColumn *code = wholeNumberColumns_[i];
      if (code == nullptr || (record.values[i].empty() && !code->emptyRead)) continue;
      visit(record.header[i], record.values[i]);
    }
  }

  // Calls `visit` with each column's name in upper case, its name and its
  // value, for the non-empty values the record holds. The names are
  // upper-cased once per file, at its first record.
  template <typename Visit>
  void ForEachUpperCasedValue(const ExportRecord &record, Visit visit) {
    if (record.number == 1) {
      upperHeader_.clear();
      for (const std::string &name : record.header) upperHeader_.push_back(platform::UpperLocale(name));
    }
    const size_t count = std::min(record.header.size(), record.values.size());
    for (size_t i = 0; i < count; ++i) {
      if (!record.values[i].empty()) visit(upperHeader_[i], record.header[i], record.values[i]);
    }
  }

  // Calls `visit` with each column's name and value the record holds,
  // leaving out empty values when `skipEmpty`.
  template <typename Visit>
  static void ForEachValue(const ExportRecord &record, bool skipEmpty, Visit visit) {
    // The shorter of the two lists sets the end: 5 columns and 3 values give 3 visits. Neither a
    // short record nor surplus values are reported here, so a check that needs a column to exist
    // must use RequirePosition.
    const size_t count = std::min(record.header.size(), record.values.size());
    for (size_t i = 0; i < count; ++i) {
      if (skipEmpty && record.values[i].empty()) continue;
      visit(record.header[i], record.values[i]);
    }
  }

  const std::string exportFolder_;
  const std::string lettersFolder_;
  const bool sqlBase_;
  const std::string baseFolder_;
  std::optional<NearestFormTally> nearestForms_;
  const std::function<void()> yield_;
  const std::function<void(const std::string &, int64_t)> counted_;
  int64_t recordsRead_ = 0;
  // The first record of each code that may not come twice, by file.
  std::map<std::string_view, std::unordered_map<int32_t, int>> firstRecordOf_;
  ExportProblems problems_;
  // Every dated consultation by its CODETITRE, found as the run finds it.
  stages::ConsultationMap consultations_;
  // The patient and day of every consultation row written (PatientDay).
  std::unordered_set<uint64_t> consultationDays_;
  // The reference lists, looked up as the stages look them up.
  exportfiles::ReferenceLookup lookups_;
  // The reference lists whose lookup failed once: the run stops there.
  std::set<std::string> failedLookups_;
  // A prescription's lookup in the links file met a code that is no number.
  bool linksLookupFails_ = false;
  // The export files refused for their encoding.
  std::set<std::string> wronglyEncoded_;
  // The declaration of each column of the current file read as a whole
  // number, null for the others.
  std::vector<const stages::WholeNumberColumn *> wholeNumberColumns_;
  // The current file's column names in upper case.
  std::vector<std::string> upperHeader_;
};

// The run's date settings for the time of the check (its separator, and
// on a SQL server its short date format), given back after it.
class RunDateSettings {
 public:
  explicit RunDateSettings(bool sqlBase)
      : savedSeparator_(platform::DateSeparator()), savedFormat_(platform::ShortDateFormat()) {
    platform::SetDateSeparator(kRunDateSeparator);
    if (sqlBase) platform::SetShortDateFormat(stages::kSqlShortDateFormat);
  }
  ~RunDateSettings() {
    platform::SetDateSeparator(savedSeparator_);
    platform::SetShortDateFormat(savedFormat_);
  }
  RunDateSettings(const RunDateSettings &) = delete;
  RunDateSettings &operator=(const RunDateSettings &) = delete;

 private:
  char savedSeparator_;
  std::string savedFormat_;
};

}  // namespace

ExportProblems CheckExport(const std::string &exportFolder, const std::string &lettersFolder,
                           const ExportCheckOptions &options) {
  RunDateSettings dates(options.sqlBase);
  return ExportCheck(exportFolder, lettersFolder, options).Run();
}

}  // namespace app
