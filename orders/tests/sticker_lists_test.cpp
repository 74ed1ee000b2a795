// The sticker entry lists per sort mode, the splitter, the reprint rule and
// the fax workbook (read back with openpyxl; its number never lands on a
// fax still waiting in the send folder).

#include "orders/sticker_fax_workbook.h"
#include "orders/sticker_lists.h"
#include "orders/sticker_print_rules.h"
#include "orders/tests/order_test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

using namespace orders_test;
using stickers::TStickerLists;

namespace {

// The splitter of the default dictionary's widths: registration code 4,
// printed 8, cart part 3, line 3, cart 6, order 6, company 3.
TFilterLstSplitter Splitter() { return TFilterLstSplitter(4, 8, 3, 3, 6, 6, 3); }

// Company "001" and order 1 are fixed, so the expected entries in the tests below belong to that
// order. The caller gives the marker at its full five characters; the codes are padded by Compose.
QString E(const char *code1, int cart, const char *code2, int position, int part, const char *marker, int printed = 0)
{
    return Splitter().Compose(QString::fromUtf8(code1), u"001"_s, N(1, 6), N(cart, 6), QString::fromUtf8(code2), N(position, 3), N(part, 3),
                              QString::fromUtf8(marker), printed);
}

TEST(StickerSplitterTest, AnEntryComesApartAtItsFieldWidths)
{
    const QString entry = E("A", 12, "B", 3, 4, "1eRC ", 15);
    // The fields in the entry's order: code 1, company, order, cart, code 2, line, cart part,
    // marker, printed, 42 characters in all. The constructor takes its widths in another order and
    // some are equal, so a mix-up there need not show in the size.
    EXPECT_EQ(entry.size(), 4 + 3 + 6 + 6 + 4 + 3 + 3 + 5 + 8);
    EXPECT_EQ(entry, u"A   001     1    12B     3  41eRC       15"_s);
    const stickers::TStickerEntryParts parts = Splitter().Split(entry);
    EXPECT_EQ(parts.registrationCode1, u"A   "_s);
    EXPECT_EQ(parts.company, u"001"_s);
    EXPECT_EQ(parts.orderNumber, N(1, 6));
    EXPECT_EQ(parts.cartNumber, N(12, 6));
    EXPECT_EQ(parts.registrationCode2, u"B   "_s);
    EXPECT_EQ(parts.line, u"  3"_s);
    EXPECT_EQ(parts.cartPart, u"  4"_s);
    EXPECT_EQ(parts.marker, u"1eRC "_s);
    EXPECT_EQ(parts.printed, 15);
    // Nothing printed yet is blanks; a short entry gives blank parts.
    EXPECT_EQ(E("", 1, "", 1, 1, "     ").right(8), u"        "_s);
    EXPECT_EQ(Splitter().Split(u"A"_s).cartNumber, u"      "_s);
}

class StickerListsTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        AddOrder(1, {{67, u"      2"_s}});
        // Line 1: to deliver, 10 printed on pick stickers before. Line 2: a
        // "D" line not to deliver. Line 3: to deliver, grown at location 2.
        AddLine(1, 1, {{13, u"      20"_s}, {26, u"P"_s}, {41, u"L"_s}, {62, u"      10"_s}, {66, u"    1"_s}});
        AddLine(1, 2, {{13, u"      20"_s}, {26, u"D"_s}, {41, u"N"_s}, {66, u"    1"_s}});
        AddLine(1, 3, {{13, u"      30"_s}, {26, u"P"_s}, {41, u"L"_s}, {63, u"       5"_s}, {66, u"    2"_s}});
        // Cart 1: line 1 in "A", line 3 in "B". Cart 2: line 3 and line 2 in
        // "A", and a removed record of line 1.
        AddCart(1, 1, 1, u"A"_s);
        AddCart(1, 2, 3, u"B"_s);
        AddCart(2, 3, 3, u"A"_s);
        AddCart(2, 4, 2, u"A"_s);
        AddCart(2, 5, 1, u"A"_s, u"J"_s);
        Add(u"REGCD"_s, {{1, u"A"_s}, {3, u"Kas A"_s}});
        Add(u"REGCD"_s, {{1, u"B"_s}, {3, u"Kas B"_s}});
    }
    void AddCart(int cart, int part, int line, const QString &code, const QString &removed = QString())
    {
        Add(u"KARBEL"_s, {{1, OrderKey(u"001"_s, u"1"_s)}, {2, N(1, 6)}, {3, N(line, 3)}, {4, N(part, 3)},
                          {5, N(cart, 6)}, {7, u"      2"_s}, {15, code}, {17, N(line, 3)}, {19, removed}});
    }
    // Works in two steps: BuildStickerLists makes the entries in the order of its passes, and
    // SortPickList then puts the pick list in the order the mode wants.
    TStickerLists Build(int mode, bool notProductionLocation = true)
    {
        auto orders = Open(u"ORDER"_s);
        auto carts = Open(u"KARBEL"_s);
        auto lines = Open(u"ORDREG"_s);
        auto codes = Open(u"REGCD"_s);
        stickers::TStickerSources sources;
        // The sources hold plain pointers to tables owned by the locals above, which have to stay
        // alive until BuildStickerLists returns.
        sources.orders = orders.get();
        sources.carts = carts.get();
        sources.lines = lines.get();
        sources.selectedOrders = {{u"001"_s, N(1, 6)}};
        sources.currentLocation = CurrentLocationCode;
        TStickerLists lists;
        // Stands for an entry of an earlier build. The tests compare the whole pick list, so they
        // would fail if the build appended to it instead of starting empty.
        lists.pick << u"left over"_s;
        stickers::BuildStickerLists(sources, mode, notProductionLocation, stickers::RegistrationCodeList(*codes, 4),
                                    lists);
        stickers::SortPickList(mode, lists);
        return lists;
    }
};

