/*
 * Sets the default locale before loading Qt's French texts, so the locale is French even when the
 * load fails.
 */
#include "app/window/french_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace app {

bool InstallFrenchTranslation() {
  QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
  // installTranslator takes no ownership; the application, as parent, deletes the translator.
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

}  // namespace app
