// The EKT (CLOCKT) message of a sales order on a real data directory: the
// outbox file in the send folder, its payload read back with the EDIFACT
// reader and compared with the message as the buyer's program must get it.

#include "florecom/clock_message.h"

#include "edi/cycle/tests/cycle_test_support.h"
#include "edi/edi_file.h"
#include "edi/outbox_file.h"
#include "edi/tests/unoa_checker.h"

using namespace Qt::StringLiterals;

using namespace edi_cycle_test;

namespace {

class ClockMessageTest : public CycleTest {
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        SetField(u"BEDRF"_s, 30, u"8712345000008"_s);
        SetField(u"BEDRF"_s, 23, u"  4711"_s);
        SetField(u"INSTEL"_s, 130, u"        41"_s);
        Add(u"RELATIE"_s, {{1, u"    10"_s}, {3, u"Bloemenhandel Jansen"_s}, {20, u"  1234"_s},
                           {22, u"8711111000001"_s}, {96, u"  5678"_s}, {97, u"ADZ1"_s}, {99, u"FAC9"_s},
                           {100, u"ekt@jansen.nl"_s}, {101, u"J"_s}, {102, u"N"_s}});
        Add(u"AFLOC"_s, {{1, u"    10"_s}, {2, u"  1"_s}, {5, u"8713783000009"_s}});
        Add(u"LOCATIE"_s, {{1, u"FH    "_s}, {2, u"N"_s}, {26, u"8713783011112"_s}, {27, u"8713783022223"_s}});
        // Cut flowers without a VBN code, and a plant product with one.
        Add(u"PROD"_s, {{1, u"    100"_s}, {3, u"Roos"_s}, {4, u"S"_s}});
        Add(u"PROD"_s, {{1, u"    200"_s}, {2, u"   124"_s}, {3, u"Tulp"_s}, {4, u"P"_s}});
        Add(u"ORDER"_s, {{1, u"001"_s}, {2, u"   123"_s}, {4, u"    10"_s}, {11, u"   1"_s}, {13, u"FH    N"_s},
                         {14, u"KLK"_s}, {21, u"20260312"_s}, {24, u" 6:30"_s}, {35, u"001"_s}});
        // A description and a buyer reference with the characters that
        // structure a message.
        Add(u"ORDREG"_s, {{1, u"001   123"_s}, {3, u"  1"_s}, {4, u"  1"_s}, {6, u"     100"_s},
                          {8, u"PO'1+2:3?"_s}, {9, u"Roos: rood+groot"_s}, {10, u"565"_s}, {11, u"  50"_s},
                          {12, u"     10"_s}, {15, u"   0.45"_s}, {29, u"123456"_s}, {56, u" 3"_s},
                          {86, u"lang-stel'ig?"_s}});
        Add(u"ORDREG"_s, {{1, u"001   123"_s}, {3, u"  2"_s}, {4, u"  2"_s}, {6, u"     200"_s},
                          {9, u"Tulp"_s}, {10, u"800"_s}, {11, u"   1"_s}, {12, u"    100"_s}, {15, u"   1.2"_s},
                          {90, u"      4242"_s}});
        Add(u"ORDSORT"_s, {{1, u"001   123"_s}, {3, u"  1"_s}, {4, u"S20"_s}, {5, u" 70"_s}});
        Add(u"ORDSORT"_s, {{1, u"001   123"_s}, {3, u"  1"_s}, {4, u"S05"_s}, {5, u"A"_s}});
        Add(u"ORDSORT"_s, {{1, u"001   123"_s}, {3, u"  1"_s}, {4, u"S98"_s}});
    }

    // The interchange reference counter (INSTEL 130).
    QString Counter()
    {
        auto settings = Open(u"INSTEL"_s);
        settings->SetIndexNr(0);
        settings->First();
        return settings->GetFieldText(130).trimmed();
    }

    QStringList SentFiles() const
    {
        return QDir(m_send).entryList({u"CLOCKT-*"_s}, QDir::Files, QDir::Name);
    }

