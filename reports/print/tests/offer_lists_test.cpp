// The offer lists over offers of the test's own: printed (a PDF read back
// with pdftotext), mailed to a python3-aiosmtpd server on 127.0.0.1 (each
// mail read back with Python's email parser), faxed through a fax command
// of the test's own that keeps the PDF it gets, and sent as FlorEcom
// messages without a send folder.

#include "core/fax/fax_sender.h"
#include "core/mail/simple_mapi.h"
#include "core/mail/smtp_transport.h"
#include "core/tables/temp_tables.h"
#include "core/trade_rules.h"
#include "printing/tests/printing_test_support.h"
#include "reports/print/offer_lists.h"
#include "testing/required_tool.h"
#include "testing/smtp_test_server.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;
using namespace printing_test;

namespace {

QString OfferListsN(int value, int width) { return QString::number(value).rightJustified(width, QLatin1Char(' ')); }

// The tests' SMTP server, stopped by its process id.
using SmtpServer = plonix::testing::SmtpTestServer;

QString PdfText(const QString &pdf)
{
    QProcess process;
    process.start(u"pdftotext"_s, { u"-layout"_s, pdf, u"-"_s });
    EXPECT_TRUE(process.waitForFinished(10000));
    QStringList lines;
    for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty()) {
            lines << line.simplified();
        }
    }
    return lines.join(QLatin1Char('\n'));
}

// Markers: @1 price of the line, @2 remark, @3 price of the row, @4 sort
// row, @5 relation name, @6 offer number, @7 condition, @8 @9 fax codes,
// @10 the line's own remark.
QString OfferListsDefinitions()
{
    return Text({ "Prijs=PROGWAARDE,1", "Opm=PROGWAARDE,2", "RPrijs=PROGWAARDE,3", "Srt=PROGWAARDE,4", "Naam=RELATIE,3",
        "Nr=AANB,2", "Cond=KEUZE,3", "FaxNr=PROGWAARDE,5", "FaxAan=PROGWAARDE,6", "RegelOpm=AANBR,15" });
}
// Blocks 6 to 12 in order.
QString OfferListsLines()
{
    return Text({ "//KOP", "Aanbieding @6       aan @5", "//REGELS", "Regel @1        ", "//SLOT", "Einde aanbieding",
        "//BLOKBEGIN", "Opmerking @10", "//BLOKBEGIN", "Prijsregel @3        opm @2", "//BLOKBEGIN", "Kenmerken @4",
        "//BLOKBEGIN", "Prijscondities", "//BLOKBEGIN", "Conditie @7", "//BLOKBEGIN", "Foto", "//BLOKBEGIN",
        "Einde regel" });
}

class OfferListsTest : public PrintingTest {
protected:
    void SetUp() override
    {
        PrintingTest::SetUp();
        CurrentCompanyNumber = u"001"_s;
        m_pdf = m_dir.Root() + u"/aanbiedingen.pdf"_s;
        TDrkrOutput::SetDeviceFactory([this](QObject *, const TStrList &, bool, int) {
            return std::make_unique<TPdfOutputDevice>(m_pdf, 600, u"Aanbiedingen"_s);
        });
        AddRecord(u"BEDRF"_s,
            { { 1, u"001"_s }, { 2, u"Kwekerij De Tuin"_s }, { 8, u"kwekerij@detuin.nl"_s }, { 52, u"STD"_s } });
        AddRecord(u"INSTEL"_s, { { 19, u"WFX"_s }, { 20, u"H"_s } });
        AddRecord(u"KEUZE"_s, { { 1, u"PRYSCOND"_s }, { 2, u"STD"_s }, { 3, u"Af kwekerij"_s } });
        AddRecord(u"KEUZE"_s, { { 1, u"PRYSCOND"_s }, { 2, u"014"_s }, { 3, u"Franco huis"_s } });
        AddForm(u"AANB"_s, u"ALG"_s, OfferListsDefinitions(), OfferListsLines());
        AddRelation(11, u"Jansen Bloemen"_s, u"jansen@example.nl"_s, u"0174-111111"_s);
        AddRelation(12, u"Pietersen Planten"_s, u"pietersen@example.nl"_s, QString());
        AddRelation(13, u"De Vries Handel"_s, u"devries@example.nl"_s, u"0174-333333"_s);
        AddOffer(1, u"Rozen"_s);
        AddOffer(2, u"Tulpen"_s);
    }
    void TearDown() override
    {
        delete m_window.data();
        SetMailTransport(nullptr);
        SetFaxSettingsProvider({});
        PrintingTest::TearDown();
    }

