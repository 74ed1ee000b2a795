// The acknowledgement (APERAK) and relation-data (PRODAT) readers: what they
// hand their hooks from a message, and which versions they refuse.

#include "edi/aperak_reader.h"
#include "edi/florecom_order_reader.h"
#include "edi/pricat_reader.h"
#include "edi/prodat_reader.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Each hook call as one line of text.
class RecordingAperak : public TEdiAperak {
public:
    // The outcome of the base constructor comes back through ok, which the tests check before
    // using a reader.
    explicit RecordingAperak(bool &ok) : TEdiAperak(nullptr, nullptr, -1, QString(), QString(), nullptr, ok) { }
    // Writes one text per error group. Each detail appears as [reference|code|text|second text]
    // with empty fields kept, so "[|14||]" is a detail that has an error code and nothing else.
    bool HandleLine(TAlgIchHdr &interchange, TAprkMsgHdr &header, TAprkMsgLin &line) override
    {
        QStringList details;
        for (int i = 0; i < line.ErrorDetails.Count(); ++i) {
            const TVeilErrSpc &detail = line.ErrorDetails.At(i);
            details << u"[%1|%2|%3|%4]"_s.arg(detail.TextReference, detail.ErrorCode, detail.ErrorText, detail.ErrorText2);
        }
        // The first arg call fills the first four places in one go, the later ones fill the
        // reference count and the joined details. Without details the text ends in a blank, as the
        // expected "#1 " shows.
        calls << u"line %1 %2:%3:%4 #%5 %6"_s
                     .arg(interchange.SenderId, line.LineReferenceQualifier, line.LineReference, line.LineNumber)
                     .arg(line.ReferenceCount)
                     .arg(details.join(QString()));
        return true;
    }
    // The two flags are written next to each other without a separator, so a header with both set
    // would read "ACLDM". An absent time is shown as "-" to keep it visible, and the number of
    // details is that of the line handed over with the message end.
    bool HandleMessageEnd(TAprkMsgHdr &header, TAprkMsgLin &line) override
    {
        calls << u"end %1%2 %3 %4 %5 ref %6:%7 details %8"_s
                     .arg(header.DeliveryNoteAcknowledgement ? u"ACL"_s : QString(),
                          header.DocumentAcknowledgement ? u"DM"_s : QString(), header.DocumentDate,
                          header.DocumentTime.isEmpty() ? u"-"_s : header.DocumentTime, header.DocumentNumber,
                          header.ReferenceQualifier, header.ReferenceNumber)
                     .arg(line.ErrorDetails.Count());
        // Joins three entries of the party list and the sending party in fixed places. Parties
        // that are not kept leave just the slashes, "///".
        parties = header.Parties.Get(0) + u"/"_s + header.Parties.Get(1) + u"/"_s + header.Parties.Get(2) + u"/"_s +
                  header.SendingParty;
        return true;
    }
    QStringList calls;
    QString parties;
};

class RecordingProdat : public TEdiProdat {
public:
    explicit RecordingProdat(bool &ok) : TEdiProdat(nullptr, nullptr, -1, QString(), QString(), nullptr, ok) { }
    // The position in the reference list is the set number from the message, so it is printed with
    // each set. A message that uses only numbers 1 and 2 still shows an empty set 0, as "0=//".
    bool HandleLine(TPrdtMsgHdr &, TPrdtMsgLin &line) override
    {
        QStringList sets;
        for (int i = 0; i < line.References.Count(); ++i) {
            const TPrdtNawRef &set = line.References.At(i);
            sets << u"%1=%2/%3/%4"_s.arg(i).arg(set.Awo, set.It, set.Ws);
        }
        calls << u"%1 %2 %3|%4|%5|%6|%7 %8"_s
                     .arg(line.PartyQualifier, line.PartyId, line.Name, line.Street, line.City, line.Postcode,
                          line.Country, sets.join(u" "_s));
        return true;
    }
    QStringList calls;
};

