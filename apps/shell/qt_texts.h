#pragma once

// Qt's own texts in Dutch: the print and file dialogs, the standard buttons
// and the context menus of edit fields speak the language of the rest of
// the programs. The translations are Qt's own (Debian's
// qt6-translations-l10n), loaded for Dutch whatever the desktop's language.
// Each program installs them right after its application object is made.

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace plonix::apps {

// False when Qt's Dutch translations are not installed; Qt's English texts
// then stay.
inline bool InstallQtDutchTexts()
{
    static QTranslator translator;
    if (!translator.isEmpty()) {
        return true;
    }
    if (!translator.load(QLocale(QLocale::Dutch, QLocale::Netherlands), QStringLiteral("qt"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return false;
    }
    return QCoreApplication::installTranslator(&translator);
}

}  // namespace plonix::apps
