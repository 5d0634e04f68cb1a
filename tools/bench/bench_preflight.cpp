// Measures what a run reads of the export before its purge: writes the
// sample practice (`qnimport sample --scale SCALE`) in a temporary folder,
// then times, RUNS times each, in one process:
//   (a) the check followed by a count of each stage's file of its own, as a
//       run planned its stages when the check did not hand its counts on;
//   (b) the check handing its counts to the plan, as a run does now;
// and, apart, the encoding pass over the fifteen files, the stages' counts
// alone and the check of a new Paradox base (`qnimport init-base`), which a
// run makes before the export's. Prints the median of each and the ratio
// b/a.
//
//   bench_preflight [SCALE, default 1] [RUNS, default 5]
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/check/base_check.h"
#include "app/check/export_check.h"
#include "app/check/file_encoding.h"
#include "app/run/export_record_count.h"
#include "app/run/import_run.h"
#include "app/run/required_export_files.h"
#include "platform/ansi_text.h"
#include "tools/base/init_base.h"
#include "tools/sample/sample_export.h"

namespace {

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  QTemporaryDir dir;
  sample::SampleOptions options;
  options.exportFolder = dir.path() + "/export";
  options.scale = scale;
  sample::WriteSampleExport(options);
  const std::string exportFolder = platform::QStringToAnsi(options.exportFolder) + "/";
  const std::string lettersFolder = exportFolder + "Courrier";

  base::InitBaseOptions newBase;
  newBase.folder = platform::QStringToAnsi(dir.path()) + "/base/";
  base::InitBase(newBase);

  std::vector<std::string> stageFiles;
  for (const app::Stage& stage : app::StandardStages()) stageFiles.push_back(stage.exportFile);
  int64_t sink = 0;
  const auto countStages = [&] {
    for (const std::string& file : stageFiles) sink += app::CountExportRecords(exportFolder + file).value_or(0);
  };

  std::vector<double> checkThenCount, checkCounting, encoding, counts, baseCheck;
  for (int run = 0; run < runs; ++run) {
    checkThenCount.push_back(Seconds([&] {
      sink += static_cast<int64_t>(app::CheckExport(exportFolder, lettersFolder).size());
      countStages();
    }));
    checkCounting.push_back(Seconds([&] {
      app::ExportCheckOptions counting;
      std::map<std::string, int64_t> records;
      counting.counted = [&](const std::string& file, int64_t count) { records[file] = count; };
      sink += static_cast<int64_t>(app::CheckExport(exportFolder, lettersFolder, counting).size());
      sink += static_cast<int64_t>(records.size());
    }));
    encoding.push_back(Seconds([&] {
      app::ExportProblems problems;
      for (const app::RequiredExportFile& file : app::RequiredExportFiles()) {
        sink += app::CheckFileEncoding(exportFolder + file.name, QString(), problems) ? 1 : 0;
      }
    }));
    counts.push_back(Seconds(countStages));
    baseCheck.push_back(Seconds([&] { sink += static_cast<int64_t>(app::CheckBase(newBase.folder).problems.size()); }));
  }
  std::printf("scale %g, %d runs, medians (checksum %lld)\n", scale, runs, static_cast<long long>(sink));
  std::printf("  (a) check, then the stages' files counted again: %.3f s\n", Median(checkThenCount));
  std::printf("  (b) check handing its counts to the plan:        %.3f s\n", Median(checkCounting));
  std::printf("      the encoding pass alone:                     %.3f s\n", Median(encoding));
  std::printf("      the stages' files counted alone:             %.3f s\n", Median(counts));
  std::printf("      the check of a new Paradox base:             %.3f s\n", Median(baseCheck));
  std::printf("  ratio b/a: %.2f\n", Median(checkCounting) / Median(checkThenCount));
  return 0;
}
