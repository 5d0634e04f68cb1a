/*
 * Checks how TextFileReader cuts a file into lines, with CR LF or LF as the end, lone CRs dropped
 * and Ctrl-Z treated as an end mark. Lines must come out the same whatever the buffer size, so the
 * same bytes are read through tiny buffers and through the default one. The other tests cover the
 * errors: a failed open is raised by the constructor, a failed read by the ReadLine that needed
 * the bytes.
 */
#include "platform/text_file_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ansi_text.h"
#include "platform/env.h"
#include "platform/errors.h"
#include "tests/platform/faulty_env.h"
#include "tests/support/test_files.h"

namespace platform {
namespace {

using testing_support::TempFolder;
using testing_support::WriteBytes;

std::vector<std::string> ReadAllLines(const std::string& path,
                                      size_t bufferSize = TextFileReader::kDefaultBufferSize) {
  TextFileReader reader(path, bufferSize);
  std::vector<std::string> lines;
  std::string line;
  while (reader.ReadLine(line)) lines.push_back(line);
  return lines;
}

using Lines = std::vector<std::string>;

TEST(TextFileReader, SplitsLinesByTheLineRules) {
  struct Case {
    std::string bytes;
    Lines lines;
  };
  // A final line end adds no empty line after it. ReadLine does not stop at a Ctrl-Z that begins a
  // line but returns an empty line, as in the seventh case. "cd" is a separate literal because the
  // hex escape would otherwise take its letters in, and the explicit length 5 keeps the zero byte
  // inside the text.
  const Case cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"a\rb\r\n", {"ab"}},                        // a lone CR is dropped
      {"a\r\r\nb\r", {"a", "b"}},
      {"ab\x1A" "cd\r\nef\r\n", {"ab", "ef"}},     // Ctrl-Z cuts its line
      {"ab\r\n\x1A", {"ab", ""}},
      {std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
      {"\xE9t\xE9\xFF\r\n", {"\xE9t\xE9\xFF"}},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    WriteBytes(folder.File("f.txt"), c.bytes);
    // Buffers of one to three bytes make a CR and its LF, or a Ctrl-Z and the rest of its line,
    // arrive in different reads.
    for (size_t bufferSize : {size_t{1}, size_t{2}, size_t{3}, TextFileReader::kDefaultBufferSize}) {
      EXPECT_EQ(ReadAllLines(folder.File("f.txt"), bufferSize), c.lines)
          << testing::PrintToString(c.bytes) << " buffer " << bufferSize;
    }
  }
}

TEST(TextFileReader, ACtrlZWhereALineBeginsIsTheEnd) {
  TempFolder folder;
  WriteBytes(folder.File("f.txt"), "a\r\n\x1A\r\nb\r\n");
  TextFileReader reader(folder.File("f.txt"));
  std::string line;
  EXPECT_FALSE(reader.AtEof());
  ASSERT_TRUE(reader.ReadLine(line));
  // AtEof looks at the next byte and stops at the Ctrl-Z, while AtPhysicalEnd still sees the bytes
  // behind it. A caller can thus tell a marked end from the real one.
  EXPECT_TRUE(reader.AtEof());
  EXPECT_FALSE(reader.AtPhysicalEnd());
  reader.Close();
  EXPECT_TRUE(reader.AtEof());
  // Reading after Close gives false, not an exception.
  EXPECT_FALSE(reader.ReadLine(line));
}

TEST(TextFileReader, LinesLongerThanTheBufferAndAcrossItsEdges) {
  TempFolder folder;
  std::string bytes;
  Lines expected;
  for (size_t length : {size_t{0}, size_t{1}, size_t{262143}, size_t{262144}, size_t{3000000}, size_t{5}}) {
    std::string line(length, 'x');
    // A letter every 997 bytes (a, j, s, b and so on) among the x's, so that a block lost,
    // repeated or out of place changes the line and not only its length.
    for (size_t i = 0; i < length; i += 997) line[i] = static_cast<char>('a' + i % 26);
    expected.push_back(line);
    // a lone CR in the middle, a CR LF at the end
    std::string written = line;
    // For length 0 the bytes are CR CR LF and must still read as an empty line; for length 5 the
    // CR falls after the second character and must vanish.
    written.insert(length / 2, "\r");
    bytes += written + "\r\n";
  }
  WriteBytes(folder.File("long.txt"), bytes);
  EXPECT_EQ(ReadAllLines(folder.File("long.txt")), expected);
}

void ExpectOpenError(const std::string& path, const std::string& message) {
  try {
    TextFileReader reader(path);
    ADD_FAILURE() << "no error raised for " << path;
  } catch (const FileError& error) {
    // The path closes the message, after the wording for the error.
    EXPECT_EQ(error.what(), message + " : " + path);
  }
}

TEST(TextFileReader, FilesThatCannotBeOpenedRaiseFileErrors) {
  TempFolder folder;
  ExpectOpenError(folder.File("GLB PATIENT.txt"), "Fichier introuvable");
  ExpectOpenError(folder.File("missing/GLB PATIENT.txt"), "Fichier introuvable");
  // A folder is refused at the opening, with the wording for denied access, and not at the first
  // read.
  ExpectOpenError(folder.Path(), Ansi("Accès au fichier refusé"));
  if (::geteuid() != 0) {  // root reads everything
    WriteBytes(folder.File("locked.txt"), "x");
    ::chmod(folder.File("locked.txt").c_str(), 0);
    ExpectOpenError(folder.File("locked.txt"), Ansi("Accès au fichier refusé"));
  }
  // An error without wording of its own is shown by its number; 36 is ENAMETOOLONG on Linux.
  ExpectOpenError(std::string(5000, 'n'), "Erreur E/S 36");  // name too long
}

// A read that fails half-way through the file raises an error naming it.
TEST(TextFileReader, AFailedReadNamesTheFile) {
  using testing_support::FaultyEnv;
  TempFolder folder;
  const std::string path = folder.File("GLB PATIENT.txt");
  WriteBytes(path, "a\r\nb\r\nc\r\n");
  FaultyEnv disk(FaultyEnv::Fault::FailCall, 3);  // the open, the first buffer, then the second
  const ScopedEnv scope(disk);
  // Four bytes hold "a", CR, LF and "b". The first line is therefore complete before the fault,
  // while the end of the second needs the read that fails.
  TextFileReader reader(path, 4);
  std::string line;
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, "a");
  try {
    while (reader.ReadLine(line)) {
    }
    ADD_FAILURE() << "no error raised";
  } catch (const FileError& error) {
    // 5 is EIO on Linux, the error that FailCall plants.
    EXPECT_EQ(error.what(), "Erreur E/S 5 : " + path);
  }
}

}  // namespace
}  // namespace platform
