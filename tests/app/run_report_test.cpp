// The run's page, as a person opens it: the real program imports the
// sample practice into a Paradox base; headless Chromium renders the page
// beside the account. What it laid out holds the practice's own figures
// (each stage's, each reason's, the consultations and letters per year),
// and its picture is drawn: not blank, the bars in their colours. The page
// asks for nothing outside itself.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <map>
#include <string>

#include "app/cli/commands/init_base_command.h"
#include "platform/ansi_text.h"
#include "tests/support/program.h"
#include "tests/support/test_exports.h"

namespace {

// Chromium, as Debian installs it (scripts/install-deps.sh).
QString Chromium() {
  // The first name found on the PATH wins. An empty string means neither is installed, and the
  // test below turns that into a skip or a failure.
  for (const char* name : {"chromium", "chromium-browser"}) {
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (!path.isEmpty()) return path;
  }
  return {};
}

// Chromium headless on `page` with `args`; its standard output.
QByteArray RunChromium(const QString& chromium, const QString& profile, const QStringList& args, const QString& page) {
  // QProcess buffers both output channels while it waits, so a large DOM on standard output cannot
  // fill the pipe and stall the browser. The page goes in as a file URL, after the switches.
  QProcess browser;
  browser.start(chromium, QStringList{"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                                      "--user-data-dir=" + profile} +
                              args + QStringList{QUrl::fromLocalFile(page).toString()});
  // Two minutes at most. It is also false when the browser could not be started. The check does
  // not leave the function, so the caller still gets whatever was written.
  EXPECT_TRUE(browser.waitForFinished(120000)) << "chromium did not end";
  EXPECT_EQ(browser.exitCode(), 0) << browser.readAllStandardError().toStdString();
  return browser.readAllStandardOutput();
}

// A number as the page writes it (12 345, with a narrow no-break space).
int64_t NumberOf(QString cell) {
  // Everything from the cell's first tag on is dropped: "1 234<span>x</span>" leaves "1 234". A
  // cell that opens with a tag would leave nothing and fail the conversion below.
  cell.remove(QRegularExpression(QStringLiteral("<[^>]*>.*$")));
  // toLongLong refuses spaces between digits. The two no-break spaces are named because \s,
  // without the Unicode option, is not sure to cover them.
  cell.remove(QRegularExpression(QStringLiteral("[\\s\\x{00A0}\\x{202F}]")));
  bool ok = false;
  const int64_t value = cell.toLongLong(&ok);
  // Text that is no number is reported here and then counts as 0, so the caller's comparison may
  // fail as well.
  EXPECT_TRUE(ok) << cell.toStdString();
  return value;
}

// The cells of a row's inner HTML.
QStringList CellsOf(const QString& row) {
  // The lazy group ends each cell at its own closing tag, and the option lets a cell run over
  // several lines.
  static const QRegularExpression cell(QStringLiteral("<td[^>]*>(.*?)</td>"),
                                       QRegularExpression::DotMatchesEverythingOption);
  QStringList cells;
  for (auto match = cell.globalMatch(row); match.hasNext();) cells << match.next().captured(1);
  return cells;
}

// The cells of the row whose attribute `attribute` is `value`.
QStringList Cells(const QString& dom, const QString& attribute, const QString& value) {
  // The attribute must be the row's only one, in double quotes. The value goes into the pattern
  // unescaped, so it has to be plain text, as the letters and underscores passed here are. Without
  // a match the result is an empty list, which callers catch by checking the size before they
  // index.
  const QRegularExpression row(QStringLiteral("<tr %1=\"%2\">(.*?)</tr>").arg(attribute, value),
                               QRegularExpression::DotMatchesEverythingOption);
  return CellsOf(row.match(dom).captured(1));
}

// Export and base totals over the rows of the per-year table after the
// picture `id`.
std::pair<int64_t, int64_t> YearTotals(const QString& dom, const QString& id) {
  // The section stops at the first table end after the picture, so that the rows of a later
  // picture's table are not added to this one's.
  const qsizetype from = dom.indexOf("id=\"" + id + "\"");
  EXPECT_GE(from, 0) << id.toStdString();
  const QString section = dom.mid(from, dom.indexOf(QStringLiteral("</table>"), from) - from);
  static const QRegularExpression row(QStringLiteral("<tr data-year=\"[0-9]+\">(.*?)</tr>"),
                                      QRegularExpression::DotMatchesEverythingOption);
  std::pair<int64_t, int64_t> totals{0, 0};
  for (auto match = row.globalMatch(section); match.hasNext();) {
    const QStringList values = CellsOf(match.next().captured(1));
    EXPECT_EQ(values.size(), 3);
    // ASSERT_EQ cannot be used in a function that returns a value, so a row of another shape is
    // reported above and passed over here, before it is indexed out of range.
    if (values.size() != 3) continue;
    totals.first += NumberOf(values[1]);
    totals.second += NumberOf(values[2]);
  }
  return totals;
}

// One import serves three looks at the same page: its source text, the DOM Chromium builds from
// it, and a screenshot. The expected figures come from the manifest returned when the sample is
// written, so they follow the sample if it changes.
TEST(RunReport, HeadlessChromiumRendersThePracticesFiguresAndItsPictures) {
  const QString chromium = Chromium();
  if (chromium.isEmpty()) {
    // Under CI a missing browser is a failure, since a skip there would go unnoticed.
    if (qEnvironmentVariableIsSet("CI")) FAIL() << "chromium is missing: scripts/install-deps.sh installs it";
    GTEST_SKIP() << "no chromium";
  }
  QTemporaryDir dir;
  const QString base = dir.filePath("base");
  ASSERT_EQ(app::InitBaseCommand().Run({base}), 0);
  const QString exportFolder = dir.filePath("export");
  const sample::SampleManifest manifest = testing_support::WriteSampleExport(platform::QStringToAnsi(exportFolder));
  const testing_support::ProgramOutcome outcome =
      testing_support::RunProgram({"import", "--export", exportFolder, "--base", base, "--yes", "--no-backup"},
                                  testing_support::ProgramEnvironment(dir.path()));
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
  const QStringList pages = QDir(base).entryList({"qnimport-*.html"}, QDir::Files);
  ASSERT_EQ(pages.size(), 1);
  const QString page = base + "/" + pages.first();
  EXPECT_TRUE(outcome.err.contains("Page du compte rendu : " + page)) << outcome.err.toStdString();

  QFile source(page);
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(source.readAll());
  for (const char* outside : {"<link", "src=", "url(", "@import", "https:"}) {
    EXPECT_FALSE(html.contains(QString::fromLatin1(outside))) << outside;
  }
  // The SVG namespace is a name that is never fetched, so it is the one "http:" allowed. With two
  // pictures both counts are 2; a single link would make it 3 against 2.
  EXPECT_EQ(html.count(QStringLiteral("http:")), html.count(QStringLiteral("xmlns=\"http://www.w3.org/2000/svg\"")));

  const QString dom = QString::fromUtf8(RunChromium(chromium, dir.filePath("profile"), {"--dump-dom"}, page));
  // It links to the account and the rejects file beside it.
  const QString stem = pages.first().chopped(5);
  // The stem is the page's name less the five characters of ".html". The links are bare file
  // names, so they hold as long as the three files stay in one folder.
  for (const QString& beside : {stem + ".log", stem + "-rejets.csv"}) {
    EXPECT_TRUE(dom.contains("<a href=\"" + beside + "\">")) << beside.toStdString();
    EXPECT_TRUE(QFile::exists(base + "/" + beside)) << beside.toStdString();
  }
  const auto expected = [&manifest](const char* key) { return manifest.expected.at(key); };
  struct Stage {
    const char* key;
    const char* file;
    int64_t imported, merged, skipped;
  };
  // Where a stage sets records aside for two reasons, its skipped figure is their sum; the table
  // of reasons further down checks each one alone.
  for (const Stage& stage :
       {Stage{"users", "GLB MEDECIN.txt", expected("Users"), 0, 0},
        Stage{"patients", "GLB PATIENT.txt", expected("Patients"), 0, 0},
        Stage{"antecedents", "ANT ANTECEDENT PATIENT.txt", expected("Antecedents"), 0, 0},
        Stage{"consultations", "CON CONSULTATION.txt", expected("Consultations"), expected("ConsultationsMerged"), 0},
        Stage{"consultation_details", "CON SOUS CONSULTATION.txt", expected("ConsultationDetails"), 0,
              expected("ConsultationDetailsEmpty") + expected("ConsultationDetailsMissingConsultation")},
        Stage{"letters", "COU COURRIER GENERE.txt", expected("Letters"), 0, expected("LettersMissingDocument")},
        Stage{"prescriptions", "ORD PRESCRIPTION.txt", expected("PrescriptionItems"), 0,
              expected("PrescriptionItemsUnlinked") + expected("PrescriptionItemsMissingConsultation")}}) {
    SCOPED_TRACE(stage.key);
    const QStringList cells = Cells(dom, QStringLiteral("data-stage"), QString::fromLatin1(stage.key));
    ASSERT_EQ(cells.size(), 7) << dom.toStdString();
    EXPECT_EQ(cells[1], QString::fromLatin1(stage.file));
    EXPECT_EQ(NumberOf(cells[2]), manifest.records.at(stage.file));
    EXPECT_EQ(NumberOf(cells[3]), stage.imported);
    EXPECT_EQ(NumberOf(cells[4]), stage.merged);
    EXPECT_EQ(NumberOf(cells[5]), stage.skipped);
    EXPECT_EQ(NumberOf(cells[6]), 0);
  }
  // The keys are pointers, so the order of the loop is not fixed. That does no harm, as each
  // reason finds its own row.
  for (const auto& [reason, count] : std::map<const char*, int64_t>{
           {"same_day_consultation", expected("ConsultationsMerged")},
           {"empty_detail", expected("ConsultationDetailsEmpty")},
           {"detail_consultation_missing", expected("ConsultationDetailsMissingConsultation")},
           {"letter_document_missing", expected("LettersMissingDocument")},
           {"prescription_unlinked", expected("PrescriptionItemsUnlinked")},
           {"prescription_consultation_missing", expected("PrescriptionItemsMissingConsultation")}}) {
    const QStringList cells = Cells(dom, QStringLiteral("data-reason"), QString::fromLatin1(reason));
    ASSERT_EQ(cells.size(), 5) << reason;
    EXPECT_EQ(NumberOf(cells[3]), count) << reason;
  }
  // The export's consultations and letters per year, and the base's rows.
  EXPECT_EQ(YearTotals(dom, "consultations-per-year"),
            std::make_pair(manifest.records.at("CON CONSULTATION.txt"), expected("Consultations")));
  // The export's total counts each record of the file, the base's only the letters imported.
  EXPECT_EQ(YearTotals(dom, "letters-per-year"),
            std::make_pair(manifest.records.at("COU COURRIER GENERE.txt"), expected("Letters")));

  // The picture: mostly page, a good part drawn, the bars in their colours.
  const QString png = dir.filePath("page.png");
  // The first browser has ended by now, so its profile can be used again. The fixed window size
  // matters to the pixel counts below.
  RunChromium(chromium, dir.filePath("profile"),
              {"--hide-scrollbars", "--window-size=1000,1400", "--screenshot=" + png}, page);
  QImage image(png);
  ASSERT_FALSE(image.isNull());
  // The mask drops the alpha byte: 0xFF2E7D32 is counted as 0x2E7D32.
  std::map<QRgb, int64_t> pixels;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) ++pixels[image.pixel(x, y) & 0xFFFFFF];
  }
  // For a picture of 1000 by 1400, 1,400,000 pixels, white must stay under 1,330,000.
  const int64_t all = int64_t{image.width()} * image.height();
  EXPECT_LT(pixels[0xFFFFFF], all * 95 / 100) << "a blank page";
  // Only exact colours count, so blended edge pixels are left out. A colour that is absent reads
  // as 0 and fails.
  EXPECT_GT(pixels[0x2E7D32], 20000) << "imported records' bars";
  EXPECT_GT(pixels[0x1565C0], 100) << "merged consultations' part";
  EXPECT_GT(pixels[0xEF8F00], 100) << "skipped records' parts";
}

}  // namespace