class RecordingPricat : public TEdiPricat {
public:
    explicit RecordingPricat(bool &ok) : TEdiPricat(nullptr, nullptr, -1, QString(), QString(), nullptr, ok) { }
    // Each buyer becomes eight fields between slashes, with the number of its batch line in front.
    // Of the characteristics only the value of S20 is shown, and the interchange reference comes
    // from the reader itself, not from the header.
    bool HandleLine(TPricatMsgHdr &header, TPricatBatch &batch) override
    {
        QStringList buyers;
        for (int i = 0; i < batch.Buyers.Count(); ++i) {
            const TPricatBuyer &b = batch.Buyers.At(i);
            buyers << u"%1/%2/%3/%4/%5/%6/%7/%8"_s
                          .arg(b.ParentLineNumber)
                          .arg(b.BuyerNumber, b.BuyerName, b.AuctionTime, b.AuctionDate, b.ChargeCode)
                          .arg(b.Price)
                          .arg(b.Packages);
        }
        calls << u"%1 %2 %3 %4 %5 %6 %7 %8|%9"_s
                     .arg(header.MessageReference, header.MessageFunction, InterchangeControlReference,
                          batch.Sequence, batch.DeliveryNoteNumber, batch.AuctionLocationCode,
                          batch.SaleDate + u" "_s + batch.SaleTime, batch.Characteristics.ValueOf(u"S20"_s),
                          buyers.join(u";"_s));
        return true;
    }
    bool HandleMessageEnd(TPricatMsgHdr &header, TPricatBatch &) override
    {
        // The document date and the compilation date come from two different DTM segments and are
        // printed in that order.
        calls << u"end "_s + header.DocumentDate + u" "_s + header.CompilationDate;
        return true;
    }
    QStringList calls;
};

// Every value a batch and its header carry, as "name=value" for the values
// that are not empty or zero, one line per batch and one for the message end.
class DescribingPricat : public TEdiPricat {
public:
    explicit DescribingPricat(bool &ok) : TEdiPricat(nullptr, nullptr, -1, QString(), QString(), nullptr, ok) { }
    // Works from the batch alone and writes names only for values that are filled. A value that
    // leaks from one batch into the next, or from a segment in the wrong place, then shows up as
    // an extra word in the expected text.
    bool HandleLine(TPricatMsgHdr &header, TPricatBatch &batch) override
    {
        // The reference is written without the check for empty, so every batch text starts with
        // "ref=".
        QStringList parts{u"ref="_s + header.MessageReference};
        auto add = [&parts](const char *name, const QString &value) {
            if (!value.isEmpty())
                parts << QString::fromLatin1(name) + u"="_s + value;
        };
        // Zero counts as absent. A number that could not be read and became 0 is therefore left
        // out of the text, in the same way as one that was never given.
        auto number = [&add](const char *name, double value) {
            if (value != 0)
                add(name, QString::number(value));
        };
        add("seq", batch.Sequence);
        add("note", batch.DeliveryNoteNumber);
        add("av", batch.AuctionLocationCode);
        add("mf", batch.GrowerNumber);
        add("date", batch.SaleDate);
        add("clock", batch.Clock);
        add("cta", batch.Inspector);
        add("pat", batch.PriceInstrument);
        add("vbn", batch.VbnProduct);
        number("aad", batch.AveragePrice);
        number("basis", batch.UnitPriceBasis);
        number("ct", batch.PriceCT);
        add("pac", batch.PackagingCode);
        add("cart", batch.CarrierType);
        number("carts", batch.CarrierCount);
        number("perpac", batch.ItemsPerPackage);
        number("layers", batch.LayersPerCarrier);
        add("acl", batch.ReferenceACL);
        add("aid", batch.ReferenceAID);
        add("il", batch.ReferenceIL);
        add("aag", batch.ReferenceAAG);
        add("irn", batch.ReferencesIRN.join(u","_s));
        // The position in this array is the index into the three allowance arrays of the batch, so
        // its order has to match the reader's: FA is index 2 and TD is index 6. It also needs at
        // least kPricatAllowanceCount entries.
        static const char *const allowances[] = {"AAC", "CAB", "FA", "FC", "PAD", "FI", "TD"};
        for (int i = 0; i < kPricatAllowanceCount; ++i) {
            // The flag decides, not the values, so an allowance with a percentage of 0 is still
            // printed: "alc=TD:0:0.5".
            if (batch.AllowanceFlags[std::size_t(i)])
                add("alc", u"%1:%2:%3"_s.arg(QString::fromLatin1(allowances[i]))
                               .arg(batch.AllowancePercentages[std::size_t(i)])
                               .arg(batch.AllowanceAmounts[std::size_t(i)]));
        }
        for (int i = 0; i < batch.Characteristics.Count(); ++i) {
            const TVeilPrdKnm &item = batch.Characteristics.At(i);
            // The description and its colon appear only when there is one, which tells
            // "S20:040:Veertig" from "S21:050".
            add("imd", item.Code + u":"_s + item.Value + (item.Description.isEmpty() ? QString() : u":"_s + item.Description));
        }
        for (int i = 0; i < batch.InformationLines.Count(); ++i) {
            const TVeilBIMut &info = batch.InformationLines.At(i);
            add("ftx", info.Reference + u":"_s + info.Text1 + u":"_s + info.Text2);
        }
        for (int i = 0; i < batch.Buyers.Count(); ++i) {
            const TPricatBuyer &b = batch.Buyers.At(i);
            // Buyer fields are not filtered, so an empty buyer stays visible as "/0/0//": no
            // number, 0 packages, price 0, no charge code and no time.
            add("buyer", u"%1/%2/%3/%4/%5"_s.arg(b.BuyerNumber).arg(b.Packages).arg(b.Price).arg(b.ChargeCode, b.AuctionTime));
        }
        calls << parts.join(u" "_s);
        return true;
    }
    bool HandleMessageEnd(TPricatMsgHdr &header, TPricatBatch &) override
    {
        // Eight fields in fixed places, empty or not. A header with nothing but its association
        // code gives "end||||||||DAGSTA".
        calls << u"end|%1|%2|%3|%4|%5|%6|%7|%8"_s.arg(header.DocumentCode, header.DocumentNumber, header.MessageFunction,
                                                     header.Final ? u"final"_s : QString(), header.GrowerNumber,
                                                     header.DocumentDate, header.DocumentTime, header.AssociationCode);
        return true;
    }
    QStringList calls;
};

