// A file read or written as a whole through the current Env (env.h). Each
// returns 0 or the system's error number; the caller names the file in its
// message.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Who may read a file written whole: anyone the system's defaults let, or
// its owner only (a file that may hold a password).
enum class FileReaders { Default, OwnerOnly };

// The file's whole content.
int ReadWholeFile(const std::string& path, std::string& content);

// Makes `content` the file's whole content, creating the file or emptying
// it first, and makes it durable. A failure may leave the file short.
int WriteWholeFile(const std::string& path, std::string_view content, FileReaders readers = FileReaders::Default);

// Replaces the file's content in one step: `content` goes to a scratch file
// beside it ("<path>.new"), made durable, then renamed over the file. A
// failure leaves the file as it was and no scratch file behind.
int ReplaceWholeFile(const std::string& path, std::string_view content, FileReaders readers = FileReaders::Default);

}  // namespace platform
