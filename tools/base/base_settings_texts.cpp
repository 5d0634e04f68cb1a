/*
 * Assembles the two INI texts in memory, line by line, and leaves writing them to the caller.
 * Optional settings go through AddEntry, fixed lines straight through AddLine.
 */
#include "tools/base/base_settings_texts.h"

namespace base {
namespace {

void AddLine(std::string& text, const std::string& line) { text += line + "\r\n"; }

void AddEntry(std::string& text, const char* key, const std::string& value) {
  // An empty value drops the whole line instead of writing a bare "Alias=". With only an alias
  // set, DBKERNEL therefore holds DBType and Alias.
  if (!value.empty()) AddLine(text, std::string(key) + "=" + value);
}

}  // namespace

std::string EditorIniText() {
  std::string text;
  AddLine(text, "[Editeur]");
  AddLine(text, "Version=3");
  AddLine(text, "");
  AddLine(text, "[DataBases]");
  AddLine(text, "DATA1=Explorations fonctionnelles respiratoires");
  AddLine(text, "DATA3=Prescriptions");
  // The escape is a single Windows-1252 byte; it ends at the "s", which is no hexadecimal digit.
  AddLine(text, "DATA4=Biologie et r\xE9sultats d'examens");
  return text;
}

std::string GravotikVerText(const BaseSettings& settings) {
  std::string text;
  AddLine(text, "[DBKERNEL]");
  AddLine(text, settings.sqlServer ? "DBType=0" : "DBType=1");
  AddEntry(text, "DatabaseName", settings.databaseName);
  AddEntry(text, "ServerName", settings.serverName);
  AddEntry(text, "Alias", settings.alias);
  AddLine(text, "");
  AddLine(text, "[Troubles]");
  AddLine(text, "InitBDESettings=0");
  return text;
}

}  // namespace base
