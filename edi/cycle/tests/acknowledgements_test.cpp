// The acknowledgements through the processing pass: the APERAKR records, the
// send statuses of delivery notes and offer lines, APERAK.TXT and the
// confirmation mails.

#include "edi/cycle/tests/cycle_test_support.h"

#include "edi/cycle/aperak_booking.h"
#include "edi/cycle/aperak_export.h"
#include "edi/cycle/receive_step.h"
#include "core/mail/simple_mapi.h"

using namespace edi_cycle_test;

namespace {

// Keeps every mail instead of sending it.
class RecordingTransport : public TMailTransport {
public:
    explicit RecordingTransport(QStringList *mails) : m_mails(mails) { }
    int SendMail(const TMapiMessage &message, std::uint32_t) override
    {
        m_mails->append(WithoutSmtpPrefix(message.recipients.at(0).address) + S(" | ") + message.subject + S(" | ") + message.noteText);
        return kMapiSuccess;
    }

private:
    QStringList *m_mails;
};

const QByteArray kInterchange = "UNB+UNOA:2+02+8712345000008:14+260310:1130+REF1'";
const QByteArray kEnd = "UNZ+1+REF1'";

// A delivery-note acknowledgement of note 123456, letter A, with the given
// segments after its ERC.
QByteArray NoteAcknowledgement(const QByteArray &groupTexts, const QByteArray &sender = "02")
{
    return "UNB+UNOA:2+" + sender + "+8712345000008:14+260310:1130+REF1'"
           "UNH+1+APERAK:10:1:VBN:EABRSP'BGM+313+AB1+9'DTM+137:202603101125:203'RFF+ACL:123456'"
           "ERC+000'RFF+ACL:123456:A'" +
           groupTexts + "UNT+7+1'" + kEnd;
}

class AcknowledgementsTest : public CycleTest {
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        m_previousTransport = SetMailTransport(std::make_unique<RecordingTransport>(&m_mails));
        QDir().mkpath(m_receive + S("Checking"));
        Add(S("KEUZE"), {{1, S("BEVTYPE ")}, {2, S("001")}, {3, S("Aanvoerbrief")}});
        Add(S("KEUZE"), {{1, S("BEVTYPE ")}, {2, S("002")}, {3, S("Aanbieding")}});
        Add(S("EDIDEF"), {{1, S("4453")}, {2, S("1")}, {3, S("Fout")}, {4, S("gemeld")}});
        Add(S("EDIDEF"), {{1, S("4453")}, {2, S("3")}, {3, S("Geweigerd")}});
        Add(S("EDIDEF"), {{1, S("4441")}, {2, S("E01")}, {3, S("Onbekend")}, {4, S("product")}});
        Add(S("EDIDEF"), {{1, S("9321")}, {2, S("13")}, {3, S("Ontbreekt")}});
        // Order 1 at FH Naaldwijk with note 123456, sent and waiting for its
        // acknowledgement; order 2 at Aalsmeer carries the same number.
        AddOrder(S("     1"), S("FH    N"));
        AddOrder(S("     2"), S("VBA   A"));
    }
    void TearDown() override
    {
        SetMailTransport(std::move(m_previousTransport));
        CycleTest::TearDown();
    }
    void AddOrder(const QString &order, const QString &centre)
    {
        Add(S("ORDER"), {{1, S("001")}, {2, order}, {13, centre}, {14, S("KLK")}, {20, S("20260310")},
                         {21, S("20260310")}, {40, S("V")}});
        Add(S("ORDREG"), {{1, S("001") + order}, {2, order}, {3, S("  1")}, {4, S("  1")}, {26, S("P")},
                          {29, S("123456")}, {31, S("AVB00012.TXT")}, {32, S("202603101150")}, {56, S(" 1")},
                          {57, S("V")}});
        Add(S("KARBEL"), {{1, S("001") + order}, {3, S("  1")}, {4, S("  1")}, {9, S("123456")}, {10, S(" 1")},
                          {11, S("001")}, {13, S("V")}, {14, S("123456")}});
    }
    void Employee(const QString &key, const QString &address, const QString &errors, const QString &good)
    {
        Add(S("MEDE"), {{1, key}, {2, key}, {9, address}, {10, errors}, {11, good}});
    }
    // The send status of order line 1 of each order, in record order.
    QStringList LineLetters() { return Fields(S("ORDREG"), 57); }
    // The whole pass on its timer, with the file in the receive folder.
    void RunPass(const QByteArray &file, const char *name = "aperak.edi")
    {
        Touch(m_receive + S(name), m_now, file);
        TEdiVerwerker processor(nullptr);
        int counter = 0;
        processor.Run(kEdiPassTimer, counter, false);
    }
    QStringList Record()
    {
        auto table = Open(S("APERAKR"));
        table->SetIndexNr(0);
        QStringList fields;
        for (table->First(); !table->Eof(); table->Next()) {
            if (IsBlank(table->GetFieldText(1))) {
                continue;
            }
            for (int n = 1; n <= 15; ++n) {
                fields << table->GetFieldText(n).trimmed();
            }
            break;
        }
        return fields;
    }
    QString ExportFile() const
    {
        QFile file(m_exchange + S("APERAK.TXT"));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }
    void SetExchangeFolder()
    {
        m_exchange = m_dir.Root() + S("/Uitwisseling/");
        QDir().mkpath(m_exchange);
        SetField(S("BEDRF"), 67, m_exchange);
    }

