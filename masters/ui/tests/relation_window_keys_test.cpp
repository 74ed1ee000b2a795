// The relation window driven with real keys: the fields the relation import
// fills take the cursor but no keys, and the status line says why.

#include "masters/tests/masters_test_support.h"
#include "core/app_services.h"
#include "masters/ui/relation_window.h"
#include "platform/os/process.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using namespace masters_test;

// Types a relation number into an open relation window and then works on the record that this
// loads. The fixture seeds one LAND record and the RELATIE record 100 that points to it, before
// either test opens its window inside the shared MDI area. One test walks the cursor down the
// fields and sends keys to each editor; the other calls the search of field 6 and catches the
// address that would be shown. Both first check that field 3 holds the seeded name, because the
// later steps mean nothing without a loaded relation.
class RelationWindowKeysTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        AddRecord(u"LAND"_s, { { 1, u"  1"_s }, { 3, u"NL"_s }, { 4, u"Nederland"_s } });
        AddRecord(u"RELATIE"_s, { { 1, u"   100"_s }, { 2, u"JANSEN"_s }, { 3, u"Jansen Bloemen"_s },
                                    { 4, u"Dorpsstraat 1"_s }, { 5, u"1431 AB"_s }, { 6, u"Aalsmeer"_s },
                                    { 8, u"0297-123456"_s }, { 49, u"  1"_s } });
        m_main.resize(1000, 800);
        m_main.show();
    }
    void TearDown() override
    {
        m_main.closeAllSubWindows();
        // Handling events can post further deferred deletes, so the round is repeated. The
        // explicit DeferredDelete pass is there because processEvents alone leaves those events
        // waiting, and the windows have to be gone before the base class tears down.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        MastersTest::TearDown();
    }
    QMdiArea m_main;
};

TEST_F(RelationWindowKeysTest, AFieldTheImportFillsSaysWhyItTakesNoKeys)
{
    // Mode 0 with an empty key list opens the window without a relation, so the number has to be
    // typed.
    TAlgChldVen *window = OpenWorkerWindow<TRelMut>(&m_main, &m_main, 0, 0, TableIdRELATIE, 0, QString(),
                                                     QStringList(), quint16(1), TOnChosen());
    ASSERT_NE(window, nullptr);
    auto *worker = static_cast<TRelMut *>(window->Werker);
    ASSERT_NE(worker->ActiveEditor(), nullptr);
    QTest::keyClicks(worker->ActiveEditor(), u"100"_s);
    QTest::keyClick(worker->ActiveEditor(), Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(worker->GetFieldText(3).trimmed(), u"Jansen Bloemen"_s);
    // Naam, Adres, Postcode, Plaats, Telefoon 1, Fax, Mobiel, E-mailadres.
    for (int field : { 3, 4, 5, 6, 8, 10, 11, 12 }) {
        // Down from field to field, as the user goes, until the field.
        for (int step = 0; step < 30 && worker->CurrentField() != field; ++step) {
            QTest::keyClick(worker->ActiveEditor(), Qt::Key_Down);
            QCoreApplication::processEvents();
        }
        ASSERT_EQ(worker->CurrentField(), field);
        const QString before = worker->GetFieldText(field);
        ASSERT_NE(worker->ActiveEditor(), nullptr);
        QTest::keyClicks(worker->ActiveEditor(), u"X"_s);
        EXPECT_EQ(worker->StatusLine()->text(),
                  u"Dit veld wordt gevuld door het inlezen van relaties en kan hier niet gewijzigd worden."_s)
            << field;
        // Backspace checks that deleting is refused as well as typing: the text must still equal
        // the copy taken before the X.
        QTest::keyClick(worker->ActiveEditor(), Qt::Key_Backspace);
        EXPECT_EQ(worker->GetFieldText(field), before) << field;
        EXPECT_FALSE(worker->Model().Modified()) << field;
    }
    // A field the window lets the user change takes the key.
    for (int step = 0; step < 30 && worker->CurrentField() != 13; ++step) {
        QTest::keyClick(worker->ActiveEditor(), Qt::Key_Down);
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(worker->CurrentField(), 13);
    // This is the counterpart of the loop above: the same kind of key press does set the modified
    // flag here, so the refusals were not just keys that never arrived.
    QTest::keyClicks(worker->ActiveEditor(), u"w"_s);
    EXPECT_TRUE(worker->Model().Modified());
}

}  // namespace

// The map search of field 6 shows the address in the program's own internet
// window, not in the desktop's browser.
TEST_F(RelationWindowKeysTest, TheMapSearchOfTheAddressOpensTheInternetWindow)
{
    QObject *owner = nullptr;
    QStringList shown;
    SetWebPageViewer([&](QObject *by, const QString &address) {
        owner = by;
        shown << address;
    });
    plonix::os::SetShellOpenProgram(u"/bin/true"_s);
    TAlgChldVen *window = OpenWorkerWindow<TRelMut>(&m_main, &m_main, 0, 0, TableIdRELATIE, 0, QString(),
                                                     QStringList(), quint16(1), TOnChosen());
    ASSERT_NE(window, nullptr);
    auto *worker = static_cast<TRelMut *>(window->Werker);
    ASSERT_NE(worker->ActiveEditor(), nullptr);
    QTest::keyClicks(worker->ActiveEditor(), u"100"_s);
    QTest::keyClick(worker->ActiveEditor(), Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(worker->GetFieldText(3).trimmed(), u"Jansen Bloemen"_s);
    EXPECT_TRUE(worker->FieldSearch(6, 1));
    // The viewer holds references to owner and shown, so it is taken away before the closing
    // assertions, where a failing ASSERT leaves the function at once.
    SetWebPageViewer({});
    plonix::os::SetShellOpenProgram(QString());
    ASSERT_EQ(shown.size(), 1);
    // Street, town and country are joined by a comma and a space, encoded as %2C%20. The postcode
    // 1431 AB is left out, and the country name belongs to LAND record 1, which the relation names
    // in field 49.
    EXPECT_EQ(shown.front(), u"https://www.openstreetmap.org/search?query=Dorpsstraat%201%2C%20Aalsmeer%2C%20Nederland"_s);
    EXPECT_NE(owner, nullptr);
}
