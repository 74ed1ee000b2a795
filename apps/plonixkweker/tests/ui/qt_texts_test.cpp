// Qt's own dialogs and buttons speak Dutch once the program has installed
// Qt's translations.

#include "apps/shell/qt_texts.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

TEST(QtDutchTextsTest, QtsOwnDialogTextsBecomeDutch)
{
    ASSERT_TRUE(plonix::apps::InstallQtDutchTexts());
    // Once is enough: a second call keeps the one translator.
    EXPECT_TRUE(plonix::apps::InstallQtDutchTexts());
    struct Case {
        const char *context;
        const char *english;
        const char *dutch;
    } cases[] = {
        {"QPlatformTheme", "Cancel", "Annuleren"},
        {"QPrintDialog", "Print", "Afdrukken"},
        {"QPrintDialog", "Print to File (PDF)", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.english);
        const QString text = QCoreApplication::translate(c.context, c.english);
        if (c.dutch != nullptr) {
            EXPECT_EQ(text, QString::fromUtf8(c.dutch));
        } else {
            EXPECT_NE(text, QString::fromUtf8(c.english));
        }
    }
}
