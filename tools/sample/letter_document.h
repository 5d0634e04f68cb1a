// The RTF document of a sample letter, as the source application's letters
// folder holds them: Windows-1252 text, accents written as \'hh escapes.
#pragma once

#include <string>
#include <vector>

namespace sample {

struct LetterContent {
  std::string place;      // "Lyon"
  std::string dateText;   // "12/03/2004"
  std::string title;      // the letter's LIBELLE
  std::string patient;    // "DUPONT Jean"
  std::vector<std::string> paragraphs;
  std::string signature;  // "Dr MARTIN Paul"
};

// The whole RTF file. With `exactSize` above 0, the document is padded with
// blank lines (which RTF ignores) to exactly that many bytes when shorter.
std::string LetterRtf(const LetterContent& content, size_t exactSize = 0);

}  // namespace sample
