/*
 * Goes through an export file by file and lists the values on which a run would stop and the
 * records it would leave out. Encodings are tested first, then each check method reads its file
 * through EachRecord, which passes the values to the optional nearest-form tally, and appends to
 * one shared list of problems. Consultations have to be read before their details, because the
 * codes gathered from the former decide the warnings on the latter. CheckExport holds the run's
 * date separator in place while all this happens.
 */
#include "app/check/export_check.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "app/check/export_records.h"
#include "app/check/file_encoding.h"
#include "app/run/required_export_files.h"
#include "exportfiles/whole_number.h"
#include "platform/ansi_text.h"
#include "platform/date_settings.h"
#include "platform/files.h"
#include "stages/export_file_names.h"
#include "stages/letter_documents.h"
#include "stages/stage_steps.h"

namespace app {
namespace {

namespace files = stages::export_files;
using platform::AnsiToQString;

// The run reads its dates with '/' between day, month and year.
constexpr char kRunDateSeparator = '/';

// The reference files whose labels the stages look up by code.
constexpr const char *kReferenceFiles[] = {files::kFunctions,  files::kSituations,  files::kWaysOfLife,
                                           files::kActivities, files::kProfessions, files::kAntecedentCodes};

// Serves for a single Run: the problems are moved out at its end, while the consultation codes and
// the tally keep what they gathered.
class ExportCheck {
 public:
  ExportCheck(std::string exportFolder, std::string lettersFolder, std::optional<NearestFormTally> nearestForms)
      : exportFolder_(std::move(exportFolder)),
        lettersFolder_(std::move(lettersFolder)),
        nearestForms_(std::move(nearestForms)) {}

  ExportProblems Run() {
    for (const RequiredExportFile &file : RequiredExportFiles()) {
      const std::optional<std::string> path =
          platform::FindFileIgnoringCase(platform::AddBackslash(exportFolder_), file.name);
      // A file that is not found is passed over here; ForEachRecord reports it when its records
      // are asked for.
      if (path) CheckFileEncoding(*path, AnsiToQString(file.name), problems_);
    }
    CheckUsers();
    CheckCorrespondents();
    CheckPatients();
    CheckAntecedents();
    CheckConsultations();
    CheckConsultationDetails();
    CheckLetters();
    CheckPrescriptions();
    CheckPrescriptionLinks();
    for (const char *file : kReferenceFiles) CheckReferenceFile(file);
    // Comes last because the tally is complete only after the checks above have read their
    // records.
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
    // The tally gets all the values of a record, even those beyond the header or in columns no
    // check names, so it does not depend on where `visit` stops.
    ForEachRecord(exportFolder_, file, reading, problems_, [&](const ExportRecord &record) {
      if (nearestForms_) {
        for (const std::string &value : record.values) nearestForms_->Look(file, value);
      }
      visit(record);
    });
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

  void RequireDate(const char *file, const ExportRecord &record, const std::string &column,
                   const std::string &value) {
    // Both the test and the message use the text that DateText returns, so the message quotes what
    // was really tested rather than the raw value.
    const std::string dateText = stages::DateText(value);
    if (platform::TryTextToDate(dateText)) return;
    Add(ExportProblem::Severity::Error, file, record, column,
        QStringLiteral("'%1' n'est pas une date correcte (attendue sous la forme %2).")
            .arg(AnsiToQString(dateText), AnsiToQString(platform::ShortDateFormat())));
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
      // Walks the whole header instead of using ForEachValue, which would silently pass over the
      // columns a short record lacks; here each known column that is missing gives an error.
      for (size_t i = 0; i < record.header.size(); ++i) {
        const std::string &column = record.header[i];
        const bool code = column == "CODE MEDECIN" || column == "CODE SPECIALITE";
        if (!code && column != "NOM" && column != "PRENOM") continue;
        // RequirePosition stands first so that NOM and PRENOM are tested for presence too, and so
        // that values[i] is read only when it exists.
        if (RequirePosition(file, record, i, column) && code) {
          RequireWholeNumber(file, record, column, record.values[i]);
        }
      }
    });
  }

  void CheckCorrespondents() {
    const char *file = files::kCorrespondents;
    EachRecord(file, RecordReading::Joined, [&](const ExportRecord &record) {
      // Empty values are visited as well, so an empty code goes through the whole-number test,
      // unlike in the patients' check.
      ForEachValue(record, false, [&](const std::string &column, const std::string &value) {
        if (column == "CODE CARNET ADRESSE" || column == "CODE FONCTION") {
          RequireWholeNumber(file, record, column, value);
        }
      });
    });
  }

