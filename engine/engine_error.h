// The one error type of the database engine, whatever the driver.
#pragma once

#include <string>

#include "platform/errors.h"

namespace engine {

enum class EngineErrorCode {
  General,
  KeyViolation,      // a second row with the same primary key
  TableNotFound,
  FieldNotFound,
  TableLocked,       // another program or run uses the table or the base
  CorruptFile,       // a table file that does not read as the format says
  Unsupported,       // a statement, type or table version the driver cannot handle
  NotEditing,        // a field written while the dataset is not appending or editing
  Timeout,           // the server did not answer within the time allowed
  FileAccess,        // a file of the base that could not be read or written (a failing or full disk)
};

// The message is Windows-1252 text meant for the user, in French.
class EngineError : public platform::Error {
 public:
  explicit EngineError(const std::string& message,
                       EngineErrorCode code = EngineErrorCode::General)
      : platform::Error(message), code_(code) {}
  EngineErrorCode code() const { return code_; }

 private:
  EngineErrorCode code_;
};

}  // namespace engine
