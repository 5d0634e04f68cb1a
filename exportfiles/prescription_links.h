// The links of the prescriptions to their consultation and patient, from
// "LIN LIENS CONSULTATION.txt": columns CODE PATIENT, CODE CONSULTATION and
// CODE ORDONNANCE (names compared after the locale's upper-casing, so
// "code ordonnance" is that column; other columns are ignored), one physical
// line per record, nothing joined; a short line lacks its last values.
//
//   PrescriptionLinks links(AddBackslash(exportFolder) + "LIN LIENS CONSULTATION.txt");
//   PrescriptionLink link = links.Find(40);
//   if (link.kind == PrescriptionLink::Kind::Linked) ... link.consultationCode ...
//
// What Find answers for a number is what a scan of the file from its first
// record would find: the first record whose CODE ORDONNANCE reads as that
// number, with that record's own CODE PATIENT and CODE CONSULTATION. A scan
// reads every non-empty code it meets as a whole number, record after record
// and in header order within a record, up to the matching CODE ORDONNANCE;
// so Find raises platform::ConversionError ("'<text>' n'est pas une valeur
// entière correcte") exactly when a code that is no whole number stands
// before the first match, or anywhere when no record matches.
//
// A record's own code is the last value of its column met before the match,
// or, when the record gives none there, the first one after it. A matching
// record lacking one of its codes (empty, absent, or not a whole number
// after the match) answers RecordWithoutCodes: it names no consultation of a
// patient, and must not borrow an earlier record's.
//
// The file is read once, when the index is built; a file that cannot be
// read raises platform::FileError then.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace exportfiles {

struct PrescriptionLink {
  enum class Kind {
    Linked,              // both codes below are the matching record's
    NoRecord,            // no record holds the number
    RecordWithoutCodes,  // the first record holding it lacks a code
  };
  Kind kind = Kind::NoRecord;
  // -1 unless linked.
  int32_t consultationCode = -1;
  int32_t patientCode = -1;
};

// Whether a column, its name upper-cased, is one of the three whose codes
// a lookup reads.
bool IsPrescriptionLinkCode(const std::string& upperCasedColumn);

class PrescriptionLinks {
 public:
  // Reads and indexes the file. `yield`, when given, is called every few
  // thousand lines so that a window can keep up while a long file is read.
  explicit PrescriptionLinks(const std::string& path, const std::function<void()>& yield = {});

  PrescriptionLink Find(int32_t prescriptionNumber) const;

 private:
  enum class Column { Other, Patient, Consultation, Prescription };

  void AddRecord(const std::vector<std::string>& values);
  PrescriptionLink OwnCodes(const std::vector<std::string>& values, size_t count,
                            size_t matchAt) const;
  std::optional<int32_t> OwnCode(Column column, const std::vector<std::string>& values,
                                 size_t count, size_t matchAt) const;

  std::vector<Column> columns_;
  // The numbers matched before the first code that is no whole number.
  std::unordered_map<int32_t, PrescriptionLink> links_;
  // That code's text: every scan that reaches it raises.
  std::optional<std::string> firstBadCode_;
};

}  // namespace exportfiles