TEST_F(StickerListsTest, TheModesOrderAndMarkThePickEntries)
{
    struct Case {
        int mode;
        // The order is compared too. In mode 4 cart 2 of code A comes before cart 1 of code B,
        // while mode 5 keeps both codes of cart 1 ahead of cart 2. In mode 7 part 4 comes before
        // part 3, because its line number is lower.
        QStringList pick;
    } cases[] = {
        // Delivered, counted records in cart order; the removed record and
        // the line not to deliver make nothing.
        {1, {E("", 1, "", 1, 1, "     ", 10), E("", 1, "", 3, 2, "     "), E("", 2, "", 3, 3, "     ")}},
        {2, {E("", 1, "A", 1, 1, "     ", 10), E("", 1, "B", 3, 2, "     "), E("", 2, "A", 3, 3, "     ")}},
        // Per cart and code: the code's own records first, then those of the
        // other codes; kept in the order they were made.
        {3,
         {E("", 1, "A", 1, 1, "1eRC ", 10), E("", 1, "B", 3, 2, "VlgRc"), E("", 1, "B", 3, 2, "1eRC "),
          E("", 1, "A", 1, 1, "VlgRc", 10), E("", 2, "A", 3, 3, "1eRC ")}},
        {4, {E("A", 1, "A", 1, 1, "     ", 10), E("A", 2, "A", 3, 3, "     "), E("B", 1, "B", 3, 2, "     ")}},
        {5,
         {E("A", 1, "A", 1, 1, "1eRC ", 10), E("A", 1, "B", 3, 2, "VlgRc"), E("B", 1, "B", 3, 2, "1eRC "),
          E("B", 1, "A", 1, 1, "VlgRc", 10), E("A", 2, "A", 3, 3, "1eRC ")}},
        // Only "VlgRc" entries, every record of the cart in each code's pass,
        // sorted by the pass's code.
        {6,
         {E("A", 1, "A", 1, 1, "VlgRc", 10), E("A", 1, "B", 3, 2, "VlgRc"), E("A", 2, "A", 3, 3, "VlgRc"),
          E("B", 1, "A", 1, 1, "VlgRc", 10), E("B", 1, "B", 3, 2, "VlgRc")}},
        // Every counted line by kind, also the "D" line not to deliver.
        {7,
         {E("A", 1, "", 1, 1, "P-Rgl", 10), E("A", 2, "", 2, 4, "D-Rgl"), E("A", 2, "", 3, 3, "P-Rgl"),
          E("B", 1, "", 3, 2, "P-Rgl")}},
    };
    for (const Case &c : cases) {
        const TStickerLists lists = Build(c.mode);
        EXPECT_EQ(lists.pick, c.pick) << "mode " << c.mode;
        // Delivery, cart and transport entries: one per delivered record.
        EXPECT_EQ(lists.delivery.size(), 3) << "mode " << c.mode;
        EXPECT_EQ(lists.cart.size(), 3) << "mode " << c.mode;
        ASSERT_EQ(lists.transport.size(), 3) << "mode " << c.mode;
        const auto transport = Splitter().Split(lists.transport.first());
        EXPECT_EQ(transport.printed, 2) << "transport carries ORDER 67";
        // Mode 7 alone gives the transport entry a first code. In modes 4 to 6 it stays blank
        // although the pick entries carry one.
        EXPECT_EQ(transport.registrationCode1.trimmed().isEmpty(), c.mode != 7) << "mode " << c.mode;
        EXPECT_EQ(transport.registrationCode2, u"    "_s) << "mode " << c.mode;
    }
    const TStickerLists lists = Build(1);
    EXPECT_EQ(lists.cart, (QStringList{E("", 1, "", 1, 1, "     "), E("", 1, "", 3, 2, "     ", 5),
                                       E("", 2, "", 3, 3, "     ", 5)}));
}

