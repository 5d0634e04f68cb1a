// The words of the sample practice: names, places, clinical phrases, drugs,
// and the labels of the reference lists. Every text is Windows-1252, as the
// export writes it.
#pragma once

#include <string>
#include <vector>

namespace sample {

struct City {
  std::string name;
  std::string postalCode;
};

// A reference list: codes 1 to labels.size(), code i labelled labels[i - 1].
// The data also uses `missingCode`, which the list lacks on purpose.
struct ReferenceList {
  std::vector<std::string> labels;
  std::vector<std::string> shortLabels;  // same length, or empty
  int missingCode = 0;
};

struct Vocabulary {
  std::vector<std::string> surnames;
  std::vector<std::string> maleFirstNames;
  std::vector<std::string> femaleFirstNames;
  std::vector<City> cities;
  std::vector<std::string> streets;
  std::vector<std::string> addressComplements;  // a second address line
  std::vector<std::string> consultationPhrases;
  std::vector<std::string> detailPhrases;
  std::vector<std::string> socialSecurityComments;
  std::vector<std::string> insuredComments;
  std::vector<std::string> antecedentComments;
  std::vector<std::string> drugs;
  std::vector<std::string> dosages;
  std::vector<std::string> dosageFollowUps;  // a second dosage line
  std::vector<std::string> remarks;
  std::vector<std::string> letterTitles;
  std::vector<std::string> letterSentences;
  ReferenceList functions;     // REF FONCTION
  ReferenceList situations;    // REF TYPE SITUATION
  ReferenceList waysOfLife;    // REF TYPE MODE DE VIE
  ReferenceList activities;    // REF TYPE ACTIVITE, with short labels
  ReferenceList professions;   // REF TYPE PROFESSION
  ReferenceList antecedents;   // ANT ANTECEDENT
};

// Built once, on first use.
const Vocabulary& SampleVocabulary();

}  // namespace sample
