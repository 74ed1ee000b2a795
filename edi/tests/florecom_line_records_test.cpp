// The records of a received order line beside the line itself: its parties
// by slot (FEORDRC), its characteristics (FEORDS) and its delivery
// requirements (FEORDL). A line stored again keeps exactly the records of
// what it brings now: a slot without a party is blanked, characteristics and
// requirements past the new count are deleted; another line's records are
// left alone; a new line's records take the free (blank) records first. What
// is on file of an order's lines is answered for the order as a whole.

#include "edi/florecom_orders.h"
#include "edi/tests/flowav_test_support.h"

#include <vector>

using namespace Qt::StringLiterals;

using namespace flowav_test;

namespace {

struct Contents {
    // Party qualifier and GLN.
    std::vector<std::pair<const char *, const char *>> parties;
    // Characteristic code and value.
    std::vector<std::pair<const char *, const char *>> characteristics;
    // Requirement code and description.
    std::vector<std::pair<const char *, const char *>> requirements;
};

class FeOrderLineRecordsTest : public WriterTableTest {
protected:
    // The line key as the intake makes it: the order key and the line number.
    static QString LineKey(const char *order, const char *line)
    {
        return u"001"_s + u"8711111000001"_s.leftJustified(13) + QString::fromUtf8(order).rightJustified(10) +
               u"   1"_s + u"8711111000001"_s.leftJustified(13) + QString::fromUtf8(line).rightJustified(4);
    }

    static void Store(const QString &lineKey, const Contents &contents)
    {
        TVeilNadGegList parties;
        for (const auto &[qualifier, gln] : contents.parties)
            parties.Items(parties.FindOrAdd(QString::fromUtf8(qualifier))).PartyId = QString::fromUtf8(gln);
        TVeilPrdKnmList characteristics;
        for (const auto &[code, value] : contents.characteristics) {
            TVeilPrdKnm &item = characteristics.Items(characteristics.Add());
            item.Code = QString::fromUtf8(code);
            item.Value = QString::fromUtf8(value);
        }
        TVeilLevWyzList requirements;
        for (const auto &[code, description] : contents.requirements) {
            TVeilLevWyz &item = requirements.Items(requirements.Add());
            item.Code = QString::fromUtf8(code);
            item.Description = QString::fromUtf8(description);
        }
        EXPECT_TRUE(StoreFeOrderParties(nullptr, lineKey, parties));
        EXPECT_TRUE(StoreFeOrderCharacteristics(nullptr, lineKey, characteristics));
        EXPECT_TRUE(StoreFeOrderRequirements(nullptr, lineKey, requirements));
    }

    // Fields 2 and 3 of the records of the line in `table`, trimmed and
    // joined by "=", in the order of their field 2.
    QStringList Records(const QString &table, const QString &lineKey)
    {
        auto records = Open(table);
        records->SetIndexNr(0);
        const QString key = lineKey.leftJustified(records->FieldWidth(1));
        QStringList found;
        for (records->First(); !records->Eof(); records->Next()) {
            if (records->GetFieldPadded(1) == key)
                found << records->GetFieldText(2).trimmed() + u"="_s + records->GetFieldText(3).trimmed();
        }
        found.sort();
        return found;
    }

    // What `contents` must leave in the three tables.
    static QStringList ExpectedParties(const Contents &contents)
    {
        static const char *const kSlotNames[] = {"BY", "DP", "SE", "SR", "FO", "HC", "GX", "MF", "MA"};
        QStringList expected;
        for (const auto &[qualifier, gln] : contents.parties) {
            for (int slot = 0; slot < 9; ++slot) {
                if (qstrcmp(kSlotNames[slot], qualifier) == 0)
                    expected << QString::number(slot) + u"="_s + QString::fromUtf8(gln);
            }
        }
        expected.sort();
        return expected;
    }
    template <typename Pairs>
    static QStringList Numbered(const Pairs &pairs)
    {
        QStringList expected;
        int n = 0;
        for (const auto &pair : pairs)
            expected << QString::number(++n) + u"="_s + QString::fromUtf8(pair.first);
        expected.sort();
        return expected;
    }

    void ExpectStored(const QString &lineKey, const Contents &contents)
    {
        EXPECT_EQ(Records(u"FEORDRC"_s, lineKey), ExpectedParties(contents));
        EXPECT_EQ(Records(u"FEORDS"_s, lineKey), Numbered(contents.characteristics));
        EXPECT_EQ(Records(u"FEORDL"_s, lineKey), Numbered(contents.requirements));
    }

