// The FlorEcom order reader: which messages it takes, and what each order
// line hands the hooks.

#include "edi/florecom_order_reader.h"
#include "testing/edifact_counts.h"

#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Takes the place of the real order handling: CheckLine turns what the reader parsed into strings
// and StoreMessage counts its calls and can be told to fail. The base gets null pointers and empty
// strings, and the two hooks work on their arguments and the members below alone.
class RecordingOrders : public TFlrcmOrd {
public:
    explicit RecordingOrders(bool &ok) : TFlrcmOrd(nullptr, nullptr, -1, QString(), QString(), nullptr, ok) { }
    bool CheckLine(TAlgIchHdr &, TFlcmMsgHdr &header, bool &, const QString &, TFlcmMsgLin &line) override
    {
        // An ORDRSP with order ORD9, version 2, of 10 March 2026 10:15 gives "ORD9/2 10-03-26
        // 10:15:00 response". Each call overwrites the text, so a test sees the header as the last
        // line brought it.
        number = header.OrderNumber + u"/"_s + header.OrderVersion + u" "_s + header.OrderDate + u" "_s +
                 header.OrderTime + (header.IsResponse ? u" response"_s : QString());
        QStringList parties;
        for (int i = 0; i < line.Parties.Count(); ++i)
            parties << line.Parties.At(i).Qualifier + u"="_s + line.Parties.At(i).PartyId;
        QStringList characteristics;
        for (int i = 0; i < line.Characteristics.Count(); ++i)
            characteristics << line.Characteristics.At(i).Code + u"="_s + line.Characteristics.At(i).Value;
        lines << u"%1/%2/%3%4 qty %5 inner %6:%7 outer %8:%9:%10 layers %11 parties %12 sorts %13"_s
                     .arg(line.LineNumber)
                     .arg(line.SubLineNumber)
                     .arg(line.SubLineIndicator, line.SubLine ? u" sub"_s : QString())
                     .arg(line.Quantity)
                     .arg(line.InnerPackageType)
                     .arg(line.PiecesPerInnerPackage)
                     .arg(line.OuterPackageType, line.OuterPackageGeneralCode)
                     .arg(line.PiecesPerOuterPackage)
                     .arg(line.LayersPerOuterPackage)
                     .arg(parties.join(u","_s), characteristics.join(u","_s));
        // The count is tested first because Get(0) needs an entry; a line without other references
        // ends in an empty third part.
        references << u"%1|%2|%3"_s.arg(line.BuyerOrderNumber, line.OfferReference,
                                        line.OtherReferences.Count() > 0 ? line.OtherReferences.Get(0) : QString());
        // With false, the default, the line is recorded but does not go on to StoreMessage.
        return accept;
    }
    bool StoreMessage(TFlcmMsgHdr &, TFlcmMsgLin &, const QString &) override
    {
        // Counted before the throw, so a call that fails counts too: the throwing case expects 1,
        // not 0.
        ++stored;
        if (storeThrows)
            throw std::runtime_error("record in gebruik");
        return storeResult;
    }
    bool accept = false;
    bool storeResult = true;
    bool storeThrows = false;
    QStringList lines;
    QStringList references;
    QString number;
    int stored = 0;
};

class FlorecomOrderReaderTest : public ::testing::Test {
protected:
    bool Read(RecordingOrders &reader, const QByteArray &message, int &messages, bool &notMine)
    {
        const QString path = m_dir.path() + u"/order.edi"_s;
        QFile file(path);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function that returns bool. The path is the same on each call, so the old content
        // has to go first.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(testing_edifact::WithSegmentCounts("UNB+UNOA:2+8711111000001:14+8712345000008:14+260310:1130+REF1'" +
                                                     message + "UNZ+1+REF1'"));
        // The reader gets the path and not this object, so buffered bytes must be written out
        // before it starts.
        file.close();
        return reader.ProcessFile(path, QString(), messages, notMine, nullptr);
    }
    QTemporaryDir m_dir;
};

TEST_F(FlorecomOrderReaderTest, TakesTheSupportedVersionsAndPassesOtherFilesOn)
{
    struct Case {
        const char *unh;
        bool read;
    };
    // Type, version and association code count together: D:96A is taken with DF0220 but not with
    // DF0213, and DF0220 does not help a message of version 10:1:VBN.
    const Case cases[] = {
        {"UNH+1+ORDERS:D:96A:UN:DF0220'", true},  {"UNH+1+ORDERS:D:01B:UN:DF0221'", true},
        {"UNH+1+ORDRSP:D:01B:UN:DF0321'", true},  {"UNH+1+ORDERS:D:96A:UN:DF0213'", false},
        {"UNH+1+ORDERS:10:1:VBN:DF0220'", false}, {"UNH+1+INVOIC:D:96A:UN'", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.unh);
        bool ok = false;
        RecordingOrders reader(ok);
        int messages = 0;
        bool notMine = false;
        // The body is the same in each case, so the UNH alone decides. CheckLine answers false
        // here and the message still counts as read: a line that is not accepted is no failure.
        EXPECT_EQ(Read(reader, QByteArray(c.unh) + "BGM+220+A1:1+9'LIN+1++123:VBN'UNT+4+1'", messages, notMine),
                  c.read);
        EXPECT_EQ(messages, c.read ? 1 : 0);
        EXPECT_EQ(reader.lines.size(), c.read ? 1 : 0);
        if (!c.read) {
            EXPECT_TRUE(notMine) << "a refused message sends its file to the unknown folder";
        }
    }
}