    void AddRelation(int number, const QString &name, const QString &mail, const QString &fax)
    {
        AddRecord(u"RELATIE"_s,
            { { 1, OfferListsN(number, 6) }, { 2, name.left(6).toUpper() }, { 3, name }, { 10, fax }, { 12, mail } });
    }
    // An offer of one line at 2.00 a piece with one price row.
    void AddOffer(int number, const QString &remark)
    {
        AddRecord(u"AANB"_s, { { 1, u"001"_s }, { 2, OfferListsN(number, 6) }, { 4, u"20261214"_s } });
        AddRecord(u"AANBR"_s,
            { { 1, OfferKey(number) }, { 2, OfferListsN(1, 4) }, { 3, OfferListsN(12, 7) }, { 7, u"001"_s }, { 13, u"2.00"_s },
                { 15, remark } });
        AddRecord(u"AANBRPR"_s,
            { { 1, OfferKey(number) + OfferListsN(1, 4) }, { 2, OfferListsN(1, 3) }, { 4, u"001"_s }, { 5, u"1.80"_s }, { 6, u"014"_s } });
    }
    static QString OfferKey(int number) { return u"001"_s + OfferListsN(number, 6); }
    void AddMailCode(int relation, const QString &code)
    {
        AddRecord(u"RELMCD"_s, { { 1, OfferListsN(relation, 6) }, { 2, code } });
    }

    std::unique_ptr<TDbfTb> Selection(int tableId, const std::vector<QStringList> &keys)
    {
        bool ok = false;
        auto selection = std::make_unique<TRcSlTb>(nullptr, ok, tableId);
        EXPECT_TRUE(ok);
        for (const QStringList &key : keys) {
            std::vector<QString> values(key.begin(), key.end());
            EXPECT_TRUE(selection->ToggleSelection(values));
        }
        return selection;
    }
    static QStringList Answers(std::initializer_list<std::pair<int, QString>> items)
    {
        QStringList answers;
        for (int i = 0; i <= 136; ++i) {
            answers << QString();
        }
        for (const auto &[n, text] : items) {
            answers[n] = text;
        }
        return answers;
    }
    template <class Job> Job *Open(const QStringList &answers, std::unique_ptr<TDbfTb> selection)
    {
        delete m_window.data();
        QFile::remove(m_pdf);
        m_window = new TAlgChldVen(nullptr);
        auto *job = new Job(m_window, nullptr, -1, QString(), answers, 1, std::move(selection));
        m_window->Werker = job;
        EXPECT_TRUE(job->Start());
        return job;
    }
    // Offers 1 and 2 for mailing code KLANT.
    TAnbdMcDruk *OpenPerMailingCode()
    {
        return Open<TAnbdMcDruk>(
            Answers({ { 24, u"KLANT"_s } }), Selection(TableIdAANB, { { u"001"_s, OfferListsN(1, 6) }, { u"001"_s, OfferListsN(2, 6) } }));
    }
    TAnbdRlDruk *OpenPerRelation(std::initializer_list<int> relations)
    {
        std::vector<QStringList> keys;
        for (int relation : relations) {
            keys.push_back({ OfferListsN(relation, 6) });
        }
        return Open<TAnbdRlDruk>(Answers({ { 33, u"1"_s } }), Selection(TableIdRELATIE, keys));
    }
    void UseServer(int port)
    {
        TSmtpSettings settings;
        settings.server = u"127.0.0.1"_s;
        settings.port = port;
        settings.timeoutSeconds = 5;
        SetMailTransport(std::make_unique<TSmtpMailTransport>([settings] { return settings; }));
    }
    // A fax command of the test's own that keeps each document under the
    // number it was sent to, in the folder it gives back. `onStart` runs
    // at every fax sender made.
    QString UseFaxScript(std::function<void()> onStart = {})
    {
        const QString faxes = m_dir.Root() + u"/faxen"_s;
        EXPECT_TRUE(QDir().mkpath(faxes));
        const QString script = faxes + u"/fax.sh"_s;
        QFile file(script);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\ncp \"$1\" \"$(dirname \"$0\")/$2.pdf\"\nexit 0\n");
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        TFaxSettings settings;
        settings.command = script + u" {bestand} {nummer}"_s;
        settings.timeoutSeconds = 10;
        SetFaxSettingsProvider([settings, onStart] {
            if (onStart) {
                onStart();
            }
            return settings;
        });
        return faxes;
    }
    QStringList LogLines() const
    {
        QStringList lines;
        for (int i = 0; i < TheMessageLogger->Lines().Count(); ++i) {
            lines << TheMessageLogger->Lines().Get(i);
        }
        return lines;
    }

    QString m_pdf;
    QPointer<TAlgChldVen> m_window;
};

