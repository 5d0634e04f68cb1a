// The reference lists of the export. Lookups read them one physical line per
// record, so their labels never span lines.
#include "tools/sample/export_writer.h"
#include "tools/sample/sample_files.h"
#include "tools/sample/sample_vocabulary.h"

namespace sample {
namespace {

// Codes are the labels' positions counted from 1, which is the range that ReferenceCode draws
// from. Inserting a label in the middle of a list renumbers those after it.
void WriteList(SampleFileContext& context, const char* fileName, const char* codeColumn,
               const ReferenceList& list) {
  ExportWriter out(context.exportFolder + fileName);
  // This test and the one in the loop must agree, or the records would have a different number of
  // fields from the header.
  if (list.shortLabels.empty()) {
    out.Header({codeColumn, "LIBELLE"});
  } else {
    // The third column of this list is one that nobody reads.
    out.Header({codeColumn, "LIBELLE", "LIBELLE COURT"});
  }
  for (size_t i = 0; i < list.labels.size(); ++i) {
    out.Number(static_cast<int64_t>(i + 1)).Text(list.labels[i]);
    // The two lists are read with one index, so a list that has short labels needs one for each
    // label.
    if (!list.shortLabels.empty()) out.Text(list.shortLabels[i]);
    out.EndRecord();
  }
  out.Close();
  context.manifest.records[fileName] = out.Records();
}

// Kept apart from WriteList because the third column is a number here: each function is written
// with 1 under ACTIF.
void WriteFunctions(SampleFileContext& context, const ReferenceList& list) {
  const char* fileName = "REF FONCTION.txt";
  ExportWriter out(context.exportFolder + fileName);
  out.Header({"CODE FONCTION", "LIBELLE", "ACTIF"});
  for (size_t i = 0; i < list.labels.size(); ++i)
    out.Number(static_cast<int64_t>(i + 1)).Text(list.labels[i]).Number(1).EndRecord();
  out.Close();
  context.manifest.records[fileName] = out.Records();
}

void WriteAntecedentCodes(SampleFileContext& context, const ReferenceList& list) {
  const char* fileName = "ANT ANTECEDENT.txt";
  ExportWriter out(context.exportFolder + fileName);
  out.Header({"CODE ANTECEDENT", "LIBELLE", "CODE CATEGORIE"});
  // The category cycles through 1 to 5: labels 1 to 5 get categories 1 to 5, and label 6 starts
  // again at 1.
  for (size_t i = 0; i < list.labels.size(); ++i)
    out.Number(static_cast<int64_t>(i + 1)).Text(list.labels[i]).Number(static_cast<int64_t>(i % 5 + 1)).EndRecord();
  out.Close();
  context.manifest.records[fileName] = out.Records();
}

}  // namespace

// Uses neither the seed nor the practice, so the content of these lists depends on the vocabulary
// alone.
void WriteReferenceFiles(SampleFileContext& context) {
  const Vocabulary& words = SampleVocabulary();
  WriteFunctions(context, words.functions);
  WriteList(context, "REF TYPE SITUATION.txt", "CODE TYPE SITUATION", words.situations);
  WriteList(context, "REF TYPE MODE DE VIE.txt", "CODE TYPE MODE DE VIE", words.waysOfLife);
  WriteList(context, "REF TYPE ACTIVITE.txt", "CODE TYPE ACTIVITE", words.activities);
  WriteList(context, "REF TYPE PROFESSION.txt", "CODE TYPE PROFESSION", words.professions);
  WriteAntecedentCodes(context, words.antecedents);
}

}  // namespace sample
