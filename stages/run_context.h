// The run-wide state that the run driver owns and hands to every stage.
//
// What a stage may rely on when it starts: DB1 is connected; every dataset
// below is given DB1; the lists exist (PatientCorrespondents is filled by
// the patient stage); the log and the status line are as the previous stage
// left them; IsSqlBase tells the flavour of the base. Folders come as the
// user typed them, without a trailing separator unless typed so: pass them
// through platform::AddBackslash before appending a name.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/id_values.h"
#include "engine/database.h"
#include "engine/query.h"
#include "engine/table.h"
#include "exportfiles/export_file.h"
#include "stages/consultation_map.h"
#include "stages/consultation_rows.h"
#include "stages/line_buffer.h"
#include "stages/view.h"
#include "stages/view_notifier.h"

namespace stages {

class LetterCopiesAhead;

class RunContext {
 public:
  // The datasets get the texts they carry by design (see the .cpp).
  RunContext(engine::Session& session, View& view);
  ~RunContext();
  RunContext(const RunContext&) = delete;
  RunContext& operator=(const RunContext&) = delete;

  // Points every dataset at DB1.
  void BindDatasets();

  // The status line, the log, the message boxes, the Debug box, the folders.
  View& view;

  // The export folder (Edit1), the letters folder (Edit3), the base folder
  // (Edit2), as they read now.
  std::string ExportFolder() const { return view.ExportFolder(); }
  std::string LettersFolder() const { return view.LettersFolder(); }
  std::string BaseFolder() const { return view.BaseFolder(); }

  // The destination is a SQL server rather than a folder of Paradox tables.
  bool IsSqlBase = false;
  std::string TargetDatabaseName;
  // The short date format before a SQL run replaced it by "mm/dd/yyyy".
  std::string SavedShortDateFormat;

  engine::Database DB1;
  engine::Table T;
  engine::Query Query1;
  engine::Query QryIDValues;
  engine::Query QryUpdateMotConsu;
  engine::Query QryInsertMotConsu;
  engine::Query QryT;
  engine::Query QryA;
  engine::Query QryPMT;
  engine::Query QQ;

  // The database routines' messages, shown through the view.
  ViewNotifier Notifier;
  // The identifier counters (UpdateIDValues, LireIDValues) over Query1 and
  // QryIDValues.
  database::IdValues IdValues;

  // The column names of the export file being read, and the current
  // record's values at the same positions.
  std::vector<std::string> HeaderFields;
  std::vector<std::string> RecordValues;
  // Temporary lines; cleared by whoever uses them.
  std::vector<std::string> ScratchList;
  // The base's DATA tables, after the purge.
  std::vector<std::string> TableNames;
  // The consultation map (ConsultationCodes, ConsultationIds): a source
  // consultation code and the MOTCONSU_ID of the row that holds it.
  ConsultationMap Consultations;
  // The MOTCONSU rows the consultations stage wrote, by patient and date.
  ConsultationRows ConsultationRowsWritten;
  // The correspondent codes of the patient being imported.
  std::vector<std::string> PatientCorrespondents;

  // The line buffer in which multi-line memo texts are assembled.
  LineBuffer Memo2;

  // The one export file handle: each stage opens its file on it
  // (ExportFile.emplace(path)), reads it to the end and closes it; the end
  // of the run closes the last one.
  std::optional<exportfiles::ExportFile> ExportFile;

  // The letters' documents being copied ahead of the letters stage, from
  // the purge on (letter_copies_ahead.h); released by the letters stage's
  // end, or before the run is undone.
  std::unique_ptr<LetterCopiesAhead> LetterCopies;
};

}  // namespace stages