class ReceivedReadersTest : public ::testing::Test {
protected:
    // Wraps the message in an interchange with sender "02" and reference REF1, the values that
    // return in the expected texts. A second call overwrites the same file, and the QFile closes
    // it on return, before the reader opens it. EXPECT is used because ASSERT cannot leave a
    // function that returns a value.
    QString Write(const QByteArray &body)
    {
        const QString path = m_dir.path() + u"/bericht.edi"_s;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("UNB+UNOA:2+02+8712345000008:14+260310:1130+REF1'" + body + "UNZ+1+REF1'");
        return path;
    }
    // A template, so that each recording reader goes through the same path: write the body, then
    // ProcessFile. The message count and notMine are handed on from the reader as they come out.
    template <typename Reader>
    bool Read(Reader &reader, const QByteArray &body, int &messages, bool &notMine)
    {
        return reader.ProcessFile(Write(body), QString(), messages, notMine, nullptr);
    }
    QTemporaryDir m_dir;
};

TEST_F(ReceivedReadersTest, AperakGroupsHandTheirReferencesAndTextsToTheHooks)
{
    struct Case {
        const char *name;
        QByteArray body;
        QStringList calls;
    };
    // In the first case "202603101125" with format 203 becomes 10-03-26 and 11:25, and the RFF
    // after the ERC belongs to the group, not to the header. In the document case the first group
    // has two RFF segments: its line carries the second one and count 2. The next group adds one
    // and reports 3, while its details start afresh, so the "details 1" at the end is the single
    // detail of that last group.
    const Case cases[] = {
        {"delivery note, no error texts, time of format 203",
         "UNH+1+APERAK:10:1:VBN:EABRSP'BGM+313+AB1+9'DTM+137:202603101125:203'RFF+ACL:123456'"
         "ERC+000'RFF+ACL:123456:A'UNT+6+1'",
         {u"line 02 ACL:123456:A #1 "_s, u"end ACL 10-03-26 11:25 AB1 ref ACL:123456 details 0"_s}},
        {"no ERC: only the message end, with an empty line; format 102 has no time",
         "UNH+1+APERAK:D:96A:UN:DF0930'DTM+137:20260310:102'RFF+DM:X1'UNT+4+1'",
         {u"end DM 10-03-26 -  ref DM:X1 details 0"_s}},
        {"delivery note: FTX codes and both text lines, never ERC codes; a text-less FTX fills the first "
         "error detail and the next FTX with text fills the same one",
         "UNH+1+APERAK:10:1:VBN:EABRSP'RFF+ACL:123456'ERC+77'RFF+ACL:123456:B'FTX+AAO+1'FTX+AAO+3+E01+Fout:x'"
         "FTX+AAO+1+E02+Tweede'UNT+8+1'",
         {u"line 02 ACL:123456:B #1 [3|E01|Fout|x][1|E02|Tweede|]"_s, u"end ACL  -  ref ACL:123456 details 2"_s}},
        {"document: ERC codes, one text line; the reference count runs over the groups",
         "UNH+1+APERAK:D:96A:UN:DF0911'RFF+DM:OFF'NAD+BY+8700000000011'NAD+SR+SR1'NAD+GX+GX1'NAD+SE+SE1'"
         "ERC+13'RFF+AAG:0010000120001'RFF+AAG:0010000120002'FTX+AAO+1+X+Een:twee'"
         "ERC+14'RFF+AAG:0010000120003'UNT+12+1'",
         {u"line 02 AAG:0010000120002: #2 [1|13|Een|]"_s, u"line 02 AAG:0010000120003: #3 [|14||]"_s,
          u"end DM  -  ref DM:OFF details 1"_s}},
        {"a header RFF DM followed by ACL leaves only the delivery-note flag",
         "UNH+1+APERAK:10:1:VBN:EABRSP'RFF+DM:1'RFF+ACL:2'UNT+4+1'", {u"end ACL  -  ref ACL:2 details 0"_s}},
    };
    for (const Case &c : cases) {
        bool ok = false;
        // A fresh reader per case, so the recorded calls start empty and nothing is carried over
        // from the case before.
        RecordingAperak reader(ok);
        ASSERT_TRUE(ok);
        int messages = 0;
        bool notMine = true;
        EXPECT_TRUE(Read(reader, c.body, messages, notMine)) << c.name;
        // The cases without any error group count as one message as well: the count follows the
        // messages, not the groups.
        EXPECT_EQ(messages, 1) << c.name;
        EXPECT_EQ(reader.calls, c.calls) << c.name;
    }
}

