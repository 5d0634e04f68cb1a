/*
 * Builds a troff page as one string from the CommandHelp of the program and of its commands.
 * ManPage lays out the sections in order and delegates each command to CommandSection, which uses
 * OptionItem for the options. Help text passes through Paragraph or Escaped on its way in, while
 * troff requests and font changes are added around it unescaped.
 */
#include "app/cli/man_page.h"

#include <QRegularExpression>

namespace app {
namespace {

// Text as troff reads it: a backslash and a minus sign escaped, a line that
// would read as a request protected.
QString Escaped(QString text) {
  // Backslashes go first: the minus signs replaced next bring backslashes of their own, which
  // would otherwise be escaped again. "--out" becomes "\-\-out".
  text.replace(QLatin1Char('\\'), QStringLiteral("\\e"));
  text.replace(QLatin1Char('-'), QStringLiteral("\\-"));
  // Only the start of the text is checked, so a text of several lines must be joined into one
  // first, as Paragraph does.
  if (text.startsWith(QLatin1Char('.')) || text.startsWith(QLatin1Char('\''))) text.prepend(QStringLiteral("\\&"));
  return text;
}

// A help paragraph is wrapped for a terminal; troff fills its own lines.
QString Paragraph(const QString& text) {
  static const QRegularExpression kBlanks(QStringLiteral("\\s+"));
  // The closing newline lets the caller append a request next, since troff recognises one only at
  // the start of a line.
  return Escaped(text.trimmed().replace(kBlanks, QStringLiteral(" "))) + QLatin1Char('\n');
}

QString OptionItem(const QCommandLineOption& option) {
  QStringList names;
  for (const QString& name : option.names())
    names << QStringLiteral("\\fB") + Escaped((name.size() == 1 ? "-" : "--") + name) + QStringLiteral("\\fR");
  // After .TP the first line is the tag and the next one the indented text, so names and value
  // must stay on one line.
  QString item = QStringLiteral(".TP\n") + names.join(QStringLiteral(", "));
  if (!option.valueName().isEmpty()) item += QStringLiteral(" \\fI") + Escaped(option.valueName()) + "\\fR";
  return item + QLatin1Char('\n') + Paragraph(option.description());
}

QString CommandSection(const CommandHelp& command) {
  QString text = QStringLiteral(".SS %1\n").arg(Escaped(command.name));
  text += QStringLiteral("\\fBqnimport %1\\fR ").arg(Escaped(command.name)) + Paragraph(command.synopsis);
  text += QStringLiteral(".PP\n") + Paragraph(command.description);
  for (const QCommandLineOption& option : command.options) text += OptionItem(option);
  for (const QString& section : command.sections) text += QStringLiteral(".PP\n") + Paragraph(section);
  text += QStringLiteral(".PP\n") + Paragraph(QStringLiteral("Code de sortie : ") + command.exitCodes);
  return text;
}

}  // namespace

QString ManPage(const CommandHelp& program, const QString& summary, const QString& version,
                const QList<CommandHelp>& commands) {
  // Left-aligned, no hyphenation: option names stay whole.
  QString page = QStringLiteral(".TH QNIMPORT 1 \"\" \"qnimport %1\" \"Commandes\"\n.nh\n.ad l\n").arg(version);
  page += QStringLiteral(".SH NOM\nqnimport \\- ") + Paragraph(summary);
  page += QStringLiteral(".SH SYNOPSIS\n\\fBqnimport\\fR ") + Paragraph(program.synopsis);
  // .br starts a new output line for each command; without it troff would run the synopses
  // together.
  for (const CommandHelp& command : commands)
    page += QStringLiteral(".br\n\\fBqnimport %1\\fR ").arg(Escaped(command.name)) + Paragraph(command.synopsis);
  page += QStringLiteral(".SH DESCRIPTION\n") + Paragraph(program.description);
  for (const QString& section : program.sections) page += QStringLiteral(".PP\n") + Paragraph(section);
  page += QStringLiteral(".SH OPTIONS\n");
  for (const QCommandLineOption& option : program.options) page += OptionItem(option);
  page += QStringLiteral(".SH COMMANDES\n");
  for (const CommandHelp& command : commands) page += CommandSection(command);
  page += QStringLiteral(".SH \"CODE DE SORTIE\"\n") + Paragraph(program.exitCodes);
  return page;
}

}  // namespace app
