/*
 * Picks the stage lines out of the program's output by a regular expression and ignores the
 * others.
 */
#include "tests/support/summary_figures.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

namespace testing_support {

std::map<std::string, StageFigures> SummaryFigures(const QString& output) {
  static const QRegularExpression stageLine(
      QString::fromUtf8("^  (.+) : ([0-9]+) lus = ([0-9]+) importés \\+ ([0-9]+) fusionnés \\+ ([0-9]+) écartés \\+ "
                        "([0-9]+) refusés(.*)$"));
  std::map<std::string, StageFigures> stages;
  for (const QString& line : output.split('\n')) {
    // Trimming and putting two spaces back makes the match independent of the line's own
    // indentation and of a trailing carriage return.
    const QRegularExpressionMatch match = stageLine.match(line.trimmed().prepend("  "));
    if (!match.hasMatch()) continue;
    EXPECT_FALSE(match.captured(7).contains(QStringLiteral("ligne de compte"))) << line.toStdString();
    // The header's sample line gives "Patients" the figures {2, 1, 0, 0, 1}. A label met twice
    // keeps its last line.
    stages[match.captured(1).toStdString()] = {match.captured(2).toLongLong(), match.captured(3).toLongLong(),
                                               match.captured(4).toLongLong(), match.captured(5).toLongLong(),
                                               match.captured(6).toLongLong()};
  }
  return stages;
}

}  // namespace testing_support
