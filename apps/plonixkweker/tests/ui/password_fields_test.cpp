// Every password and access-code field of the suite's windows is drawn
// masked: the company window (the access codes of the delivery-note number
// fetch), the system settings (FTP servers, SMS gateway), the auction
// location (image service), the FTP window and the number client's window.
// The test looks at the editors as they are drawn offscreen, and at the
// value shown when the field is not being edited.

#include "apps/drevon/main_form.h"
#include "masters/tests/masters_test_support.h"
#include "masters/ui/auction_centre_window.h"
#include "masters/ui/company_window.h"
#include "masters/ui/system_settings_window.h"
#include "products/ui/ftp_window.h"
#include "windows/ui/child_window.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Stores one known password in the company, location and system settings tables, opens the windows
// that show such fields and looks for that text on screen. The record windows are opened as
// workers inside an MDI area, the FTP and number client windows directly. One table of cases then
// brings both kinds together through a function that returns the line edit to check. For record
// windows the label shown outside editing is checked first, and the stored value in the masked
// editor afterwards.
const QString kSecret = QStringLiteral("Geheim-42");

class PasswordFieldsTest : public masters_test::MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it is checked here
        // before tables are touched.
        if (HasFatalFailure()) {
            return;
        }
        AddRecord(u"BEDRF"_s, {{1, u"001"_s}, {2, u"Kwekerij De Roos"_s}, {53, kSecret}, {111, kSecret}});
        AddRecord(u"VEILING"_s, {{1, u"FH    "_s}, {2, u"FloraHolland"_s}});
        AddRecord(u"LOCATIE"_s, {{1, u"FH    "_s}, {2, u"N"_s}, {3, u"Naaldwijk"_s}, {16, kSecret}});
        auto settings = OpenTable(u"INSTEL"_s);
        settings->SetIndexNr(0);
        settings->First();
        for (int field : {92, 97, 113}) {
            settings->SetFieldAndPost(field, kSecret);
        }
        m_main.resize(1200, 900);
        m_main.show();
    }
    void TearDown() override
    {
        m_main.closeAllSubWindows();
        // A plain processEvents call does not deliver deleteLater requests made outside a running
        // event loop, so they are sent explicitly. The repeated rounds also catch deletions that
        // earlier ones bring about, before the base fixture is taken down.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        MastersTest::TearDown();
    }
    template <class W>
    W *Open(int tableId, int openMode, const QStringList &keys, quint16 kind)
    {
        TAlgChldVen *window = OpenWorkerWindow<W>(&m_main, &m_main, 0, 0, tableId, openMode, QString(), keys, kind,
                                                  TOnChosen());
        // Gives null both when no window opened and when its worker is of another type; the test
        // asserts on this before using the pointer.
        return window != nullptr ? dynamic_cast<W *>(window->Werker) : nullptr;
    }

    QMdiArea m_main;
};

// The editor a record window draws for a field once the user is in it.
QLineEdit *EditorOfField(TAlgMut *worker, int field)
{
    if (worker == nullptr || !worker->Model().IsField(field)) {
        return nullptr;
    }
    // The editor is requested only after the field has been entered and the events have run.
    // ActiveEditor belongs to the field being edited, so entering another field of the same worker
    // can make an earlier result out of date.
    worker->EnterField(field);
    QCoreApplication::processEvents();
    return worker->ActiveEditor();
}

// The line edit beside a caption of a form layout.
QLineEdit *EditorBeside(QWidget *form, const QString &caption)
{
    for (QFormLayout *layout : form->findChildren<QFormLayout *>()) {
        for (int row = 0; row < layout->rowCount(); ++row) {
            // A row without a label has no item in the label role, hence the null check before
            // widget(). The caption must match exactly, colon included, and the first matching row
            // decides: if its field is not a QLineEdit, the result is null.
            auto *label = qobject_cast<QLabel *>(layout->itemAt(row, QFormLayout::LabelRole) != nullptr
                                                     ? layout->itemAt(row, QFormLayout::LabelRole)->widget()
                                                     : nullptr);
            QLayoutItem *field = layout->itemAt(row, QFormLayout::FieldRole);
            if (label != nullptr && label->text() == caption && field != nullptr) {
                return qobject_cast<QLineEdit *>(field->widget());
            }
        }
    }
    return nullptr;
}

TEST_F(PasswordFieldsTest, EveryPasswordFieldIsDrawnMasked)
{
    TBdrMut *company = Open<TBdrMut>(TableIdBEDRF, 1, QStringList{u"001"_s}, 3);
    TInstMut *settings = Open<TInstMut>(TableIdINSTEL, 0, {}, 1);
    TLocatieMut *location = Open<TLocatieMut>(TableIdLOCATIE, 0, {}, 1);
    ASSERT_NE(company, nullptr);
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(location, nullptr);
    // This window is opened without keys, so the key of the stored location, "FH" and "N", is
    // filled in as a user would, leaving each field in turn. Without it field 16 would not show
    // the stored password.
    location->SetFieldText(1, u"FH"_s);
    location->FieldExit(1, 1);
    location->SetFieldText(2, u"N"_s);
    location->FieldExit(2, 1);
    TfrmFTP ftp;
    ftp.show();
    drevon::TMainform numbers(m_dir.Root() + u"/Drevon.ini"_s, drevon::TRunFlags());
    numbers.show();
    QCoreApplication::processEvents();

    struct TCase {
        const char *name;
        TAlgMut *worker;  // a record window: its field, shown and edited
        int field;
        std::function<QLineEdit *()> editor;
    };
    // The editors are fetched through functions, not in advance, because several cases share a
    // window: fields 53 and 111 both belong to the company window, and each must be entered just
    // before its own check.
    const std::vector<TCase> cases = {
        {"bedrijf 53, wachtwoord FH", company, 53, [&] { return EditorOfField(company, 53); }},
        {"bedrijf 111, wachtwoord VRM", company, 111, [&] { return EditorOfField(company, 111); }},
        {"instellingen 92, FTP onderhoud", settings, 92, [&] { return EditorOfField(settings, 92); }},
        {"instellingen 97, FTP FlorEcom", settings, 97, [&] { return EditorOfField(settings, 97); }},
        {"instellingen 113, SMS-gateway", settings, 113, [&] { return EditorOfField(settings, 113); }},
        {"locatie 16, beeldveilen", location, 16, [&] { return EditorOfField(location, 16); }},
        {"FTP, wachtwoord", nullptr, 0, [&] { return ftp.edtPassword; }},
        {"FTP, proxy-wachtwoord", nullptr, 0, [&] { return ftp.edtProxyPassword; }},
        {"briefnummers, wachtwoord", nullptr, 0, [&] { return EditorBeside(&numbers, u"Wachtwoord:"_s); }},
        {"briefnummers, RAS-wachtwoord", nullptr, 0, [&] { return EditorBeside(&numbers, u"RAS password:"_s); }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.worker != nullptr) {
            // The label is read before c.editor() enters the field, so this is the value as it
            // appears outside editing.
            TMutLabel *value = c.worker->ValueLabel(c.field);
            ASSERT_NE(value, nullptr);
            EXPECT_FALSE(value->text().contains(kSecret)) << "shown in clear: " << value->text().toStdString();
        }
        QLineEdit *editor = c.editor();
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(editor->echoMode(), QLineEdit::Password);
        if (c.worker != nullptr) {
            // An empty field would also pass the check for clear text and could be masked as well;
            // finding the password here shows that the record was really loaded.
            EXPECT_EQ(editor->text().trimmed(), kSecret) << "the editor holds the stored value";
        }
    }
}

}  // namespace