    int RecordCount(const QString &table)
    {
        auto records = Open(table);
        records->SetIndexNr(0);
        int count = 0;
        for (records->First(); !records->Eof(); records->Next())
            ++count;
        return count;
    }
};

const Contents kFull{{{"BY", "8711111000001"}, {"DP", "8713333000005"}, {"SE", "8712345000008"}},
                     {{"S20", "40"}, {"S05", "A"}, {"L11", "003"}},
                     {{"A1", "Op tijd"}, {"B2", "Met zorg"}}};
const Contents kLess{{{"BY", "8711111000002"}}, {{"S98", "B1"}}, {}};
const Contents kNeighbour{{{"BY", "8711111000001"}, {"SE", "8712345000008"}}, {{"S20", "60"}}, {{"C3", "Droog"}}};

TEST_F(FeOrderLineRecordsTest, ALineStoredAgainKeepsExactlyWhatItBringsNow)
{
    struct Case {
        const char *name;
        const char *order;
        // The contents stored first (none: a new line) and then.
        const Contents *before;
        const Contents *now;
    };
    const Case cases[] = {
        {"nieuwe regel", "ORD7", nullptr, &kFull},
        {"opnieuw, minder", "ORD8", &kFull, &kLess},
        {"opnieuw, meer", "ORD9", &kLess, &kFull},
        {"opnieuw, gelijk", "ORD10", &kFull, &kFull},
        // A key in lower case goes by the look of each record.
        {"kleine letters, nieuw", "ord12", nullptr, &kFull},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString line = LineKey(c.order, "2");
        // The lines before and after it, stored first, keep their records.
        const QString before = LineKey(c.order, "1");
        const QString after = LineKey(c.order, "3");
        Store(before, kNeighbour);
        Store(after, kNeighbour);
        if (c.before)
            Store(line, *c.before);
        Store(line, *c.now);
        ExpectStored(line, *c.now);
        ExpectStored(before, kNeighbour);
        ExpectStored(after, kNeighbour);
    }
}

TEST_F(FeOrderLineRecordsTest, ANewLineTakesTheFreeRecordsFirst)
{
    // Blank records, as a deleted order leaves them.
    for (const QString &table : {u"FEORDRC"_s, u"FEORDS"_s, u"FEORDL"_s}) {
        for (int i = 0; i < 4; ++i)
            Add(table, {{1, QString()}});
    }
    const QString line = LineKey("ORD20", "1");
    Store(line, kFull);
    ExpectStored(line, kFull);
    // Three parties, three characteristics and two requirements: the free
    // records hold them, and the rest are still free.
    EXPECT_EQ(RecordCount(u"FEORDRC"_s), 4);
    EXPECT_EQ(RecordCount(u"FEORDS"_s), 4);
    EXPECT_EQ(RecordCount(u"FEORDL"_s), 4);
    EXPECT_EQ(Records(u"FEORDRC"_s, QString()).size(), 1);
    EXPECT_EQ(Records(u"FEORDL"_s, QString()).size(), 2);
}

// FeOrderLinesOnFile answers for the order key as a whole: a table that
// holds anything under it (a line, or a record of any line) is not taken as
// empty, while records of another order, whose key differs only at its end
// (another buyer), do not count.
TEST_F(FeOrderLineRecordsTest, WhatIsOnFileOfAnOrdersLinesIsAnsweredForTheWholeOrder)
{
    // Company, sender, number, version and buyer in the widths of FEORD.
    const QString order = u"001"_s + u"8711111000001"_s.leftJustified(17) + u"ORD30"_s.rightJustified(35) + u"  1"_s +
                          u"8711111000001"_s;
    ASSERT_EQ(order.size(), Open(u"FEORDR"_s)->FieldWidth(1));
    // The same company, order and version for another buyer.
    const QString otherBuyer = order.left(58) + u"8711111000002"_s;
    struct Case {
        const char *name;
        // A record of field 1 in the table (none when empty).
        const char *table;
        QString key;
        // The order asked for.
        QString asked;
        TFeOrderLinesOnFile expected;
    };
    const Case cases[] = {
        {"niets", nullptr, QString(), order, {true, true, true, true}},
        {"regel van de order", "FEORDR", order, order, {false, false, false, false}},
        {"partij van regel 12", "FEORDRC", order + u"  12"_s, order, {true, false, true, true}},
        {"kenmerk van regel 7", "FEORDS", order + u"   7"_s, order, {true, true, false, true}},
        {"eis van regel 1", "FEORDL", order + u"   1"_s, order, {true, true, true, false}},
        {"regels van een andere koper", "FEORDR", otherBuyer, order, {true, true, true, true}},
        {"kenmerk van een andere koper", "FEORDS", otherBuyer + u"   1"_s, order, {true, true, true, true}},
        // SaveListByKey looks for upper case: such an order goes by the look
        // for each line.
        {"kleine letters", nullptr, QString(), order.toLower(), {false, false, false, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &table : {u"FEORDR"_s, u"FEORDRC"_s, u"FEORDS"_s, u"FEORDL"_s}) {
            auto records = Open(table);
            records->SetIndexNr(0);
            for (records->First(); !records->Eof(); records->Next())
                records->BlankRecord();
        }
        if (c.table)
            Add(QString::fromLatin1(c.table), {{1, c.key}, {2, u"  1"_s}});
        const TFeOrderLinesOnFile found = FeOrderLinesOnFile(nullptr, nullptr, nullptr, nullptr, c.asked);
        EXPECT_EQ(found.noLines, c.expected.noLines);
        EXPECT_EQ(found.noParties, c.expected.noParties);
        EXPECT_EQ(found.noCharacteristics, c.expected.noCharacteristics);
        EXPECT_EQ(found.noRequirements, c.expected.noRequirements);
    }
}

// The numbers of a line as FEORDR keeps them: right-aligned in their
// field, rounded half away from zero to whole numbers, never "-0"; a zero
// quantity is a blank field, and a quantity wider than its field is refused
// rather than cut.
TEST_F(FeOrderLineRecordsTest, ALinesNumbersAreWrittenRightAlignedInTheirFields)
{
    struct Case {
        const char *name;
        qint32 lineInMessage;
        const char *vbnCode;
        qint32 quantity;
        // FEORDR fields 4 (6 wide), 6 (6 wide) and 9 (8 wide); no fields:
        // the line is refused.
        const char *field4;
        const char *field6;
        const char *field9;
    };
    const Case cases[] = {
        {"gewoon", 3, "123", 40, "     3", "   123", "      40"},
        {"nul", 0, "0", 0, "     0", "     0", "        "},
        {"negatief", -2, "-45", -12, "    -2", "   -45", "     -12"},
        {"vol veld", 999999, "999999", 99999999, "999999", "999999", "99999999"},
        {"VBN-code met decimalen", 1, "123.5", 1, "     1", "   124", "       1"},
        {"VBN-code bijna nul", 1, "-0.4", 1, "     1", "     0", "       1"},
        {"aantal te breed", 1, "123", 123456789, nullptr, nullptr, nullptr},
    };
    // Twice: the second time the same numbers are written again from the
    // texts kept of the first (a refused one is refused again).
    int order = 40;
    for (int round = 0; round < 2; ++round) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(round);
            TFlcmMsgHdr header;
            header.OrderKey = LineKey(QByteArray::number(++order).constData(), "1").left(43);
            TFlcmMsgLin line;
            line.LineNumber = c.lineInMessage;
            line.ItemNumber = QString::fromLatin1(c.vbnCode);
            line.Quantity = c.quantity;
            TStrList record;
            if (!c.field4) {
                EXPECT_ANY_THROW(StoreFeOrderLine(nullptr, header, line, TIntList(), record, QString(), QString()));
                continue;
            }
            ASSERT_TRUE(StoreFeOrderLine(nullptr, header, line, TIntList(), record, QString(), QString()));
            EXPECT_EQ(record.Get(2), u"   1"_s) << "the order's first line";
            EXPECT_EQ(record.Get(4), QString::fromLatin1(c.field4));
            EXPECT_EQ(record.Get(6), QString::fromLatin1(c.field6));
            EXPECT_EQ(record.Get(9), QString::fromLatin1(c.field9));
            EXPECT_EQ(record.Get(18), QString(8, QLatin1Char(' '))) << "no count per package";
            EXPECT_EQ(record.Get(24), u"   "_s) << "no characteristics";
        }
    }
}

}  // namespace
