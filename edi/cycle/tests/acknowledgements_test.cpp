// The acknowledgements through the processing pass: the APERAKR records, the
// send statuses of delivery notes and offer lines, APERAK.TXT and the
// confirmation mails.

#include "edi/cycle/tests/cycle_test_support.h"

#include "edi/cycle/aperak_booking.h"
#include "edi/cycle/aperak_export.h"
#include "edi/cycle/receive_step.h"
#include "core/mail/simple_mapi.h"

using namespace Qt::StringLiterals;

using namespace edi_cycle_test;

namespace {

// Keeps every mail instead of sending it.
class RecordingTransport : public TMailTransport {
public:
    // The list is borrowed and must outlive the transport; the fixture sees to that by putting the
    // previous transport back in TearDown.
    explicit RecordingTransport(QStringList *mails) : m_mails(mails) { }
    // Writes a mail as "address | subject | text", with the first recipient only, and reports
    // success so that the calling code takes the mail as sent.
    int SendMail(const TMapiMessage &message, std::uint32_t) override
    {
        m_mails->append(WithoutSmtpPrefix(message.recipients.at(0).address) + u" | "_s + message.subject + u" | "_s + message.noteText);
        return kMapiSuccess;
    }

private:
    QStringList *m_mails;
};

// The sender "02" stands for the auction code "FH", which decides whose orders an acknowledgement
// may touch. The reference REF1 has to return in the closing UNZ segment.
const QByteArray kInterchange = "UNB+UNOA:2+02+8712345000008:14+260310:1130+REF1'";
const QByteArray kEnd = "UNZ+1+REF1'";

// A delivery-note acknowledgement of note 123456, letter A, with the given
// segments after its ERC.
QByteArray NoteAcknowledgement(const QByteArray &groupTexts, const QByteArray &sender = "02")
{
    // The sender can be swapped to test another auction. "ERC+000" reports no error, so with empty
    // groupTexts the acknowledgement is positive; an FTX segment put after the reference turns it
    // into an error or a rejection.
    return "UNB+UNOA:2+" + sender + "+8712345000008:14+260310:1130+REF1'"
           "UNH+1+APERAK:10:1:VBN:EABRSP'BGM+313+AB1+9'DTM+137:202603101125:203'RFF+ACL:123456'"
           "ERC+000'RFF+ACL:123456:A'" +
           groupTexts + "UNT+7+1'" + kEnd;
}

// Sets up two orders that wait for an acknowledgement, the code texts and a mail transport that
// only records. The tests put a file in the receive folder, run the whole pass and compare the
// tables, the export file, the logs and the mails.
class AcknowledgementsTest : public CycleTest {
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        // The previous transport is kept, so that TearDown can hand it back and no later test
        // writes into this fixture's list.
        m_previousTransport = SetMailTransport(std::make_unique<RecordingTransport>(&m_mails));
        QDir().mkpath(m_receive + u"Checking"_s);
        Add(u"KEUZE"_s, {{1, u"BEVTYPE "_s}, {2, u"001"_s}, {3, u"Aanvoerbrief"_s}});
        Add(u"KEUZE"_s, {{1, u"BEVTYPE "_s}, {2, u"002"_s}, {3, u"Aanbieding"_s}});
        // Code texts by list (field 1) and code (field 2). Fields 3 and 4 are joined with a blank:
        // list 4453 code 1 reads "Fout gemeld", list 4441 code E01 "Onbekend product".
        Add(u"EDIDEF"_s, {{1, u"4453"_s}, {2, u"1"_s}, {3, u"Fout"_s}, {4, u"gemeld"_s}});
        Add(u"EDIDEF"_s, {{1, u"4453"_s}, {2, u"3"_s}, {3, u"Geweigerd"_s}});
        Add(u"EDIDEF"_s, {{1, u"4441"_s}, {2, u"E01"_s}, {3, u"Onbekend"_s}, {4, u"product"_s}});
        Add(u"EDIDEF"_s, {{1, u"9321"_s}, {2, u"13"_s}, {3, u"Ontbreekt"_s}});
        // Order 1 at FH Naaldwijk with note 123456, sent and waiting for its
        // acknowledgement; order 2 at Aalsmeer carries the same number.
        AddOrder(u"     1"_s, u"FH    N"_s);
        // Both orders carry note 123456, so a booking that looked at the note number alone would
        // change the second order too.
        AddOrder(u"     2"_s, u"VBA   A"_s);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: first the transport, then the base fixture.
        SetMailTransport(std::move(m_previousTransport));
        CycleTest::TearDown();
    }
    // Writes one order with one line into three tables, each with the send status "V" (ORDER field
    // 40, ORDREG field 57, KARBEL field 13). The order number must be padded to six characters,
    // because it is part of the ORDREG and KARBEL keys. The sequence " 1" belongs to the letter A.
    void AddOrder(const QString &order, const QString &centre)
    {
        Add(u"ORDER"_s, {{1, u"001"_s}, {2, order}, {13, centre}, {14, u"KLK"_s}, {20, u"20260310"_s},
                         {21, u"20260310"_s}, {40, u"V"_s}});
        Add(u"ORDREG"_s, {{1, u"001"_s + order}, {2, order}, {3, u"  1"_s}, {4, u"  1"_s}, {26, u"P"_s},
                          {29, u"123456"_s}, {31, u"AVB00012.TXT"_s}, {32, u"202603101150"_s}, {56, u" 1"_s},
                          {57, u"V"_s}});
        Add(u"KARBEL"_s, {{1, u"001"_s + order}, {3, u"  1"_s}, {4, u"  1"_s}, {9, u"123456"_s}, {10, u" 1"_s},
                          {11, u"001"_s}, {13, u"V"_s}, {14, u"123456"_s}});
    }
    // errors and good are "J" or "N" and choose which of the two confirmation mails the employee
    // gets.
    void Employee(const QString &key, const QString &address, const QString &errors, const QString &good)
    {
        Add(u"MEDE"_s, {{1, key}, {2, key}, {9, address}, {10, errors}, {11, good}});
    }
    // The send status of order line 1 of each order, in record order.
    QStringList LineLetters() { return Fields(u"ORDREG"_s, 57); }
    // The whole pass on its timer, with the file in the receive folder.
    void RunPass(const QByteArray &file, const char *name = "aperak.edi")
    {
        // The file needs a name of its own when a test runs several passes, as the earlier one has
        // moved to "Verwerkt". Each run makes a new processor, so what a later pass knows comes
        // from the tables and files.
        Touch(m_receive + QString::fromUtf8(name), m_now, file);
        TEdiVerwerker processor(nullptr);
        int counter = 0;
        processor.Run(kEdiPassTimer, counter, false);
    }
    // Gives fields 1 to 15 of the first record whose field 1 is filled, trimmed, or an empty list
    // when there is none. Field n stands at index n - 1, so value(13) is field 14.
    QStringList Record()
    {
        auto table = Open(u"APERAKR"_s);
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
    // A missing file reads as an empty text. SetExchangeFolder must have been called before the
    // pass, since it sets both the company field and the path used here.
    QString ExportFile() const
    {
        QFile file(m_exchange + u"APERAK.TXT"_s);
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }
    void SetExchangeFolder()
    {
        m_exchange = m_dir.Root() + u"/Uitwisseling/"_s;
        QDir().mkpath(m_exchange);
        SetField(u"BEDRF"_s, 67, m_exchange);
    }

    // Filled by RecordingTransport in the order of sending, which the tests compare as well.
    QStringList m_mails;
    QString m_exchange;
    std::unique_ptr<TMailTransport> m_previousTransport;
};

// The positive case from file to status. The time 202603101125 comes from the DTM segment and
// returns in readable form in field 12; letter A gives sequence 1, and sender "02" gives "FH" in
// the last field.
TEST_F(AcknowledgementsTest, APositiveAcknowledgementBooksOneRecordAndConfirmsTheNote)
{
    RunPass(NoteAcknowledgement(""));
    EXPECT_EQ(Record(), (QStringList{u"202603101125"_s, u"123456"_s, u"1"_s, u"A"_s, u"001"_s, u"0"_s,
                                     u"Goed verwerkt"_s, QString(), QString(), u"Goed verzonden"_s, QString(),
                                     u"10-03-26 11:25"_s, u"J"_s, u"J"_s, u"FH"_s}))
        << "mailed flag: the mail run after the read marks it";
    EXPECT_EQ(Fields(u"APERAKR"_s, 1).size(), 1);
    // Only the note at FH, the sender's auction.
    EXPECT_EQ(LineLetters(), (QStringList{u"B"_s, u"V"_s}));
    // The letter is kept in three tables, and all three must move from "V" to "B" together.
    EXPECT_EQ(Fields(u"KARBEL"_s, 13), (QStringList{u"B"_s, u"V"_s}));
    EXPECT_EQ(Fields(u"ORDER"_s, 40), (QStringList{u"B"_s, u"V"_s}));
    EXPECT_TRUE(QFileInfo::exists(m_receive + u"Verwerkt/aperak.edi"_s));
    EXPECT_FALSE(QFileInfo::exists(m_receive + u"aperak.edi"_s));
}

// An error text makes the status "*" even though the code in ERC is 000. The next pass tells the
// error in the processing log and turns "*" into "X", so that it is not told again.
TEST_F(AcknowledgementsTest, ErrorTextsGiveTheErrorStatusAndRejectionsAreLogged)
{
    RunPass(NoteAcknowledgement("FTX+AAO+1+E01+Fout:x'"));
    QStringList record = Record();
    // Record gives an empty list when nothing was stored, so the length is checked before the
    // fields are compared.
    ASSERT_EQ(record.size(), 15);
    // Fields 6 to 11: the error mark, the text of function 1, the code E01 with its text, and the
    // two parts of the free text "Fout:x".
    EXPECT_EQ(record.mid(5, 6), (QStringList{u"1"_s, u"Fout gemeld"_s, u"E01"_s, u"Onbekend product"_s, u"Fout"_s,
                                             u"x"_s}));
    EXPECT_EQ(LineLetters(), (QStringList{u"*"_s, u"V"_s}));
    EXPECT_TRUE(QFileInfo::exists(m_receive + u"Verwerkt/aperak.edi"_s));
    // Text function 1 is no rejection: no message.
    EXPECT_FALSE(LoggedMessages().join(u"\n"_s).contains(u"is foutief ontvangen"_s));
    // The next pass reports the error once.
    {
        TEdiVerwerker processor(nullptr);
        int counter = 0;
        processor.Run(kEdiPassTimer, counter, false);
    }
    EXPECT_EQ(ProcessingLog().count(u"MELDING: Er is een bevestiging ontvangen waarin een fout wordt gemeld"_s), 1)
        << ProcessingLog().toStdString();
    EXPECT_EQ(LineLetters(), (QStringList{u"X"_s, u"V"_s}));

    // A rejection (text function 3) is told in the message log.
    RunPass(NoteAcknowledgement("FTX+AAO+3+E01+Geweigerd:y'"), "aperak2.edi");
    const QString log = LoggedMessages().join(u"\n"_s);
    EXPECT_TRUE(log.contains(u"Bericht: 123456A is foutief ontvangen, omdat: Geweigerd"_s)) << log.toStdString();
    // The new acknowledgement brings the note back from "X" to "*", so its error will be reported
    // again.
    EXPECT_EQ(LineLetters(), (QStringList{u"*"_s, u"V"_s}));
}

// The sender is not in the list of auctions, so AuctionCodeOfSender gives an empty code and
// neither order may change.
TEST_F(AcknowledgementsTest, AnAcknowledgementFromAnUnknownSenderBooksNoStatus)
{
    RunPass(NoteAcknowledgement("", "8713783000005"));
    EXPECT_EQ(LineLetters(), (QStringList{u"V"_s, u"V"_s})) << "a blank auction code would match every order";
    EXPECT_EQ(Record().value(13), u"J"_s) << "the record is processed all the same";
    EXPECT_TRUE(QFileInfo::exists(m_receive + u"Verwerkt/aperak.edi"_s));
    EXPECT_TRUE(ProcessingLog().contains(u"Bevestiging van aanvoerbrief 123456 A niet geboekt: de afzender is geen "
                                           "bekende veiling."_s))
        << ProcessingLog().toStdString();
}

TEST_F(AcknowledgementsTest, OfferAcknowledgementsKeepTheWholeReferenceAndMoveTheLinesOn)
{
    Add(u"AANB"_s, {{1, u"001"_s}, {2, u"   123"_s}});
    // Line 1 sent (1/blank), line 2 to be deleted, line 3 sent with status 3,
    // line 4 refused (text function 2).
    Add(u"AANBR"_s, {{1, u"001   123"_s}, {2, u"   1"_s}, {17, u"1"_s}});
    Add(u"AANBR"_s, {{1, u"001   123"_s}, {2, u"   2"_s}, {17, u"1"_s}, {19, u"J"_s}});
    Add(u"AANBR"_s, {{1, u"001   123"_s}, {2, u"   3"_s}, {17, u"3"_s}});
    Add(u"AANBR"_s, {{1, u"001   123"_s}, {2, u"   4"_s}, {17, u"1"_s}});
    Add(u"AANBRS"_s, {{1, u"001   123"_s}, {2, u"   2"_s}, {3, u"S20"_s}, {4, u"40"_s}});
    Add(u"AANBRPR"_s, {{1, u"001   123   2"_s}, {2, u"  1"_s}});
    const QByteArray message = kInterchange +
                               "UNH+1+APERAK:D:96A:UN:DF0930'BGM+305+OFF1+9'DTM+137:20260310:102'RFF+DM:OFF1'"
                               "ERC+000'RFF+AAG:0010001230001'"
                               "ERC+000'RFF+AAG:0010001230002'"
                               "ERC+000'RFF+AAG:0010001230003'FTX+AAO+1++Let op'"
                               "ERC+13'RFF+AAG:0010001230004'FTX+AAO+2++Niet geaccepteerd'"
                               "UNT+14+1'" +
                               kEnd;
    RunPass(message);
    EXPECT_EQ(Fields(u"APERAKR"_s, 2), (QStringList{u"0010001230001"_s, u"0010001230002"_s, u"0010001230003"_s,
                                                   u"0010001230004"_s}));
    EXPECT_EQ(Fields(u"APERAKR"_s, 9).value(3), u"Ontbreekt"_s) << "code 13 looked up as a whole number";
    EXPECT_EQ(Fields(u"AANBR"_s, 2), (QStringList{u"1"_s, u"3"_s, u"4"_s}));
    EXPECT_EQ(Fields(u"AANBR"_s, 18), (QStringList{u"1"_s, u"3"_s, QString()}));
    EXPECT_EQ(Fields(u"AANBR"_s, 17), (QStringList{u"1"_s, u"1"_s, u"1"_s}));
    EXPECT_TRUE(Fields(u"AANBRS"_s, 1).isEmpty());
    EXPECT_TRUE(Fields(u"AANBRPR"_s, 1).isEmpty());
    // The refusal counts as processed too, although its line did not move on.
    EXPECT_EQ(Fields(u"APERAKR"_s, 14), (QStringList{u"J"_s, u"J"_s, u"J"_s, u"J"_s}));
}

// One good and one bad group in a single message show how the results are divided: Piet wants both
// mails, Klaas only the errors, which makes three mails for two acknowledgements.
TEST_F(AcknowledgementsTest, ExportAndMailsTellEachAcknowledgementOnceAndMarkItMailed)
{
    SetExchangeFolder();
    SetField(u"BEDRF"_s, 8, u"kwekerij@example.nl"_s);
    Employee(u"PIET"_s, u"piet@example.nl"_s, u"J"_s, u"J"_s);
    Employee(u"KLAAS"_s, u"klaas@example.nl"_s, u"J"_s, u"N"_s);
    // One message, two groups: letter A without error, letter B with one.
    const QByteArray message = kInterchange +
                               "UNH+1+APERAK:10:1:VBN:EABRSP'DTM+137:202603101125:203'RFF+ACL:123456'"
                               "ERC+000'RFF+ACL:123456:A'"
                               "ERC+000'RFF+ACL:123456:B'FTX+AAO+1+E01+Fout:x'"
                               "UNT+8+1'" +
                               kEnd;
    RunPass(message);
    // Each line ends in a line break, so the split leaves an empty last part that has to be
    // skipped.
    const QStringList lines = ExportFile().split(u"\r\n"_s, Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << ExportFile().toStdString();
    // Order line, registration, note, sequence, file, time, result, statuses.
    EXPECT_EQ(lines[0], u"001     1  1123456 1AVB00012.TXT"_s + QString(28, QLatin1Char(' ')) + u"202603101150"_s +
                            PadRight(u"Goed verzonden"_s, 60, QLatin1Char(' ')) + u"BB"_s);
    // Letter B (sequence 2) has no order line: its line fields stay blank.
    EXPECT_EQ(lines[1], QString(12, QLatin1Char(' ')) + u"123456 2"_s + QString(52, QLatin1Char(' ')) +
                            PadRight(u"Onbekend product Fout"_s, 60, QLatin1Char(' ')) + u"  "_s);
    EXPECT_EQ(m_mails, (QStringList{
                           u"piet@example.nl | EAB Bevestiging GOED verzonden berichten | "
                             "Aanvoerbrief: 123456 1- Goed verzonden\r\n"_s,
                           u"piet@example.nl | EAB Bevestiging FOUT verzonden berichten | "
                             "Aanvoerbrief: 123456 2-Onbekend productFout x\r\n"_s,
                           u"klaas@example.nl | EAB Bevestiging FOUT verzonden berichten | "
                             "Aanvoerbrief: 123456 2-Onbekend productFout x\r\n"_s,
                       }));
    EXPECT_EQ(Fields(u"APERAKR"_s, 13), (QStringList{u"J"_s, u"J"_s}));

    // A later acknowledgement is exported alone.
    RunPass(NoteAcknowledgement("").replace("202603101125", "202603101200"), "aperak2.edi");
    // The new line is added to the file: 2 + 1 = 3. Exporting the earlier records again would give
    // 5 lines, replacing the file only 1. The changed time gives the acknowledgement a key of its
    // own.
    EXPECT_EQ(ExportFile().split(u"\r\n"_s, Qt::SkipEmptyParts).size(), 3);
}

// Covers two reasons for sending no mail: first no employee wants one, then Piet does but the
// company has no address. In both cases the records are marked, so they do not wait for a later
// mail run.
TEST_F(AcknowledgementsTest, WithoutRecipientsOrCompanyAddressTheRecordsAreMarkedAndThatIsLogged)
{
    RunPass(NoteAcknowledgement(""));
    EXPECT_TRUE(m_mails.isEmpty());
    EXPECT_EQ(Fields(u"APERAKR"_s, 13), QStringList{u"J"_s});
    EXPECT_TRUE(ProcessingLog().contains(u"1 bevestiging(en) als gemaild gemarkeerd zonder dat er een "
                                           "bevestigingsmail is verzonden."_s))
        << ProcessingLog().toStdString();

    Employee(u"PIET"_s, u"piet@example.nl"_s, u"J"_s, u"J"_s);
    // With the same time this would overwrite the first record instead of adding a second.
    RunPass(NoteAcknowledgement("").replace("202603101125", "202603101200"), "aperak2.edi");
    EXPECT_TRUE(m_mails.isEmpty());
    EXPECT_TRUE(LoggedMessages().join(u"\n"_s).contains(
        u"Het bedrijfs E-mail adres is niet opgegeven. Verzenden van EDI bevestigingen afgebroken"_s));
    EXPECT_EQ(Fields(u"APERAKR"_s, 13), (QStringList{u"J"_s, u"J"_s}));
}

// The second file has another name but the same time, note and letter, so it lands on the existing
// record.
TEST_F(AcknowledgementsTest, ReadTwiceOverwritesAndOtherKindsAreStoredButNotBooked)
{
    RunPass(NoteAcknowledgement(""));
    RunPass(NoteAcknowledgement(""), "nogmaals.edi");
    EXPECT_EQ(Fields(u"APERAKR"_s, 2), QStringList{u"123456"_s}) << "the same key: one record";
    EXPECT_EQ(LineLetters(), (QStringList{u"B"_s, u"V"_s}));
    // An order acknowledgement (POR) is kept for the window and the mails only.
    RunPass(kInterchange + "UNH+1+APERAK:D:96A:UN:DF0930'DTM+137:20260310:102'RFF+DM:X'ERC+000'RFF+POR:4711'"
                           "UNT+6+1'" + kEnd,
            "order.edi");
    EXPECT_EQ(Fields(u"APERAKR"_s, 5), (QStringList{u"001"_s, u"003"_s}));
    // "N" because there is no delivery note or offer line to book an order acknowledgement on; the
    // record stays unprocessed.
    EXPECT_EQ(Fields(u"APERAKR"_s, 14), (QStringList{u"J"_s, u"N"_s}));
    EXPECT_EQ(Fields(u"APERAKR"_s, 2).value(1), u"004711"_s) << "padded to six, never cut";
}

// Unlike the case without employees, there is a recipient here, but not for this kind of result.
// The log line must appear all the same.
TEST_F(AcknowledgementsTest, AcknowledgementsThatNoMailToldAreNamedInTheLog)
{
    SetField(u"BEDRF"_s, 8, u"kwekerij@example.nl"_s);
    // Klaas only wants the errors: the positive acknowledgement goes out in no mail.
    Employee(u"KLAAS"_s, u"klaas@example.nl"_s, u"J"_s, u"N"_s);
    RunPass(NoteAcknowledgement(""));
    EXPECT_TRUE(m_mails.isEmpty());
    EXPECT_EQ(Fields(u"APERAKR"_s, 13), QStringList{u"J"_s});
    EXPECT_TRUE(ProcessingLog().contains(u"1 bevestiging(en) als gemaild gemarkeerd zonder dat er een "
                                           "bevestigingsmail is verzonden."_s))
        << ProcessingLog().toStdString();
}

// The second argument of FindAperakRecord is the sequence, 2 for letter B. An unknown sequence
// falls back to the first record of the note; only an unknown note gives false.
TEST_F(AcknowledgementsTest, TheWindowFindsTheRecordOfALetterOrTheNotesFirst)
{
    const QByteArray message = kInterchange +
                               "UNH+1+APERAK:10:1:VBN:EABRSP'DTM+137:202603101125:203'RFF+ACL:123456'"
                               "ERC+000'RFF+ACL:123456:A'ERC+000'RFF+ACL:123456:B'FTX+AAO+1+E01+Fout'"
                               "UNT+8+1'" +
                               kEnd;
    RunPass(message);
    TAperak found;
    ASSERT_TRUE(FindAperakRecord(u"123456"_s, u"2"_s, found));
    EXPECT_EQ(found.count.trimmed(), u"2"_s);
    ASSERT_TRUE(FindAperakRecord(u"123456"_s, u"3"_s, found));
    EXPECT_EQ(found.count.trimmed(), u"1"_s) << "no letter C: the note's first record";
    EXPECT_FALSE(FindAperakRecord(u"654321"_s, u"1"_s, found));
}

// These functions need no tables, so the test runs without the fixture.
TEST(AcknowledgementCodes, SendersKindsAndErrorCodes)
{
    // Codes are six characters wide, as in the order table. Blanks around the sender and lower
    // case do not matter (" ple "), and an unknown or empty sender gives an empty code.
    const std::pair<const char *, const char *> senders[] = {
        {"01", "VBA   "}, {"8", "VBA   "}, {"02", "FH    "}, {"10", "FH    "}, {"0600", "VON   "},
        {"24", "VRM   "}, {" ple ", "VON   "}, {"11", ""},     {"8713783000005", ""}, {"", ""}};
    for (const auto &[sender, code] : senders) {
        EXPECT_EQ(TPlonixKwekerAperak::AuctionCodeOfSender(QString::fromUtf8(sender)), QString::fromUtf8(code)) << sender;
    }
    // The first qualifier decides when it is filled: "POR" gives 003 and the unknown "XYZ" gives
    // 999, although "ACL" is there too. Only an empty first one lets the second decide.
    EXPECT_EQ(TPlonixKwekerAperak::DocumentKindOf(u""_s, u"AAG"_s), u"002"_s);
    EXPECT_EQ(TPlonixKwekerAperak::DocumentKindOf(u"18"_s, u"DM"_s), u"001"_s);
    EXPECT_EQ(TPlonixKwekerAperak::DocumentKindOf(u"POR"_s, u"ACL"_s), u"003"_s);
    EXPECT_EQ(TPlonixKwekerAperak::DocumentKindOf(u"XYZ"_s, u"ACL"_s), u"999"_s);
    // An absent code counts as positive, the same as 000.
    EXPECT_TRUE(IsPositiveAperakCode(u""_s));
    EXPECT_TRUE(IsPositiveAperakCode(u"000"_s));
    EXPECT_FALSE(IsPositiveAperakCode(u"E01"_s)) << "a letter code reads as 0 but is an error";
    EXPECT_FALSE(IsPositiveAperakCode(u"13"_s));
}

}  // namespace