    // The payload's segments as the reader gives them back.
    QStringList Segments(const QString &name, TOutboxFile &outbox)
    {
        EXPECT_TRUE(ReadOutboxFile(m_send + name, outbox));
        const QString payload = m_dir.Root() + u"/payload.edi"_s;
        QFile file(payload);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(outbox.payload);
        file.close();
        bool ok = false;
        TAlgEdiFile edi(nullptr, ok, -1, QString());
        QStringList segments;
        if (!ok || !edi.Open(payload, false, false))
            return segments;
        while (!edi.Eof() && segments.size() < 200) {
            segments << edi.SegmentText();
            edi.NextSegment();
        }
        return segments;
    }
};

TEST_F(ClockMessageTest, TheOrderGoesToTheBuyerAsClockTransactions)
{
    ASSERT_TRUE(CreateEktMessage(nullptr, 0, u"001"_s, u"123"_s)) << LoggedMessages().join(u"\n"_s).toStdString();
    ASSERT_EQ(SentFiles(), QStringList{u"CLOCKT-0000000041.TXT"_s});
    TOutboxFile outbox;
    const QStringList segments = Segments(u"CLOCKT-0000000041.TXT"_s, outbox);
    EXPECT_EQ(outbox.header.recipient, u"ekt@jansen.nl"_s);
    EXPECT_EQ(outbox.header.subject, u"CLOCKT;WQK"_s);
    EXPECT_EQ(outbox.header.attextension, u"att"_s);
    EXPECT_EQ(outbox.header.conttype, u"application/EDIFACT"_s);
    const QStringList expected{
        u"UNB+UNOA:2+8712345000008:14+8711111000001:ZZ+260310:1200+0000000041++WQK'"_s,
        u"UNH+0000000041+CLOCKT:003:007:EF'"_s,
        u"BGM+231'"_s,
        u"DTM+97:20260312:102'"_s,
        u"NAD+BY+1234'"_s,
        u"NAD+FLA+5678'"_s,
        u"NAD+DP+8713783000009:160:9'"_s,
        u"NAD+SE+8713783011112:160:9'"_s,
        // Line 1: no VBN code, a cut flower: 1702; the clock reference from
        // company, order and line; the letter's sequence 3 as "C".
        u"LIN+++1702:VBN'"_s,
        u"DTM+9:063000:402'"_s,
        u"NAD+MF+4711'"_s,
        u"RFF+AGJ:0123001'"_s,
        u"RFF+FAN:1'"_s,
        u"RFF+ACE:123456:C'"_s,
        u"RFF+ON:PO?'1?+2?:3??'"_s,
        u"RFF+ADZ:ADZ1'"_s,
        u"RFF+FAC:FAC9'"_s,
        u"QTY+52:50'"_s,
        u"QTY+66:10'"_s,
        u"PRI+INV:0.450'"_s,
        u"IMD++S05+A'"_s,
        u"IMD++S20+070'"_s,
        u"IMD++S99+:::ROOS  ROOD GROOT LANG STEL IG'"_s,
        u"PAC+++565'"_s,
        u"EQD+BX++1'"_s,
        // Line 2: its own VBN code and clock reference.
        u"LIN+++124:VBN'"_s,
        u"DTM+9:063000:402'"_s,
        u"NAD+MF+4711'"_s,
        u"RFF+AGJ:0000004242'"_s,
        u"RFF+FAN:2'"_s,
        u"RFF+ADZ:ADZ1'"_s,
        u"RFF+FAC:FAC9'"_s,
        u"QTY+52:1'"_s,
        u"QTY+66:100'"_s,
        u"PRI+INV:1.200'"_s,
        u"IMD++S99+:::TULP'"_s,
        u"PAC+++800'"_s,
        u"EQD+BX++1'"_s,
        u"UNT+38+0000000041'"_s,
        u"UNZ+1+0000000041'"_s,
    };
    EXPECT_EQ(segments, expected);
    EXPECT_EQ(Counter(), u"42"_s);
}

