// Qt's own texts in German: the buttons of message boxes (Ja, Nein, Abbrechen), Qt's file
// and folder pickers, context menus of text fields. The program's texts are German whatever
// the locale, so Qt's are too.
#pragma once

class QCoreApplication;

namespace zv {

// Installs Qt's German translation ("qtbase_de" from Qt's translations folder) in app and
// makes German the default locale; false when the translation is not installed (Debian:
// qt6-translations-l10n), in which case Qt's texts stay English.
bool InstallQtTranslation(QCoreApplication& app);

}  // namespace zv
