/*
 * Writes a whole sample export in one call: it prepares the two folders, generates the practice
 * once in memory, then lets each writer turn its part into files. The writers share one context,
 * so they read the same practice and fill the same manifest. A failure to create a folder or write
 * the manifest throws platform::FileError.
 */
#include "tools/sample/sample_export.h"

#include <QDir>
#include <QFile>

#include "platform/ansi_text.h"
#include "platform/errors.h"
#include "tools/sample/sample_files.h"
#include "tools/sample/sample_practice.h"

namespace sample {
namespace {

QString FolderPath(const QString& folder) {
  if (!QDir().mkpath(folder)) {
    throw platform::FileError(platform::Ansi("Impossible de créer le dossier ") +
                              platform::QStringToAnsi(folder));
  }
  return folder.endsWith('/') ? folder : folder + '/';
}

void WriteManifest(const QString& path, const SampleManifest& manifest) {
  const std::string text = manifest.IniText();
  QFile file(path);
  // Opened without QIODevice::Text, which on Windows would turn the CR LF of the manifest into CR
  // CR LF. A short write counts as a failure too.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
    throw platform::FileError(platform::Ansi("Impossible d'écrire le fichier ") +
                              platform::QStringToAnsi(path));
  }
}

}  // namespace

SampleManifest WriteSampleExport(const SampleOptions& options) {
  const QString exportFolder = FolderPath(options.exportFolder);
  // Built on the normalised export folder: "out" becomes "out/", and the letters then go to
  // "out/Courrier/".
  const QString lettersFolder =
      FolderPath(options.lettersFolder.isEmpty() ? exportFolder + "Courrier" : options.lettersFolder);
  SampleManifest manifest;
  manifest.seed = options.seed;
  manifest.scale = options.scale;
  const SamplePractice practice = GeneratePractice(options.seed, options.scale);
  SampleFileContext context{practice, exportFolder, lettersFolder, options.seed, manifest, options.longHistories};
  WriteReferenceFiles(context);
  WriteUsers(context);
  WriteCorrespondents(context);
  WritePatients(context);
  WritePatientAntecedents(context);
  WriteConsultations(context);
  WriteConsultationDetails(context);
  WriteLetters(context);
  WritePrescriptions(context);
  WritePrescriptionLinks(context);
  // Comes last because the writers above fill in its counts.
  WriteManifest(exportFolder + kManifestFileName, manifest);
  return manifest;
}

}  // namespace sample