TEST_F(ReceivedReadersTest, AperakDocumentPartiesAndRefusedVersions)
{
    bool ok = false;
    RecordingAperak reader(ok);
    int messages = 0;
    bool notMine = false;
    EXPECT_TRUE(Read(reader,
                     "UNH+1+APERAK:D:96A:UN:DF0930'RFF+DM:1'NAD+BY+B1'NAD+SR+S1'NAD+GX+G1'NAD+SE+E1'NAD+XX+Z'UNT+7+1'",
                     messages, notMine));
    // The four known qualifiers end up in their own places, BY, SR, GX and SE, and the party with
    // the unknown qualifier XX leaves no trace.
    EXPECT_EQ(reader.parties, u"B1/S1/G1/E1"_s);

    // Parties of a delivery-note acknowledgement are not kept.
    RecordingAperak notes(ok);
    EXPECT_TRUE(Read(notes, "UNH+1+APERAK:10:1:VBN:EABRSP'RFF+ACL:1'NAD+BY+B1'UNT+4+1'", messages, notMine));
    EXPECT_EQ(notes.parties, u"///"_s);

    // Each header pairs the association code of one accepted version with the version number of
    // the other: EABRSP goes with 10:1:VBN and DF0930 with D:96A:UN. Testing only one of the two
    // parts would let these through.
    for (const QByteArray &unh : {QByteArray("UNH+1+APERAK:D:96A:UN:EABRSP'"), QByteArray("UNH+1+APERAK:10:1:VBN:DF0930'")}) {
        RecordingAperak refused(ok);
        EXPECT_FALSE(Read(refused, unh + "UNT+2+1'", messages, notMine)) << unh.constData();
        EXPECT_TRUE(notMine) << "an APERAK of another version goes the way of the other message types";
        // The refusal comes before any hook is called, so nothing of the message has been handed
        // on.
        EXPECT_TRUE(refused.calls.isEmpty());
    }
    // Another message type ends the same way as a refused version of its own type: false, with
    // notMine set.
    RecordingAperak other(ok);
    EXPECT_FALSE(Read(other, "UNH+1+PRODAT:D:96A:UN:DF1010'UNT+2+1'", messages, notMine));
    EXPECT_TRUE(notMine);
}

TEST_F(ReceivedReadersTest, ProdatBlocksWithAnAcceptedPartyAndTheirNumberedReferenceSets)
{
    bool ok = false;
    RecordingProdat reader(ok);
    ASSERT_TRUE(ok);
    int messages = 0;
    bool notMine = true;
    // The number behind the reference picks the set. AWO and IT with number 2 share set 2, IT 12
    // goes to set 1, and the WS with number 11 appears nowhere. The second block is passed over as
    // a whole, including its IT reference with the valid number 1.
    EXPECT_TRUE(Read(reader,
                     "UNH+1+PRODAT:D:96A:UN:DF1010'BGM+Z01+123:2+9'"
                     // Accepted, with sets 2 and 1; line number 11 is ignored.
                     "LIN+1'NAD+BY+8712345000011:160:9++Bloem BV+Weg 1+Aalsmeer++1431AB+NL'"
                     "RFF+AWO:8713783000005:2'RFF+IT:4711:2'RFF+IT:12:1'RFF+WS:W:11'"
                     // Another code list: the block and its references are passed over.
                     "LIN+2'NAD+BY+8712345000028:9:9++Anders'RFF+IT:1:1'"
                     // Only four elements: a party without address.
                     "LIN+3'NAD+BY+8712345000035:160:FE++Kaal'"
                     "UNT+14+1'",
                     messages, notMine));
    // Two texts for three blocks. The third ends in a blank with no sets behind it, so the
    // references of the first block were not carried over, and its missing address elements read
    // as empty.
    EXPECT_EQ(reader.calls, (QStringList{u"BY 8712345000011 Bloem BV|Weg 1|Aalsmeer|1431AB|NL 0=// 1=/12/ "
                                           "2=8713783000005/4711/"_s,
                                         u"BY 8712345000035 Kaal|||| "_s}));
    RecordingProdat refused(ok);
    EXPECT_FALSE(Read(refused, "UNH+1+PRODAT:D:96A:UN:DF1030'UNT+2+1'", messages, notMine));
    EXPECT_TRUE(notMine) << "a version this reader does not take is not a damaged file";
}

