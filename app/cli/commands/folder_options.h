// The options naming the export folder, the letters folder and the base
// folder, which the commands that read an export (import, check) share, with
// the letters folder's default.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <optional>
#include <string>

namespace app {

const QCommandLineOption& ExportFolderOption();  // --export DOSSIER
const QCommandLineOption& LettersFolderOption();  // --letters DOSSIER
const QCommandLineOption& BaseFolderOption();     // --base DOSSIER

// The letters folder given, or else the folder "Courrier" of `exportFolder`,
// as choosing the export folder in the window sets it.
std::string LettersFolderOf(const QCommandLineParser& parser, const std::string& exportFolder);

}  // namespace app
