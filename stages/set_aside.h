// Why a record gives no row of its own, as the stages tell the run's
// account (view.h, View::RecordSetAside).
//
// Each reason has a key that stays the same from one version to the next
// (scripts read it in the run's summary) and the French text the account
// and the report show. The base's own message of a refusal goes with the
// record, beside the reason.
#pragma once

#include <string>

namespace stages {

// What became of a record that gives no row of its own, for the run's
// account, which keeps them apart.
enum class RecordFate {
  Merged,   // joined to a row written before it (a consultation of the same day)
  Skipped,  // left out by the stage's rules (no date, nothing to attach it to)
  Refused,  // the base refused what it was to write
};

struct SetAsideReason {
  const char* key;   // "detail_consultation_missing"
  const char* text;  // UTF-8; the account converts it
};

namespace set_aside {
inline constexpr SetAsideReason kRefusedByBase{"refused_by_base", "refusé par la base"};
inline constexpr SetAsideReason kSameDayConsultation{"same_day_consultation",
                                                     "consultation du même patient le même jour"};
inline constexpr SetAsideReason kConsultationWithoutDate{"consultation_without_date", "consultation sans date"};
inline constexpr SetAsideReason kDetailWithoutConsultation{"detail_without_consultation",
                                                           "détail sans code de consultation"};
inline constexpr SetAsideReason kEmptyDetail{"empty_detail", "détail sans texte"};
inline constexpr SetAsideReason kDetailConsultationMissing{"detail_consultation_missing",
                                                           "détail d'une consultation non importée"};
inline constexpr SetAsideReason kEmptyAntecedent{"empty_antecedent", "antécédent sans patient ou sans libellé"};
inline constexpr SetAsideReason kAntecedentPatientMissing{"antecedent_patient_missing",
                                                          "antécédent d'un patient non importé"};
inline constexpr SetAsideReason kLetterDocumentMissing{"letter_document_missing", "document du courrier introuvable"};
inline constexpr SetAsideReason kPrescriptionUnlinked{"prescription_unlinked",
                                                      "prescription sans lien vers une consultation"};
inline constexpr SetAsideReason kPrescriptionConsultationMissing{"prescription_consultation_missing",
                                                                 "prescription d'une consultation non importée"};
}  // namespace set_aside

// One record set aside: what became of it, why, and its source code as the
// export gives it (empty when it has none). `detail`: the base's message of
// a refused row, the document a letter lacks.
struct SetAside {
  RecordFate fate;
  const SetAsideReason& reason;
  std::string code;
  std::string detail;
};

}  // namespace stages