    QStringList m_mails;
    QString m_exchange;
    std::unique_ptr<TMailTransport> m_previousTransport;
};

TEST_F(AcknowledgementsTest, APositiveAcknowledgementBooksOneRecordAndConfirmsTheNote)
{
    RunPass(NoteAcknowledgement(""));
    EXPECT_EQ(Record(), (QStringList{S("202603101125"), S("123456"), S("1"), S("A"), S("001"), S("0"),
                                     S("Goed verwerkt"), QString(), QString(), S("Goed verzonden"), QString(),
                                     S("10-03-26 11:25"), S("J"), S("J"), S("FH")}))
        << "mailed flag: the mail run after the read marks it";
    EXPECT_EQ(Fields(S("APERAKR"), 1).size(), 1);
    // Only the note at FH, the sender's auction.
    EXPECT_EQ(LineLetters(), (QStringList{S("B"), S("V")}));
    EXPECT_EQ(Fields(S("KARBEL"), 13), (QStringList{S("B"), S("V")}));
    EXPECT_EQ(Fields(S("ORDER"), 40), (QStringList{S("B"), S("V")}));
    EXPECT_TRUE(QFileInfo::exists(m_receive + S("Verwerkt/aperak.edi")));
    EXPECT_FALSE(QFileInfo::exists(m_receive + S("aperak.edi")));
}

TEST_F(AcknowledgementsTest, ErrorTextsGiveTheErrorStatusAndRejectionsAreLogged)
{
    RunPass(NoteAcknowledgement("FTX+AAO+1+E01+Fout:x'"));
    QStringList record = Record();
    ASSERT_EQ(record.size(), 15);
    EXPECT_EQ(record.mid(5, 6), (QStringList{S("1"), S("Fout gemeld"), S("E01"), S("Onbekend product"), S("Fout"),
                                             S("x")}));
    EXPECT_EQ(LineLetters(), (QStringList{S("*"), S("V")}));
    EXPECT_TRUE(QFileInfo::exists(m_receive + S("Verwerkt/aperak.edi")));
    // Text function 1 is no rejection: no message.
    EXPECT_FALSE(LoggedMessages().join(S("\n")).contains(S("is foutief ontvangen")));
    // The next pass reports the error once.
    {
        TEdiVerwerker processor(nullptr);
        int counter = 0;
        processor.Run(kEdiPassTimer, counter, false);
    }
    EXPECT_EQ(ProcessingLog().count(S("MELDING: Er is een bevestiging ontvangen waarin een fout wordt gemeld")), 1)
        << ProcessingLog().toStdString();
    EXPECT_EQ(LineLetters(), (QStringList{S("X"), S("V")}));

    // A rejection (text function 3) is told in the message log.
    RunPass(NoteAcknowledgement("FTX+AAO+3+E01+Geweigerd:y'"), "aperak2.edi");
    const QString log = LoggedMessages().join(S("\n"));
    EXPECT_TRUE(log.contains(S("Bericht: 123456A is foutief ontvangen, omdat: Geweigerd"))) << log.toStdString();
    EXPECT_EQ(LineLetters(), (QStringList{S("*"), S("V")}));
}

