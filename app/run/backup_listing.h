// The list that makes a folder beside a Paradox base a backup of it:
// qnimport-backup.txt, written last, once every file it names is in, so
// that a backup without it is one whose making was cut short. Each file
// comes with its size and its SHA-256, which a restore checks before it
// changes anything.
//
//   qnimport-backup 2
//   base=/data/cabinet              the base folder (the run's lock, Letters)
//   tables=/data/cabinet            the folder of the tables the run wrote
//   table=PATIENTS                  a table the run writes, upper-cased
//   file=2048 <sha256> PATIENTS.DB  a file of the tables folder
//   setting=96 <sha256> GRAVOTIK.VER  the base folder's settings file
//   letter=17 <sha256> LET1.HED     a document of the base's Letters folder
//
// The text is UTF-8, so that any document name survives. A listing is read
// whole or refused: a line of another form, a file name that is not a
// plain name of a file of the base's own kinds (a table's files, the
// settings file GRAVOTIK.VER), a table or document name that is not a plain
// name.
#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <vector>

namespace app {

inline constexpr char kBackupListingName[] = "qnimport-backup.txt";
// Where the documents of the base's Letters folder are kept in a backup.
inline constexpr char kBackupLettersFolder[] = "Letters";

struct ListedFile {
  QString name;
  qint64 size = 0;
  QByteArray sha256;  // hexadecimal
};

struct BackupListing {
  QString base;
  QString tables;
  QSet<QString> tableNames;  // upper-cased
  std::vector<ListedFile> files;
  std::vector<ListedFile> settings;
  std::vector<ListedFile> letters;
};

QByteArray ListingText(const BackupListing& listing);

// The listing of `text`; false with `refusedLine` set to the first line
// refused (the first line itself when it is not a listing's).
bool ParseListing(const QByteArray& text, BackupListing& listing, QString& refusedLine);

// A name that can only mean an entry of the folder itself: no separator of
// either system, no drive, not "." or "..", no control character.
bool IsPlainName(const QString& name);

// The name of a table's file before its extension, upper-cased:
// "Patients.FLD" is PATIENTS', "PATIENTS.DB.qnj" too.
QString TableOfFile(const QString& name);

// Whether `name` is a file that the backup keeps and a restore may write or
// remove in the tables folder: a file of one of `tables` of a table's own
// kinds (base_confinement.h).
bool IsBackedUpFileName(const QString& name, const QSet<QString>& tables);
bool IsSettingsFileName(const QString& name);

// The settings file of the base, kept with its tables.
inline constexpr char kBaseSettingsFileName[] = "GRAVOTIK.VER";

}  // namespace app
