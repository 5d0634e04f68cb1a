// The files of one table: NAME.DB and the files beside it that share its
// base name (.MB, .PX, secondary indexes), found without regard to letter
// case, since tables of Windows origin mix "CUSTOMER.X06" and "fk1.x02".
#pragma once

#include <optional>
#include <string>

namespace engine::paradox {

class TableFamily {
 public:
  explicit TableFamily(const std::string& dbPath);

  const std::string& dbPath() const { return dbPath_; }
  const std::string& folder() const { return folder_; }
  // "PATIENTS.DB", as the file is named.
  const std::string& dbFileName() const { return dbFileName_; }

  // The existing file NAME.<extension> ("MB", "PX"), if any.
  std::optional<std::string> Find(const std::string& extension) const;
  // Where to create NAME.<extension>: the extension takes the letter case
  // of the .DB file's own extension.
  std::string PathFor(const std::string& extension) const;
  // The file name alone of PathFor.
  std::string FileNameFor(const std::string& extension) const;
  // Whether NAME.X??, NAME.Y?? (secondary indexes) exist.
  bool HasSecondaryIndexes() const;

 private:
  std::string dbPath_;
  std::string folder_;  // ends with '/' unless empty
  std::string dbFileName_;
  std::string baseName_;
  bool lowerCaseExtension_ = false;
};

}  // namespace engine::paradox
