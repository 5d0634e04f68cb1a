// Qt's own texts in French: the file dialog's buttons and columns, the
// context menus of the edit boxes, the standard buttons. The window's own
// texts are French already.
#pragma once

namespace app {

// Installs Qt's French translation (qtbase_fr, from Qt's translations
// folder) in the running application and makes French the default locale.
// False when the translation is not installed (Debian:
// qt6-translations-l10n): Qt's texts then stay in English.
bool InstallFrenchTranslation();

}  // namespace app
