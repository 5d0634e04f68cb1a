/*
 * Builds the refusal text for a folder name from the first character Windows-1252 cannot hold.
 */
#include "app/run/folder_name.h"

#include "platform/ansi_text.h"

namespace app {
namespace {

// A character beyond U+FFFF comes as two UTF-16 units, joined here into one code point;
// `character` must not be empty.
char32_t CodePoint(const QString& character) {
  if (character.size() == 2) return QChar::surrogateToUcs4(character[0], character[1]);
  return character[0].unicode();
}

}  // namespace

QString FolderNameRefusal(const QString& folder) {
  const QString character = platform::FirstCharacterOutsideAnsi(folder);
  if (character.isEmpty()) return {};
  // For ő the code point is 151 in hexadecimal, padded to 0151.
  return QStringLiteral(
             "Le nom du dossier « %1 » contient « %2 » (U+%3), un caractère que le programme ne peut pas "
             "écrire en Windows-1252, comme il garde les dossiers et les réglages de la base : il ouvrirait un "
             "autre dossier. Renommez le dossier ou choisissez-en un autre.")
      .arg(folder, character, QString::number(CodePoint(character), 16).toUpper().rightJustified(4, u'0'));
}

}  // namespace app
