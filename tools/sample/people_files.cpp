// Users, correspondents, patients and the patients' antecedents.
#include <cstdio>

#include "platform/ansi_text.h"
#include "tools/sample/export_writer.h"
#include "tools/sample/sample_export.h"
#include "tools/sample/sample_files.h"
#include "tools/sample/sample_text.h"

namespace sample {
namespace {

// Held as Julian day numbers so that a date can be drawn as a plain integer: the bounds are
// 2449720 and 2460665.
const int kFirstCreationDay = QDate(1995, 1, 2).toJulianDay();
const int kLastCreationDay = QDate(2024, 12, 20).toJulianDay();

// Gives a time from 08:00 (minute 480) to 19:00 (minute 1140). It ignores the other dates of the
// record, so an antecedent may be entered before the day it is said to begin.
std::string CreationDate(RandomSource& rng) {
  return DateTimeText(rng.Between(kFirstCreationDay, kLastCreationDay), rng.Between(480, 1140));
}

std::string StreetAddress(RandomSource& rng, const Vocabulary& words, double secondLinePercent) {
  std::string address = std::to_string(rng.Between(1, 180)) + " " + rng.Pick(words.streets);
  // The second line is joined with CR LF, the only line break ExportWriter::Text accepts, and
  // makes the record span two physical lines.
  if (rng.Chance(secondLinePercent)) address += "\r\n" + rng.Pick(words.addressComplements);
  return address;
}

// Takes one byte of each name, which is a whole letter in a single-byte code page. "Paul" and
// "MARTIN" give "PM"; an empty name adds nothing, and a compound first name adds only its first
// letter.
std::string Initials(const std::string& first, const std::string& last) {
  std::string initials;
  if (!first.empty()) initials += platform::UpperLocale(first.substr(0, 1));
  if (!last.empty()) initials += platform::UpperLocale(last.substr(0, 1));
  return initials;
}

// The count goes in under the file's name, and only after a successful Close. The writers add
// their expected totals afterwards, so a failed file gets none of those either.
void Finish(SampleFileContext& context, ExportWriter& out, const char* fileName) {
  out.Close();
  context.manifest.records[fileName] = out.Records();
}

// Fifteen digits: sex, year, month, department, commune, order, then the key
// (97 minus the first thirteen modulo 97).
std::string SocialSecurityNumber(RandomSource& rng, const SamplePatient& p) {
  // Needs a valid birth date, which the caller checks, because year and month go into the number.
  // The fixed widths give thirteen digits: a woman born in June 1984, department 69, commune 12,
  // order 45 gives 2840669012045.
  const char* departments[] = {"69", "38", "42", "01"};
  char digits[32];
  std::snprintf(digits, sizeof digits, "%d%02d%02d%s%03d%03d", p.female ? 2 : 1, p.birth.year() % 100,
                p.birth.month(), departments[rng.Below(4)], rng.Between(1, 399), rng.Between(1, 999));
  // Thirteen digits do not fit a 32-bit int, hence stoll. 2840669012045 modulo 97 is 83, so the
  // key is 14. A remainder of 0 gives 97, so the key stays between 1 and 97 and fits two digits.
  int key = 97 - static_cast<int>(std::stoll(digits) % 97);
  char number[64];
  // Half of the numbers are written without blanks and half in groups, as in "2 84 06 69 012 045
  // 14"; both forms hold the same fifteen digits.
  if (rng.Chance(50)) {
    std::snprintf(number, sizeof number, "%s%02d", digits, key);
  } else {
    std::string d(digits);
    std::snprintf(number, sizeof number, "%s %s %s %s %s %s %02d", d.substr(0, 1).c_str(),
                  d.substr(1, 2).c_str(), d.substr(3, 2).c_str(), d.substr(5, 2).c_str(),
                  d.substr(7, 3).c_str(), d.substr(10, 3).c_str(), key);
  }
  return number;
}

int Civility(RandomSource& rng, const SamplePatient& p, bool unmapped) {
  // The draw stands before the flag, so it is made for forced patients too. This return comes
  // ahead of the age and sex rules and overrides them.
  if (rng.Chance(0.5) || unmapped) return 7;  // a code of the source that the import does not map
  // A birth year from 2010 on gives 4 for either sex. A patient without a valid birth date goes on
  // to the rules by sex below.
  if (p.birth.isValid() && p.birth.year() > 2009) return 4;
  if (!p.female) return rng.Chance(1) ? 5 : 1;
  return rng.Chance(20) ? 3 : 2;
}

void CountUnknown(SampleManifest& manifest, const char* referenceFile, bool unknown) {
  // Adding 0 for a known code still creates the entry, so a file whose codes were all known is
  // listed with 0 instead of being absent.
  manifest.expected[std::string("UnknownCodes.") + referenceFile] += unknown ? 1 : 0;
}

// CODE CORRESPONDANT 1 to 6: a correspondent code, or "-1" or nothing for none.
int WriteCorrespondentCodes(RandomSource& rng, ExportWriter& out, const std::vector<int>& codes) {
  // One chance per column, drawn independently: a later column can be filled while an earlier one
  // is not, and the same correspondent can come up twice, which counts as two links. The list of
  // codes must not be empty.
  const double namedPercent[6] = {85, 40, 15, 4, 2, 1};
  int links = 0;
  for (double percent : namedPercent) {
    if (rng.Chance(percent)) {
      out.Number(rng.Pick(codes));
      ++links;
    } else if (rng.Chance(70)) {
      out.Number(-1);
    } else {
      out.Empty();
    }
  }
  return links;
}

// CODE PATIENT to DATE NAISSANCE. `index` puts the faults a sample always
// holds on fixed patients: civility 7, no sex.
void WritePatientIdentity(RandomSource& rng, ExportWriter& out, const SamplePatient& p, size_t index) {
  const Vocabulary& words = SampleVocabulary();
  int civility = Civility(rng, p, index == 6);
  char fileNumber[16];
  // Pads the code to seven digits: 42 becomes "D0000042". About one patient in ten gets an empty
  // file number instead.
  std::snprintf(fileNumber, sizeof fileNumber, "D%07d", p.code);
  out.Number(p.code).Text(rng.Chance(90) ? fileNumber : "").Number(civility).Text(p.nom).Text(p.prenom);
  // Only women with civility 2 can get a birth name. The last draw is skipped for the others, so a
  // change to Civility also shifts the later values of this file.
  bool married = p.female && civility == 2 && rng.Chance(60);
  out.Text(married ? platform::UpperLocale(rng.Pick(words.surnames)) : "");
  // Only the exported column is left empty; the patient's sex still decides the civility and the
  // social security number.
  if (rng.Chance(0.5) || index == 7) {
    out.Empty();
  } else {
    out.Number(p.female ? 2 : 1);
  }
  out.Raw(p.birth.isValid() ? DateTimeText(p.birth, 0) : "");
}

// ADRESSE to EMAIL.
void WritePatientContact(RandomSource& rng, ExportWriter& out, const SamplePatient& p) {
  const Vocabulary& words = SampleVocabulary();
  // Picked once, so that the postal code and the town written below belong together.
  const City& city = rng.Pick(words.cities);
  out.Text(StreetAddress(rng, words, 20)).Text(city.postalCode).Text(city.name);
  // The four numbers go to home, office, other and fax, in the order of the header. Fields are
  // placed by position alone, so an absent number must still write an empty one.
  out.Text(rng.Chance(80) ? PhoneNumber(rng, "04") : "");
  out.Text(rng.Chance(30) ? PhoneNumber(rng, "04") : "");
  // The prefix is drawn only when there is a number: about 42 percent of patients get "06", 18
  // percent "07" and 40 percent nothing.
  out.Text(rng.Chance(60) ? PhoneNumber(rng, rng.Chance(70) ? "06" : "07") : "");
  out.Text(rng.Chance(5) ? PhoneNumber(rng, "04") : "");
  out.Text(rng.Chance(15) ? "patient" + std::to_string(p.code) + "@exemple.fr" : "");
}

// NUMERO SECURITE SOCIAL to ASS COMMENTAIRE: the number, and for some
// patients the insured person they depend on.
void WritePatientInsurance(RandomSource& rng, ExportWriter& out, const SamplePatient& p) {
  const Vocabulary& words = SampleVocabulary();
  // The validity test comes first because SocialSecurityNumber builds on the birth year and month.
  out.Text(p.birth.isValid() && rng.Chance(95) ? SocialSecurityNumber(rng, p) : "");
  out.Text(rng.Chance(5) ? Phrases(rng, words.socialSecurityComments, 1, 2, 40) : "");
  if (rng.Chance(15)) {
    bool insuredFemale = rng.Chance(50);
    out.Text(platform::UpperLocale(rng.Pick(words.surnames)));
    out.Text(rng.Pick(insuredFemale ? words.femaleFirstNames : words.maleFirstNames));
    // Birth years run from 1940 to 1989. Days stop at 28 so that the date exists in whichever
    // month is drawn, February included.
    out.Raw(DateText(QDate(1940 + rng.Below(50), rng.Between(1, 12), rng.Between(1, 28))));
  } else {
    // Three empty fields stand for name, first name and birth date, so the columns after them keep
    // their place.
    out.Empty().Empty().Empty();
  }
  out.Text(rng.Chance(3) ? rng.Pick(words.insuredComments) : "");
}

// CODE TYPE SITUATION, MODE DE VIE, ACTIVITE and PROFESSION; patients 2 to 5
// use the code their reference file lacks.
void WritePatientReferenceCodes(RandomSource& rng, ExportWriter& out, SampleManifest& manifest, size_t index) {
  const Vocabulary& words = SampleVocabulary();
  // The rows follow the order of the four columns in the patient header. The third value is the
  // percentage of patients without a code, and the loop bound must match the number of rows.
  const struct {
    const ReferenceList& list;
    const char* file;
    double nonePercent;
  } codes[] = {{words.situations, "REF TYPE SITUATION.txt", 40},
               {words.waysOfLife, "REF TYPE MODE DE VIE.txt", 50},
               {words.activities, "REF TYPE ACTIVITE.txt", 40},
               {words.professions, "REF TYPE PROFESSION.txt", 30}};
  for (size_t k = 0; k < 4; ++k) {
    bool unknown = false;
    // The index counts from 0 and each list is forced for a different patient: index 2 for
    // situations (k = 0), up to index 5 for professions (k = 3). The flag starts at false for each
    // column, so one unknown code is not counted twice.
    out.Number(ReferenceCode(rng, codes[k].list, codes[k].nonePercent, 1, unknown, index == k + 2));
    CountUnknown(manifest, codes[k].file, unknown);
  }
}

}  // namespace

void WriteUsers(SampleFileContext& context) {
  const char* fileName = "GLB MEDECIN.txt";
  RandomSource rng(context.seed, StreamId(fileName));
  ExportWriter out(context.exportFolder + fileName);
  // Read one physical line per record: no value here spans lines.
  out.Header({"CODE MEDECIN", "NOM", "PRENOM", "INITIALES", "CODE SPECIALITE", "NUMERO ADELI", "ACTIF"});
  for (const SampleUser& u : context.practice.users) {
    out.Number(u.code).Text(u.nom).Text(u.prenom).Text(Initials(u.prenom, u.nom)).Number(u.speciality);
    // Adding 1000000 to a draw below 9000000 keeps seven digits, so with "69" in front the number
    // has nine.
    out.Raw("69" + std::to_string(1000000 + rng.Below(9000000))).Number(1).EndRecord();
  }
  Finish(context, out, fileName);
  context.manifest.expected["Users"] = out.Records();
}

void WriteCorrespondents(SampleFileContext& context) {
  const char* fileName = "ADR CARNET ADRESSE.txt";
  const Vocabulary& words = SampleVocabulary();
  RandomSource rng(context.seed, StreamId(fileName));
  ExportWriter out(context.exportFolder + fileName);
  out.Header({"CODE CARNET ADRESSE", "CODE TYPE CIVILITE", "NOM", "PRENOM", "CODE FONCTION", "RUE",
              "CODE POSTAL", "VILLE", "ETAT", "TELEPHONE PERSONNEL", "TELEPHONE PROFESSIONNEL", "FAX",
              "EMAIL", "COMMENTAIRE", "DATE CREATION"});
  // The patients' correspondent columns are drawn from this same list, so each code they name has
  // a row here.
  const std::vector<int>& codes = context.practice.correspondentCodes;
  for (size_t i = 0; i < codes.size(); ++i) {
    const int code = codes[i];
    bool female = rng.Chance(45);
    std::string nom = platform::UpperLocale(rng.Pick(words.surnames));
    // The third correspondent is forced, so a list of at least three holds such a name whatever
    // the seed. The draw comes first and is made for that one too.
    if (rng.Chance(3) || i == 2) nom = " " + nom + " ";  // typed with blanks around it
    bool unknown = false;
    int function = ReferenceCode(rng, words.functions, 10, 2, unknown, i == 1);
    CountUnknown(context.manifest, "REF FONCTION.txt", unknown);
    const City& city = rng.Pick(words.cities);
    out.Number(code).Number(female ? 2 : 1).Text(nom);
    out.Text(rng.Pick(female ? words.femaleFirstNames : words.maleFirstNames)).Number(function);
    out.Text(StreetAddress(rng, words, 20)).Text(city.postalCode).Text(city.name);
    // Works out at about 90 percent "France", 5 percent "Suisse" and 5 percent empty.
    out.Text(rng.Chance(90) ? "France" : rng.Chance(50) ? "Suisse" : "");
    out.Text(rng.Chance(30) ? PhoneNumber(rng, "04") : "");
    out.Text(rng.Chance(90) ? PhoneNumber(rng, "04") : "");
    out.Text(rng.Chance(40) ? PhoneNumber(rng, "04") : "");
    out.Text(rng.Chance(20) ? "cabinet" + std::to_string(code) + "@exemple.fr" : "");
    out.Text(rng.Chance(5) ? Phrases(rng, words.letterSentences, 1, 2, 50) : "");
    out.Raw(CreationDate(rng)).EndRecord();
  }
  Finish(context, out, fileName);
  context.manifest.expected["Correspondents"] = out.Records();
}

void WritePatients(SampleFileContext& context) {
  const char* fileName = "GLB PATIENT.txt";
  RandomSource rng(context.seed, StreamId(fileName));
  ExportWriter out(context.exportFolder + fileName);
  out.Header({"CODE PATIENT", "NUMERO DOSSIER", "CODE TYPE CIVILITE", "NOM", "PRENOM",
              "NOM DE NAISSANCE", "CODE TYPE SEXE", "DATE NAISSANCE", "ADRESSE", "CODE POSTAL", "VILLE",
              "TEL DOMICILE", "TEL BUREAU", "TEL AUTRE", "FAX", "EMAIL", "NUMERO SECURITE SOCIAL",
              "COMMENTAIRE SECURITE SOCIALE", "ASSURE NOM", "ASSURE PRENOM", "ASSURE DN",
              "ASS COMMENTAIRE", "CODE TYPE SITUATION", "CODE TYPE MODE DE VIE", "CODE TYPE ACTIVITE",
              "CODE TYPE PROFESSION", "CODE MEDECIN PROPRIETAIRE", "CODE CORRESPONDANT 1",
              "CODE CORRESPONDANT 2", "CODE CORRESPONDANT 3", "CODE CORRESPONDANT 4",
              "CODE CORRESPONDANT 5", "CODE CORRESPONDANT 6", "DATE CREATION"});
  int64_t links = 0;
  for (size_t i = 0; i < context.practice.patients.size(); ++i) {
    const SamplePatient& p = context.practice.patients[i];
    // The helpers share one generator and write the columns from left to right: 8, 8, 6 and 4
    // fields, then the owner, six correspondents and the creation date, 34 in all. Reordering the
    // calls would put values under the wrong headings.
    WritePatientIdentity(rng, out, p, i);
    WritePatientContact(rng, out, p);
    WritePatientInsurance(rng, out, p);
    WritePatientReferenceCodes(rng, out, context.manifest, i);
    out.Number(p.owner);
    links += WriteCorrespondentCodes(rng, out, context.practice.correspondentCodes);
    out.Raw(CreationDate(rng)).EndRecord();
  }
  Finish(context, out, fileName);
  context.manifest.expected["Patients"] = out.Records();
  context.manifest.expected["PatientCorrespondentLinks"] = links;
}

void WritePatientAntecedents(SampleFileContext& context) {
  const char* fileName = "ANT ANTECEDENT PATIENT.txt";
  const Vocabulary& words = SampleVocabulary();
  RandomSource rng(context.seed, StreamId(fileName));
  ExportWriter out(context.exportFolder + fileName);
  // The import reads the second and third columns by position.
  out.Header({"CODE ANTECEDENT PATIENT", "CODE PATIENT", "CODE ANTECEDENT", "DATE DEBUT",
              "COMMENTAIRE", "DATE SAISIE"});
  int64_t code = 0;
  for (const SamplePatient& p : context.practice.patients) {
    // The number of antecedents, 0 to 4, is drawn once, when the loop starts.
    for (int i = rng.Below(5); i > 0; --i) {
      bool unknown = false;
      // The code is still 0 only for the first row written, so that row gets the unknown
      // antecedent, whichever patient it belongs to.
      int antecedent = ReferenceCode(rng, words.antecedents, 0, 1, unknown, code == 0);
      CountUnknown(context.manifest, "ANT ANTECEDENT.txt", unknown);
      out.Number(++code).Number(p.code).Number(antecedent);
      // An antecedent does not begin before the patient's birth; without a valid birth date, the
      // earliest creation day serves as the lower bound.
      const int since = p.birth.isValid() ? static_cast<int>(p.birth.toJulianDay()) : kFirstCreationDay;
      out.Raw(rng.Chance(50) ? DateTimeText(rng.Between(since, kLastCreationDay), 0) : "");
      out.Text(rng.Chance(10) ? Phrases(rng, words.antecedentComments, 1, 2, 20) : "");
      out.Raw(CreationDate(rng)).EndRecord();
    }
  }
  if (context.longHistories && !context.practice.patients.empty()) {
    // Drawn apart, so that the rest of the file stays as without them.
    RandomSource extra(context.seed, StreamId("long history of antecedents"));
    const int patientCode = context.practice.patients.front().code;
    for (int i = 0; i < kLongHistoryAntecedents; ++i) {
      out.Number(++code).Number(patientCode);
      // These rows draw from 1 to the number of labels and skip CountUnknown, so the expected
      // unknown codes come from the loop above alone.
      out.Number(extra.Between(1, static_cast<int>(words.antecedents.labels.size())));
      out.Raw("").Text(extra.Chance(10) ? Phrases(extra, words.antecedentComments, 1, 2, 20) : "");
      out.Raw(CreationDate(extra)).EndRecord();
    }
  }
  Finish(context, out, fileName);
  // Counts the rows with an unknown antecedent code and those of the long history as well.
  context.manifest.expected["Antecedents"] = out.Records();
}

}  // namespace sample