TEST_F(AcknowledgementsTest, AnAcknowledgementFromAnUnknownSenderBooksNoStatus)
{
    RunPass(NoteAcknowledgement("", "8713783000005"));
    EXPECT_EQ(LineLetters(), (QStringList{S("V"), S("V")})) << "a blank auction code would match every order";
    EXPECT_EQ(Record().value(13), S("J")) << "the record is processed all the same";
    EXPECT_TRUE(QFileInfo::exists(m_receive + S("Verwerkt/aperak.edi")));
    EXPECT_TRUE(ProcessingLog().contains(S("Bevestiging van aanvoerbrief 123456 A niet geboekt: de afzender is geen "
                                           "bekende veiling.")))
        << ProcessingLog().toStdString();
}

TEST_F(AcknowledgementsTest, OfferAcknowledgementsKeepTheWholeReferenceAndMoveTheLinesOn)
{
    Add(S("AANB"), {{1, S("001")}, {2, S("   123")}});
    // Line 1 sent (1/blank), line 2 to be deleted, line 3 sent with status 3,
    // line 4 refused (text function 2).
    Add(S("AANBR"), {{1, S("001   123")}, {2, S("   1")}, {17, S("1")}});
    Add(S("AANBR"), {{1, S("001   123")}, {2, S("   2")}, {17, S("1")}, {19, S("J")}});
    Add(S("AANBR"), {{1, S("001   123")}, {2, S("   3")}, {17, S("3")}});
    Add(S("AANBR"), {{1, S("001   123")}, {2, S("   4")}, {17, S("1")}});
    Add(S("AANBRS"), {{1, S("001   123")}, {2, S("   2")}, {3, S("S20")}, {4, S("40")}});
    Add(S("AANBRPR"), {{1, S("001   123   2")}, {2, S("  1")}});
    const QByteArray message = kInterchange +
                               "UNH+1+APERAK:D:96A:UN:DF0930'BGM+305+OFF1+9'DTM+137:20260310:102'RFF+DM:OFF1'"
                               "ERC+000'RFF+AAG:0010001230001'"
                               "ERC+000'RFF+AAG:0010001230002'"
                               "ERC+000'RFF+AAG:0010001230003'FTX+AAO+1++Let op'"
                               "ERC+13'RFF+AAG:0010001230004'FTX+AAO+2++Niet geaccepteerd'"
                               "UNT+14+1'" +
                               kEnd;
    RunPass(message);
    EXPECT_EQ(Fields(S("APERAKR"), 2), (QStringList{S("0010001230001"), S("0010001230002"), S("0010001230003"),
                                                   S("0010001230004")}));
    EXPECT_EQ(Fields(S("APERAKR"), 9).value(3), S("Ontbreekt")) << "code 13 looked up as a whole number";
    EXPECT_EQ(Fields(S("AANBR"), 2), (QStringList{S("1"), S("3"), S("4")}));
    EXPECT_EQ(Fields(S("AANBR"), 18), (QStringList{S("1"), S("3"), QString()}));
    EXPECT_EQ(Fields(S("AANBR"), 17), (QStringList{S("1"), S("1"), S("1")}));
    EXPECT_TRUE(Fields(S("AANBRS"), 1).isEmpty());
    EXPECT_TRUE(Fields(S("AANBRPR"), 1).isEmpty());
    EXPECT_EQ(Fields(S("APERAKR"), 14), (QStringList{S("J"), S("J"), S("J"), S("J")}));
}

