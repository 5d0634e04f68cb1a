/*
 * Builds a letter as one RTF string: a fixed header, then place and date, title, patient,
 * paragraphs and signature. Each content text goes through RtfText first, so that a brace or
 * backslash in it is not taken for markup.
 */
#include "tools/sample/letter_document.h"

#include <cstdio>

namespace sample {
namespace {

// RTF text of Windows-1252 bytes: control characters of RTF escaped, bytes
// above 127 as \'hh.
std::string RtfText(const std::string& ansi) {
  std::string text;
  // Unsigned, so that 0xE9 compares as 233 and becomes \'e9. As a signed char it would be negative
  // and miss the test.
  for (unsigned char c : ansi) {
    if (c == '\\' || c == '{' || c == '}') {
      text += '\\';
      text += static_cast<char>(c);
    } else if (c >= 0x80) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\'%02x", c);
      text += escape;
    } else {
      text += static_cast<char>(c);
    }
  }
  return text;
}

}  // namespace

std::string LetterRtf(const LetterContent& content, size_t exactSize) {
  std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\r\n";
  rtf += "\\viewkind4\\uc1\\pard\\f0\\fs20\\qr " + RtfText(content.place + ", le " + content.dateText) +
         "\\par\r\n\\pard\\par\r\n";
  rtf += "\\b Objet : " + RtfText(content.title) + "\\b0\\par\r\n";
  rtf += "Patient : " + RtfText(content.patient) + "\\par\r\n\\par\r\n";
  for (const std::string& paragraph : content.paragraphs) rtf += RtfText(paragraph) + "\\par\r\n";
  rtf += "\\par\r\n" + RtfText(content.signature) + "\\par\r\n";
  // Padding goes before these 3 closing bytes, two at a time, with a space for an odd last byte.
  // For 8192, a text of 8186 bytes gets one line break and then the space. A longer document, or a
  // size of 0, gets none.
  const std::string end = "}\r\n";
  while (rtf.size() + end.size() + 2 <= exactSize) rtf += "\r\n";
  if (rtf.size() + end.size() < exactSize) rtf += ' ';
  return rtf + end;
}

}  // namespace sample
