// What a table's opening repaired after a writer that did not finish (a
// program killed during a change): the engine has no log of its own, so
// the message goes to a handler that the program may set (its log, its
// window); by default it is written on standard error, in UTF-8. The
// repair itself is never silent and never needs the user: the message
// tells what was recomputed.
#pragma once

#include <string>

namespace engine::paradox {

// `message`: Windows-1252 text for the user.
using RepairNoticeHandler = void (*)(const std::string& message);

// Null restores the default. Returns the handler it replaces.
RepairNoticeHandler SetRepairNoticeHandler(RepairNoticeHandler handler);
void NoticeRepair(const std::string& message);

}  // namespace engine::paradox
