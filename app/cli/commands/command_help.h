// The one layout of every command's help text:
//
//   Usage : qnimport NAME SYNOPSIS
//
//   What the command does, in a few lines.
//
//   Options :
//     --name VALUE   what it does
//     -h, --help     affiche cette aide
//
//   Further sections, each a paragraph.
//
//   Code de sortie : 0 ..., 1 ..., 2 erreur d'utilisation.
#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>

namespace app {

struct CommandHelp {
  QString name;       // "import"
  QString synopsis;   // "--export DOSSIER --base DOSSIER [options]"
  QString description;
  QList<QCommandLineOption> options;  // --help is added
  QStringList sections;               // paragraphs after the options
  QString exitCodes;                  // "0 importation terminée, 1 ..."
};

QString FormatHelp(const CommandHelp& help);

// The -h/--help option every command takes.
QCommandLineOption HelpOption();

}  // namespace app