  // Accepts the prefix followed by exactly one digit from 1 to 6: "CODE CORRESPONDANT 6" passes,
  // "CODE CORRESPONDANT 7" fails on the digit and "CODE CORRESPONDANT 12" on the length.
  static bool IsCorrespondentColumn(const std::string &column) {
    static const std::string kPrefix = "CODE CORRESPONDANT ";
    return column.size() == kPrefix.size() + 1 && column.compare(0, kPrefix.size(), kPrefix) == 0 &&
           column.back() >= '1' && column.back() <= '6';
  }

  void CheckPatients() {
    static const std::set<std::string> kCodes = {"CODE MEDECIN PROPRIETAIRE", "CODE TYPE SITUATION",
                                                 "CODE TYPE MODE DE VIE", "CODE TYPE ACTIVITE",
                                                 "CODE TYPE PROFESSION"};
    const char *file = files::kPatients;
    // Keyed by the converted number rather than its text, so two spellings of one number count as
    // the same patient.
    std::unordered_map<int32_t, int> firstRecordOf;
    EachRecord(file, RecordReading::Joined, [&](const ExportRecord &record) {
      ForEachValue(record, true, [&](const std::string &column, const std::string &value) {
        // Only the correspondent columns let "-1" through untested; the other codes get no such
        // exception.
        if (kCodes.count(column) != 0 || (IsCorrespondentColumn(column) && value != "-1")) {
          RequireWholeNumber(file, record, column, value);
        } else if (column == "CODE PATIENT") {
          RequireWholeNumber(file, record, column, value);
          const std::optional<int32_t> code = exportfiles::TryWholeNumber(value);
          // The error has been added just above. This return leaves the visit of this one value,
          // and the record's other columns are still checked.
          if (!code) return;
          // emplace keeps the entry already there, so with patient 7 in records 3, 8 and 9, the
          // warnings on 8 and 9 both name record 3.
          const auto [first, added] = firstRecordOf.emplace(*code, record.number);
          if (!added) {
            Add(ExportProblem::Severity::Warning, file, record, column,
                QStringLiteral("le patient n°%1 est déjà celui de "
                               "l'enregistrement %2 : la base refusera "
                               "celui-ci.")
                    .arg(*code)
                    .arg(first->second));
          }
        }
      });
    });
  }

  // The second and third values, read by position whatever the record holds.
  void CheckAntecedents() {
    const char *file = files::kPatientAntecedents;
    EachRecord(file, RecordReading::Joined, [&](const ExportRecord &record) {
      for (size_t position : {size_t{1}, size_t{2}}) {
        const std::string column = position < record.header.size() ? record.header[position] : "";
        // Ends the record at the first missing position, so a record with a single value gives one
        // error and not two.
        if (!RequirePosition(file, record, position, column)) return;
        const std::string &value = record.values[position];
        // Tested before the header's length: a header that is too short matters only when a value
        // stands under the missing column. A header of 2 columns with a filled third value reports
        // column 3.
        if (value.empty()) continue;
        if (position >= record.header.size()) {
          Add(ExportProblem::Severity::Error, file, record, column,
              QStringLiteral("l'en-tête n'a que %1 colonne(s), "
                             "la colonne n°%2 manque.")
                  .arg(record.header.size())
                  .arg(position + 1));
        } else if (column == "CODE PATIENT") {
          RequireWholeNumber(file, record, column, value);
        }
      }
    });
  }

  // Column names compared after upper-casing, as the stage does.
  void CheckConsultations() {
    const char *file = files::kConsultations;
    EachRecord(file, RecordReading::Joined, [&](const ExportRecord &record) {
      std::string code;
      bool dated = false;
      ForEachValue(record, true, [&](const std::string &name, const std::string &value) {
        // The upper-cased name serves only for comparing; problems show the column as the header
        // spells it.
        const std::string column = platform::UpperLocale(name);
        if (column == "CODE PATIENT" || column == "CODE MEDECIN") {
          RequireWholeNumber(file, record, name, value);
        } else if (column == "CODETITRE") {
          code = value;
        } else if (column == "DATE") {
          RequireDate(file, record, name, value);
          // Set even when RequireDate has just reported the date, so a bad date does not bring
          // further warnings on the details. An empty date is never visited and leaves the
          // consultation undated.
          dated = true;
        }
      });
      // Only a dated consultation is written, and so found by its details.
      if (dated) consultationCodes_.insert(code);
    });
  }

