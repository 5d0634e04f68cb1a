// Measures the export reader: writes an export file of about 100 MB (records
// of twelve columns, quoted texts, accents, one memo in three of four records
// spanning lines) in a temporary folder, then reads it record by record with
// joining, as the import stages do, and prints the speed in MB/s.
//
//   bench_export_reader [size in MB, default 100]
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "exportfiles/export_file.h"

namespace {

// Builds one record from its number alone, so every run of the program writes the same data.
// Record 3 gets the date 4/4/1943, the long memo and a final 0.
std::string Record(size_t number) {
  const std::string n = std::to_string(number);
  std::string record;
  record.reserve(400);
  record += n + ";" + std::to_string(number % 977) + ";\"Dupont-" + n + "\";\"J\xE9r\xF4me\";";
  // Days stop at 28, so the date exists in every month; the years run from 1940 to 1999.
  record += std::to_string(1 + number % 28) + "/" + std::to_string(1 + number % 12) + "/19" +
            std::to_string(40 + number % 60) + " 00:00:00;";
  // The doubled semicolon at the end is the empty FAX column, needed to reach the twelve columns
  // of the header.
  record += "\"12, rue de l'\xC9glise\";75012;\"Paris\";01 23 45 67 89;;";
  if (number % 4 == 0) {
    record += "\"Consultation sans particularit\xE9.\"";
  } else {
    // The literal is split after the escape because the following "c" would be read as another
    // hexadecimal digit. The semicolon, doubled quotes and line breaks inside the quotes make the
    // reader join lines and unescape text.
    record += "\"Toux s\xE8" "che depuis 3 semaines ; \"\"sifflements\"\" nocturnes.\r\n"
              "EFR : VEMS 85 %, CVF 92 %.\r\n"
              "Traitement inchang\xE9, contr\xF4le dans 6 mois.\"";
  }
  record += ";" + std::to_string(number % 3) + "\r\n";
  return record;
}

// Writes whole chunks of a little over 1 MiB until the target is reached, so the file may exceed
// it by about one chunk. Returns the number of records, against which the reading is checked.
size_t WriteExport(const std::string& path, size_t targetBytes) {
  std::ofstream out(path, std::ios::binary);
  std::string chunk =
      "CODE;CODE MEDECIN;NOM;PRENOM;DATE NAISSANCE;ADRESSE;CODE POSTAL;VILLE;TEL DOMICILE;"
      "FAX;DONNEES;ETAT\r\n";
  size_t written = 0;
  size_t records = 0;
  while (written < targetBytes) {
    chunk += Record(++records);
    if (chunk.size() > (1 << 20)) {
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      written += chunk.size();
      chunk.clear();
    }
  }
  // The loop ends only after a flush, so the chunk is empty here unless the target was 0; then it
  // still holds the header.
  out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  return records;
}

}  // namespace

int main(int argc, char** argv) {
  // Counted in units of 1,048,576 bytes, whereas the report divides by 1,000,000: the default of
  // 100 prints as at least 104.9 MB.
  const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100;
  QTemporaryDir folder;
  const std::string path = folder.path().toStdString() + "/CON CONSULTATION.txt";
  const size_t written = WriteExport(path, megabytes << 20);
  // Opened at its end, the file gives its size as the read position.
  const double bytes = static_cast<double>(std::ifstream(path, std::ios::ate | std::ios::binary).tellg());

  // Each run opens the file anew, so opening it and reading the header are part of the time.
  for (int run = 1; run <= 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    exportfiles::ExportFile file(path);
    std::vector<std::string> header, values;
    file.ReadHeader(header);
    size_t records = 0;
    size_t valueBytes = 0;
    while (!file.AtEnd()) {
      file.ReadExportRecord(values, header.size());
      ++records;
      valueBytes += values.back().size();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("run %d: %.1f MB, %zu records (%zu written) in %.3f s: %.0f MB/s, %.2f M records/s%s\n",
                run, bytes / 1e6, records, written, seconds, bytes / 1e6 / seconds,
                records / 1e6 / seconds, valueBytes == 0 ? " (no values?)" : "");
    // A memo split at its line breaks would give more records than were written, so a wrong count
    // ends the program with status 1.
    if (records != written) return 1;
  }
  return 0;
}