// A foreign currency at 150 against 100 makes a stored 2.00 print as 3.00;
// a line with a price row shows its remark on that row, a line without one
// in its own block; the conditions come after the lines, the standard one
// first.
TEST_F(OfferListsTest, PricesInTheOffersCurrencyRemarksAndConditionsPrint)
{
    {
        auto offers = OpenTable(u"AANB"_s);
        const QString key[2] = { u"001"_s, OfferListsN(1, 6) };
        ASSERT_TRUE(offers->FindKeyValues(key));
        offers->SetFieldAndPost(9, u"USD"_s);
    }
    AddRecord(
        u"KOERS"_s, { { 1, u"USD"_s }, { 2, u"20261201"_s }, { 3, u"150"_s }, { 4, u"100"_s }, { 5, u"01-12-26"_s } });
    AddRecord(u"AANBRPR"_s,
        { { 1, OfferKey(1) + OfferListsN(1, 4) }, { 2, OfferListsN(2, 3) }, { 4, u"001"_s }, { 5, u"1.60"_s }, { 6, u"STD"_s } });
    AddRecord(u"AANBR"_s,
        { { 1, OfferKey(1) }, { 2, OfferListsN(2, 4) }, { 3, OfferListsN(13, 7) }, { 13, u"2.00"_s }, { 15, u"Zonder prijsregels"_s } });
    TAnbdRlDruk *job = OpenPerRelation({ 11 });
    QPointer<TAnbdRlDruk> watched(job);
    job->DoeAfdruk(TAnbdDruk::kPrinterKind);
    const QString text = PdfText(m_pdf);
    int from = 0;
    for (const QString &line : { u"Aanbieding 1 aan Jansen Bloemen"_s, u"Regel 3,00"_s, u"Prijsregel 2,70 opm Rozen"_s,
             u"Prijsregel 2,40 opm\n"_s, u"Einde regel"_s, u"Regel 3,00"_s, u"Opmerking Zonder prijsregels"_s,
             u"Einde regel"_s, u"Prijscondities"_s, u"Conditie Af kwekerij"_s, u"Conditie Franco huis"_s,
             u"Einde aanbieding"_s }) {
        const int at = text.indexOf(line, from);
        EXPECT_GE(at, 0) << "missing after " << from << ": " << line.toStdString() << "\n" << text.toStdString();
        from = at >= 0 ? at + int(line.size()) : from;
    }
    EXPECT_EQ(text.count(u"Conditie"_s), 2) << "each condition once";
    ASSERT_TRUE(watched);
    EXPECT_EQ(job->FormPrinter()->ProgramValues().Get(1), u"    3.00"_s) << "2.00 at 150 against 100";
    EXPECT_EQ(job->FinishedParts(), 1) << LogLines().join(u"\n"_s).toStdString();
}