TEST_F(StickerListsTest, AProductionLocationCountsOnlyItsOwnLines)
{
    const TStickerLists lists = Build(1, false);
    EXPECT_EQ(lists.pick, QStringList{E("", 1, "", 1, 1, "     ", 10)});
    EXPECT_EQ(lists.transport.size(), 1);
}

TEST_F(StickerListsTest, TheCodeListStartsWithTheBlankCode)
{
    auto codes = Open(u"REGCD"_s);
    // The blank code has the width passed in, 4, while the table's codes come ten characters wide.
    // The entries carry them at four, so code that compares the two has to allow for the
    // difference.
    EXPECT_EQ(stickers::RegistrationCodeList(*codes, 4), (QStringList{u"    "_s, u"A         "_s, u"B         "_s}));
}

TEST(StickerRulesTest, TheReprintRule)
{
    using stickers::TPickAction;
    struct PickCase {
        const char *rule;
        // The printed number the entry was built with; printedNow is the line's number when the
        // decision is made. The two part once an earlier cart of the same line has been handled.
        double entryPrinted;
        bool delivered;
        double current, printedNow;
        TPickAction action;
    } picks[] = {
        {"N", 0, true, 20, 0, TPickAction::Line}, // a new line prints
        {"N", 20, true, 20, 20, TPickAction::Nothing}, // unchanged
        {"N", 10, true, 20, 10, TPickAction::Mutation}, // changed since
        {"N", 10, true, 20, 20, TPickAction::Nothing}, // a second cart of a line already noticed
        {"N", 10, false, 20, 10, TPickAction::Nothing}, // not to deliver: no notice
        {"A", 20, true, 20, 20, TPickAction::Line}, // everything again
        {"", 20, true, 30, 20, TPickAction::Line},
    };
    // Under "N", 0 printed gives a full line, 10 printed against a current 20 gives a mutation,
    // and 20 against 20 gives nothing. "A" and a blank rule give the full line even where 20 were
    // printed already.
    for (const PickCase &c : picks) {
        EXPECT_EQ(stickers::PickStickerAction(QString::fromUtf8(c.rule), c.entryPrinted, c.delivered, c.current, c.printedNow),
                  c.action)
            << c.rule << " " << c.entryPrinted << " " << c.current;
    }
    EXPECT_FALSE(stickers::DeliveryOrCartEntryPrints(u"N"_s, 20, 20));
    EXPECT_TRUE(stickers::DeliveryOrCartEntryPrints(u"N"_s, 10, 20));
    EXPECT_TRUE(stickers::DeliveryOrCartEntryPrints(u"A"_s, 20, 20));
    EXPECT_TRUE(stickers::TransportStickerPrints(u"A"_s, 5, 2));
    EXPECT_FALSE(stickers::TransportStickerPrints(u"N"_s, 2, 2));
    EXPECT_TRUE(stickers::TransportStickerPrints(u"N"_s, 2, 3));
    // A blank rule does not mean everything here, unlike for the pick stickers: 3 against 3 stays
    // unprinted.
    EXPECT_FALSE(stickers::TransportStickerPrints(u""_s, 3, 3));
}