TEST_F(ReceivedReadersTest, PricatBatchesWithTheirBuyerLines)
{
    bool ok = false;
    RecordingPricat reader(ok);
    ASSERT_TRUE(ok);
    int messages = 0;
    bool notMine = true;
    // The first batch has an auction, a product line and one buyer; the second has a
    // characteristic and nothing else. In "1:1" the second number names the batch line, the 1 at
    // the front of the buyer text. The characteristic comes in two forms, as "S20+040" and as
    // "S20+:::050", and both give the value of S20.
    EXPECT_TRUE(Read(reader,
                     "UNH+1+PRICAT:24:1:VBN:DAGSTA'BGM+9+X+47'DTM+137:202603101125:203'DTM+97:20260309:102'"
                     "PGI+1+B:::123456'NAD+AV+2::160'DTM+35:202603100830:203'IMD+B+S20+040'"
                     "LIN+1+ACT++1:1+7'DTM+7:084512:402'DTM+7:20260310:102'PRI+INV:0.4'QTY+66:10'"
                     "NAD+BY+301::160++Koper'FTX+CHG+KOR+K1+Korting'"
                     "PGI+1+C:::123456'IMD+B+S20+:::050'"
                     "UNT+20+1'",
                     messages, notMine));
    EXPECT_EQ(messages, 1);
    // The reference "1" becomes the first batch's note and sequence.
    EXPECT_EQ(reader.calls,
              (QStringList{u"123456B 47 REF1 B 123456 02 10-03-26 08:30:00 040|1/301/Koper/08:45:12/10-03-2026/K1/0.4/10"_s,
                           u"123456B 47 REF1 C 123456    050|"_s, u"end 10-03-26 09-03-26"_s}));
    RecordingPricat refused(ok);
    EXPECT_FALSE(Read(refused, "UNH+1+PRICAT:20:1:VBN:DAGSTA'UNT+2+1'", messages, notMine));
    EXPECT_TRUE(notMine) << "a version this reader does not take is not a damaged file";
}

// A buyer line naming a batch line number that does not fit refuses the file
// (the folder walk sends it to Ongeldig): it wrapped round to another line.
TEST_F(ReceivedReadersTest, PricatBuyerLineWithATooLargeLineNumberIsRefused)
{
    bool ok = false;
    RecordingPricat reader(ok);
    ASSERT_TRUE(ok);
    int messages = 0;
    bool notMine = true;
    // 4294967297 is 2 to the power 32 plus 1. Cut down to 32 bits it would be 1, the number of an
    // existing line, so the buyer would silently be attached there. The reader has to throw before
    // that happens.
    EXPECT_THROW(Read(reader,
                      "UNH+1+PRICAT:24:1:VBN:DAGSTA'BGM+9+X+47'PGI+1+B:::123456'"
                      "LIN+1+ACT++1:4294967297+7'NAD+BY+301::160++Koper'UNT+6+1'",
                      messages, notMine),
                 std::range_error);
    // The message that threw is not counted, so the count still has its starting value.
    EXPECT_EQ(messages, 0);
}

}  // namespace