// Two offers for three relations with the mailing code are six parts, each
// with its own closing section, and six mails at the server; a relation of
// the code without an address gets none (never a mail to nobody) and is
// named in the message log.
TEST_F(OfferListsTest, EachOfferGoesToEachRelationOfTheMailingCodeAsAMailOfItsOwn)
{
    SmtpServer server;
    PLONIX_REQUIRE_TOOL(server.Start(), "python3-aiosmtpd: " + server.StartError());
    UseServer(server.Port());
    AddRelation(14, u"Zonder Adres"_s, QString(), QString());
    for (int relation : { 11, 12, 13, 14 }) {
        AddMailCode(relation, u"KLANT"_s);
    }
    AddRelation(15, u"Andere Code"_s, u"ander@example.nl"_s, QString());
    AddMailCode(15, u"LEVERANCIER"_s);

    TAnbdMcDruk *job = OpenPerMailingCode();
    ASSERT_EQ(job->Menu()->LineCount(), 4);
    job->DoeAfdruk(TAnbdDruk::kMailKind);
    EXPECT_EQ(job->FinishedParts(), 6);
    EXPECT_EQ(job->MailedAddresses(),
        QStringList({ u"jansen@example.nl"_s, u"pietersen@example.nl"_s, u"devries@example.nl"_s,
            u"jansen@example.nl"_s, u"pietersen@example.nl"_s, u"devries@example.nl"_s }));

    const QStringList addresses = { u"jansen@example.nl"_s, u"pietersen@example.nl"_s, u"devries@example.nl"_s };
    const QStringList names = { u"Jansen Bloemen"_s, u"Pietersen Planten"_s, u"De Vries Handel"_s };
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        const QJsonObject mail = server.Message(n);
        const int relation = (n - 1) % 3;
        const int offer = (n - 1) / 3 + 1;
        EXPECT_EQ(mail.value(u"rcpt"_s).toArray(), QJsonArray { addresses[relation] });
        EXPECT_EQ(mail.value(u"from"_s).toString(), u"kwekerij@detuin.nl"_s);
        EXPECT_EQ(mail.value(u"subject"_s).toString(), u"Aanbiedingen"_s);
        const QJsonArray attachments = mail.value(u"attachments"_s).toArray();
        ASSERT_EQ(attachments.size(), 1);
        EXPECT_EQ(attachments[0].toObject().value(u"name"_s).toString(), u"AFDmail.htm"_s);
        const QString page = QString::fromUtf8(
            QByteArray::fromBase64(attachments[0].toObject().value(u"data"_s).toString().toLatin1()));
        EXPECT_TRUE(page.contains(names[relation])) << page.toStdString();
        EXPECT_TRUE(page.contains(u"2,00"_s)) << page.toStdString();
        EXPECT_TRUE(page.contains(offer == 1 ? u"Rozen"_s : u"Tulpen"_s)) << page.toStdString();
        EXPECT_FALSE(page.contains(offer == 1 ? u"Tulpen"_s : u"Rozen"_s)) << "only this part";
        EXPECT_EQ(page.count(u"Einde aanbieding"_s), 1) << page.toStdString();
        for (int other = 0; other < 3; ++other) {
            if (other != relation) {
                EXPECT_FALSE(page.contains(names[other])) << "another relation's part went along";
            }
        }
    }
    EXPECT_EQ(server.Count(), 6);
    EXPECT_EQ(LogLines().filter(u"Geen geldig e-mail adres bij relatie 14 Zonder Adres"_s).size(), 2)
        << LogLines().join(u"\n"_s).toStdString();
}

// Per relation the contacts whose offer switch is on get the mail too,
// under the subject "Aanbieding".
TEST_F(OfferListsTest, PerRelationTheChosenContactsGetTheOfferToo)
{
    SmtpServer server;
    PLONIX_REQUIRE_TOOL(server.Start(), "python3-aiosmtpd: " + server.StartError());
    UseServer(server.Port());
    AddRecord(u"RLCONT"_s,
        { { 1, OfferListsN(11, 6) }, { 2, OfferListsN(1, 6) }, { 3, u"Inkoop"_s }, { 9, u"inkoop@example.nl"_s }, { 13, u"J"_s },
            { 14, u"J"_s } });
    AddRecord(u"RLCONT"_s,
        { { 1, OfferListsN(11, 6) }, { 2, OfferListsN(2, 6) }, { 3, u"Boekhouding"_s }, { 9, u"boekhouding@example.nl"_s }, { 13, u"N"_s },
            { 14, u"N"_s } });
    TAnbdRlDruk *job = OpenPerRelation({ 11 });
    ASSERT_EQ(job->Menu()->LineCount(), 5);
    job->DoeAfdruk(TAnbdDruk::kMailKind);
    EXPECT_EQ(job->MailedAddresses(), QStringList({ u"inkoop@example.nl"_s, u"jansen@example.nl"_s }));
    for (int n = 1; n <= 2; ++n) {
        const QJsonObject mail = server.Message(n);
        EXPECT_EQ(mail.value(u"subject"_s).toString(), u"Aanbieding"_s);
        const QJsonArray attachments = mail.value(u"attachments"_s).toArray();
        ASSERT_EQ(attachments.size(), 1);
        const QString page = QString::fromUtf8(
            QByteArray::fromBase64(attachments[0].toObject().value(u"data"_s).toString().toLatin1()));
        EXPECT_TRUE(page.contains(u"Jansen Bloemen"_s)) << page.toStdString();
    }
    EXPECT_EQ(server.Count(), 2);
}

