/*
 * Turns a backup's listing into text and back, and decides which names may stand in it.
 * ParseListing takes the lines one by one, judges each value by its key and stops at the first it
 * refuses. The file= lines are kept apart until the end, because a file is accepted only when its
 * table is listed, wherever the table= line stands.
 */
#include "app/run/backup_listing.h"

#include <QList>
#include <QStringList>
#include <algorithm>

#include "app/run/base_confinement.h"

namespace app {
namespace {

const char kFirstLine[] = "qnimport-backup 2";

QString FileLine(const char* key, const ListedFile& file) {
  return QLatin1String(key) + QLatin1Char('=') + QString::number(file.size) + QLatin1Char(' ') +
         QString::fromLatin1(file.sha256) + QLatin1Char(' ') + file.name + QLatin1Char('\n');
}

// Lower case only, the form that QByteArray::toHex gives, so that sums can be compared byte for
// byte.
bool IsHexSha256(const QString& text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(),
                                          [](QChar c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// "<size> <sha256> <name>": the name may hold blanks.
bool ParseFile(const QString& value, ListedFile& file) {
  const QString size = value.section(QLatin1Char(' '), 0, 0);
  const QString sum = value.section(QLatin1Char(' '), 1, 1);
  // Without an end, section runs to the end of the text: "17 <sha256> LET A.HED" gives the name
  // "LET A.HED".
  file.name = value.section(QLatin1Char(' '), 2);
  bool number = false;
  file.size = size.toLongLong(&number);
  file.sha256 = sum.toLatin1();
  // toLongLong takes "+5" and "-5" as numbers; neither is a size that FileLine writes, so both are
  // refused.
  return number && file.size >= 0 && !size.startsWith(QLatin1Char('+')) && IsHexSha256(sum) && IsPlainName(file.name);
}

// TableOfFile cuts at the first dot, so a table name holding one could never match a file.
bool IsTableName(const QString& name) { return IsPlainName(name) && !name.contains(QLatin1Char('.')); }

bool IsAbsoluteFolder(const QString& path) { return path.startsWith(QLatin1Char('/')) && !path.contains(QChar(0)); }

}  // namespace

bool IsPlainName(const QString& name) {
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  return std::none_of(name.begin(), name.end(), [](QChar c) {
    return c == '/' || c == '\\' || c == ':' || c.unicode() < 0x20 || c.unicode() == 0x7F;
  });
}

QString TableOfFile(const QString& name) { return name.section(QLatin1Char('.'), 0, 0).toUpper(); }

bool IsBackedUpFileName(const QString& name, const QSet<QString>& tables) {
  return IsPlainName(name) && tables.contains(TableOfFile(name)) && IsTableFileName(name);
}

bool IsSettingsFileName(const QString& name) {
  return name.compare(QLatin1String(kBaseSettingsFileName), Qt::CaseInsensitive) == 0;
}

QByteArray ListingText(const BackupListing& listing) {
  QString text = QLatin1String(kFirstLine) + QStringLiteral("\nbase=") + listing.base + QStringLiteral("\ntables=") +
                 listing.tables + QLatin1Char('\n');
  // A QSet has no fixed order; sorting gives the same text for the same tables.
  QStringList tables = listing.tableNames.values();
  tables.sort();
  for (const QString& table : tables) text += QStringLiteral("table=") + table + QLatin1Char('\n');
  for (const ListedFile& file : listing.files) text += FileLine("file", file);
  for (const ListedFile& setting : listing.settings) text += FileLine("setting", setting);
  for (const ListedFile& letter : listing.letters) text += FileLine("letter", letter);
  return text.toUtf8();
}

bool ParseListing(const QByteArray& text, BackupListing& listing, QString& refusedLine) {
  QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
  // The final newline leaves one empty piece after the split. Any other empty line stays, and is
  // refused below for want of a known key.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  if (lines.isEmpty() || lines.first() != QLatin1String(kFirstLine)) {
    refusedLine = lines.value(0);
    return false;
  }
  // From here on the caller's listing is overwritten, and after a refusal it holds only part of
  // the text.
  listing = BackupListing();
  std::vector<ListedFile> files;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QString& line = lines[i];
    const QString key = line.section(QLatin1Char('='), 0, 0);
    // Cut at the first "=" only: "base=/data/a=b" gives "/data/a=b".
    const QString value = line.section(QLatin1Char('='), 1);
    ListedFile file;
    bool taken = true;
    // A second base= or tables= line finds its field filled, matches no other key and is refused
    // in the last branch.
    if (key == QLatin1String("base") && listing.base.isEmpty()) {
      taken = IsAbsoluteFolder(value);
      listing.base = value;
    } else if (key == QLatin1String("tables") && listing.tables.isEmpty()) {
      taken = IsAbsoluteFolder(value);
      listing.tables = value;
    } else if (key == QLatin1String("table")) {
      taken = IsTableName(value) && value == value.toUpper();
      listing.tableNames.insert(value);
    } else if (key == QLatin1String("file")) {
      taken = ParseFile(value, file);
      files.push_back(file);
    } else if (key == QLatin1String("setting")) {
      taken = ParseFile(value, file) && IsSettingsFileName(file.name);
      listing.settings.push_back(file);
    } else if (key == QLatin1String("letter")) {
      taken = ParseFile(value, file);
      listing.letters.push_back(file);
    } else {
      taken = false;
    }
    if (!taken) {
      refusedLine = line;
      return false;
    }
  }
  // Files are judged once every table is known.
  for (const ListedFile& file : files) {
    if (!IsBackedUpFileName(file.name, listing.tableNames)) {
      // Only the parsed fields are left, so the line is put together again as FileLine writes it.
      refusedLine = QStringLiteral("file=") + QString::number(file.size) + ' ' + QString::fromLatin1(file.sha256) +
                    ' ' + file.name;
      return false;
    }
  }
  listing.files = std::move(files);
  // A missing line is never met in the loop, so its absence has to be caught here.
  if (listing.base.isEmpty() || listing.tables.isEmpty()) {
    refusedLine = QStringLiteral("base=");
    return false;
  }
  return true;
}

}  // namespace app