namespace {

// The day-statement reader over one message per case: which messages it
// takes, where each segment counts and what it leaves alone.
TEST_F(ReceivedReadersTest, PricatSegmentsCountOnlyWhereTheyBelong)
{
    struct Case {
        const char *name;
        // The body may be empty: the PVWEDI case has no segments of its own and still expects the
        // message end.
        QByteArray body;  // between UNH and UNT
        // One text per HandleLine call, followed by one for the message end. A refused message
        // expects an empty list, so not even an end.
        QStringList calls;
        // The defaults serve the common case, an accepted day statement with reference 1. A row
        // names its own header only when the header is what it tests, and it must give this field
        // before it can give read.
        const char *unh = "UNH+1+PRICAT:24:1:VBN:DAGSTA'";
        bool read = true;
    };
    // What the message end gives when no header segment was filled: seven empty fields and the
    // association code.
    const QString end = u"end||||||||DAGSTA"_s;
    // The rows build on the order of segments. With a product line "LIN+1+++0" the IMD before it
    // is dropped, S02 and S03 between it and the first buyer count, and S04 after the buyer does
    // not; without a product line, the IMD before the buyer counts. A percentage is multiplied by
    // 100, so 0.05 after ALC FA becomes 5, while 0.07 before any ALC and 0.09 after the unknown XX
    // are ignored. Auction " 7 " is trimmed and padded to 07. A QTY belongs to the buyer until a
    // PAC comes in between.
    const Case cases[] = {
        {"version 2 is refused", "PGI+1+1:::123456'", {}, "UNH+1+PRICAT:2:1:VBN:DAGSTA'", false},
        {"version 27 is refused", "PGI+1+1:::123456'", {}, "UNH+1+PRICAT:27:1:VBN:DAGSTA'", false},
        {"association PRODAT is refused", "PGI+1+1:::123456'", {}, "UNH+1+PRICAT:24:1:VBN:PRODAT'", false},
        {"version 24 of PVWEDI is read", "", {u"end||||||||PVWEDI"_s}, "UNH+1+PRICAT:24:1:VBN:PVWEDI'"},
        {"a header without batches ends the message once",
         "BGM+9+DS42+47'NAD+MF+4711::164'DTM+137:202603101125:203'", {u"end|9|DS42|47|final|4711|10-03-26|11:25|DAGSTA"_s}},
        {"a date of format 102 has no time", "DTM+137:20260310:102'", {u"end||||||10-03-26||DAGSTA"_s}},
        {"reference 1 becomes letter number and sequence", "PGI+1+7:::123456'", {u"ref=1234567 seq=7 note=123456"_s, end}},
        {"another reference stays", "PGI+1+7:::123456'", {u"ref=42 seq=7 note=123456"_s, end},
         "UNH+42+PRICAT:24:1:VBN:DAGSTA'"},
        {"the auction number is padded", "PGI+1+1:::1'NAD+AV+ 7 ::160'", {u"ref=11 seq=1 note=1 av=07"_s, end}},
        {"nothing of the first batch in the second",
         "PGI+1+1:::1'NAD+AV+02::160'RFF+IL:X'PRI+AAD:0.35:::1'LIN+1+++0'PIA+5+12345:161'IMD+B++A1:S98'"
         "LIN+2+++1:1+7'QTY+66:3'NAD+BY+301::160'PGI+1+2:::1'",
         {u"ref=11 seq=1 note=1 av=02 vbn=12345 aad=0.35 basis=1 il=X imd=S98:A1 buyer=301/3/0//"_s,
          u"ref=11 seq=2 note=1"_s, end}},
        {"an IMD before any line or after a buyer line is not the product's",
         "PGI+1+1:::1'IMD+B++1:S01'LIN+1+++0'IMD+B++2:S02'PIA+5+9:161'IMD+B++3:S03'LIN+2+++1:1'IMD+B++4:S04'",
         {u"ref=11 seq=1 note=1 vbn=9 imd=S02:2 imd=S03:3 buyer=/0/0//"_s, end}},
        {"without a product line the product segments before the buyers count",
         "PGI+1+1:::1'PIA+5+12345:161'IMD+B+S20+040'LIN+1+++1:1'IMD+B+S21+050'",
         {u"ref=11 seq=1 note=1 vbn=12345 imd=S20:040 buyer=/0/0//"_s, end}},
        {"both layouts of IMD; a description only with B",
         "PGI+1+1:::1'LIN+1+++0'IMD+B++040:S20::Veertig'IMD+C++050:S21::Vijftig'IMD+B+S22+060'IMD+B+S23+:::070'",
         {u"ref=11 seq=1 note=1 imd=S20:040:Veertig imd=S21:050 imd=S22:060 imd=S23:070"_s, end}},
        {"a QTY after the buyer's FTX counts, one after a PAC does not",
         "PGI+1+1:::1'LIN+1+++1:1'FTX+CHG++K1:KOR+Korting'QTY+66:10'LIN+2+++1:2'PAC+1+:2+575::172'QTY+66:9'",
         {u"ref=11 seq=1 note=1 pac=575 buyer=/10/0/K1/ buyer=/0/0//"_s, end}},
        {"FTX AAO in a buyer entry is not an information line",
         "PGI+1+1:::1'FTX+AAO++X1+Een:twee'LIN+1+++1:1'FTX+AAO++X2+Drie'",
         {u"ref=11 seq=1 note=1 ftx=X1:Een:twee buyer=/0/0//"_s, end}},
        {"the sixth IRN is ignored",
         "PGI+1+1:::1'NAD+AV+02::160'RFF+IRN:1'RFF+IRN:2'RFF+IRN:3'RFF+IRN:4'RFF+IRN:5'RFF+IRN:6'",
         {u"ref=11 seq=1 note=1 av=02 irn=1,2,3,4,5"_s, end}},
        {"the auction's references after its NAD, the grower's after the grower's",
         "PGI+1+1:::1'NAD+AV+02::160'LOC+16+3'CTA+MC+12'RFF+AAG:G1'RFF+ACL:NO'NAD+MF+4711::164'RFF+ACL:123'"
         "RFF+IL:NO'DTM+35:202603100830:203'LOC+16+9'RFF+AID:NO'",
         {u"ref=11 seq=1 note=1 av=02 mf=4711 date=10-03-26 clock=3 cta=12 acl=123 aag=G1"_s, end}},
        {"PCD after ALC FA is a percentage; without an ALC of the list it is ignored",
         "PGI+1+1:::1'PCD+1::0.07'ALC+A++++FA'PCD+1::0.05'MOA+8::1.25'ALC+A++++XX'PCD+1::0.09'"
         "ALC+C++++TD'MOA+8::0.5'",
         {u"ref=11 seq=1 note=1 alc=FA:5:1.25 alc=TD:0:0.5"_s, end}},
        {"measures after their packaging only",
         "PGI+1+1:::1'MEA+AAE+X+1:50'PAC+10+:2+575::172'MEA+AAE+X+1:25'PAC+2+:3+003::146'MEA+AAE+X+4:5'"
         "PAC+1+:9+X::1'MEA+AAE+X+4:7'",
         {u"ref=11 seq=1 note=1 pac=575 cart=003 carts=2 perpac=25 layers=5"_s, end}},
        {"a segment of another kind ends the auction's and the buyer's context",
         "PGI+1+1:::1'NAD+AV+02::160'UNS+S'LOC+16+3'LIN+1+++1:1'ALI'QTY+66:10'",
         {u"ref=11 seq=1 note=1 av=02 buyer=/0/0//"_s, end}},
        {"segments too short are skipped and numbers that are none read 0",
         "PGI+1+1:::1'PIA+5'LIN+1+++0'IMD+B+S20'PIA+5+12345:161'LIN+2+++1:1'QTY+66:abc'PRI+INV:x'",
         {u"ref=11 seq=1 note=1 vbn=12345 buyer=/0/0//"_s, end}},
    };
    for (const Case &c : cases) {
        bool ok = false;
        // Created anew for each row, so a row cannot pass on values left from the one before.
        DescribingPricat reader(ok);
        ASSERT_TRUE(ok);
        int messages = 0;
        bool notMine = false;
        // Puts the row's header, its body and a closing UNT together. The 9 in that UNT is the
        // same for every row, whatever the number of segments, so the expected results do not
        // depend on it.
        EXPECT_EQ(Read(reader, QByteArray(c.unh) + c.body + "UNT+9+1'", messages, notMine), c.read) << c.name;
        // Compares the whole list, so a batch too many, a second message end or a single extra
        // value makes the row fail.
        EXPECT_EQ(reader.calls, c.calls) << c.name;
        // A refused message does not count, so the number of messages follows the expected result
        // of the read.
        EXPECT_EQ(messages, c.read ? 1 : 0) << c.name;
    }
}

}  // namespace