// The file declares UNOA and holds nothing else: a strict reader of that
// level accepts it; the buyer's reference comes through released, the
// product texts with their service characters as blanks, both in UNOA's
// letters.
TEST_F(ClockMessageTest, AStrictUnoaReaderAcceptsTheFile)
{
    const QString name = QString::fromUtf8(unoa_check::kAwkwardName);
    {
        auto lines = Open(u"ORDREG"_s);
        lines->SetIndexNr(0);
        lines->First();
        lines->SetFieldAndPost(8, name);
        lines->SetFieldAndPost(9, name);
        lines->SetFieldAndPost(86, name);
    }
    ASSERT_TRUE(CreateEktMessage(nullptr, 0, u"001"_s, u"123"_s)) << LoggedMessages().join(u"\n"_s).toStdString();
    ASSERT_EQ(SentFiles(), QStringList{u"CLOCKT-0000000041.TXT"_s});
    QFile file(m_send + u"CLOCKT-0000000041.TXT"_s);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const unoa_check::TInterchange interchange = unoa_check::Read(file.readAll());
    EXPECT_TRUE(interchange.faults.isEmpty()) << interchange.faults.join(u"\n"_s).toStdString();
    // The reference as wide as its field holds it.
    const int width = Open(u"ORDREG"_s)->FieldWidth(8);
    EXPECT_TRUE(interchange.Values(u"RFF"_s).contains(
        QString::fromUtf8(unoa_check::kAwkwardNameInUnoa).left(width).trimmed()))
        << interchange.Values(u"RFF"_s).join(u"|"_s).toStdString();
    const QString cleaned = QString::fromUtf8(unoa_check::kAwkwardNameCleaned);
    EXPECT_TRUE(interchange.Values(u"IMD"_s).contains(cleaned + u" "_s + cleaned))
        << interchange.Values(u"IMD"_s).join(u"|"_s).toStdString();
}

TEST_F(ClockMessageTest, KindsSalesMethodsAndMissingDataDecideWhatIsWritten)
{
    struct Case {
        const char *name;
        int kind;
        std::map<std::pair<QString, int>, QString> changes;  // (table, field) -> value
        bool written;
        const char *segment;  // one segment the message must hold, or the message shown
    };
    const std::vector<Case> cases = {
        // The delivery-note sends go only to buyers who asked for them.
        {"kind 1, first switch on", 1, {}, true, "NAD+SE+8713783011112:160:9'"},
        {"kind 2, second switch off", 2, {}, false, ""},
        // An invoice order: the buyer's own EAN stands for the auction centre.
        {"FAC", 0, {{{u"ORDER"_s, 14}, u"FAC"_s}}, true, "NAD+SE+8711111000001:160:9'"},
        {"mediation", 0, {{{u"ORDER"_s, 14}, u"BB1"_s}}, true, "NAD+SE+8713783022223:160:9'"},
        {"no EKT address", 0, {{{u"RELATIE"_s, 100}, QString()}},
         false, "Er is geen EKT e-mailadres bij de koper opgegeven. EKT-bericht is niet aangemaakt."},
        {"no delivery time", 0, {{{u"ORDER"_s, 24}, QString()}},
         false, "Er is geen aanvoerdatum en/of aanvoertijd in de order opgegeven. EKT-bericht is niet aangemaakt."},
        {"no EKT supplier number: the auction centre's", 0, {{{u"RELATIE"_s, 96}, QString()}}, true,
         "NAD+FLA+2'"},
        // A product without VBN code that is no cut flower: the plants' code.
        {"plant without VBN code", 0, {{{u"PROD"_s, 4}, u"P"_s}}, true, "LIN+++9698:VBN'"},
    };
    int reference = 41;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &file : SentFiles())
            QFile::remove(m_send + file);
        m_interaction->Get().Clear();
        std::map<std::pair<QString, int>, QString> previous;
        for (const auto &[where, value] : c.changes) {
            previous[where] = Fields(where.first, where.second).value(0);
            SetField(where.first, where.second, value);
        }
        EXPECT_EQ(CreateEktMessage(nullptr, c.kind, u"001"_s, u"123"_s), c.written);
        ++reference;
        EXPECT_EQ(Counter(), QString::number(reference)) << "taken, made or not";
        if (c.written) {
            ASSERT_EQ(SentFiles().size(), 1);
            TOutboxFile outbox;
            EXPECT_TRUE(Segments(SentFiles().at(0), outbox).contains(QString::fromUtf8(c.segment)));
        } else {
            EXPECT_TRUE(SentFiles().isEmpty());
            if (*c.segment)
                EXPECT_TRUE(m_interaction->Get().MessageTexts().contains(QString::fromUtf8(c.segment)))
                    << m_interaction->Get().MessageTexts().join(u"|"_s).toStdString();
            else
                EXPECT_TRUE(m_interaction->Get().MessageTexts().isEmpty()) << "nothing said";
        }
        for (const auto &[where, value] : previous)
            SetField(where.first, where.second, value);
    }
}

}  // namespace
