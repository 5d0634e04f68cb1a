// `qnimport init-base`: an empty destination base, ready for an import.
//
//   qnimport init-base DIR [--alias NAME] [--ansi] [--without-optional-fields]
//
// Without --alias, DIR becomes a Paradox base: the tables (text in code page
// 437, or 1252 with --ansi) and their initial rows. With --alias, the same
// tables and rows go to the SQL base that the alias of the engine
// configuration (engine/engine_config.h) names, and DIR's GRAVOTIK.VER names
// the alias (--ansi then is a usage error; an alias of a Paradox folder or a
// SQL base that already holds MEDECINS is refused). Either way DIR then holds GRAVOTIK.VER, EDITOR.INI and the
// letters folder `Letters`. --without-optional-fields leaves out the patient
// fields that an import adds when missing.
//
// Exit status: 0 when the base is created, 1 when it cannot be (DIR already
// holds a base, an unknown alias, a refusal of the engine), 2 for a usage
// error.
#pragma once

#include <QStringList>

namespace base {

// `args` are the words after "init-base".
int RunInitBaseCommand(const QStringList& args);

}  // namespace base
