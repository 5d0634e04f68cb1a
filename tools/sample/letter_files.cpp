// The generated letters: the export file and the letter documents.
#include <QFile>

#include "platform/ansi_text.h"
#include "platform/errors.h"
#include "tools/sample/export_writer.h"
#include "tools/sample/letter_document.h"
#include "tools/sample/sample_files.h"
#include "tools/sample/sample_text.h"

namespace sample {
namespace {

// A document of exactly this size, so that a copy reading in chunks of 8192
// bytes ends on an empty read.
constexpr size_t kChunkSize = 8192;

void WriteWholeFile(const QString& path, const std::string& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    throw platform::FileError(platform::Ansi("Impossible de créer le fichier ") +
                              platform::QStringToAnsi(path));
  }
  // QFile buffers its writes, so a full count from write does not show that the bytes reached the
  // disk. The flush brings a late failure out here, where it can be raised.
  if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
      !file.flush()) {
    throw platform::FileError(platform::Ansi("Impossible d'écrire le fichier ") +
                              platform::QStringToAnsi(path));
  }
}

// An unknown code falls back to the first user, so the practice must have one. The result refers
// into the practice and lives no longer than it.
const SampleUser& UserByCode(const SamplePractice& practice, int code) {
  for (const SampleUser& u : practice.users)
    if (u.code == code) return u;
  return practice.users.front();
}

}  // namespace

void WriteLetters(SampleFileContext& context) {
  const char* fileName = "COU COURRIER GENERE.txt";
  const Vocabulary& words = SampleVocabulary();
  const SamplePractice& practice = context.practice;
  RandomSource rng(context.seed, StreamId(fileName));
  ExportWriter out(context.exportFolder + fileName);
  out.Header({"CODE COURRIER GENERE", "CODE PATIENT", "CODE MEDECIN", "DATE", "LIBELLE", "NOM FICHIER",
              "CODE TYPE COURRIER"});
  int64_t documents = 0, missing = 0;
  bool chunkSizedDocumentWritten = false;
  for (const SampleLetter& letter : practice.letters) {
    const SamplePatient& patient = practice.Patient(letter.patient);
    const SampleUser& doctor = UserByCode(practice, letter.owner);
    // The index is kept because it also gives the type code, counted from 1: the first title goes
    // with code 1.
    int titleIndex = rng.Below(static_cast<int>(words.letterTitles.size()));
    const std::string& title = words.letterTitles[static_cast<size_t>(titleIndex)];
    // The document name, without its extension, as the source names it.
    std::string documentName = "Courrier " + std::to_string(letter.code) + " " + patient.nom + " " + patient.prenom;
    out.Number(letter.code).Number(letter.patient).Number(letter.owner);
    out.Raw(DateTimeText(letter.day, letter.minute)).Text(title).Text(documentName).Number(titleIndex + 1);
    out.EndRecord();
    // The record is already written at this point, so a letter without a document is in the export
    // but has no file. The two counts together equal the records.
    if (!letter.documentPresent) {
      ++missing;
      continue;
    }
    LetterContent content{"Lyon", DateText(QDate::fromJulianDay(letter.day)), title,
                          patient.nom + " " + patient.prenom, {}, "Dr " + doctor.nom + " " + doctor.prenom};
    for (int i = rng.Between(2, 5); i > 0; --i) content.paragraphs.push_back(rng.Pick(words.letterSentences));
    // The first document written is padded to the chunk size, provided its text is shorter, and
    // later ones keep their own length. The flag is set only past the test above, so a letter
    // without a document does not use it up.
    std::string rtf = LetterRtf(content, chunkSizedDocumentWritten ? 0 : kChunkSize);
    chunkSizedDocumentWritten = true;
    // Files of Windows origin: the extension's case varies.
    const char* extension = letter.code % 10 == 0 ? ".RTF" : ".rtf";
    // The name has to be the one written in the record, or the document cannot be found from it.
    // It is held as Windows-1252 bytes and converted for the file system. The folder is joined as
    // it stands, so it must end with a separator.
    WriteWholeFile(context.lettersFolder + platform::AnsiToQString(documentName) + extension, rtf);
    ++documents;
  }
  out.Close();
  context.manifest.records[fileName] = out.Records();
  context.manifest.expected["Letters"] = documents;
  context.manifest.expected["LettersMissingDocument"] = missing;
}

}  // namespace sample
