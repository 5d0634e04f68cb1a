#include "engine/paradox/files/paradox_errors.h"

#include "engine/engine_error.h"
#include "platform/ansi_text.h"
#include "platform/env.h"
#include "platform/path_text.h"

namespace engine::paradox {

void ThrowCorrupt(const std::string& file, const std::string& detail) {
  throw EngineError(platform::Ansi("Le fichier ") + platform::ShownPath(file) +
                        platform::Ansi(" est endommagé (" + detail + ") : restaurez la table depuis une sauvegarde."),
                    EngineErrorCode::CorruptFile);
}

void ThrowIoError(const std::string& action, const std::string& file, int errnoValue) {
  throw EngineError(platform::Ansi(action + " du fichier ") + platform::ShownPath(file) +
                        platform::Ansi(" impossible : ") + platform::IoErrorText(errnoValue) + ".",
                    EngineErrorCode::FileAccess);
}

void ThrowUnsupported(const std::string& table, const std::string& detail) {
  throw EngineError(platform::Ansi("Table ") + platform::ShownPath(table) + " : " + platform::Ansi(detail),
                    EngineErrorCode::Unsupported);
}

void ThrowBeingWritten(const std::string& table) {
  throw EngineError(platform::Ansi("La table ") + platform::ShownPath(table) +
                        platform::Ansi(" est en cours de modification par un autre programme (un import ?) : "
                                       "réessayez quand il aura fini."),
                    EngineErrorCode::TableLocked);
}

void ThrowGeneral(const std::string& table, const std::string& detail) {
  throw EngineError(platform::Ansi("Table ") + platform::ShownPath(table) + " : " + platform::Ansi(detail),
                    EngineErrorCode::General);
}

}  // namespace engine::paradox
