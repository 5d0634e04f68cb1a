/*
 * Passes a repair message to the handler held in a file-wide pointer, or to standard error while
 * that pointer is null.
 */
#include "engine/paradox/files/repair_notice.h"

#include <cstdio>

#include "platform/ansi_text.h"

namespace engine::paradox {
namespace {

void WriteOnStandardError(const std::string& message) {
  const std::string text = platform::AnsiToUtf8(message) + "\n";
  std::fputs(text.c_str(), stderr);
}

RepairNoticeHandler handler = nullptr;

}  // namespace

RepairNoticeHandler SetRepairNoticeHandler(RepairNoticeHandler newHandler) {
  // The old handler goes back to the caller, which can put it back later.
  const RepairNoticeHandler old = handler;
  handler = newHandler;
  return old;
}

void NoticeRepair(const std::string& message) {
  if (handler != nullptr)
    handler(message);
  else
    WriteOnStandardError(message);
}

}  // namespace engine::paradox
