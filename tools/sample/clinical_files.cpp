// Consultations, their details, the prescriptions and their links to
// consultations.
#include <set>
#include <utility>

#include "tools/sample/export_writer.h"
#include "tools/sample/sample_export.h"
#include "tools/sample/sample_files.h"
#include "tools/sample/sample_text.h"

namespace sample {
namespace {

// Closes the file before filling in the manifest: Close raises when the file cannot be written
// completely, so a failed file leaves no record count behind. Each writer calls it after its last
// EndRecord.
void Finish(SampleFileContext& context, ExportWriter& out, const char* fileName) {
  out.Close();
  context.manifest.records[fileName] = out.Records();
}

}  // namespace

void WriteConsultations(SampleFileContext& context) {
  const char* fileName = "CON CONSULTATION.txt";
  const Vocabulary& words = SampleVocabulary();
  // The generator is local and seeded from the sample's seed and this file's name, so draws added
  // or removed here do not shift the values in the other files.
  RandomSource rng(context.seed, StreamId(fileName));
  ExportWriter out(context.exportFolder + fileName);
  // CODE PATIENT stands before DATE: the import tests for an earlier
  // consultation of the patient on that date as soon as it reads the date.
  out.Header({"CODETITRE", "CODE PATIENT", "CODE MEDECIN", "DATE", "CODE TYPE CONSULTATION", "DONNEES",
              "DATE MODIFICATION"});
  for (const SampleConsultation& c : context.practice.consultations) {
    out.Number(c.code).Number(c.patient).Number(c.owner);
    // About one row in a hundred carries a date without a time, so whatever reads this file has to
    // accept both forms.
    out.Raw(rng.Chance(1) ? DateText(QDate::fromJulianDay(c.day)) : DateTimeText(c.day, c.minute));
    out.Number(rng.Between(1, 4));
    out.Text(rng.Chance(3) ? "" : Phrases(rng, words.consultationPhrases, 1, 5, 40));
    // The modification falls 0 to 29 days after the consultation; minutes 480 to 1200 of the day
    // are 08:00 to 20:00.
    out.Raw(DateTimeText(c.day + rng.Below(30), rng.Between(480, 1200))).EndRecord();
  }
  Finish(context, out, fileName);
  // Merged consultations have rows in the file but are not expected as consultations of their own:
  // 100 rows with 3 merged give 97 and 3.
  context.manifest.expected["Consultations"] = out.Records() - context.practice.mergedConsultations;
  context.manifest.expected["ConsultationsMerged"] = context.practice.mergedConsultations;
}

void WriteConsultationDetails(SampleFileContext& context) {
  const char* fileName = "CON SOUS CONSULTATION.txt";
  const Vocabulary& words = SampleVocabulary();
  RandomSource rng(context.seed, StreamId(fileName));
  ExportWriter out(context.exportFolder + fileName);
  out.Header({"CODE SOUS CONSULTATION", "CODETITRE", "CODE TYPE SOUS CONSULTATION", "DONNEES", "ORDRE"});
  const std::vector<int>& missing = context.practice.missingConsultationCodes;
  int64_t code = 0, written = 0, empty = 0, orphans = 0;
  for (const SampleConsultation& c : context.practice.consultations) {
    // Must be taken before the loop below, which advances the code. It makes the first
    // consultation add an orphan detail whenever there is a missing code to use, so even a tiny
    // sample holds one.
    const bool first = code == 0;
    int details = rng.Below(5);
    for (int order = 1; order <= details; ++order) {
      bool withText = !rng.Chance(1);
      out.Number(++code).Number(c.code).Number(rng.Between(1, 8));
      out.Text(withText ? Phrases(rng, words.detailPhrases, 1, 4, 30) : "").Number(order).EndRecord();
      // A detail without text still takes a code and a row, but is counted apart. Together,
      // written, empty and orphans add up to the rows of the file.
      ++(withText ? written : empty);
    }
    // Now and then a detail whose consultation was deleted at the source.
    if (!missing.empty() && (first || rng.Chance(0.5))) {
      out.Number(++code).Number(rng.Pick(missing)).Number(1);
      out.Text(rng.Pick(words.detailPhrases)).Number(1).EndRecord();
      ++orphans;
    }
  }
  // Runs after the main loop, so the codes simply continue. ORDRE restarts at 1 and can repeat
  // values that the first consultation's ordinary details already use.
  if (context.longHistories && !context.practice.consultations.empty()) {
    // Drawn apart, so that the rest of the file stays as without them.
    RandomSource extra(context.seed, StreamId("long history of details"));
    const auto& consultation = context.practice.consultations.front();
    for (int order = 1; order <= kLongHistoryDetails; ++order) {
      out.Number(++code).Number(consultation.code).Number(extra.Between(1, 8));
      out.Text(Phrases(extra, words.detailPhrases, 1, 4, 30)).Number(order).EndRecord();
      ++written;
    }
  }
  Finish(context, out, fileName);
  context.manifest.expected["ConsultationDetails"] = written;
  context.manifest.expected["ConsultationDetailsEmpty"] = empty;
  context.manifest.expected["ConsultationDetailsMissingConsultation"] = orphans;
}

void WritePrescriptions(SampleFileContext& context) {
  const char* fileName = "ORD PRESCRIPTION.txt";
  const Vocabulary& words = SampleVocabulary();
  RandomSource rng(context.seed, StreamId(fileName));
  ExportWriter out(context.exportFolder + fileName);
  out.Header({"CODE PRESCRIPTION", "CODE ORDONNANCE", "NOM", "POSO", "REMARQUE", "ORDRE"});
  int64_t code = 0, imported = 0, unlinked = 0, orphans = 0;
  std::set<std::pair<int, int>> rows;  // (patient, consultation day) of the imported items
  for (const SamplePrescription& p : context.practice.prescriptions) {
    // Null when the practice holds no consultation with that code. The result counts only for
    // linked prescriptions, since the test below looks at the link first.
    const SampleConsultation* consultation = context.practice.Consultation(p.consultationCode);
    for (int order = 1; order <= p.items; ++order) {
      std::string dosage;
      if (!rng.Chance(5)) {
        dosage = rng.Pick(words.dosages);
        // The line break lies inside the quoted field, so such a record spans two physical lines.
        if (rng.Chance(20)) dosage += "\r\n" + rng.Pick(words.dosageFollowUps);
      }
      out.Number(++code).Number(p.number).Text(rng.Pick(words.drugs)).Text(dosage);
      out.Text(rng.Chance(20) ? rng.Pick(words.remarks) : "").Number(order).EndRecord();
      // Each item falls in one case, and all items of a prescription in the same one: a linked
      // prescription of 3 items whose consultation is missing adds 3 to the orphans and nothing
      // elsewhere.
      if (!p.linked) {
        ++unlinked;
      } else if (consultation == nullptr) {
        ++orphans;
      } else {
        ++imported;
        // The set merges items of the same patient and day: two linked prescriptions of 2 items
        // each, on one day, give 4 imported items but one row.
        rows.insert({p.patient, consultation->day});
      }
    }
  }
  Finish(context, out, fileName);
  context.manifest.expected["PrescriptionItems"] = imported;
  context.manifest.expected["PrescriptionItemsUnlinked"] = unlinked;
  context.manifest.expected["PrescriptionItemsMissingConsultation"] = orphans;
  context.manifest.expected["PrescriptionRows"] = static_cast<int64_t>(rows.size());
}

void WritePrescriptionLinks(SampleFileContext& context) {
  const char* fileName = "LIN LIENS CONSULTATION.txt";
  RandomSource rng(context.seed, StreamId(fileName));
  ExportWriter out(context.exportFolder + fileName);
  // Read one physical line per record; the patient and the consultation
  // stand before the prescription number, which ends the search.
  out.Header({"CODE LIEN", "CODE PATIENT", "CODE CONSULTATION", "CODE ORDONNANCE", "CODE MEDECIN"});
  int64_t code = 0;
  for (const SamplePrescription& p : context.practice.prescriptions) {
    // Leaving out the link row is what makes a prescription unlinked; WritePrescriptions counts by
    // the same flag, so the two must agree.
    if (!p.linked) continue;
    const SampleConsultation* consultation = context.practice.Consultation(p.consultationCode);
    // A link to a missing consultation is still written and counted. It has no owner to copy, so
    // it takes the first user, which requires the practice to have at least one.
    int owner = consultation != nullptr ? consultation->owner : context.practice.users.front().code;
    // Steps of 1 or 2 keep the codes rising but leave gaps: steps 2, 1, 2 give codes 2, 3, 5.
    code += rng.Between(1, 2);
    out.Number(code).Number(p.patient).Number(p.consultationCode).Number(p.number).Number(owner).EndRecord();
  }
  Finish(context, out, fileName);
  context.manifest.expected["PrescriptionLinks"] = out.Records();
}

}  // namespace sample