TEST_F(FlorecomOrderReaderTest, EachLineHandsItsOwnPartiesPackagesAndCharacteristics)
{
    bool ok = false;
    RecordingOrders reader(ok);
    int messages = 0;
    bool notMine = false;
    ASSERT_TRUE(Read(reader,
                     "UNH+1+ORDRSP:D:96A:UN:DF0220'BGM+220+ORD9:2+9'DTM+137:202603101015:203'"
                     // Before the first line: not read.
                     "NAD+BY+8700000000001:160:9'"
                     "LIN+1++123:VBN'QTY+21:5:003'QTY+21:7:003'"
                     "PAC+1+2:1+565:67:VBN'MEA+AAE++1:25'PAC+1+3+CC:146:EF'MEA+AAE++1:600'MEA+AAE++4:3'"
                     "DTM+2:20260312:102'MEA+AAE++1:99'"
                     "CCI+++S20:161:VBN'CAV+060:161:VBN'CAV+070:161:VBN'CCI+++S05:161:VBN'DTM+2:20260312:102'"
                     "CAV+A:161:VBN'"
                     "NAD+BY+8711111000001:160:9'RFF+ON:4711-A'RFF+ZZZ:ABC'NAD+GX+8700000000009:160:92'"
                     "RFF+AAG:0010001230001'NAD+SE+8712345000008::9'RFF+ON:lost'"
                     "LIN+2++1234567:VBN+1:1'QTY+21:1:003'"
                     "UNS+S'UNT+20+1'",
                     messages, notMine));
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(reader.stored, 0) << "StoreMessage only after an accepted CheckLine";
    EXPECT_EQ(reader.number, u"ORD9/2 10-03-26 10:15:00 response"_s);
    EXPECT_EQ(reader.lines,
              (QStringList{u"1/0/ qty 7 inner 565:25 outer CC:VBN:600 layers 3 parties BY=8711111000001,"
                             "GX=8700000000009 sorts S20=070,S05="_s,
                           u"1/2/1 sub qty 1 inner :0 outer ::0 layers 0 parties  sorts "_s}))
        << "the last QTY wins, a MEA after a DTM and a CAV after a DTM count for nothing, a NAD without "
           "code list names no party";
    EXPECT_EQ(reader.references.value(0), u"4711-A|0010001230001|ZZZ:ABC'"_s);

    // Without lines nothing reaches the hooks, yet the message is read.
    RecordingOrders empty(ok);
    // The counter still holds 1 from the read above; a reader that added to it instead of setting
    // it would give 2.
    EXPECT_TRUE(Read(empty, "UNH+1+ORDERS:D:96A:UN:DF0220'BGM+220+ORD1:1+9'DTM+137:20260310:102'UNT+4+1'", messages,
                     notMine));
    EXPECT_EQ(messages, 1);
    EXPECT_TRUE(empty.lines.isEmpty());
}

TEST_F(FlorecomOrderReaderTest, AMessageWithALineThatWasNotStoredIsNotTakenAsRead)
{
    struct Case {
        bool storeResult;
        bool storeThrows;
        bool read;
        int stored;
    };
    // A false result does not stop the lines, so both are offered (2); an exception ends the
    // message at the first (1). Either way the message is not read.
    const Case cases[] = {{true, false, true, 2}, {false, false, false, 2}, {true, true, false, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.storeResult << c.storeThrows);
        bool ok = false;
        RecordingOrders reader(ok);
        reader.accept = true;
        reader.storeResult = c.storeResult;
        reader.storeThrows = c.storeThrows;
        int messages = 0;
        // Starts as true, so the check below proves that the reader cleared it.
        bool notMine = true;
        bool read = false;
        EXPECT_NO_THROW(read = Read(reader,
                                    "UNH+1+ORDERS:D:96A:UN:DF0220'BGM+220+ORD5:1+9'LIN+1++123:VBN'LIN+2++124:VBN'"
                                    "UNT+5+1'",
                                    messages, notMine))
            << "a failing table ends the message, not the walk through the folder";
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(reader.stored, c.stored) << "every accepted line is offered to the store";
        EXPECT_EQ(messages, c.read ? 1 : 0);
        if (!c.read) {
            EXPECT_FALSE(notMine) << "the file goes to the invalid folder, not to the unknown one";
        }
    }
}

// A number with more digits than fit (outside input) refuses the message: it
// wrapped round to another quantity or line number before.
TEST_F(FlorecomOrderReaderTest, ANumberTooLargeForItsFieldRefusesTheMessage)
{
    // 4294967297 is 2^32 + 1 and would wrap to quantity 1 in 32 bits; 4294967298 would wrap to
    // line number 2. The third number, 10^21, does not fit in 64 bits either.
    for (const char *segment :
         {"QTY+21:4294967297:003'", "LIN+4294967298++125:VBN'", "QTY+21:1000000000000000000000:003'"}) {
        SCOPED_TRACE(segment);
        bool ok = false;
        RecordingOrders reader(ok);
        reader.accept = true;
        int messages = 0;
        bool notMine = true;
        // Starts as true, so that a call which throws before the assignment fails the check below
        // as well.
        bool read = true;
        EXPECT_NO_THROW(read = Read(reader,
                                    QByteArray("UNH+1+ORDERS:D:96A:UN:DF0220'BGM+220+ORD6:1+9'LIN+1++123:VBN'") +
                                        segment + "UNT+5+1'",
                                    messages, notMine));
        EXPECT_FALSE(read);
        EXPECT_FALSE(notMine) << "the file goes to the invalid folder";
        EXPECT_EQ(messages, 0);
        // Looks for the wrapped values themselves: a line number 2 or a quantity 1. The blank
        // after the 1 keeps a quantity such as 10 from matching.
        for (const QString &line : reader.lines)
            EXPECT_FALSE(line.startsWith(u"2/"_s) || line.contains(u"qty 1 "_s)) << line.toStdString();
    }
}

}  // namespace
