/*
 * Lays out a command's help from the parts in a CommandHelp. FormatHelp joins the usage line,
 * description, options, sections and exit codes, and OptionTable aligns the descriptions on the
 * longest option, which it measures with the same OptionNames that prints them.
 */
#include "app/cli/commands/command_help.h"

#include <algorithm>

namespace app {
namespace {

constexpr qsizetype kOptionIndent = 2;
constexpr qsizetype kColumnGap = 3;

QString OptionNames(const QCommandLineOption& option) {
  QStringList names;
  for (const QString& name : option.names()) names << (name.size() == 1 ? "-" : "--") + name;
  QString text = names.join(QStringLiteral(", "));
  if (!option.valueName().isEmpty()) text += QLatin1Char(' ') + option.valueName();
  return text;
}

// Options in two columns; a description of several lines keeps its column.
QString OptionTable(const QList<QCommandLineOption>& options) {
  qsizetype width = 0;
  for (const QCommandLineOption& option : options) width = std::max(width, OptionNames(option).size());
  const QString indent(kOptionIndent, QLatin1Char(' '));
  // For the options of check, the longest is "--letters DOSSIER" with 17 characters, so
  // descriptions and their further lines start after 2 + 17 + 3 = 22 characters.
  const QString continuation(kOptionIndent + width + kColumnGap, QLatin1Char(' '));
  QString table;
  for (const QCommandLineOption& option : options) {
    const QStringList lines = option.description().split(QLatin1Char('\n'));
    // An empty description still splits into one empty line, so first() has something to return.
    table += indent + OptionNames(option).leftJustified(width + kColumnGap) + lines.first() + QLatin1Char('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) table += continuation + lines[i] + QLatin1Char('\n');
  }
  return table;
}

}  // namespace

QCommandLineOption HelpOption() {
  return QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("affiche cette aide"));
}

QString FormatHelp(const CommandHelp& help) {
  QString text = QStringLiteral("Usage : qnimport %1 %2\n\n").arg(help.name, help.synopsis);
  text += help.description.trimmed() + QStringLiteral("\n\nOptions :\n");
  // The option is added to a copy, as help is const, and so comes last in the table.
  text += OptionTable(QList<QCommandLineOption>(help.options) << HelpOption());
  // Sections are trimmed so that the blank line between them comes from here alone.
  for (const QString& section : help.sections) text += QLatin1Char('\n') + section.trimmed() + QLatin1Char('\n');
  text += QStringLiteral("\nCode de sortie : %1\n").arg(help.exitCodes);
  return text;
}

}  // namespace app