  void CheckConsultationDetails() {
    const char *file = files::kConsultationDetails;
    EachRecord(file, RecordReading::Joined, [&](const ExportRecord &record) {
      std::string code;
      std::string text;
      std::string codeColumn;
      ForEachValue(record, true, [&](const std::string &name, const std::string &value) {
        const std::string column = platform::UpperLocale(name);
        if (column == "CODETITRE") {
          code = value;
          codeColumn = name;
        } else if (column == "DONNEES") {
          text = value;
        }
      });
      // A detail without a code or a text gives no warning. Codes are matched as text, so "12"
      // does not find "012". The test for an empty code also keeps out the empty entry that a
      // dated consultation without a code adds to the set.
      if (code.empty() || text.empty() || consultationCodes_.count(code) != 0) return;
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
      // Stays false when the column is absent or its value empty; the warning then names no
      // column, since none holds the value at fault.
      bool named = false;
      ForEachValue(record, true, [&](const std::string &column, const std::string &value) {
        if (column == "CODE PATIENT") {
          RequireWholeNumber(file, record, column, value);
        } else if (column == "DATE") {
          RequireDate(file, record, column, value);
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
              .arg(AnsiToQString(documentName + ".RTF"), AnsiToQString(lettersFolder_)));
    });
  }

  void CheckPrescriptions() {
    const char *file = files::kPrescriptions;
    EachRecord(file, RecordReading::Joined, [&](const ExportRecord &record) {
      ForEachValue(record, true, [&](const std::string &column, const std::string &value) {
        if (column == "CODE ORDONNANCE") RequireWholeNumber(file, record, column, value);
      });
    });
  }

  // Every non-empty code of the three columns is read as a whole number
  // when prescriptions are looked up.
  void CheckPrescriptionLinks() {
    const char *file = files::kPrescriptionLinks;
    // Nothing is joined here, so each physical line counts as a record and a short line is checked
    // for the codes it does hold.
    EachRecord(file, RecordReading::SingleLine, [&](const ExportRecord &record) {
      ForEachValue(record, true, [&](const std::string &name, const std::string &value) {
        const std::string column = platform::UpperLocale(name);
        if (column == "CODE PATIENT" || column == "CODE CONSULTATION" || column == "CODE ORDONNANCE") {
          RequireWholeNumber(file, record, name, value);
        }
      });
    });
  }

  // A lookup that meets a record shorter than the header stops the run.
  void CheckReferenceFile(const char *file) {
    EachRecord(file, RecordReading::SingleLine, [&](const ExportRecord &record) {
      // An empty header also returns here, since no size is below 0; the next line can therefore
      // take the last column without underflow.
      if (record.values.size() >= record.header.size()) return;
      // Called for the error it adds, as the position is known to be missing. It names the last
      // column even when several are lacking: 1 value under 3 columns reports column 3.
      RequirePosition(file, record, record.header.size() - 1, record.header.back());
    });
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
  std::optional<NearestFormTally> nearestForms_;
  ExportProblems problems_;
  // The CODETITRE of every dated consultation.
  std::unordered_set<std::string> consultationCodes_;
};

// The run's date separator for the time of the check, the settings given
// back after it.
class RunDateSettings {
 public:
  // The initializer saves the old separator before the body replaces it. Copying is forbidden
  // because each copy would restore the separator again when destroyed.
  RunDateSettings() : saved_(platform::DateSeparator()) { platform::SetDateSeparator(kRunDateSeparator); }
  ~RunDateSettings() { platform::SetDateSeparator(saved_); }
  RunDateSettings(const RunDateSettings &) = delete;
  RunDateSettings &operator=(const RunDateSettings &) = delete;

 private:
  char saved_;
};

}  // namespace

ExportProblems CheckExport(const std::string &exportFolder, const std::string &lettersFolder,
                           std::optional<NearestFormTally> nearestForms) {
  // Has to be a named local: it is destroyed only after the return expression is evaluated, so the
  // whole of Run sees the run's separator, and the old one comes back even if Run throws.
  RunDateSettings dates;
  return ExportCheck(exportFolder, lettersFolder, std::move(nearestForms)).Run();
}

}  // namespace app
