#include "exportfiles/prescription_links.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "exportfiles/export_file.h"
#include "exportfiles/whole_number.h"
#include "platform/ansi_text.h"
#include "platform/errors.h"

namespace exportfiles {
namespace {

using Kind = PrescriptionLink::Kind;

// An answer, or the text of the error it raised.
struct Outcome {
  PrescriptionLink link;
  std::optional<std::string> error;
};

bool operator==(const Outcome& a, const Outcome& b) {
  if (a.error || b.error) return a.error == b.error;
  return a.link.kind == b.link.kind && a.link.consultationCode == b.link.consultationCode &&
         a.link.patientCode == b.link.patientCode;
}

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  if (o.error) return out << "error " << *o.error;
  return out << "kind " << static_cast<int>(o.link.kind) << " consultation "
             << o.link.consultationCode << " patient " << o.link.patientCode;
}

Outcome Linked(int32_t consultation, int32_t patient) {
  return {{Kind::Linked, consultation, patient}, {}};
}
Outcome NoRecord() { return {{Kind::NoRecord, -1, -1}, {}}; }
Outcome WithoutCodes() { return {{Kind::RecordWithoutCodes, -1, -1}, {}}; }
Outcome Raises(const std::string& text) { return {{}, NotAWholeNumber(text).what()}; }

// The lookup as a plain scan: the file read from its first record for every
// number, each non-empty code converted as it is met, the codes carried from
// record to record, up to the first CODE ORDONNANCE equal to the number.
// What it answers then is the matching record's own codes: those the scan
// holds when this record set them, else the record's first value after the
// match.
Outcome Scan(const std::string& path, int32_t number) {
  try {
    ExportFile file(path);
    std::vector<std::string> header, values;
    file.ReadHeader(header);
    for (std::string& name : header) name = platform::UpperLocale(name);
    int32_t consultation = 0, patient = 0;
    while (!file.AtEnd()) {
      file.ReadSingleLineRecord(values);
      bool ownConsultation = false, ownPatient = false;
      for (size_t i = 0; i < header.size() && i < values.size(); ++i) {
        if (values[i].empty()) continue;
        if (header[i] == "CODE PATIENT") {
          patient = WholeNumber(values[i]);
          ownPatient = true;
        } else if (header[i] == "CODE CONSULTATION") {
          consultation = WholeNumber(values[i]);
          ownConsultation = true;
        } else if (header[i] == "CODE ORDONNANCE" && WholeNumber(values[i]) == number) {
          std::optional<int32_t> ownC, ownP;
          if (ownConsultation) ownC = consultation;
          if (ownPatient) ownP = patient;
          for (size_t j = i + 1; j < header.size() && j < values.size(); ++j) {
            if (values[j].empty()) continue;
            if (header[j] == "CODE PATIENT" && !ownPatient) {
              ownPatient = true;
              ownP = TryWholeNumber(values[j]);
            } else if (header[j] == "CODE CONSULTATION" && !ownConsultation) {
              ownConsultation = true;
              ownC = TryWholeNumber(values[j]);
            }
          }
          if (!ownP || !ownC) return WithoutCodes();
          return Linked(*ownC, *ownP);
        }
      }
    }
    return NoRecord();
  } catch (const platform::ConversionError& error) {
    return {{}, error.what()};
  }
}

Outcome Find(const PrescriptionLinks& links, int32_t number) {
  try {
    return {links.Find(number), {}};
  } catch (const platform::ConversionError& error) {
    return {{}, error.what()};
  }
}

class PrescriptionLinksTest : public ::testing::Test {
 protected:
  std::string Write(const std::vector<std::string>& lines) {
    const std::string path = dir_.filePath("LIN LIENS CONSULTATION.txt").toStdString();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines) out << line << "\r\n";
    return path;
  }

  QTemporaryDir dir_;
};

TEST_F(PrescriptionLinksTest, AnswersOfASmallFile) {
  const std::string path = Write({
      "code patient;Code Consultation;CODE ORDONNANCE;AUTRE",
      "12;7;40;x",
      "13;8;40;x",     // a second record of 40: the first wins
      "14;9;0041;x",   // the number read as a whole number
      "15",            // a short line: no values, no error
      ";10;42;x",      // no patient of its own: 15 belongs to another record
      "16;;43",        // no consultation of its own
      "",              // an empty line
      "17;11;44",
      "\"18\";\"12\";\"45\";x",
  });
  const PrescriptionLinks links(path);
  const struct {
    int32_t number;
    Outcome expected;
  } cases[] = {
      {40, Linked(7, 12)}, {41, Linked(9, 14)}, {42, WithoutCodes()}, {43, WithoutCodes()},
      {44, Linked(11, 17)}, {45, Linked(12, 18)}, {46, NoRecord()},    {0, NoRecord()},
  };
  for (const auto& c : cases) EXPECT_EQ(Find(links, c.number), c.expected) << c.number;
}