TEST(StickerRulesTest, WhereAStickerBreaks)
{
    using stickers::TStickerKind;
    const auto parts = [](int cart, const char *code2, const char *marker) {
        return Splitter().Split(E("", cart, code2, 1, 1, marker));
    };
    const stickers::TPreviousEntry none;
    EXPECT_TRUE(stickers::IsStickerBreak(none, parts(1, "", "     "), 1, TStickerKind::Pick, false));
    const auto previous = stickers::PreviousOf(parts(1, "A", "1eRC "));
    EXPECT_FALSE(stickers::IsStickerBreak(previous, parts(1, "A", "VlgRc"), 3, TStickerKind::Pick, true));
    EXPECT_TRUE(stickers::IsStickerBreak(previous, parts(2, "A", "1eRC "), 3, TStickerKind::Pick, true));
    // The last argument decides whether a new code breaks in mode 2: the same pair of entries
    // breaks with true and runs on with false.
    EXPECT_TRUE(stickers::IsStickerBreak(previous, parts(1, "B", "     "), 2, TStickerKind::Pick, true));
    EXPECT_FALSE(stickers::IsStickerBreak(previous, parts(1, "B", "     "), 2, TStickerKind::Pick, false));
    // The marker alone breaks here, as cart and code are unchanged. In mode 3's list above this is
    // the step from the second entry to the third, where the pass of code B begins.
    EXPECT_TRUE(stickers::IsStickerBreak(stickers::PreviousOf(parts(1, "A", "VlgRc")), parts(1, "A", "1eRC "), 3,
                                         TStickerKind::Pick, false));
    // Mode 7: every line its own sticker, "D-Rgl" lines and transport join.
    EXPECT_TRUE(stickers::IsStickerBreak(previous, parts(1, "A", "P-Rgl"), 7, TStickerKind::Pick, false));
    EXPECT_FALSE(stickers::IsStickerBreak(previous, parts(1, "A", "D-Rgl"), 7, TStickerKind::Pick, false));
    EXPECT_FALSE(stickers::IsStickerBreak(previous, parts(1, "A", "P-Rgl"), 7, TStickerKind::Transport, false));
    // The code stays A, yet the marker going from "1eRC " to "VlgRc" already counts as a change of
    // code.
    EXPECT_TRUE(stickers::IsRegistrationCodeChange(previous, parts(1, "A", "VlgRc"), 1));
    EXPECT_TRUE(stickers::IsRegistrationCodeChange(previous, parts(1, "B", "     "), 3));
    // The same step from A to B that counts in mode 3 does not count in mode 4.
    EXPECT_FALSE(stickers::IsRegistrationCodeChange(previous, parts(1, "B", "     "), 4));
}

TEST(StickerRulesTest, AnswersModesAndCartWords)
{
    // The preference text is read by position: the first five characters go to answers 63, 64, 65,
    // 84 and 100, the next three to 92 and the ninth to 86. A blank ninth character, as here,
    // gives way to the second argument.
    const QStringList answers = stickers::StickerAnswersFromPreferences(u"JNJJN  7 "_s, u"A"_s);
    ASSERT_EQ(answers.size(), 131);
    EXPECT_EQ(answers[63], u"J"_s);
    EXPECT_EQ(answers[64], u"N"_s);
    EXPECT_EQ(answers[65], u"J"_s);
    EXPECT_EQ(answers[84], u"J"_s);
    EXPECT_EQ(answers[100], u"N"_s);
    EXPECT_EQ(answers[92], u"  7"_s);
    EXPECT_EQ(answers[86], u"A"_s);
    // A filled ninth character wins over the second argument; a text too short to have one takes
    // that argument.
    EXPECT_EQ(stickers::StickerAnswersFromPreferences(u"JJJJJ  2N"_s, u"A"_s)[86], u"N"_s);
    EXPECT_EQ(stickers::StickerAnswersFromPreferences(u"JJ"_s, u"N"_s)[86], u"N"_s);
    struct ModeCase {
        const char *answer;
        int mode;
    } modes[] = {{"  7", 7}, {"1", 1}, {"", 3}, {"8", 3}, {"0", 3}, {"2.6", 3}, {"1.5", 2}, {"abc", 3}};
    // Modes run from 1 to 7, and 3 is the fallback for an empty, unreadable or out-of-range
    // answer. Fractions are rounded, so "1.5" gives 2.
    for (const ModeCase &c : modes) {
        EXPECT_EQ(stickers::StickerSortMode(QString::fromUtf8(c.answer)), c.mode) << c.answer;
    }
    EXPECT_EQ(stickers::CartTypeWord(u"003"_s), u"EUR.CONT. "_s);
    EXPECT_EQ(stickers::CartTypeWord(u"006"_s), u"DCV "_s);
    EXPECT_EQ(stickers::CartTypeWord(u""_s), u"ONBEKEND "_s);
}

// ---- the fax workbook ----

