/*
 * Builds the HTML page that reports one run, as a single UTF-8 string with its style and drawings
 * inline. RunReportHtml joins the sections, each made by a function that reads the account and
 * returns its own markup, so none depends on another having run. Windows-1252 texts of the run are
 * converted and escaped through Html, while folder paths are escaped as the UTF-8 they already
 * are. The small helpers for numbers, times and cells return text that goes into the markup as it
 * stands.
 */
#include "app/run/run_report.h"

#include <QLocale>
#include <algorithm>
#include <set>

#include "platform/ansi_text.h"

namespace app {
namespace {

// The four fates of a stage's records, in the order the bars show them.
struct Part {
  const char* name;
  const char* colour;
};
// These names and colours serve the bars, the legend and the fate column of the reasons, so a
// change here reaches all three. They go into the page unescaped and must hold no markup
// characters.
constexpr Part kImported{"importés", "#2e7d32"};
constexpr Part kMerged{"fusionnés", "#1565c0"};
constexpr Part kSkipped{"écartés", "#ef8f00"};
constexpr Part kRefused{"refusés", "#c62828"};

// The class names are those the functions below write, so a renamed class has to change in both
// places. The print block asks for exact colours because browsers usually leave out backgrounds on
// paper, which would blank the legend's squares.
const char kStyle[] = R"(
body { font-family: "DejaVu Sans", Arial, sans-serif; color: #222; margin: 2em auto; max-width: 60em; padding: 0 1em; }
h1 { font-size: 1.5em; margin-bottom: .2em; }
h2 { font-size: 1.15em; border-bottom: 1px solid #bbb; padding-bottom: .2em; margin-top: 1.6em; }
p.outcome { font-weight: bold; padding: .5em .8em; border-radius: 4px; }
p.done { background: #e8f5e9; color: #1b5e20; }
p.stopped { background: #ffebee; color: #b71c1c; }
table { border-collapse: collapse; margin: .5em 0; }
th, td { border: 1px solid #ccc; padding: .25em .6em; text-align: left; vertical-align: top; }
td.n, th.n { text-align: right; font-variant-numeric: tabular-nums; }
th { background: #f2f2f2; }
dl.places { display: grid; grid-template-columns: max-content auto; gap: .15em 1em; }
dl.places dt { font-weight: bold; }
dl.places dd { margin: 0; word-break: break-all; }
.legend span { display: inline-block; margin-right: 1.2em; }
.legend i { display: inline-block; width: .9em; height: .9em; margin-right: .3em; vertical-align: -.1em; }
.remark { color: #b71c1c; }
ul.check { font-size: .85em; color: #444; }
small { color: #555; }
details > summary { cursor: pointer; color: #555; }
@media print {
  body { margin: 0; max-width: none; font-size: 10pt; }
  h2 { break-after: avoid; }
  table, svg { break-inside: avoid; }
  * { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
}
)";

// Working byte by byte is right for UTF-8, since these four ASCII characters never occur inside a
// multibyte sequence. The apostrophe passes unchanged, so an attribute holding such a text must be
// in double quotes.
std::string Escaped(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// A Windows-1252 text of the run, for the page.
std::string Html(const std::string& ansi) { return Escaped(platform::AnsiToUtf8(ansi)); }

// 12 345, as a French reader writes it.
std::string Number(int64_t value) {
  // Built once and kept, as each figure of the page comes through here. The grouping separator
  // makes the result fit for display only: coordinates and sizes in the drawings use
  // std::to_string instead.
  static const QLocale french(QLocale::French, QLocale::France);
  return french.toString(static_cast<qlonglong>(value)).toStdString();
}
// An unknown count shows as "?", so that it is not taken for a file without records.
std::string Number(const std::optional<int64_t>& value) { return value ? Number(*value) : "?"; }

std::string Time(const QDateTime& time) {
  return time.isValid() ? time.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")).toStdString() : "?";
}

// Minutes are not carried into hours: 3725 seconds give "62 min 5 s". A missing start or end gives
// "?".
std::string Duration(const QDateTime& started, const QDateTime& finished) {
  if (!started.isValid() || !finished.isValid()) return "?";
  const int64_t seconds = started.secsTo(finished);
  if (seconds < 60) return std::to_string(seconds) + " s";
  return std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s";
}

// The text is inserted as it is, which lets callers pass markup such as <small> or <br>; whatever
// comes from the run must be escaped before.
std::string Cell(const std::string& text, bool number = false) {
  return std::string(number ? "<td class=\"n\">" : "<td>") + text + "</td>";
}

// A link to a file beside the page (qnimport-...: nothing to escape).
std::string Beside(const std::string& path) {
  // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is
  // kept as the name. The link is relative: it works as long as the page and the file stay in the
  // same folder.
  const std::string name = Escaped(path.substr(path.find_last_of("/\\") + 1));
  return "<a href=\"" + name + "\">" + name + "</a>";
}

std::string Header(const RunAccount& account, const RunFiles& files) {
  const RunPlaces& places = account.places();
  std::string html = "<h1>Importation du cabinet</h1>\n";
  html +=
      account.stopReason().empty()
          ? "<p class=\"outcome done\">Importation terminée.</p>\n"
          : "<p class=\"outcome stopped\">Importation arrêtée avant la fin : " + Html(account.stopReason()) + "</p>\n";
  html += "<dl class=\"places\">\n";
  // `value` must already be HTML, since two of the calls add a <small> part of their own.
  const auto place = [&html](const char* name, const std::string& value) {
    html += std::string("<dt>") + name + "</dt><dd>" + value + "</dd>\n";
  };
  place("Base", Escaped(places.baseFolder) + " <small>(" + Html(places.flavour) + ")</small>");
  place("Exportation", Escaped(places.exportFolder));
  place("Courriers", Escaped(places.lettersFolder));
  if (!places.backupFolder.empty()) place("Sauvegarde", Escaped(places.backupFolder));
  place("Début", Time(account.started()));
  place("Fin", Time(account.finished()) + " <small>(" + Duration(account.started(), account.finished()) + ")</small>");
  place("Compte rendu", Beside(files.account));
  place("Écartés et refusés", Beside(files.rejects));
  return html + "</dl>\n";
}

std::string StageTable(const RunAccount& account) {
  std::string html =
      "<h2>Étapes</h2>\n<table class=\"stages\">\n<tr><th>Étape</th><th>Fichier</th><th class=\"n\">Lus</th>"
      "<th class=\"n\">Importés</th><th class=\"n\">Fusionnés</th><th class=\"n\">Écartés</th>"
      "<th class=\"n\">Refusés</th></tr>\n";
  for (const StageAccount& stage : account.stages()) {
    // For a stopped stage this is the count at the stop, followed by the size of the file: 120 of
    // 500 gives "120 sur 500, arrêtée".
    std::string read = Number(stage.ReadSoFar());
    if (stage.stopped) read += " <small>sur " + Number(stage.read) + ", arrêtée</small>";
    html += "<tr data-stage=\"" + stage.key + "\">" + Cell(Html(stage.label)) + Cell(Html(stage.exportFile)) +
            Cell(read, true) + Cell(Number(stage.Imported()), true) + Cell(Number(stage.merged), true) +
            Cell(Number(stage.skipped), true) + Cell(Number(stage.refused), true) + "</tr>\n";
  }
  return html + "</table>\n";
}

std::string Legend(std::initializer_list<Part> parts) {
  std::string html = "<p class=\"legend\">";
  for (const Part& part : parts) {
    html += std::string("<span><i style=\"background:") + part.colour + "\"></i>" + part.name + "</span>";
  }
  return html + "</p>\n";
}

// One bar per stage, its length the records read, its parts what became of
// them; each bar is scaled to its own stage so that a small file's set-asides
// show as well as a large one's.
std::string StageBars(const RunAccount& account) {
  // The columns are the label, the bar and 110 units for the count of records read, 750 in all.
  // The height adds 10 to the rows, 5 above the first and 5 below the last.
  constexpr int kLabel = 200, kBar = 440, kRow = 30, kWidth = kLabel + kBar + 110;
  const int height = static_cast<int>(account.stages().size()) * kRow + 10;
  std::string svg =
      "<h2>Ce que sont devenus les enregistrements</h2>\n" + Legend({kImported, kMerged, kSkipped, kRefused}) +
      "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"stage-bars\" role=\"img\" width=\"" + std::to_string(kWidth) +
      "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(kWidth) + " " +
      std::to_string(height) + "\" font-family=\"DejaVu Sans, Arial, sans-serif\" font-size=\"13\">\n";
  int y = 5;
  for (const StageAccount& stage : account.stages()) {
    // Imported is empty when the file's size is unknown; the bar then shows the records set aside
    // alone. The floor at 0 keeps a negative difference from becoming a negative part.
    const int64_t imported = std::max<int64_t>(0, stage.Imported().value_or(0));
    const int64_t parts[] = {imported, stage.merged, stage.skipped, stage.refused};
    const Part* kinds[] = {&kImported, &kMerged, &kSkipped, &kRefused};
    // The scale is the sum of the parts, not the records read: a record under way at a stop is in
    // none of them and would leave a gap.
    int64_t total = 0;
    for (int64_t part : parts) total += part;
    svg += "<text x=\"0\" y=\"" + std::to_string(y + 18) + "\">" + Html(stage.label) + "</text>\n";
    // The grey ground is drawn first, because SVG paints in document order; it stays bare for a
    // stage without records.
    svg += "<rect x=\"" + std::to_string(kLabel) + "\" y=\"" + std::to_string(y + 4) + "\" width=\"" +
           std::to_string(kBar) + "\" height=\"20\" fill=\"#eee\"/>\n";
    double x = kLabel;
    // The test on total also guards the division below.
    for (size_t i = 0; i < 4 && total > 0; ++i) {
      if (parts[i] == 0) continue;
      // A part of a single record still shows.
      const double width = std::max(2.0, kBar * static_cast<double>(parts[i]) / static_cast<double>(total));
      svg += "<rect class=\"part\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y + 4) + "\" width=\"" +
             std::to_string(width) + "\" height=\"20\" fill=\"" + kinds[i]->colour + "\"><title>" + Number(parts[i]) +
             " " + kinds[i]->name + "</title></rect>\n";
      // Advancing by the width drawn, not the exact one, keeps a widened part from being covered
      // by the next.
      x += width;
    }
    svg += "<text x=\"" + std::to_string(kLabel + kBar + 8) + "\" y=\"" + std::to_string(y + 18) + "\">" +
           Number(stage.ReadSoFar()) + " lus</text>\n";
    y += kRow;
  }
  return svg + "</svg>\n";
}

// With no default case, a compiler can warn when a fate is added and not named here. The final
// return serves values outside the enumeration.
std::string FateName(stages::RecordFate fate) {
  switch (fate) {
    case stages::RecordFate::Merged: return kMerged.name;
    case stages::RecordFate::Skipped: return kSkipped.name;
    case stages::RecordFate::Refused: return kRefused.name;
  }
  return {};
}

std::string Example(const SetAsideRecord& record) {
  std::string text = "n°" + std::to_string(record.record) + " (ligne " + std::to_string(record.line);
  if (!record.code.empty()) text += ", code " + Html(record.code);
  text += ")";
  if (!record.detail.empty()) text += " : " + Html(record.detail);
  return text;
}

std::string Reasons(const RunAccount& account) {
  std::string html = "<h2>Pourquoi des enregistrements ont été mis de côté</h2>\n";
  bool any = false;
  // Rows are gathered apart so that the table and its headings are written only when there is at
  // least one reason.
  std::string rows;
  for (const StageAccount& stage : account.stages()) {
    for (const ReasonAccount& reason : stage.reasons) {
      any = true;
      std::string examples;
      for (const SetAsideRecord& record : reason.examples)
        examples += (examples.empty() ? "" : "<br>") + Example(record);
      // The count goes on after the examples are full: 7 records with 3 examples kept show three
      // lines, then "...".
      if (reason.count > static_cast<int64_t>(reason.examples.size())) examples += "<br>...";
      rows += "<tr data-reason=\"" + reason.key + "\">" + Cell(Html(stage.label)) + Cell(Html(reason.text)) +
              Cell(FateName(reason.fate)) + Cell(Number(reason.count), true) + Cell(examples) + "</tr>\n";
    }
  }
  if (!any) return html + "<p>Aucun : chaque enregistrement a donné sa ligne.</p>\n";
  html +=
      "<table class=\"reasons\">\n<tr><th>Étape</th><th>Raison</th><th>Sort</th><th class=\"n\">Nombre</th>"
      "<th>Premiers enregistrements (dans le fichier de l'étape)</th></tr>\n" +
      rows +
      "</table>\n<p><small>La liste complète des enregistrements écartés ou refusés est dans le fichier "
      "-rejets.csv à côté de ce compte rendu.</small></p>\n";
  return html;
}

std::string Remarks(const RunAccount& account) {
  // An empty result drops the whole section, heading included, whereas the reasons and the nearest
  // forms say that there are none.
  if (account.remarks().empty()) return {};
  std::string html = "<h2>Remarques</h2>\n<ul>\n";
  for (const RunRemark& remark : account.remarks()) html += "<li class=\"remark\">" + Html(remark.text) + "</li>\n";
  return html + "</ul>\n";
}

std::string CheckWarnings(const RunAccount& account) {
  if (account.checkWarnings().empty()) return {};
  std::string html = "<h2>Avertissements de la vérification avant la purge</h2>\n<ul class=\"check\">\n";
  // A large export may give thousands: the account has them all.
  constexpr size_t kShown = 20;
  const std::vector<std::string>& warnings = account.checkWarnings();
  for (size_t i = 0; i < warnings.size() && i < kShown; ++i) html += "<li>" + Html(warnings[i]) + "</li>\n";
  // With 25 warnings, 20 are listed and the last item announces 5 more.
  if (warnings.size() > kShown) {
    html += "<li>... et " + Number(static_cast<int64_t>(warnings.size() - kShown)) +
            " autres, dans le compte rendu (.log)</li>\n";
  }
  return html + "</ul>\n";
}

// Year 0 is the key under which undated entries are counted.
std::string YearName(int year) { return year == 0 ? "sans date" : std::to_string(year); }

int64_t CountIn(const std::map<int, int64_t>& counts, int year) {
  const auto found = counts.find(year);
  return found == counts.end() ? 0 : found->second;
}

// The export's records and the base's rows of one kind, per year: a table
// and a picture of paired bars.
std::string PerYear(const char* title, const char* id, const std::map<int, int64_t>& inExport,
                    const std::map<int, int64_t>& inBase, bool baseRead) {
  // Taking the years of both sides gives a column to a year found on one side only. The set sorts
  // them, so undated entries come first; years absent from both are not filled in.
  std::set<int> years;
  for (const auto& [year, count] : inExport) years.insert(year);
  for (const auto& [year, count] : inBase) years.insert(year);
  std::string html = std::string("<h3>") + title + "</h3>\n";
  if (years.empty()) return html + "<p>Aucun.</p>\n";
  // Starting at 1 keeps the division for the bar heights from being by zero when every count is 0.
  int64_t highest = 1;
  for (int year : years) highest = std::max({highest, CountIn(inExport, year), CountIn(inBase, year)});

  // A column of 34 holds two bars 13 wide, at offsets 3 and 17, which leaves 4 units before the
  // next column. The 40 below the chart are for the year.
  constexpr int kColumn = 34, kChart = 140, kTop = 10, kBottom = 40;
  const int width = static_cast<int>(years.size()) * kColumn + 10;
  std::string svg = std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"years\" id=\"") + id +
                    "\" role=\"img\" width=\"" + std::to_string(width) + "\" height=\"" +
                    std::to_string(kTop + kChart + kBottom) + "\" viewBox=\"0 0 " + std::to_string(width) + " " +
                    std::to_string(kTop + kChart + kBottom) +
                    "\" style=\"max-width:100%;height:auto\" font-family=\"DejaVu Sans, Arial, sans-serif\" "
                    "font-size=\"10\">\n";
  std::string rows;
  int x = 5;
  for (int year : years) {
    const int64_t counts[] = {CountIn(inExport, year), CountIn(inBase, year)};
    const char* colours[] = {"#90a4ae", kImported.colour};
    for (int i = 0; i < 2; ++i) {
      // When the base was not read its bar is left out and its cell shows "?", so that missing
      // figures do not pass for zeros.
      if (i == 1 && !baseRead) continue;
      // With a highest count of 200, a count of 50 gives 140 * 50 / 200 = 35. As y grows downwards
      // in SVG, the bar starts at 150 - 35 = 115 to stand on the base line. The division rounds
      // down, so a very small count may have no visible bar; the table still gives it.
      const int height = static_cast<int>(kChart * counts[i] / highest);
      svg += "<rect x=\"" + std::to_string(x + 3 + i * 14) + "\" y=\"" + std::to_string(kTop + kChart - height) +
             "\" width=\"13\" height=\"" + std::to_string(height) + "\" fill=\"" + colours[i] + "\"><title>" +
             YearName(year) + (i ? " base : " : " exportation : ") + Number(counts[i]) + "</title></rect>\n";
    }
    svg += "<text x=\"" + std::to_string(x + kColumn / 2) + "\" y=\"" + std::to_string(kTop + kChart + 14) +
           "\" text-anchor=\"middle\">" + (year == 0 ? std::string("?") : std::to_string(year)) + "</text>\n";
    // data-year keeps the plain number, 0 for undated entries, while the cell shows the name.
    rows += "<tr data-year=\"" + std::to_string(year) + "\">" + Cell(YearName(year)) + Cell(Number(counts[0]), true) +
            Cell(baseRead ? Number(counts[1]) : "?", true) + "</tr>\n";
    x += kColumn;
  }
  svg += "</svg>\n";
  // The legend repeats the grey given to the export's bars above; the two must change together.
  return html + Legend({{"exportation", "#90a4ae"}, {"base", kImported.colour}}) + svg +
         "<details open><summary>Les chiffres</summary>\n<table class=\"years\"><tr><th>Année</th><th "
         "class=\"n\">Exportation</th><th class=\"n\">Base</th></tr>\n" +
         rows + "</table>\n</details>\n";
}

// Because of that merging, a base count below the export's is expected for consultations and is
// not by itself a sign of lost records.
std::string Years(const YearCounts& years) {
  return "<h2>Par année, dans l'exportation et dans la base</h2>\n"
         "<p><small>Les consultations d'un patient le même jour ne font qu'une ligne dans la base.</small></p>\n" +
         PerYear("Consultations", "consultations-per-year", years.exportConsultations, years.baseConsultations,
                 years.baseRead) +
         PerYear("Courriers", "letters-per-year", years.exportLetters, years.baseLetters, years.baseRead);
}

std::string NearestForms(const RunAccount& account) {
  std::string html = "<h2>Caractères remplacés par leur forme la plus proche</h2>\n";
  if (account.nearestForms().empty()) {
    return html + "<p>Aucun : chaque table a gardé tous les caractères de l'exportation.</p>\n";
  }
  html +=
      "<p><small>Les tables en page de code 437 n'ont pas certains caractères : œ y devient oe, € EUR, ’ '."
      "</small></p>\n<table class=\"nearest\"><tr><th>Table</th><th class=\"n\">Caractères</th></tr>\n";
  // One row per table, in the order of the map's keys; the figure counts characters, not records.
  for (const auto& [table, count] : account.nearestForms()) {
    html += "<tr>" + Cell(Html(table)) + Cell(Number(count), true) + "</tr>\n";
  }
  return html + "</table>\n";
}

}  // namespace

std::string RunReportHtml(const RunAccount& account, const YearCounts& years, const RunFiles& files) {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Importation du cabinet, " +
      Time(account.started()) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
  // Remarks and check warnings may return nothing and then leave no trace in the page; the other
  // sections always appear. The long list of warnings comes last so that it does not push the
  // figures down.
  html += Header(account, files) + StageTable(account) + StageBars(account) + Reasons(account) + Remarks(account) +
          Years(years) + NearestForms(account) + CheckWarnings(account);
  return html + "</body>\n</html>\n";
}

}  // namespace app