// A fax per relation through the fax command, on the fax layout's printer;
// with the fax-driver method the relation's codes are in values 5 and 6. A
// relation without a fax number is named in the log and the run goes on.
TEST_F(OfferListsTest, EachRelationGetsAFaxOfItsOwnThroughTheFaxCommand)
{
    const QString faxes = UseFaxScript();
    {
        auto setup = OpenTable(u"INSTEL"_s);
        setup->First();
        setup->SetFieldAndPost(19, u"QPF"_s);
    }
    AddForm(u"AANB_FX"_s, u"ALG"_s, QString(), Text({ "//KOP", "fax" }));

    TAnbdRlDruk *job = OpenPerRelation({ 11, 12, 13 });
    job->DoeAfdruk(TAnbdDruk::kFaxKind);
    EXPECT_EQ(job->FaxedNumbers(), QStringList({ u"0174-111111"_s, u"0174-333333"_s }));
    EXPECT_EQ(job->FinishedParts(), 2);
    const QString first = PdfText(faxes + u"/0174-111111.pdf"_s);
    EXPECT_TRUE(first.contains(u"Aanbieding 1 aan Jansen Bloemen"_s)) << first.toStdString();
    EXPECT_FALSE(first.contains(u"De Vries"_s)) << "one relation a fax";
    EXPECT_TRUE(PdfText(faxes + u"/0174-333333.pdf"_s).contains(u"aan De Vries Handel"_s));
    EXPECT_EQ(job->FormPrinter()->ProgramValues().Get(5), FaxNumberCode(u"0174-333333"_s, QString()));
    EXPECT_FALSE(job->FormPrinter()->ProgramValues().Get(6).isEmpty());
    EXPECT_EQ(LogLines().filter(u"Geen geldig faxnummer bij relatie 12 Pietersen Planten"_s).size(), 1)
        << LogLines().join(u"\n"_s).toStdString();
}

// The product photo prints in its block before the line when its file is
// there; a photo whose file is missing prints no block.
TEST_F(OfferListsTest, AProductPhotoPrintsOnlyWhenItsFileIsThere)
{
    const QString photos = m_dir.Root() + u"/fotos"_s;
    ASSERT_TRUE(QDir().mkpath(photos));
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(photos + u"/roos.png"_s));
    {
        auto setup = OpenTable(u"INSTEL"_s);
        setup->First();
        setup->SetFieldAndPost(52, photos);
    }
    AddRecord(u"FOTO"_s, { { 1, OfferListsN(7, 6) }, { 2, u"Roos"_s }, { 3, u"roos.png"_s } });
    AddRecord(u"FOTO"_s, { { 1, OfferListsN(8, 6) }, { 2, u"Weg"_s }, { 3, u"weg.png"_s } });
    AddRecord(u"PROD"_s, { { 1, OfferListsN(12, 7) }, { 71, OfferListsN(7, 6) } });
    AddRecord(u"PROD"_s, { { 1, OfferListsN(13, 7) }, { 72, OfferListsN(8, 6) } });
    AddRecord(u"AANBR"_s, { { 1, OfferKey(1) }, { 2, OfferListsN(2, 4) }, { 3, OfferListsN(13, 7) }, { 13, u"4.00"_s } });
    TAnbdRlDruk *job = OpenPerRelation({ 11 });
    job->DoeAfdruk(TAnbdDruk::kPrinterKind);
    const QString text = PdfText(m_pdf);
    EXPECT_EQ(text.count(u"Foto"_s), 1) << text.toStdString();
    EXPECT_LT(text.indexOf(u"Foto"_s), text.indexOf(u"Regel 2,00"_s)) << text.toStdString();
}