TEST_F(AcknowledgementsTest, ExportAndMailsTellEachAcknowledgementOnceAndMarkItMailed)
{
    SetExchangeFolder();
    SetField(S("BEDRF"), 8, S("kwekerij@example.nl"));
    Employee(S("PIET"), S("piet@example.nl"), S("J"), S("J"));
    Employee(S("KLAAS"), S("klaas@example.nl"), S("J"), S("N"));
    // One message, two groups: letter A without error, letter B with one.
    const QByteArray message = kInterchange +
                               "UNH+1+APERAK:10:1:VBN:EABRSP'DTM+137:202603101125:203'RFF+ACL:123456'"
                               "ERC+000'RFF+ACL:123456:A'"
                               "ERC+000'RFF+ACL:123456:B'FTX+AAO+1+E01+Fout:x'"
                               "UNT+8+1'" +
                               kEnd;
    RunPass(message);
    const QStringList lines = ExportFile().split(S("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << ExportFile().toStdString();
    // Order line, registration, note, sequence, file, time, result, statuses.
    EXPECT_EQ(lines[0], S("001     1  1123456 1AVB00012.TXT") + QString(28, QLatin1Char(' ')) + S("202603101150") +
                            PadRight(S("Goed verzonden"), 60, QLatin1Char(' ')) + S("BB"));
    // Letter B (sequence 2) has no order line: its line fields stay blank.
    EXPECT_EQ(lines[1], QString(12, QLatin1Char(' ')) + S("123456 2") + QString(52, QLatin1Char(' ')) +
                            PadRight(S("Onbekend product Fout"), 60, QLatin1Char(' ')) + S("  "));
    EXPECT_EQ(m_mails, (QStringList{
                           S("piet@example.nl | EAB Bevestiging GOED verzonden berichten | "
                             "Aanvoerbrief: 123456 1- Goed verzonden\r\n"),
                           S("piet@example.nl | EAB Bevestiging FOUT verzonden berichten | "
                             "Aanvoerbrief: 123456 2-Onbekend productFout x\r\n"),
                           S("klaas@example.nl | EAB Bevestiging FOUT verzonden berichten | "
                             "Aanvoerbrief: 123456 2-Onbekend productFout x\r\n"),
                       }));
    EXPECT_EQ(Fields(S("APERAKR"), 13), (QStringList{S("J"), S("J")}));

    // A later acknowledgement is exported alone.
    RunPass(NoteAcknowledgement("").replace("202603101125", "202603101200"), "aperak2.edi");
    EXPECT_EQ(ExportFile().split(S("\r\n"), Qt::SkipEmptyParts).size(), 3);
}

TEST_F(AcknowledgementsTest, WithoutRecipientsOrCompanyAddressTheRecordsAreMarkedAndThatIsLogged)
{
    RunPass(NoteAcknowledgement(""));
    EXPECT_TRUE(m_mails.isEmpty());
    EXPECT_EQ(Fields(S("APERAKR"), 13), QStringList{S("J")});
    EXPECT_TRUE(ProcessingLog().contains(S("1 bevestiging(en) als gemaild gemarkeerd zonder dat er een "
                                           "bevestigingsmail is verzonden.")))
        << ProcessingLog().toStdString();

    Employee(S("PIET"), S("piet@example.nl"), S("J"), S("J"));
    RunPass(NoteAcknowledgement("").replace("202603101125", "202603101200"), "aperak2.edi");
    EXPECT_TRUE(m_mails.isEmpty());
    EXPECT_TRUE(LoggedMessages().join(S("\n")).contains(
        S("Het bedrijfs E-mail adres is niet opgegeven. Verzenden van EDI bevestigingen afgebroken")));
    EXPECT_EQ(Fields(S("APERAKR"), 13), (QStringList{S("J"), S("J")}));
}

TEST_F(AcknowledgementsTest, ReadTwiceOverwritesAndOtherKindsAreStoredButNotBooked)
{
    RunPass(NoteAcknowledgement(""));
    RunPass(NoteAcknowledgement(""), "nogmaals.edi");
    EXPECT_EQ(Fields(S("APERAKR"), 2), QStringList{S("123456")}) << "the same key: one record";
    EXPECT_EQ(LineLetters(), (QStringList{S("B"), S("V")}));
    // An order acknowledgement (POR) is kept for the window and the mails only.
    RunPass(kInterchange + "UNH+1+APERAK:D:96A:UN:DF0930'DTM+137:20260310:102'RFF+DM:X'ERC+000'RFF+POR:4711'"
                           "UNT+6+1'" + kEnd,
            "order.edi");
    EXPECT_EQ(Fields(S("APERAKR"), 5), (QStringList{S("001"), S("003")}));
    EXPECT_EQ(Fields(S("APERAKR"), 14), (QStringList{S("J"), S("N")}));
    EXPECT_EQ(Fields(S("APERAKR"), 2).value(1), S("004711")) << "padded to six, never cut";
}

TEST_F(AcknowledgementsTest, AcknowledgementsThatNoMailToldAreNamedInTheLog)
{
    SetField(S("BEDRF"), 8, S("kwekerij@example.nl"));
    // Klaas only wants the errors: the positive acknowledgement goes out in no mail.
    Employee(S("KLAAS"), S("klaas@example.nl"), S("J"), S("N"));
    RunPass(NoteAcknowledgement(""));
    EXPECT_TRUE(m_mails.isEmpty());
    EXPECT_EQ(Fields(S("APERAKR"), 13), QStringList{S("J")});
    EXPECT_TRUE(ProcessingLog().contains(S("1 bevestiging(en) als gemaild gemarkeerd zonder dat er een "
                                           "bevestigingsmail is verzonden.")))
        << ProcessingLog().toStdString();
}

TEST_F(AcknowledgementsTest, TheWindowFindsTheRecordOfALetterOrTheNotesFirst)
{
    const QByteArray message = kInterchange +
                               "UNH+1+APERAK:10:1:VBN:EABRSP'DTM+137:202603101125:203'RFF+ACL:123456'"
                               "ERC+000'RFF+ACL:123456:A'ERC+000'RFF+ACL:123456:B'FTX+AAO+1+E01+Fout'"
                               "UNT+8+1'" +
                               kEnd;
    RunPass(message);
    TAperak found;
    ASSERT_TRUE(FindAperakRecord(S("123456"), S("2"), found));
    EXPECT_EQ(found.count.trimmed(), S("2"));
    ASSERT_TRUE(FindAperakRecord(S("123456"), S("3"), found));
    EXPECT_EQ(found.count.trimmed(), S("1")) << "no letter C: the note's first record";
    EXPECT_FALSE(FindAperakRecord(S("654321"), S("1"), found));
}

TEST(AcknowledgementCodes, SendersKindsAndErrorCodes)
{
    const std::pair<const char *, const char *> senders[] = {
        {"01", "VBA   "}, {"8", "VBA   "}, {"02", "FH    "}, {"10", "FH    "}, {"0600", "VON   "},
        {"24", "VRM   "}, {" ple ", "VON   "}, {"11", ""},     {"8713783000005", ""}, {"", ""}};
    for (const auto &[sender, code] : senders) {
        EXPECT_EQ(TPlonixKwekerAperak::AuctionCodeOfSender(S(sender)), S(code)) << sender;
    }
    EXPECT_EQ(TPlonixKwekerAperak::DocumentKindOf(S(""), S("AAG")), S("002"));
    EXPECT_EQ(TPlonixKwekerAperak::DocumentKindOf(S("18"), S("DM")), S("001"));
    EXPECT_EQ(TPlonixKwekerAperak::DocumentKindOf(S("POR"), S("ACL")), S("003"));
    EXPECT_EQ(TPlonixKwekerAperak::DocumentKindOf(S("XYZ"), S("ACL")), S("999"));
    EXPECT_TRUE(IsPositiveAperakCode(S("")));
    EXPECT_TRUE(IsPositiveAperakCode(S("000")));
    EXPECT_FALSE(IsPositiveAperakCode(S("E01"))) << "a letter code reads as 0 but is an error";
    EXPECT_FALSE(IsPositiveAperakCode(S("13")));
}

}  // namespace