namespace {

// The type check the look at a file asks each reader for answers as the
// reader's ProcessMessage decides on the same message: its own type (typeKnown)
// or another, with the type ProcessMessage reports.
TEST_F(ReceivedReadersTest, EachReadersTypeCheckAnswersAsItsProcessMessageDecides)
{
    using Check = TEdiInlezer::TTypeCheck;
    using Make = std::function<std::unique_ptr<TEdiInlezer>(bool &)>;
    // Each factory returns a derived reader as a pointer to the base class, so that one loop can
    // handle four different types. The recording classes are reused for three of them; TFlrcmOrd
    // is built directly.
    const Make aperak = [](bool &ok) { return std::make_unique<RecordingAperak>(ok); };
    const Make prodat = [](bool &ok) { return std::make_unique<RecordingProdat>(ok); };
    const Make pricat = [](bool &ok) { return std::make_unique<RecordingPricat>(ok); };
    const Make orders = [](bool &ok) {
        return std::make_unique<TFlrcmOrd>(nullptr, nullptr, -1, QString(), QString(), nullptr, ok);
    };
    struct Case {
        const char *reader;
        // Points to one of the factories above. They are locals of the same test and so outlive
        // the table.
        const Make *make;
        const char *unh;
        // The answer expected from CheckMessageType. The same value also serves for
        // ProcessMessage, where OwnType corresponds to typeKnown being true.
        Check check;
        QString type;
    };
    // The type decides and the version does not: PRICAT 20, which the day-statement reader
    // refuses, is still its own type. The comparison is exact, so "aperak" and "PRICATX" are other
    // types and are reported just as they were written. A header that stops before the type, or
    // leaves it empty as in "+:24", is another type with an empty name. The order reader takes two
    // types, ORDERS and ORDRSP.
    const Case cases[] = {
        {"APERAK", &aperak, "UNH+1+APERAK:C:96A:UN", Check::OwnType, u"APERAK"_s},
        {"APERAK", &aperak, "UNH+1+ORDERS:D:96A:UN:DF0220", Check::OtherType, u"ORDERS"_s},
        {"APERAK", &aperak, "UNH+1+aperak:D:96A:UN:DF0930", Check::OtherType, u"aperak"_s},
        {"APERAK", &aperak, "UNH+1", Check::OtherType, QString()},
        {"APERAK", &aperak, "UNH", Check::OtherType, QString()},
        {"PRODAT", &prodat, "UNH+1+PRODAT:C:96A:UN", Check::OwnType, u"PRODAT"_s},
        {"PRODAT", &prodat, "UNH+1+APERAK:D:96A:UN:DF0930", Check::OtherType, u"APERAK"_s},
        {"PRODAT", &prodat, "UNH+1", Check::OtherType, QString()},
        {"PRICAT", &pricat, "UNH+1+PRICAT:20:1:VBN:DAGSTA", Check::OwnType, u"PRICAT"_s},
        {"PRICAT", &pricat, "UNH+1+PRICATX:24:1:VBN:DAGSTA", Check::OtherType, u"PRICATX"_s},
        {"PRICAT", &pricat, "UNH+1+:24", Check::OtherType, QString()},
        {"ORDERS", &orders, "UNH+1+ORDERS:C:96A:UN:DF0220", Check::OwnType, u"ORDERS"_s},
        {"ORDERS", &orders, "UNH+1+ORDRSP:C:96A:UN:DF0321", Check::OwnType, u"ORDRSP"_s},
        {"ORDERS", &orders, "UNH+1+PRICAT:24:1:VBN:DAGSTA", Check::OtherType, u"PRICAT"_s},
        {"ORDERS", &orders, "UNH+1", Check::OtherType, QString()},
    };
    for (const Case &c : cases) {
        const std::string name = std::string(c.reader) + " " + c.unh;
        bool ok = false;
        // The reader is made through the table's pointer and owned by this round of the loop, so
        // the check and ProcessMessage below run on the same object.
        std::unique_ptr<TEdiInlezer> reader = (*c.make)(ok);
        ASSERT_TRUE(ok) << name;
        TEdiSegment unh;
        // Parsed without the closing apostrophe, which is added only when the same text is written
        // to the file below.
        unh.Parse(QString::fromLatin1(c.unh));
        QString checked;
        // The check comes first and sees nothing but the parsed segment; no file has been opened
        // yet.
        EXPECT_EQ(reader->CheckMessageType(unh, checked), c.check) << name;
        EXPECT_EQ(checked, c.type) << name;

        const QString path = m_dir.path() + u"/unh.edi"_s;
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file starts at the UNH, with no UNB around it, because ProcessMessage is called
        // directly instead of through ProcessFile.
        out.write(QByteArray(c.unh) + "'UNT+2+1'");
        // The file object lives on until the end of the round, so it has to be closed here: the
        // bytes must be on disk before the next object opens the same path.
        out.close();
        TAlgEdiFile file(nullptr, ok, -1, QString());
        ASSERT_TRUE(file.Open(path, false, false)) << name;
        TAlgIchHdr header;
        // Starts as false, so a true afterwards must have been set by ProcessMessage.
        bool typeKnown = false;
        bool versionOk = false;
        bool notMine = false;
        QString type;
        QString version;
        // False is expected for every row, also where the type is the reader's own. The return
        // value therefore cannot tell the two situations apart; typeKnown and the reported type do
        // that below.
        EXPECT_FALSE(reader->ProcessMessage(file, QString(), header, typeKnown, versionOk, notMine, nullptr, type,
                                            version))
            << name;
        // This ties the two together: if the quick check and ProcessMessage ever disagree about
        // whose message it is, the row fails here, or on the next line when only the reported name
        // differs.
        EXPECT_EQ(typeKnown, c.check == Check::OwnType) << name;
        EXPECT_EQ(type, c.type) << name;
    }
}

}  // namespace