TEST_F(PrescriptionLinksTest, CodesAfterThePrescriptionNumberAreTheRecordsOwn) {
  const std::string path = Write({
      "CODE ORDONNANCE;CODE PATIENT;CODE CONSULTATION",
      "40;12;7",
      "41;13;x8",  // not a whole number, after the match: no consultation
      "42;14;9",
  });
  const PrescriptionLinks links(path);
  EXPECT_EQ(Find(links, 40), Linked(7, 12));  // a scan would give 0 and 0
  EXPECT_EQ(Find(links, 41), WithoutCodes());
  // 42's scan meets x8 on the line before: it raises, and so does the index.
  EXPECT_EQ(Find(links, 42), Raises("x8"));
  EXPECT_EQ(Find(links, 99), Raises("x8"));
}

TEST_F(PrescriptionLinksTest, ABadCodeRaisesOnlyForTheScansThatMeetIt) {
  const std::string path = Write({
      "CODE PATIENT;CODE CONSULTATION;CODE ORDONNANCE;CODE ORDONNANCE",
      "12;7;40;41",
      "13;8;42;4x",  // 42 is matched before 4x, 43 after it
      "14;9;43;44",
      "15;ab;45",
  });
  const PrescriptionLinks links(path);
  EXPECT_EQ(Find(links, 40), Linked(7, 12));
  EXPECT_EQ(Find(links, 41), Linked(7, 12));
  EXPECT_EQ(Find(links, 42), Linked(8, 13));
  for (int32_t number : {43, 44, 45, 46}) EXPECT_EQ(Find(links, number), Raises("4x")) << number;
  // Every call raises again.
  EXPECT_EQ(Find(links, 43), Raises("4x"));
}

TEST_F(PrescriptionLinksTest, AMissingFileRaisesAFileError) {
  EXPECT_THROW(PrescriptionLinks(dir_.filePath("absent.txt").toStdString()), platform::FileError);
}

// Generated files, each with duplicates, short lines, empty values, codes
// that are no whole numbers and several column orders: the index answers
// every number as the scan does, errors included.
TEST_F(PrescriptionLinksTest, IndexAnswersAsTheScanOnGeneratedFiles) {
  const std::vector<std::string> headers = {
      "CODE PATIENT;CODE CONSULTATION;CODE ORDONNANCE;REMARQUE",
      "code ordonnance;Code Patient;REMARQUE;code consultation",
      "CODE CONSULTATION;CODE ORDONNANCE;CODE PATIENT",
      "REMARQUE;CODE PATIENT;CODE ORDONNANCE;CODE CONSULTATION;CODE PATIENT",
  };
  std::mt19937 random(20261215);
  const auto pick = [&](int below) { return static_cast<int>(random() % below); };
  const auto value = [&](int below) -> std::string {
    switch (pick(20)) {
      case 0: return "";
      case 1: return "0" + std::to_string(pick(below));
      default: return std::to_string(pick(below));
    }
  };
  int errors = 0, withoutCodes = 0, linked = 0;
  for (int file = 0; file < 200; ++file) {
    const std::string header = headers[file % headers.size()];
    const size_t columns = std::count(header.begin(), header.end(), ';') + 1;
    std::vector<std::string> lines = {header};
    const int records = 1 + pick(25);
    for (int r = 0; r < records; ++r) {
      std::string line;
      const size_t present = pick(8) == 0 ? pick(columns + 1) : columns;  // short lines
      for (size_t c = 0; c < present; ++c) {
        if (c > 0) line += ";";
        line += pick(60) == 0 ? "x" + std::to_string(pick(9)) : value(c == 0 ? 30 : 20);
      }
      lines.push_back(line);
    }
    const std::string path = Write(lines);
    const PrescriptionLinks links(path);
    for (int32_t number = -1; number <= 31; ++number) {
      const Outcome expected = Scan(path, number);
      ASSERT_EQ(Find(links, number), expected) << "file " << file << ", number " << number;
      errors += expected.error.has_value();
      withoutCodes += !expected.error && expected.link.kind == Kind::RecordWithoutCodes;
      linked += !expected.error && expected.link.kind == Kind::Linked;
    }
  }
  // The generated files reach every kind of answer.
  EXPECT_GT(errors, 100);
  EXPECT_GT(withoutCodes, 100);
  EXPECT_GT(linked, 100);
}

}  // namespace
}  // namespace exportfiles
