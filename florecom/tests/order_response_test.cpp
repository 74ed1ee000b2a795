// The order responses through the real FlorEcom pass: orders stored by the
// real intake (or, for the header form the intake does not make, written
// into the tables), reviewed by setting their statuses, answered by the
// pass; the outbox files are read back with the mail programs' header
// reader and the project's EDIFACT reader.

#include "core/general/date_functions.h"
#include "core/settings_file.h"
#include "edi/cycle/tests/cycle_test_support.h"
#include "edi/edi_file.h"
#include "edi/florecom_order_queries.h"
#include "edi/outbox_file.h"
#include "edi/tests/unoa_checker.h"
#include "florecom/order_response.h"
#include "products/product_installation.h"
#include "testing/edifact_counts.h"

#include <functional>

using namespace Qt::StringLiterals;

using namespace edi_cycle_test;

namespace {

const char kOrderResponseCompanyEan[] = "8712345000008";
const char kOrderResponseBuyerEan[] = "8711111000001";

// One line of 12 packages of 50 ("003") on a cart of 1200 pieces in 4
// layers, price 0.45 per piece.
const QByteArray kOneLine
    = "LIN+1++123:VBN'PIA+1+A100:SA:57'IMD+F++:::Roos rood'QTY+21:12:003'PRI+INV:0.45::14'CUX+2:EUR:9'"
      "PAC+1+2:1+565:67:VBN'MEA+AAE++1:50'PAC+1+3:1+001:146:EF'MEA+AAE++1:1200'MEA+AAE++4:4'"
      "CCI+++S20:161:VBN'CAV+7:161:VBN'<parties>";

class OrderResponseTest : public CycleTest {
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        InstallFlorecomProductLookups();
        InstallFeOrderResponseSteps();
        m_savedSupplier = SupplierEdiId;
        SupplierEdiId = u"WQK"_s;
        SetField(u"BEDRF"_s, 30, QString::fromUtf8(kOrderResponseCompanyEan));
        Add(u"RELATIE"_s,
            { { 1, u"    10"_s }, { 3, u"Bloemenhandel Jansen"_s }, { 12, u"inkoop@jansen.nl"_s },
                { 22, QString::fromUtf8(kOrderResponseBuyerEan) }, { 23, u"orders@jansen.nl"_s }, { 38, u"V"_s } });
        Add(u"PROD"_s,
            { { 1, u"    100"_s }, { 2, u"   123"_s }, { 3, u"Roos Avalanche"_s }, { 8, u"050"_s }, { 9, u"B"_s },
                { 16, u"S20"_s }, { 17, u"S05"_s }, { 32, u"REG1"_s }, { 39, u"J"_s }, { 126, u"A100"_s } });
        Add(u"VBNPROD"_s, { { 1, u"   123"_s }, { 3, u"Rosa"_s } });
    }
    void TearDown() override
    {
        SupplierEdiId = m_savedSupplier;
        CycleTest::TearDown();
    }

    static QByteArray Message(const QByteArray &lines, const char *reference = "ICH1", const char *order = "ORD77:1")
    {
        const QByteArray parties
            = QByteArray("NAD+BY+") + kOrderResponseBuyerEan + ":160:9'RFF+ON:PO-4711'NAD+SE+" + kOrderResponseCompanyEan + ":160:9'";
        QByteArray text = lines;
        text.replace("<parties>", parties);
        return testing_edifact::WithSegmentCounts(QByteArray("UNB+UNOA:2+") + kOrderResponseBuyerEan + ":14+" + kOrderResponseCompanyEan + ":14+260310:1130+" + reference
            + "'UNH+1+ORDERS:D:96A:UN:DF0220'BGM+220+" + order + "+9'DTM+137:202603101015:203'" + text
            + "UNS+S'UNT+30+1'UNZ+1+" + reference + "'");
    }

    // An ORDERS file through a timer pass, as it arrives; `replyTo` goes
    // into the mail program's envelope beside it.
    void Receive(const QByteArray &text, const QString &replyTo = QString(), const QString &name = u"orders"_s)
    {
        Touch(m_receive + name + u".edi"_s, m_now, text);
        if (!replyTo.isNull())
            Touch(m_receive + name + u".msg"_s, m_now, "FROM=x\r\nREPLY_TO=" + replyTo.toUtf8() + "\r\n");
        TEdiVerwerker processor(nullptr);
        int counter = 0;
        processor.Run(kEdiPassTimer, counter, false);
        ASSERT_TRUE(QFileInfo::exists(m_receive + u"Verwerkt/"_s + name + u".edi"_s)) << ProcessingLog().toStdString();
    }

    // The grower's review: every line gets the status, the orders are handled.
    void Review(const QString &status)
    {
        {
            auto lines = Open(u"FEORDR"_s);
            lines->SetIndexNr(0);
            for (lines->First(); !lines->Eof(); lines->Next())
                lines->SetFieldAndPost(5, status);
        }
        SetEveryOrder(11, u"J"_s);
    }
    void SetEveryOrder(int field, const QString &text)
    {
        auto orders = Open(u"FEORD"_s);
        orders->SetIndexNr(0);
        for (orders->First(); !orders->Eof(); orders->Next()) {
            if (!orders->GetFieldText(2).trimmed().isEmpty())
                orders->SetFieldAndPost(field, text);
        }
    }

