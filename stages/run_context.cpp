/*
 * Sets up the state the stages share: the constructor gives the queries their fixed SQL, and
 * BindDatasets then attaches the datasets to DB1, which has to happen before one is opened.
 */
#include "stages/run_context.h"

#include "stages/letter_copies_ahead.h"

namespace stages {

// IdValues takes Query1, QryIDValues and Notifier, so the class must keep declaring them before
// it.
RunContext::RunContext(engine::Session& session, View& runView)
    : view(runView), DB1(session), Notifier(runView), IdValues(Query1, QryIDValues, Notifier) {
  QryUpdateMotConsu.SetSql(std::vector<std::string>{"UPDATE MOTCONSU SET ", "MEDECINS_ID=:medecinsID,",
                            "MOTIF_DE_CONSULTATION=:motif", "WHERE MOTCONSU_ID=:motconsu_id"});
  QryInsertMotConsu.SetSql(std::vector<std::string>{
      "INSERT INTO MOTCONSU ",
       "(MOTCONSU_ID, PATIENTS_ID, DATE_CONSULTATION, MEDECINS_ID,  MOTIF_DE_CONSULTATION)",
       "VALUES (:id, :patientsID, :dateConsultation, :medecinsID, :motif)"});
  QryA.SetSql(std::string("SELECT * FROM ANTECED"));
  QryPMT.SetSql(std::string("SELECT * FROM PATMEDTR"));
  QQ.SetSql(std::vector<std::string>{"select DATE_CONSULTATION from MOTCONSU", "Where MOTCONSU_ID = :ConsID"});
  QQ.ParamByName("ConsID") = engine::Value::Integer(1);
}

// Defined here because the unique_ptr needs LetterCopiesAhead complete, and the header only
// declares it.
RunContext::~RunContext() = default;

void RunContext::BindDatasets() {
  for (engine::Dataset* dataset : std::initializer_list<engine::Dataset*>{
           &T, &QQ, &Query1, &QryIDValues, &QryUpdateMotConsu, &QryInsertMotConsu, &QryPMT,
           &QryA, &QryT}) {
    dataset->SetDatabase(&DB1);
  }
}

}  // namespace stages
