/*
 * Counts, per export file, the values and characters that a table in a DOS code page would store
 * in another form, and turns the counts into warnings. Look sends a value through StoredForm,
 * which converts it to the code page and back and says how many characters were replaced. The
 * totals and a few example words gather in files_, which Warnings reads without changing, so the
 * values have to be looked at before Warnings is called.
 */
#include "app/check/nearest_forms.h"

#include <QStringList>
#include <algorithm>
#include <limits>
#include <string_view>

#include "engine/paradox/files/code_page.h"
#include "platform/ansi_text.h"

namespace app {
namespace {

using platform::AnsiToQString;

constexpr size_t kExamplesPerFile = 3;
// An example is the word around the first character replaced, cut there.
constexpr size_t kExampleLength = 30;
constexpr size_t kWholeText = std::numeric_limits<size_t>::max();

// The text as a table in `codePage` stores it, back in Windows-1252, and
// the number of characters replaced.
std::pair<std::string, int64_t> StoredForm(std::string_view text, int codePage) {
  int64_t replaced = 0;
  const std::string stored = engine::paradox::AnsiToStoredText(text, codePage, kWholeText, replaced);
  // The stored text is converted back so that both halves of an example are in Windows-1252:
  // "cœur" gives {"coeur", 1}.
  return {engine::paradox::CodePageToAnsi(stored, codePage), replaced};
}

bool HasHighBytes(const std::string &value) {
  // Without the cast, a signed char holding a high byte would be negative and the test would miss
  // it.
  return std::any_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

bool IsWordEnd(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == ';'; }

}  // namespace

void NearestFormTally::Look(const std::string &file, const std::string &value) {
  // ASCII is the same in these code pages, so a value without high bytes has nothing to replace
  // and skips the conversion.
  if (!HasHighBytes(value)) return;
  const int64_t replaced = StoredForm(value, codePage_).second;
  if (replaced == 0) return;
  FileTally &tally = TallyOf(file);
  ++tally.values;
  tally.characters += replaced;
  // The totals keep growing after the third example; only the search for words stops.
  if (tally.examples.size() < kExamplesPerFile) AddExample(tally, value);
}

NearestFormTally::FileTally &NearestFormTally::TallyOf(const std::string &file) {
  // A vector searched in order keeps the files in the order of their first replaced character. The
  // reference returned holds only until another file is added, since emplace_back may move the
  // elements.
  for (FileTally &tally : files_) {
    if (tally.file == file) return tally;
  }
  FileTally &tally = files_.emplace_back();
  tally.file = file;
  return tally;
}

void NearestFormTally::AddExample(FileTally &tally, const std::string &value) const {
  // Needs a value in which some character is replaced, as Look has checked: that is what ends the
  // loop. In "le cœur bat", first stops at 4, start goes back to 3 and end reaches 7, which gives
  // "cœur".
  size_t first = 0;
  while (StoredForm(std::string_view(value).substr(first, 1), codePage_).second == 0) ++first;
  size_t start = first;
  while (start > 0 && !IsWordEnd(value[start - 1])) --start;
  size_t end = first;
  while (end < value.size() && !IsWordEnd(value[end])) ++end;
  const std::string word = value.substr(start, std::min(end - start, kExampleLength));
  // A word already kept is not added again, so a file with many replaced values may still show a
  // single example.
  const bool known = std::any_of(tally.examples.begin(), tally.examples.end(),
                                 [&](const auto &example) { return example.first == word; });
  if (!known) tally.examples.emplace_back(word, StoredForm(word, codePage_).first);
}

ExportProblems NearestFormTally::Warnings() const {
  ExportProblems warnings;
  for (const FileTally &tally : files_) {
    QStringList examples;
    for (const auto &[word, nearest] : tally.examples) {
      examples << QStringLiteral("« %1 » -> « %2 »").arg(AnsiToQString(word), AnsiToQString(nearest));
    }
    // The examples are substituted last, so that a percent sign and digit in an exported word
    // cannot be taken for one of the message's own markers.
    QString message = QStringLiteral(
                          "%1 valeur(s) ont %2 caractère(s) qu'une base Paradox en page de code %3 "
                          "n'a pas : ils y seront remplacés par leur forme la plus proche, par "
                          "exemple %4.")
                          .arg(tally.values)
                          .arg(tally.characters)
                          .arg(codePage_)
                          .arg(examples.join(QStringLiteral(", ")));
    if (assumed_) {
      message += QStringLiteral(
                     " Sans --base, la vérification suppose une base Paradox en page de code %1 ; "
                     "une base en Windows-1252 ou SQL les garde tels quels.")
                     .arg(codePage_);
    }
    warnings.push_back(
        {ExportProblem::Severity::Warning, AnsiToQString(tally.file), ExportProblem::Place::File, 0, {}, message});
  }
  return warnings;
}

}  // namespace app