    bool Answer()
    {
        TEdiVerwerker processor(nullptr);
        int counter = 0;
        return processor.Run(kEdiPassFlorecom, counter, true);
    }

    QStringList Responses() const { return QDir(m_send).entryList({ u"FEORSP-*"_s }, QDir::Files, QDir::Name); }
    QByteArray Bytes(const QString &name) const
    {
        QFile file(m_send + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    TOutboxFile Outbox(const QString &name) const { return ParseOutboxFile(Bytes(name)); }

    // The payload's segments as the project's reader reads them back,
    // composed again (releases where the values need them).
    QStringList Segments(const QString &name)
    {
        const QString path = m_dir.Root() + u"/payload.edi"_s;
        {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(Outbox(name).payload);
        }
        bool ok = false;
        TAlgEdiFile reader(nullptr, ok, -1, QString());
        QStringList segments;
        if (!reader.Open(path, false, false))
            return segments;
        for (; !reader.Eof(); reader.NextSegment())
            segments << reader.SegmentText();
        return segments;
    }
    // The segment after the one with the tag and its first element, of the
    // read-back list.
    static QString SegmentWith(const QStringList &segments, const QString &start)
    {
        for (const QString &segment : segments) {
            if (segment.startsWith(start))
                return segment;
        }
        return QString();
    }

    QString m_savedSupplier;
};

TEST_F(OrderResponseTest, ALineLevelOrderFromTheIntakeIsAnsweredByteForByte)
{
    Receive(Message(kOneLine), u"orders@jansen.nl"_s);
    Review(u"G"_s);
    EXPECT_TRUE(Answer()) << LoggedMessages().join(u" | "_s).toStdString();

    ASSERT_EQ(Responses(), QStringList { u"FEORSP-000010-00000000000001.TXT"_s })
        << LoggedMessages().join(u" | "_s).toStdString();
    const QByteArray expected = "[recipient]orders@jansen.nl\r\n"
                                "[subject]ORDRSP;WQK\r\n"
                                "[attextension]att\r\n"
                                "[conttype]application/EDIFACT\r\n"
                                "UNB+UNOA:2+8712345000008:14+8711111000001:14+260310:1200+00000000000001++231'\r\n"
                                "UNH+00000000000001+ORDRSP:D:02A:UN:DF0321'\r\n"
                                "BGM+231:42:6+0000000001:1'\r\n"
                                "DTM+137:202603101200:203'\r\n"
                                "LIN+1+5+123:CC:57:VBN'\r\n"
                                "PIA+5+A100:SA:57'\r\n"
                                "IMD+++100:161:86:ROOS ROOD'\r\n"
                                "QTY+21:12:3'\r\n"
                                "DTM+17::203'\r\n"
                                "DTM+137:202603101200:203'\r\n"
                                "CCI+++S20:161:VBN'\r\n"
                                "CAV+007:161:VBN'\r\n"
                                "CCI+++S05:161:VBN'\r\n"
                                "CAV+B:161:VBN'\r\n"
                                "PRI+INV:0.450::14:1:1'\r\n"
                                "CUX+7:EUR'\r\n"
                                "PAC++2+565:67:VBN'\r\n"
                                "MEA+AAE++1:50'\r\n"
                                "PAC++3+1:146:EF'\r\n"
                                "MEA+AAE++1:1200'\r\n"
                                "MEA+AAE++4:4'\r\n"
                                "NAD+BY+8711111000001:160:9'\r\n"
                                "RFF+ON:PO-4711'\r\n"
                                "NAD+SE+8712345000008:160:9'\r\n"
                                "RFF+VN:1'\r\n"
                                "UNS+S'\r\n"
                                "UNT+26+00000000000001'\r\n"
                                "UNZ+1+00000000000001'\r\n";
    EXPECT_EQ(Bytes(Responses().first()).toStdString(), expected.toStdString());
    EXPECT_EQ(Fields(u"FEORD"_s, 30), QStringList { u"J"_s }) << "answered";
    EXPECT_TRUE(
        LoggedMessages().join(u"|"_s).contains(u"Aanmaken FlorEcom Order-Reactie EDI-berichten, Bedrijf 001"_s));

    // Answered orders are not answered again.
    EXPECT_TRUE(Answer());
    EXPECT_EQ(Responses().size(), 1);
    EXPECT_TRUE(LoggedMessages().join(u"|"_s).contains(u"Geen Behandelde FlorEcom-Orders Gevonden"_s));
}

// ---- The header form, which the intake does not make: written into the tables

class HeaderFormResponseTest : public OrderResponseTest {
protected:
    static constexpr const char *kOrderId = "8711111000001         ORD88  2";

    QString Key()
    {
        auto orders = Open(u"FEORD"_s);
        return FeOrderKeyOf(*orders, u"001"_s, QString::fromUtf8(kOrderId), QString::fromUtf8(kOrderResponseBuyerEan));
    }
    QString LineKey(int line)
    {
        auto lines = Open(u"FEORDR"_s);
        return Key().leftJustified(lines->FieldWidth(1), QLatin1Char(' '))
            + QString::number(line).rightJustified(lines->FieldWidth(2), QLatin1Char(' '));
    }
    // Version 2 of order ORD88, answered before as RSP5 version 1, handled.
    void AddOrder(const std::map<int, QString> &changes = {})
    {
        std::map<int, QString> fields { { 1, u"001"_s }, { 2, QString::fromUtf8(kOrderId) }, { 3, u"     ORD88"_s },
            { 4, u"  2"_s }, { 6, QString::fromUtf8(kOrderResponseBuyerEan) }, { 11, u"J"_s }, { 13, u"EUR"_s }, { 14, u"PT1"_s },
            { 15, u"       3"_s }, { 16, u"Graag voor 9 uur"_s }, { 17, QString::fromUtf8(kOrderResponseBuyerEan) },
            { 20, u"12-03-2026"_s }, { 21, u"09:30"_s }, { 29, u"CC"_s }, { 30, u"N"_s }, { 31, u"N"_s },
            { 32, u"N"_s }, { 33, u"RSP5"_s }, { 34, u"  1"_s }, { 35, u"DF0213"_s }, { 52, u"N"_s }, { 53, u"N"_s } };
        for (const auto &[field, value] : changes)
            fields[field] = value;
        Add(u"FEORD"_s, fields);
        const QString key = Key();
        Add(u"FEORDC"_s,
            { { 1, key }, { 2, u"  0"_s }, { 3, QString::fromUtf8(kOrderResponseBuyerEan) }, { 6, u"C1"_s }, { 7, u"Piet Jansen"_s },
                { 8, u"0297-123456"_s }, { 9, u"0297-654321"_s }, { 14, u"D01"_s } });
        Add(u"FEORDC"_s, { { 1, key }, { 2, u"  1"_s }, { 3, u"8713783000001"_s } });
        Add(u"FEORDC"_s, { { 1, key }, { 2, u"  2"_s }, { 3, u"8799999000003"_s }, { 11, u"Verkoop"_s } });
    }
    void AddLine(int line, const char *status, const std::map<int, QString> &changes = {})
    {
        std::map<int, QString> fields { { 1, Key() }, { 2, QString::number(line).rightJustified(4) },
            { 5, QString::fromUtf8(status) }, { 6, u"   123"_s }, { 7, u"    100"_s }, { 8, u"Roos Avalanche"_s },
            { 10, u"003"_s }, { 11, u"     0.450"_s }, { 12, u"014"_s }, { 13, u"EUR"_s }, { 17, u"   565"_s },
            { 18, u"      50"_s }, { 20, u"001"_s }, { 21, u"    1200"_s }, { 22, u"       4"_s },
            { 26, u"       600"_s }, { 64, u"VBN"_s }, { 65, u"VBN"_s } };
        for (const auto &[field, value] : changes)
            fields[field] = value;
        Add(u"FEORDR"_s, fields);
    }
    QStringList Header(const QStringList &segments)
    {
        QStringList header;
        for (const QString &segment : segments) {
            if (segment.startsWith(u"LIN+"_s))
                break;
            header << segment;
        }
        return header;
    }
};

TEST_F(HeaderFormResponseTest, TheHeaderCarriesDatesPartiesAndTheEarlierResponseAndEachStatusItsActionCode)
{
    AddOrder();
    const char *statuses[] = { "G", "V", "A", "B", "U", " " };
    for (int i = 0; i < 6; ++i)
        AddLine(i + 1, statuses[i]);
    EXPECT_TRUE(Answer()) << LoggedMessages().join(u" | "_s).toStdString();
    ASSERT_EQ(Responses().size(), 1) << LoggedMessages().join(u" | "_s).toStdString();
    const QStringList segments = Segments(Responses().first());
    EXPECT_EQ(Header(segments),
        (QStringList { u"UNB+UNOA:2+8712345000008:14+8711111000001:14+260310:1200+00000000000001++231'"_s,
            u"UNH+00000000000001+ORDRSP:D:02A:UN:DF0213'"_s, u"BGM+231:42:6+RSP5:2'"_s, u"DTM+137:202603101200:203'"_s,
            u"DTM+17:202603120930:203'"_s, u"FTX+ACB+++GRAAG VOOR 9 UUR'"_s, u"RFF+CO:ORD88::2'"_s,
            u"RFF+POR:RSP5::1'"_s, u"NAD+BY+8711111000001:160:9'"_s, u"DOC+D01+:1'"_s, u"CTA+IC+C1:PIET JANSEN'"_s,
            u"COM+0297-123456:TE'"_s, u"COM+0297-654321:FX'"_s, u"NAD+DP+8713783000001:160:9'"_s,
            u"NAD+SE+8712345000008:160:9'"_s, u"CTA+IC+:VERKOOP'"_s, u"CUX+7:EUR'"_s, u"PAT+PT1'"_s,
            u"PAC+3+3+CC:146:EF'"_s }));
    QStringList lins;
    for (const QString &segment : segments) {
        if (segment.startsWith(u"LIN+"_s))
            lins << segment;
    }
    EXPECT_EQ(lins,
        (QStringList { u"LIN+1+5+123:CC:57:VBN'"_s, u"LIN+2+6+123:CC:57:VBN'"_s, u"LIN+3+7+123:CC:57:VBN'"_s,
            u"LIN+4+24+123:CC:57:VBN'"_s, u"LIN+5++123:CC:57:VBN'"_s }))
        << "the line without a status is left out";
    // The header form names the order per line and leaves the currency out
    // where it is the order's.
    EXPECT_EQ(SegmentWith(segments, u"RFF+CO:ORD88:1"_s), u"RFF+CO:ORD88:1:2'"_s);
    EXPECT_EQ(segments.count(u"CUX+7:EUR'"_s), 1) << "only the header's";
    EXPECT_EQ(segments.last(), u"UNZ+1+00000000000001'"_s);
    EXPECT_EQ(SegmentWith(segments, u"UNT+"_s), u"UNT+%1+00000000000001'"_s.arg(segments.size() - 2));
    EXPECT_EQ(Fields(u"FEORD"_s, 30), QStringList { u"J"_s });
}

TEST_F(HeaderFormResponseTest, BuyerTextsWithSeparatorsOrOtherCharactersLeaveTheMessageWellFormed)
{
    AddOrder({ { 16, u"Let op: 'A+B' ?"_s } });
    {
        auto contacts = Open(u"FEORDC"_s);
        contacts->First();
        contacts->SetFieldAndPost(7, u"O'Brien + Zn: ok?"_s);
    }
    // As the intake keeps them: references and identifications as their
    // element arrived, separators inside values released.
    AddLine(1, "G",
        { { 8, u"Roos é~@x [rood]"_s }, { 23, u"Niet: stapelen+ 'nat'"_s }, { 31, u"ZZZ:A?:B'"_s }, { 46, u"PO?:47"_s },
            { 68, u"K+1:2"_s }, { 72, u"X?:1:SA:57:EXTRA:WEG"_s } });
    EXPECT_TRUE(Answer()) << LoggedMessages().join(u" | "_s).toStdString();
    ASSERT_EQ(Responses().size(), 1);
    const QStringList segments = Segments(Responses().first());
    EXPECT_EQ(SegmentWith(segments, u"FTX+ACB+++LET"_s), u"FTX+ACB+++LET OP?: ?'A?+B?' ??'"_s);
    EXPECT_EQ(SegmentWith(segments, u"FTX+ACB+++NIET"_s), u"FTX+ACB+++NIET?: STAPELEN?+ ?'NAT?''"_s);
    EXPECT_EQ(SegmentWith(segments, u"CTA+IC+C1"_s), u"CTA+IC+C1:O?'BRIEN ?+ ZN?: OK??'"_s);
    // In the description an accented letter becomes its base letter, other
    // characters outside the syntax level blanks.
    EXPECT_EQ(SegmentWith(segments, u"IMD+"_s), u"IMD+++100:161:86:ROOS E  X  ROOD '"_s);
    EXPECT_EQ(SegmentWith(segments, u"PIA+"_s), u"PIA+5+X?:1:SA:57:EXTRA'"_s) << "four components at most";
    EXPECT_EQ(SegmentWith(segments, u"RFF+ZZZ"_s), u"RFF+ZZZ:A?:B'"_s);
    EXPECT_EQ(SegmentWith(segments, u"RFF+ON"_s), u"RFF+ON:PO?:47'"_s);
    EXPECT_EQ(SegmentWith(segments, u"RFF+CT"_s), u"RFF+CT:K?+1?:2'"_s);
    EXPECT_EQ(SegmentWith(segments, u"UNT+"_s), u"UNT+%1+00000000000001'"_s.arg(segments.size() - 2))
        << "every segment read back where it was written";
}

TEST_F(OrderResponseTest, TheResponseGoesToTheReplyToOnlyWhenTheRelationKnowsThatAddress)
{
    // The reply-to of the mail, as the mail program's envelope gave it.
    Receive(Message(kOneLine), u"boef@elders.nl"_s);
    EXPECT_EQ(Fields(u"FEORD"_s, 37), QStringList { u"boef@elders.nl"_s });
    Review(u"G"_s);
    struct Case {
        const char *replyTo;
        const char *florecomAddress;
        const char *recipient; // empty: no response
    };
    const Case cases[] = {
        { "boef@elders.nl", "orders@jansen.nl", "orders@jansen.nl" },
        { "orders@jansen.nl", "orders@jansen.nl", "orders@jansen.nl" },
        { "Inkoop@Jansen.nl", "orders@jansen.nl", "Inkoop@Jansen.nl" }, // the relation's e-mail address
        { "", "orders@jansen.nl", "orders@jansen.nl" },
        { "boef@elders.nl;orders@jansen.nl", "orders@jansen.nl", "orders@jansen.nl" },
        { "inkoop@jansen.nl\r\n[attachment]/etc/passwd", "orders@jansen.nl", "orders@jansen.nl" },
        { "inkoop@jansen.nl (x)", "orders@jansen.nl", "orders@jansen.nl" },
        { "<inkoop@jansen.nl>", "orders@jansen.nl", "orders@jansen.nl" },
        { "inkoop@jansen.nl", "", "inkoop@jansen.nl" },
        { "boef@elders.nl", "", "" },
        { "boef@elders.nl", "orders at jansen", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("reply-to ") + c.replyTo + ", FlorEcom address " + c.florecomAddress);
        for (const QString &file : Responses())
            QFile::remove(m_send + file);
        TheMessageLogger = std::make_unique<TMeldingLogger>(QString());
        (*m_interaction)->Clear();
        SetEveryOrder(30, u"N"_s);
        SetEveryOrder(37, QString::fromUtf8(c.replyTo));
        SetField(u"RELATIE"_s, 23, QString::fromUtf8(c.florecomAddress));
        const bool answered = Answer();
        const QString logged = LoggedMessages().join(u" | "_s);
        if (*c.recipient == 0) {
            EXPECT_FALSE(answered);
            EXPECT_TRUE(Responses().isEmpty());
            EXPECT_EQ(Fields(u"FEORD"_s, 30), QStringList { u"N"_s });
            EXPECT_TRUE(logged.contains(
                u"Aanmaken Orderresponse - Voor Order: ORD77 is geen Geldig E-mail Adres Gevonden bij Relatie 10"_s))
                << logged.toStdString();
            continue;
        }
        EXPECT_TRUE(answered) << logged.toStdString();
        ASSERT_EQ(Responses().size(), 1) << logged.toStdString();
        EXPECT_EQ(Outbox(Responses().first()).header.recipient, QString::fromUtf8(c.recipient));
        EXPECT_EQ(Fields(u"FEORD"_s, 30), QStringList { u"J"_s });
        const bool diverted = QString::fromUtf8(c.replyTo) != QString::fromUtf8(c.recipient) && *c.replyTo != 0;
        EXPECT_EQ(logged.contains(u"is niet bekend bij Relatie 10; de response gaat naar orders@jansen.nl"_s), diverted)
            << logged.toStdString();
    }
}

TEST_F(OrderResponseTest, TheTestFlagAndALongSupplierIdentification)
{
    Receive(Message(kOneLine));
    Review(u"G"_s);
    SetEveryOrder(32, u"J"_s);
    SupplierEdiId = QString(40, QLatin1Char('S'));
    ASSERT_TRUE(Answer());
    ASSERT_EQ(Responses().size(), 1);
    const TOutboxFile outbox = Outbox(Responses().first());
    EXPECT_EQ(outbox.header.subject, u"ORDRSP;"_s + QString(39, QLatin1Char('S')));
    EXPECT_EQ(outbox.header.subject.size(), 46);
    EXPECT_EQ(Segments(Responses().first()).first(),
        u"UNB+UNOA:2+8712345000008:14+8711111000001:14+260310:1200+00000000000001++231++++1'"_s);
}

TEST_F(OrderResponseTest, TwoOrdersOfOneRelationGetConsecutiveReferences)
{
    Receive(Message(kOneLine));
    Receive(Message(kOneLine, "ICH2", "ORD78:1"), QString(), u"orders2"_s);
    Review(u"B"_s);
    ASSERT_TRUE(Answer()) << LoggedMessages().join(u" | "_s).toStdString();
    EXPECT_EQ(
        Responses(), (QStringList { u"FEORSP-000010-00000000000001.TXT"_s, u"FEORSP-000010-00000000000002.TXT"_s }));
    EXPECT_EQ(SegmentWith(Segments(Responses().last()), u"BGM+"_s), u"BGM+231:42:6+0000000002:1'"_s);
    EXPECT_EQ(SegmentWith(Segments(Responses().last()), u"LIN+"_s), u"LIN+1+24+123:CC:57:VBN'"_s);
    EXPECT_EQ(Fields(u"FEORD"_s, 30), (QStringList { u"J"_s, u"J"_s }));
}

// The file declares UNOA and holds nothing else: a strict reader of that
// level accepts it, and the buyer's remarks, the contact and the
// description come through released, in UNOA's letters.
TEST_F(HeaderFormResponseTest, AStrictUnoaReaderAcceptsTheFile)
{
    const QString name = QString::fromUtf8(unoa_check::kAwkwardName);
    AddOrder({ { 16, name } });
    {
        auto contacts = Open(u"FEORDC"_s);
        contacts->First();
        contacts->SetFieldAndPost(7, name);
    }
    AddLine(1, "G", { { 8, name }, { 23, name } });
    EXPECT_TRUE(Answer()) << LoggedMessages().join(u" | "_s).toStdString();
    ASSERT_EQ(Responses().size(), 1);
    const unoa_check::TInterchange interchange = unoa_check::Read(Bytes(Responses().first()));
    EXPECT_TRUE(interchange.faults.isEmpty()) << interchange.faults.join(u"\n"_s).toStdString();
    const QString unoa = QString::fromUtf8(unoa_check::kAwkwardNameInUnoa);
    EXPECT_EQ(interchange.Values(u"FTX"_s).count(unoa), 2) << interchange.Values(u"FTX"_s).join(u"|"_s).toStdString();
    EXPECT_TRUE(interchange.Values(u"CTA"_s).contains(unoa)) << interchange.Values(u"CTA"_s).join(u"|"_s).toStdString();
    EXPECT_TRUE(interchange.Values(u"IMD"_s).contains(unoa)) << interchange.Values(u"IMD"_s).join(u"|"_s).toStdString();
}

TEST_F(HeaderFormResponseTest, AnOrderThatCannotBeAnsweredWritesNothingAndEndsTheRun)
{
    struct Case {
        const char *what;
        std::function<void()> arrange;
        const char *message;
    };
    const Case cases[] = {
        { "no send folder", [this] { SetField(u"BEDRF"_s, 17, QString()); },
            "Geen EDI-Verzend-Map Opgegeven  (bedrijfsgegevens 001)" },
        { "no company EAN", [this] { SetField(u"BEDRF"_s, 30, QString()); },
            "Aanmaken Orderresponse - Geen EAN-code Gevonden voor Bedrijf 001" },
        { "no delivery party",
            [this] {
                auto contacts = Open(u"FEORDC"_s);
                contacts->SetIndexNr(0);
                for (contacts->First(); !contacts->Eof(); contacts->Next()) {
                    if (contacts->GetFieldText(2).trimmed() == QLatin1String("1"))
                        contacts->SetFieldAndPost(3, QString());
                }
            },
            "Aanmaken Orderresponse - Geen Aflever-EAN-code Gevonden in Order ORD88" },
        { "no relation for the sender", [this] { SetField(u"RELATIE"_s, 22, u"8700000000000"_s); },
            "Aanmaken Orderresponse - Voor Order: ORD88 is geen Relatie Gevonden met EAN-code 8711111000001" },
        { "no line with a status",
            [this] {
                auto lines = Open(u"FEORDR"_s);
                lines->SetIndexNr(0);
                for (lines->First(); !lines->Eof(); lines->Next()) {
                    if (!lines->GetFieldText(1).trimmed().isEmpty())
                        lines->SetFieldAndPost(5, QString());
                }
            },
            "Aanmaken Orderresponse - Geen Regels Gevonden in FlorEcom Order 0018711111000001         ORD88  2" },
    };
    const QString sendFolder = m_send;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh order, and a second one of another buyer behind it that
        // waits for the next run.
        for (const char *table : { "FEORD", "FEORDC", "FEORDR" }) {
            auto records = Open(QString::fromUtf8(table));
            records->SetIndexNr(0);
            for (records->First(); !records->Eof(); records->Next())
                records->BlankRecord();
        }
        SetField(u"BEDRF"_s, 17, sendFolder);
        SetField(u"BEDRF"_s, 30, QString::fromUtf8(kOrderResponseCompanyEan));
        SetField(u"RELATIE"_s, 22, QString::fromUtf8(kOrderResponseBuyerEan));
        AddOrder();
        AddLine(1, "G");
        Add(u"FEORD"_s,
            { { 1, u"001"_s }, { 2, u"ZZZ"_s }, { 6, QString::fromUtf8(kOrderResponseBuyerEan) }, { 11, u"J"_s },
                { 17, QString::fromUtf8(kOrderResponseBuyerEan) }, { 30, u"N"_s }, { 53, u"J"_s } });
        TheMessageLogger = std::make_unique<TMeldingLogger>(QString());
        (*m_interaction)->Clear();
        c.arrange();
        EXPECT_FALSE(Answer());
        const QString logged = LoggedMessages().join(u" | "_s);
        EXPECT_TRUE(logged.contains(QString::fromUtf8(c.message))) << logged.toStdString();
        EXPECT_TRUE(QDir(sendFolder).entryList({ u"FEORSP-*"_s, u"*.TXT.*"_s }, QDir::Files).isEmpty());
        EXPECT_EQ(Fields(u"FEORD"_s, 30), (QStringList { u"N"_s, u"N"_s }));
        EXPECT_TRUE((*m_interaction)->MessageTexts().join(u"|"_s).contains(QString::fromUtf8(kEdiNotComplete)));
    }
}

TEST_F(HeaderFormResponseTest, AWebShopOrderIsLeftToTheConfirmationMail)
{
    AddOrder({ { 52, u"J"_s } });
    AddLine(1, "G");
    ASSERT_FALSE(FeOrderResponseHooks().sendIbsOrderConfirmation);
    EXPECT_TRUE(Answer());
    EXPECT_TRUE(Responses().isEmpty());
    EXPECT_EQ(Fields(u"FEORD"_s, 30), QStringList { u"N"_s }) << "unanswered until its mail went out";
    EXPECT_TRUE(LoggedMessages().join(u"|"_s).contains(u"de bevestigingsmail kan in dit programma (nog) niet"_s));

    QStringList asked;
    FeOrderResponseHooks().sendIbsOrderConfirmation
        = [&asked](QObject *, TDbfTb *orders, const QString &company, const QString &orderId, const QString &buyer) {
              asked << company + u"|"_s + orderId.trimmed();
              SetFeOrderStamps(orders, company, orderId, QString(), u"J"_s, buyer);
          };
    EXPECT_TRUE(Answer());
    FeOrderResponseHooks() = {};
    EXPECT_EQ(asked, QStringList { u"001|8711111000001         ORD88  2"_s });
    EXPECT_TRUE(Responses().isEmpty());
    EXPECT_EQ(Fields(u"FEORD"_s, 30), QStringList { u"J"_s });
}

TEST_F(OrderResponseTest, AResponseThatCannotBeWrittenLeavesNoFileAndTheNextRunAnswersWithANewReference)
{
    Receive(Message(kOneLine));
    Review(u"G"_s);
    // Something in the way of the first file's name.
    ASSERT_TRUE(QDir().mkpath(m_send + u"FEORSP-000010-00000000000001.TXT"_s));
    EXPECT_FALSE(Answer());
    EXPECT_TRUE(LoggedMessages().join(u"|"_s).contains(u"Aanmaken Orderresponse - Bestand  "_s + m_send
        + u"FEORSP-000010-00000000000001.TXT  kan Niet worden Geopend"_s))
        << LoggedMessages().join(u" | "_s).toStdString();
    EXPECT_EQ(QDir(m_send).entryList(QDir::Files), QStringList()) << "no half-written file";
    EXPECT_EQ(Fields(u"FEORD"_s, 30), QStringList { u"N"_s });

    EXPECT_TRUE(Answer());
    EXPECT_EQ(QDir(m_send).entryList(QDir::Files), QStringList { u"FEORSP-000010-00000000000002.TXT"_s });
    EXPECT_EQ(Fields(u"FEORD"_s, 30), QStringList { u"J"_s });
}

TEST_F(HeaderFormResponseTest, AFirstVersionGetsANewResponseNumberWhateverIsStored)
{
    AddOrder({ { 4, u"  1"_s }, { 33, u"RSP5"_s }, { 34, u"  3"_s } });
    AddLine(1, "G");
    ASSERT_TRUE(Answer()) << LoggedMessages().join(u" | "_s).toStdString();
    ASSERT_EQ(Responses().size(), 1);
    const QStringList segments = Segments(Responses().first());
    EXPECT_EQ(SegmentWith(segments, u"BGM+"_s), u"BGM+231:42:6+0000000001:1'"_s);
    EXPECT_EQ(SegmentWith(segments, u"RFF+POR"_s), QString());
    EXPECT_EQ(SegmentWith(segments, u"RFF+CO:ORD88::"_s), u"RFF+CO:ORD88::1'"_s);
}

TEST_F(OrderResponseTest, APassLightsTheFlorecomLightWhileAnOrderWaitsToBeHandled)
{
    int refreshes = 0;
    TEdiMainWindowHooks hooks;
    hooks.refreshStatusLights = [&refreshes] { ++refreshes; };
    auto pass = [&hooks] {
        TEdiVerwerker processor(nullptr, hooks);
        int counter = 0;
        processor.Run(kEdiPassTimer, counter, false);
    };
    pass();
    EXPECT_EQ(refreshes, 0) << "no order yet";
    Touch(m_receive + u"orders.edi"_s, m_now, Message(kOneLine));
    pass();
    EXPECT_EQ(refreshes, 1) << "the order that came in waits";
    Review(u"G"_s);
    pass();
    EXPECT_EQ(refreshes, 1) << "handled";
}

TEST_F(HeaderFormResponseTest, AHeaderFormLineCarriesItsPricesReferencesPackagesAndRequirements)
{
    AddOrder();
    AddLine(1, "G",
        { { 13, u"USD"_s }, { 14, u"     0.100"_s }, { 15, u"002"_s }, { 16, u"EUR"_s }, { 19, u"      10"_s },
            { 23, u"Niet stapelen"_s }, { 30, u"DOC"_s }, { 36, u"MERK1"_s }, { 37, u"  A"_s }, { 38, u"MERK2"_s },
            { 39, u"  B"_s }, { 41, u"FO+8700000000001::9'"_s }, { 42, u"HC+870000"_s }, { 46, u"PO-1"_s },
            { 62, u"0010001230001"_s }, { 63, u"AG-7"_s }, { 65, u"EF"_s }, { 67, u"POR-1"_s }, { 68, u"CT-1"_s } });
    const QString lineKey = LineKey(1);
    Add(u"FEORDS"_s, { { 1, lineKey }, { 2, u"  1"_s }, { 3, u"S20"_s }, { 4, u"7"_s } });
    Add(u"FEORDS"_s, { { 1, lineKey }, { 2, u"  2"_s }, { 3, u"S05"_s }, { 4, u"A"_s } });
    Add(u"FEORDL"_s, { { 1, lineKey }, { 2, u"  1"_s }, { 3, u"011"_s }, { 4, u"001"_s }, { 5, u"Voor 9 uur"_s } });
    Add(u"FEORDL"_s, { { 1, lineKey }, { 2, u"  2"_s }, { 3, u"012"_s }, { 4, u"X"_s } });
    ASSERT_TRUE(Answer()) << LoggedMessages().join(u" | "_s).toStdString();
    ASSERT_EQ(Responses().size(), 1);
    const QStringList segments = Segments(Responses().first());
    const qsizetype lin = segments.indexOf(u"LIN+1+5+123:CC:57:VBN'"_s);
    ASSERT_GE(lin, 0);
    EXPECT_EQ(segments.mid(lin, segments.size() - lin - 3),
        (QStringList { u"LIN+1+5+123:CC:57:VBN'"_s,
            // Not the description of the product of that number.
            u"IMD+++123:161:86:ROOS AVALANCHE'"_s, u"QTY+21:12:3'"_s, u"DOC+DOC+:1'"_s, u"FTX+ACB+++NIET STAPELEN'"_s,
            u"CCI+++S20:161:VBN'"_s, u"CAV+007:161:VBN'"_s, u"CCI+++S05:161:VBN'"_s, u"CAV+A:161:VBN'"_s,
            u"PRI+INV:0.450::14:1:1'"_s, u"CUX+7:USD'"_s, u"PRI+AAE:0.100::2:1:1'"_s, u"CUX+6:EUR'"_s,
            u"RFF+CO:ORD88:1:2'"_s, u"RFF+ON:PO-1'"_s, u"RFF+IL:AG-7'"_s, u"RFF+AAG:0010001230001'"_s,
            u"RFF+POR:POR-1'"_s, u"RFF+CT:CT-1'"_s, u"PAC++2:EF+565:67:VBN'"_s, u"MEA+AAE++1:50'"_s,
            u"PCI++MERK1++A'"_s, u"MEA+AAE++2:10'"_s, u"PAC++3+1:146:EF'"_s, u"MEA+AAE++1:1200'"_s, u"MEA+AAE++4:4'"_s,
            u"PCI++MERK2++B'"_s,
            // Only a complete party text.
            u"NAD+FO+8700000000001::9'"_s, u"RCS+999+011:161:VBN:001+D02'"_s, u"FTX+ACB+++VOOR 9 UUR'"_s,
            u"RCS+999+012:161:VBN:X+D02'"_s }));
}

TEST(OrderResponseFilter, OnlyTheCharactersOfUnoaStay)
{
    // Printable ASCII: the capitals, digits, space and the punctuation of
    // UNOA stay, small letters are raised, the rest become blanks.
    QString ascii;
    for (char16_t c = 0x20; c < 0x7F; ++c)
        ascii += QChar(c);
    const QString filtered = TEdiFEOrdres::FilterText(ascii);
    ASSERT_EQ(filtered.size(), ascii.size());
    QString kept;
    for (QChar c : filtered) {
        if (c != QLatin1Char(' '))
            kept += c;
    }
    EXPECT_EQ(kept,
        u"!\"%&'()*+,-./0123456789:;<=>?ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ"_s);

    // Letters with marks become their base letters; letters without one are
    // spelled; signs outside the level become blanks.
    const struct {
        const char *text;
        const char *unoa;
    } cases[] = {
        { "ÀÉÎÕÜÇÑÝ", "AEIOUCNY" }, { "àéîõüçñÿ", "AEIOUCNY" }, { "ŁódźŠťě", "LODZSTE" },
        { "Straße Æbelø Œuvre Þór", "STRASSE AEBELO OEUVRE THOR" }, { "€©°±§µ¤", "       " },
        { "#$@_[]{}\\^`~|", "             " }, { "tab\tcr\rlf\n", "TAB CR LF " },
    };
    for (const auto &c : cases)
        EXPECT_EQ(TEdiFEOrdres::FilterText(QString::fromUtf8(c.text)), QString::fromUtf8(c.unoa)) << c.text;
}

TEST_F(OrderResponseTest, TheSystemSettingDecidesWhetherResponsesAreMadeAndAStoppedRunMakesNone)
{
    Receive(Message(kOneLine));
    Review(u"G"_s);
    SetField(u"INSTEL"_s, 100, u"N"_s);
    EXPECT_TRUE(Answer());
    EXPECT_TRUE(Responses().isEmpty());
    EXPECT_EQ(Fields(u"FEORD"_s, 30), QStringList { u"N"_s });

    SetField(u"INSTEL"_s, 100, u"J"_s);
    bool error = true;
    const bool stop = true;
    EXPECT_FALSE(CreateFeOrderResponses(nullptr, nullptr, error, stop));
    EXPECT_TRUE(Responses().isEmpty());
    EXPECT_EQ(Fields(u"FEORD"_s, 30), QStringList { u"N"_s });
    EXPECT_TRUE(Answer());
    EXPECT_EQ(Responses().size(), 1);
}

} // namespace