// Sheet names and cells (value and font size) as openpyxl reads them.
QJsonObject ReadBack(const QString &file, const QString &sheet)
{
    // A sheet that is not in the book gives empty cells, not an error. Values come back as text,
    // so the tests compare strings; the font size stays a number.
    static const char *const script = R"(
import json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
result = {"sheets": book.sheetnames, "cells": {}}
if sys.argv[2] in book.sheetnames:
    for row in book[sys.argv[2]].iter_rows():
        for cell in row:
            if cell.value is not None:
                result["cells"][cell.coordinate] = {"value": str(cell.value), "size": cell.font.sz}
print(json.dumps(result))
)";
    QProcess python;
    python.start(u"/usr/bin/python3"_s, {u"-c"_s, QString::fromUtf8(script), file, sheet});
    // If Python or openpyxl is absent or too slow, the output does not parse and the result is an
    // empty object, so the comparisons fail without a crash.
    python.waitForFinished(20000);
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

class StickerFaxWorkbookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_send = m_root.filePath(u"Verzenden"_s);
        ASSERT_TRUE(QDir().mkpath(m_send));
    }
    // The counter's numbers in turn, as the counter table would give them.
    stickers::TStickerFaxWorkbook::TNumberSource Counter()
    {
        // Calls of Counter() share m_counter, so the numbering runs on over several Prepare calls
        // in a test. N pads with blanks; the zeros in "KARST0001" come from the workbook.
        return [this] { return N(++m_counter, 4); };
    }
    void Touch(const QString &name, const QByteArray &bytes = "unsent")
    {
        QFile file(QDir(m_send).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QStringList SendFolder() const { return QDir(m_send).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir m_root;
    QString m_send;
    int m_counter = 0;
};

TEST_F(StickerFaxWorkbookTest, TheNumberPassesOverFaxesStillWaiting)
{
    // After the counter went round: 0001 and 0002 are not yet sent.
    Touch(u"KARST0001.xlsx"_s);
    // A waiting envelope blocks a number just as a workbook does, and upper or lower case makes no
    // difference. The counter is therefore asked three times before 0003 is free.
    Touch(u"karst0002.EDI"_s);
    stickers::TStickerFaxWorkbook workbook;
    ASSERT_EQ(workbook.Prepare(m_send, QString(), Counter()), stickers::TStickerFaxWorkbook::TPrepared::Ready);
    EXPECT_EQ(workbook.Number(), u"0003"_s);
    EXPECT_EQ(workbook.FileName(), QDir(m_send).filePath(u"KARST0003.xlsx"_s));
    EXPECT_EQ(workbook.EnvelopeName(), QDir(m_send).filePath(u"KARST0003.EDI"_s));
    // Nothing is written before the send, and the waiting faxes are untouched.
    EXPECT_EQ(SendFolder(), (QStringList{u"KARST0001.xlsx"_s, u"karst0002.EDI"_s}));
    QFile waiting(QDir(m_send).filePath(u"KARST0001.xlsx"_s));
    ASSERT_TRUE(waiting.open(QIODevice::ReadOnly));
    EXPECT_EQ(waiting.readAll(), QByteArray("unsent"));
    EXPECT_EQ(stickers::TStickerFaxWorkbook::FaxNumberText(u"  7"_s), u"0007"_s);
}

TEST_F(StickerFaxWorkbookTest, TheSentWorkbookAndItsEnvelope)
{
    stickers::TStickerFaxWorkbook workbook;
    ASSERT_EQ(workbook.Prepare(m_send, QString(), Counter()), stickers::TStickerFaxWorkbook::TPrepared::Ready);
    EXPECT_EQ(workbook.NextRow(), 14);
    workbook.SetCell(2, 1, u"Kas A"_s);
    workbook.SetCell(9, 3, u"DC 12"_s);
    // The first row handed out is 14, the one NextRow announced, so the cells written to it are
    // read back as B14. SetCell takes the row before the column: (9, 3) is C9.
    const int row = workbook.TakeRow();
    workbook.SetCell(row, 2, u"Roos Avalanche"_s, 9);
    workbook.SetCell(row, 7, u"x"_s, 9);
    ASSERT_TRUE(workbook.Send(u"0201234567@fax.example"_s, u"kwekerij@example"_s));
    EXPECT_FALSE(workbook.Pending());
    EXPECT_EQ(SendFolder(), (QStringList{u"KARST0001.EDI"_s, u"KARST0001.xlsx"_s}));

    const QJsonObject book = ReadBack(workbook.FileName(), u"KARBON"_s);
    EXPECT_EQ(book.value(u"sheets"_s).toArray(), QJsonArray{u"KARBON"_s});
    const QJsonObject cells = book.value(u"cells"_s).toObject();
    EXPECT_EQ(cells.value(u"A2"_s).toObject().value(u"value"_s).toString(), u"Kas A"_s);
    EXPECT_EQ(cells.value(u"C9"_s).toObject().value(u"value"_s).toString(), u"DC 12"_s);
    EXPECT_EQ(cells.value(u"B14"_s).toObject().value(u"value"_s).toString(), u"Roos Avalanche"_s);
    EXPECT_EQ(cells.value(u"B14"_s).toObject().value(u"size"_s).toDouble(), 9);

    QFile envelope(workbook.EnvelopeName());
    ASSERT_TRUE(envelope.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(envelope.readAll()),
              u"[recipient]0201234567@fax.example\r\n[CC]kwekerij@example\r\n[subject]FAX: R-A-K-T-sticker\r\n"
                "[attachment]"_s +
                  workbook.FileName() + u"\r\n"_s);

    // The next sticker takes the next free number.
    ASSERT_EQ(workbook.Prepare(m_send, QString(), Counter()), stickers::TStickerFaxWorkbook::TPrepared::Ready);
    EXPECT_EQ(workbook.Number(), u"0002"_s);
}

TEST_F(StickerFaxWorkbookTest, ATemplateIsFilledOnItsFirstSheet)
{
    TWorkbookContent sample;
    sample.SheetName = u"Blad1"_s;
    sample.SetCell(1, 1, u"KARBON KWEKERIJ"_s);
    const QString templateFile = m_root.filePath(u"karbon.xlsx"_s);
    // The template lies outside the send folder. Prepare gets its name as .xls and has to find
    // this .xlsx; reading back A1 and C5 shows that the template's own cells survive the filling.
    WriteNewWorkbook(templateFile, sample);
    stickers::TStickerFaxWorkbook workbook;
    // The template is named as the settings knew it, as an .xls.
    ASSERT_EQ(workbook.Prepare(m_send, m_root.filePath(u"karbon.xls"_s), Counter()),
              stickers::TStickerFaxWorkbook::TPrepared::Ready);
    workbook.SetCell(5, 3, u"Bloemenhandel"_s);
    ASSERT_TRUE(workbook.Send(u"1@fax"_s, QString()));
    const QJsonObject cells = ReadBack(workbook.FileName(), u"Blad1"_s).value(u"cells"_s).toObject();
    EXPECT_EQ(cells.value(u"A1"_s).toObject().value(u"value"_s).toString(), u"KARBON KWEKERIJ"_s);
    EXPECT_EQ(cells.value(u"C5"_s).toObject().value(u"value"_s).toString(), u"Bloemenhandel"_s);
}

TEST_F(StickerFaxWorkbookTest, AFailureLeavesNothingToSend)
{
    stickers::TStickerFaxWorkbook workbook;
    EXPECT_EQ(workbook.Prepare(QString(), QString(), Counter()), stickers::TStickerFaxWorkbook::TPrepared::NoFolder);
    EXPECT_EQ(workbook.Prepare(m_root.filePath(u"bestaat-niet"_s), QString(), Counter()),
              stickers::TStickerFaxWorkbook::TPrepared::NoFolder);
    EXPECT_EQ(workbook.Prepare(m_send, QString(), [] { return QString(); }),
              stickers::TStickerFaxWorkbook::TPrepared::Failed);
    EXPECT_FALSE(workbook.Pending());

    // Another workstation put a fax under the same name meanwhile: it stays
    // as it is, and no envelope is written for this one.
    ASSERT_EQ(workbook.Prepare(m_send, QString(), Counter()), stickers::TStickerFaxWorkbook::TPrepared::Ready);
    // Prepare leaves nothing on disk to hold the name, so another fax can take it before Send,
    // which has to check again at that moment.
    Touch(QFileInfo(workbook.FileName()).fileName(), "other");
    QString reason;
    EXPECT_FALSE(workbook.Send(u"1@fax"_s, QString(), &reason));
    EXPECT_FALSE(reason.isEmpty());
    // An envelope next to this file would name the other workstation's workbook as its attachment.
    EXPECT_EQ(SendFolder(), QStringList{QFileInfo(workbook.FileName()).fileName()});
    QFile other(workbook.FileName());
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("other"));
}

} // namespace