// Esc while the first relation's fax is being composed: that fax is not
// sent half, no other relation gets one, and the menu comes back.
TEST_F(OfferListsTest, AFaxBrokenOffIsNotSentAndTheMenuComesBack)
{
    QPointer<TAnbdRlDruk> watched;
    int senders = 0;
    const QString faxes = UseFaxScript([&] {
        // The first relation's sender: Esc arrives with the next window
        // messages, between the lines of its offer.
        if (++senders == 2) {
            QTimer::singleShot(0, [&] {
                if (watched) {
                    watched->SetAbortRequested(true);
                }
            });
        }
    });
    AddForm(u"AANB_FX"_s, u"ALG"_s, QString(), Text({ "//KOP", "fax" }));
    AddRecord(u"AANBR"_s, { { 1, OfferKey(1) }, { 2, OfferListsN(2, 4) }, { 3, OfferListsN(13, 7) }, { 13, u"4.00"_s } });
    watched = OpenPerRelation({ 11, 13 });
    watched->DoeAfdruk(TAnbdDruk::kFaxKind);
    ASSERT_TRUE(watched);
    EXPECT_TRUE(watched->FaxedNumbers().isEmpty());
    EXPECT_EQ(QDir(faxes).entryList({ u"*.pdf"_s }, QDir::Files), QStringList()) << "nothing reached the fax";
    EXPECT_EQ(watched->State(), TAlgDruk::MenuShown);
    EXPECT_FALSE(m_window->IsClosing());
    EXPECT_EQ(senders, 2) << "stopped in the first relation";
    EXPECT_TRUE(ShownTexts(TShownItem::What::MessageWindow).isEmpty())
        << ShownTexts(TShownItem::What::MessageWindow).join(u"|"_s).toStdString();
}

TEST_F(OfferListsTest, FlorEcomSendingWithoutASendFolderIsLoggedAndMakesNoMessage)
{
    TAnbdRlDruk *job = OpenPerRelation({ 11, 13 });
    job->DoeAfdruk(TAnbdDruk::kFlorEcomKind);
    EXPECT_EQ(LogLines().filter(u"Geen of ongeldige edi-verzendmap ingesteld in de bedrijfsgegevens"_s).size(), 2)
        << LogLines().join(u"\n"_s).toStdString();
    EXPECT_EQ(job->FinishedParts(), 0);
    EXPECT_FALSE(QFile::exists(m_pdf)) << "nothing printed";
}

// Rows of sort characteristics: a piece that would carry a row past 81
// characters starts the next one, whatever the pieces' length.
TEST_F(OfferListsTest, SortCharacteristicRowsBreakBeforeTheyPassEightyOneCharacters)
{
    const QString p27(27, u'a');
    const QString p30(30, u'b');
    const QString p52(52, u'c');
    const struct {
        QStringList pieces;
        QList<int> rowLengths;
    } cases[] = {
        { { p27, p27, p27, p27 }, { 81, 27 } },
        { { p30, p30, p30 }, { 60, 30 } },
        { { p52, p52, p52 }, { 52, 52, 52 } },
        { { QString(100, u'd') }, { 81, 19 } },
        { {}, {} },
    };
    for (const auto &c : cases) {
        QList<int> lengths;
        for (const QString &row : TAnbdDruk::SortRows(c.pieces)) {
            lengths << int(row.size());
        }
        EXPECT_EQ(lengths, c.rowLengths) << c.pieces.size() << " pieces";
    }
    // On the paper: three characteristics of a line, each piece its own row
    // at the dictionary's widths (description 40, value 10).
    for (const char *code : { "S01", "S02", "S03" }) {
        AddRecord(u"SRTKM"_s, { { 1, QString::fromUtf8(code) }, { 2, u"Kenmerk "_s + QString::fromUtf8(code) } });
        AddRecord(
            u"AANBRS"_s, { { 1, OfferKey(1) }, { 2, OfferListsN(1, 4) }, { 3, QString::fromUtf8(code) }, { 4, u"waarde"_s } });
    }
    TAnbdRlDruk *job = OpenPerRelation({ 11 });
    job->DoeAfdruk(TAnbdDruk::kPrinterKind);
    const QString text = PdfText(m_pdf);
    EXPECT_EQ(text.count(u"Kenmerken Kenmerk"_s), 3) << text.toStdString();
}

} // namespace
