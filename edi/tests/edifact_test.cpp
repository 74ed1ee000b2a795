// The EDIFACT layer: splitting and composing segments, walking files
// segment by segment, writing segment files.

#include "edi/edi_bestand.h"
#include "edi/edi_file.h"
#include "edi/edi_segment.h"
#include "edi/tests/unoa_checker.h"

#include "core/interaction.h"
#include "core/scripted_interaction.h"
#include "testing/data_directory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <sys/stat.h>

namespace {

// Goes through ElementList(), so the segment handed in has had a component list made for element
// i. A check that needs an unlisted segment has to parse a fresh one.
QStringList Components(TEdiSegment &segment, int i)
{
    return segment.ElementList(i);
}

// One row of the parse table: `text` must split into `elements` elements, and the element at index
// `element`, counted from 0, must hold exactly `components`. An empty list means the element
// exists but has no components.
struct ParseCase {
    const char *name;
    const char *text;
    int elements;
    int element;
    QStringList components;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ParseCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const ParseCase &c, std::ostream *out)
{
    *out << c.name;
}

class SegmentParseTest : public ::testing::TestWithParam<ParseCase> {};

// Runs each row through four ways of reading: the element list, single components, the composed
// element and comparison in place. Each way starts from its own freshly parsed segment, because a
// list made by one could hide a fault in the unlisted path of another.
TEST_P(SegmentParseTest, SplitsAtUnreleasedSeparators)
{
    const ParseCase &c = GetParam();
    TEdiSegment segment;
    segment.Parse(QString::fromLatin1(c.text));
    EXPECT_EQ(segment.ElementCount(), c.elements);
    EXPECT_EQ(Components(segment, c.element), c.components);

    // A component asked for by itself, before any list is made, is the same
    // text, and so is the element composed without its list.
    TEdiSegment unlisted;
    unlisted.Parse(QString::fromLatin1(c.text));
    // Stops the case when the count differs, since the comparisons by index below would then say
    // nothing useful.
    ASSERT_EQ(unlisted.ComponentCount(c.element), c.components.size());
    for (int j = 0; j < c.components.size(); ++j)
        EXPECT_EQ(unlisted.GetComponent(c.element, j), c.components[j]) << "component " << j;
    // One past the last component reads as empty text, and the element count checked next shows
    // that such a read adds no element.
    EXPECT_EQ(unlisted.GetComponent(c.element, int(c.components.size())), QString());
    EXPECT_EQ(unlisted.ElementCount(), c.elements);
    TEdiSegment composed;
    composed.Parse(QString::fromLatin1(c.text));
    EXPECT_EQ(composed.ComposeElement(c.element), segment.ComposeElement(c.element));

    // Compared without its text being made, listed or not.
    TEdiSegment compared;
    compared.Parse(QString::fromLatin1(c.text));
    // `compared` has had no list made, while `segment` has been listed and composed above, so both
    // paths of ComponentIs are held to the same answers.
    for (TEdiSegment *s : {&compared, &segment}) {
        for (int j = 0; j < c.components.size(); ++j) {
            // QLatin1StringView only points at its bytes, so these arrays must live until both
            // comparisons are done. The longer text catches a comparison that stops at the end of
            // the component and takes a matching prefix for equality.
            const QByteArray same = c.components[j].toLatin1();
            const QByteArray longer = same + "X";
            EXPECT_TRUE(s->ComponentIs(c.element, j, QLatin1StringView(same))) << "component " << j;
            EXPECT_FALSE(s->ComponentIs(c.element, j, QLatin1StringView(longer))) << "component " << j;
        }
        // Past the end, ComponentIs agrees with GetComponent: equal to the empty text and to
        // nothing longer.
        EXPECT_TRUE(s->ComponentIs(c.element, int(c.components.size()), QLatin1StringView("")));
        EXPECT_FALSE(s->ComponentIs(c.element, int(c.components.size()), QLatin1StringView("X")));
    }
    // Comparing, even past the last component, must not have created elements.
    EXPECT_EQ(compared.ElementCount(), c.elements);
}

// In the FTX row the pluses give FTX, AAA, two empty elements and the text, so 5 elements with the
// text at index 4. A last colon with nothing after it adds no component: "RCPT::" gives "RCPT" and
// one empty one, "A:" just "A". The names become part of the test names, so they must be unique
// and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentParseTest,
    ::testing::Values(
        ParseCase{"TrailingColonAddsNothing", "UNB+UNOA:1+SENDER:14+RCPT::", 4, 3, {"RCPT", ""}},
        ParseCase{"ReleasedSeparatorsAreData", "FTX+AAA+++VOOR?:DEEL?+2?'S", 5, 4, {"VOOR:DEEL+2'S"}},
        ParseCase{"ReleaseAtTheEndIsDropped", "A?", 1, 0, {"A"}},
        ParseCase{"ReleasedReleaseIsData", "A+50?? ", 2, 1, {"50? "}},
        ParseCase{"EmptyElementExistsOnlyBeforeALaterOne", "A++B", 3, 1, {}},
        ParseCase{"TrailingPlusesAddNothing", "A++", 1, 0, {"A"}},
        ParseCase{"LeadingColonGivesEmptyComponent", "X+:A", 2, 1, {"", "A"}},
        ParseCase{"SingleTrailingColon", "X+A:", 2, 1, {"A"}},
        ParseCase{"LoneReleaseAtTheEndIsNoComponent", "A+?", 1, 0, {"A"}},
        ParseCase{"ReleasedPlusBeginsTheComponent", "A+?+B", 2, 1, {"+B"}},
        ParseCase{"ReleasedColonStaysInItsComponent", "A+B?::C", 2, 1, {"B:", "C"}},
        ParseCase{"EmptyComponentsBetweenColons", "A+::C", 2, 1, {"", "", "C"}}),
    [](const auto &param) { return std::string(param.param.name); });

// Composing puts the release character back before separators in the data and adds the terminator,
// so the text parsed on the first lines comes back with only "'" added.
TEST(SegmentTest, ComposeEscapesAndRoundTrips)
{
    TEdiSegment segment;
    segment.Parse(QStringLiteral("FTX+AAA+++VOOR?:DEEL?+2?'S"));
    EXPECT_EQ(segment.ComposeSegment(), QStringLiteral("FTX+AAA+++VOOR?:DEEL?+2?'S'"));

    segment.Clear();
    segment.SetElement(0, QStringLiteral("FTX"));
    // Setting component 2 of an element that does not exist yet creates it with components 0 and 1
    // empty, hence the two colons in the composed text.
    segment.SetComponent(1, 2, QStringLiteral("50% ?"));
    EXPECT_EQ(segment.ComposeSegment(), QStringLiteral("FTX+::50% ?" "?'"));
    // Composing an element outside the segment, above or below the range, gives empty text.
    EXPECT_EQ(segment.ComposeElement(5), QString());
    EXPECT_EQ(segment.ComposeElement(-1), QString());

    segment.Clear();
    // A cleared segment composes to nothing at all, not to a lone terminator.
    EXPECT_EQ(segment.ComposeSegment(), QString());
}

TEST(SegmentTest, ReadingAnElementCreatesItAndClearForgetsOldComponents)
{
    TEdiSegment segment;
    segment.Parse(QStringLiteral("AAA+B+C"));
    // Reading index 7 of a three-element segment returns empty text but also grows the segment to
    // 8 elements. Code that counts elements has to count before it reads past the end.
    EXPECT_EQ(segment.GetElement(7), QString());
    EXPECT_EQ(segment.ElementCount(), 8);
    EXPECT_EQ(segment.GetComponent(1, 3), QString());

    // A shorter segment after a longer one must not show the old components.
    segment.Parse(QStringLiteral("X++Z"));
    EXPECT_EQ(segment.ElementCount(), 3);
    // Element 1 held "B" in the segment before; now it is empty and must report no components,
    // even though it lies before a later element.
    EXPECT_EQ(segment.ComponentCount(1), 0);
    EXPECT_EQ(segment.GetElement(2), QStringLiteral("Z"));
    EXPECT_EQ(segment.ComposeSegment(), QStringLiteral("X++Z'"));
}

// Components read again and again are handed out as one text each; the
// texts stay what they were read as while many other components (of every
// length, some alike at both ends) take their places in the table, and a
// text changed by its reader changes nothing else.
TEST(SegmentTest, RepeatedComponentsStayWhatTheyWereReadAs)
{
    TEdiSegment segment;
    segment.Parse(QStringLiteral("NAD+BY+8711111000001:160:9"));
    const QString buyer = segment.GetComponent(2, 0);
    // Not const, unlike `buyer`, because this copy is changed further down to show that the change
    // stays with its owner.
    QString code = segment.GetComponent(2, 1);
    QStringList read;
    QStringList expected;
    for (int n = 0; n < 2000; ++n) {
        // Between the 8 and n stand n % 37 sevens: n = 40 gives three, so "877740". The values
        // thus differ in length and often share their first and last characters, which tests a
        // lookup that compares only part of the text.
        const QString value = QStringLiteral("8%1%2").arg(QString(n % 37, QLatin1Char('7'))).arg(n);
        segment.Parse(QStringLiteral("RFF+ON:") + value + QStringLiteral("+") + QString::number(n % 5));
        // Component 1 of element 1 is a new value each round, while element 2 takes just five
        // values, 0 to 4, so new and repeated texts are mixed.
        read << segment.GetComponent(1, 1) << segment.GetComponent(2, 0);
        expected << value << QString::number(n % 5);
    }
    EXPECT_EQ(read, expected);
    // Writing to a QString detaches it from the data it shares. The same segment parsed again must
    // still give "160", while this copy reads "X60".
    code[0] = QLatin1Char('X');
    segment.Parse(QStringLiteral("NAD+BY+8711111000001:160:9"));
    EXPECT_EQ(segment.GetComponent(2, 0), buyer);
    EXPECT_EQ(segment.GetComponent(2, 1), QStringLiteral("160"));
    EXPECT_EQ(buyer, QStringLiteral("8711111000001"));
    EXPECT_EQ(code, QStringLiteral("X60"));
}

// Gives each test its own temporary folder and catches the messages shown while files are opened
// and read.
class EdiFileTest : public ::testing::Test {
protected:
    QString Write(const QByteArray &bytes)
    {
        // One name for every call, so a second call in the same test replaces the file of the
        // first. The QFile closes when it goes out of scope, which puts the bytes on disk before
        // the caller opens the path.
        const QString path = m_dir.filePath(QStringLiteral("msg.edi"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }
    // Returns the whole text of each segment, terminator included, not just its tag. Open already
    // stands on the first segment, so the text is taken before NextSegment moves on.
    QStringList Tags(const QByteArray &bytes)
    {
        bool ok = false;
        TAlgEdiFile file(nullptr, ok, -1, QString());
        EXPECT_TRUE(ok);
        EXPECT_TRUE(file.Open(Write(bytes), false, false));
        QStringList tags;
        while (!file.Eof()) {
            tags.append(file.SegmentText());
            file.NextSegment();
            // Ends the walk if NextSegment ever stops advancing, so that such a failure shows as a
            // wrong list instead of a test that hangs.
            if (tags.size() > 100)
                break;
        }
        return tags;
    }

    QTemporaryDir m_dir;
    // Keeps the messages of the whole test in the order shown. Tests read them back with
    // MessageTexts().
    TInteractionScope<TScriptedInteraction> m_interaction;
};

// Carriage returns and line feeds vanish wherever they stand, even inside a tag:
// "UN\r\nH+\r\n1\r\n'" reads as "UNH+1'". The tab ahead of a segment is dropped as well.
TEST_F(EdiFileTest, LineBreaksBetweenAndInsideSegmentsAreDropped)
{
    const QStringList expected{QStringLiteral("UNB+UNOA:1'"), QStringLiteral("UNH+1'"), QStringLiteral("UNZ+1'")};
    EXPECT_EQ(Tags("UNB+UNOA:1'UNH+1'UNZ+1'"), expected);
    EXPECT_EQ(Tags("UNB+UNOA:1'\r\nUNH\r\n+1'\r\nUNZ+1'\r\n"), expected);
    EXPECT_EQ(Tags("\r\nUNB+UNOA:1'\n\n\tUN\r\nH+\r\n1\r\n'UNZ+1\n'"), expected);
}

TEST_F(EdiFileTest, BytesAfterTheLastTerminatorAreNoSegment)
{
    EXPECT_EQ(Tags("UNB+X'UNH+1"), QStringList{QStringLiteral("UNB+X'")});
    // In the UNA string the "?" stands before the blank, so it releases the blank and not the "'"
    // after it. That "'" ends the one segment, and the rest has no terminator.
    EXPECT_TRUE(Tags("UNA:+.? 'no terminator here").size() == 1);
    EXPECT_TRUE(Tags("no terminator at all").isEmpty());
    EXPECT_TRUE(Tags("").isEmpty());
}

TEST_F(EdiFileTest, LongSegmentAcrossBlocksKeepsTheReleaseAtABlockEdge)
{
    // "?" is the 1,024th byte: the "'" that opens the next block is data.
    QByteArray text = "FTX+";
    // Four bytes of "FTX+" and 1,019 of "A" fill positions 0 to 1022, which puts the "?" at 1023
    // and the "'" it releases at 1024.
    text += QByteArray(1024 - text.size() - 1, 'A');
    text += "?'B";
    text += QByteArray(1500, 'C');
    text += "'UNZ+1'";
    ASSERT_EQ(text.at(1023), '?');
    const QStringList tags = Tags(text);
    ASSERT_EQ(tags.size(), 2);
    // SegmentText keeps the release character, so its length equals the count of bytes up to and
    // including the terminator. GetElement below gives the same data with the "?" taken out.
    EXPECT_EQ(tags[0].size(), text.indexOf("'UNZ") + 1);
    EXPECT_EQ(tags[1], QStringLiteral("UNZ+1'"));

    bool ok = false;
    TAlgEdiFile file(nullptr, ok, -1, QString());
    ASSERT_TRUE(file.Open(Write(text), false, false));
    EXPECT_TRUE(file.GetElement(1).endsWith(QStringLiteral("'B") + QString(1500, QLatin1Char('C'))));
}

// The tag of each segment, before and after the segment is split: the
// first component of its first element, released characters taken as they
// are, in capitals.
TEST_F(EdiFileTest, ATagIsTheFirstComponentOfTheFirstElement)
{
    // One tag per segment, in file order. "BG?'M:1" gives BG'M because the colon is the first
    // unreleased separator, and "+2" has an empty first element, so its tag is empty.
    const char *const expected[] = {"UNH", "DTM", "LIN", "U+N", "U?N", "BG'M", ""};
    bool ok = false;
    TAlgEdiFile file(nullptr, ok, -1, QString());
    ASSERT_TRUE(file.Open(Write("unh+1+X'DTM:137'LIN'U?+N+1'U??N'BG?'M:1'+2'"), false, false));
    for (const char *tag : expected) {
        ASSERT_FALSE(file.Eof()) << tag;
        EXPECT_EQ(file.Tag(), QString::fromLatin1(tag));
        file.ElementCount();  // the segment split
        EXPECT_EQ(file.Tag(), QString::fromLatin1(tag));
        file.NextSegment();
    }
}

// Tags read into one text one after the other: each is the segment's, and a
// copy kept of an earlier one stays what it was.
TEST_F(EdiFileTest, TagsReadIntoOneTextLeaveTheirCopiesAsTheyWere)
{
    bool ok = false;
    TAlgEdiFile file(nullptr, ok, -1, QString());
    // The tags change in length on purpose: "bg" after "DTM" would read as BGM if the old third
    // letter stayed behind in the reused text.
    ASSERT_TRUE(file.Open(Write("unh+1'DTM+1'bg+2'LINE+3'QTY'U?+N+1'UNS+S'"), false, false));
    QString tag;
    QStringList seen;
    while (!file.Eof() && seen.size() < 10) {
        file.TagInto(tag);
        // The appended QString shares its data with `tag`, so the next TagInto must not write into
        // that shared data.
        seen.append(tag);
        if (seen.size() == 4)
            file.ElementCount();  // split before the next read
        file.NextSegment();
    }
    EXPECT_EQ(seen, (QStringList{QStringLiteral("UNH"), QStringLiteral("DTM"), QStringLiteral("BG"), QStringLiteral("LINE"),
                              QStringLiteral("QTY"), QStringLiteral("U+N"), QStringLiteral("UNS")}));
}

// With true as third argument the search may answer with the segment it stands on and then does
// not move. The tag in the file is in small letters and is still found as UNH.
TEST_F(EdiFileTest, FindSegmentTestsTheCurrentSegmentFirst)
{
    bool ok = false;
    TAlgEdiFile file(nullptr, ok, -1, QString());
    ASSERT_TRUE(file.Open(Write("unh+1+X'BGM+1'UNT+2+1'"), false, false));
    const qint64 start = file.SegmentStart();
    EXPECT_TRUE(file.FindSegment(QStringLiteral("UNH"), 0, true));
    EXPECT_EQ(file.SegmentStart(), start);
    // With false the current segment may not be the answer: the check fails only if the search
    // reports success without having moved.
    EXPECT_FALSE(file.FindSegment(QStringLiteral("UNH"), 0, false) && file.SegmentStart() == start);
    file.Rewind();
    EXPECT_TRUE(file.FindSegment(QStringLiteral("UNT"), 0, true));
    EXPECT_EQ(file.GetElement(1), QStringLiteral("2"));
    // A search that finds nothing runs to the end of the file, so a caller that wants to go on has
    // to rewind first. At the end, an empty tag still counts as found.
    EXPECT_FALSE(file.FindSegment(QStringLiteral("UNZ"), 0, true));
    EXPECT_TRUE(file.Eof());
    EXPECT_TRUE(file.FindSegment(QString(), 0, true));
    EXPECT_FALSE(file.FindSegment(QStringLiteral("UNH"), -1, true));
}

TEST_F(EdiFileTest, WindowsAnsiBytesDecodeAtTheEdge)
{
    bool ok = false;
    TAlgEdiFile file(nullptr, ok, -1, QString());
    // Byte E9 is the same letter in Latin-1 and Windows-1252, but 80 is the euro sign only in the
    // latter, so this byte tells the two decodings apart.
    ASSERT_TRUE(file.Open(Write("NAD+BY+Caf\xE9 \x80'"), false, false));
    EXPECT_EQ(file.GetElement(2), QStringLiteral("Caf\u00E9 \u20AC"));
}

// Read calls of this process so far (the kernel's count in /proc/self/io).
qint64 ReadCalls()
{
    QFile io(QStringLiteral("/proc/self/io"));
    // A result of -1 means that there is no count, either because the file cannot be opened or
    // because it has no "syscr:" line.
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("syscr:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

TEST_F(EdiFileTest, AMessageFileIsReadOnceHoweverItsSegmentsAreWalked)
{
    // An order of 20 lines: 330 segments, about 7 KB.
    QByteArray text = "UNB+UNOA:2+8711111000001:14+8712345000008:14+260310:1130+I1'UNH+1+ORDERS:D:96A:UN:DF0220'"
                      "BGM+220+ORD1:1+9'DTM+137:202603101015:203'";
    // Each round adds 16 segments and one line break, which the walk below must not show in any
    // segment text.
    for (int line = 1; line <= 20; ++line) {
        text += "LIN+" + QByteArray::number(line) +
                "++123:VBN'PIA+1+A100:SA:57'IMD+F++:::Roos rood'QTY+21:10:003'PRI+INV:0.45::14'CUX+2:EUR:9'"
                "PAC+1+2:1+565:67:VBN'MEA+AAE++1:50'CCI+++S20:161:VBN'CAV+7:161:VBN'CCI+++S05:161:VBN'"
                "CAV+A:161:VBN'NAD+BY+8711111000001:160:9'RFF+ON:PO-1'CTA+IC+:Piet'COM+0297123456:TE'"
                "\r\n";
    }
    text += "UNS+S'UNT+330+1'UNZ+1+I1'";
    const QString path = Write(text);
    // Without the kernel's count the test fails here, instead of comparing two values of -1 and
    // passing.
    ASSERT_GE(ReadCalls(), 0) << "/proc/self/io";
    // What looking at the count costs itself.
    const qint64 first = ReadCalls();
    const qint64 counting = ReadCalls() - first;
    bool ok = false;
    TAlgEdiFile file(nullptr, ok, -1, QString());
    const qint64 before = ReadCalls();
    ASSERT_TRUE(file.Open(path, false, false));
    // As the readers walk it: the tags to the end, then again from the
    // start with every segment split.
    int segments = 0;
    // The search does all the work in the condition. It stops on UNZ without going past it, as the
    // tag check after the loop shows.
    while (!file.Eof() && !file.FindSegmentBefore(QStringLiteral("UNZ"), QString())) {
    }
    EXPECT_EQ(file.Tag(), QStringLiteral("UNZ"));
    file.Rewind();
    for (; !file.Eof(); file.NextSegment()) {
        ++segments;
        EXPECT_FALSE(file.SegmentText().contains(QLatin1Char('\r')));
        // Leaves the loop after UNZ has been counted, so the total includes it.
        if (file.Tag() == QStringLiteral("UNZ"))
            break;
    }
    // The look that set `before` adds its own reads to the difference, so the cost of one look is
    // taken off.
    const qint64 reads = ReadCalls() - before - counting;
    // Four segments come before the order lines, 16 belong to each of the 20 lines and three close
    // the file: 327.
    EXPECT_EQ(segments, 4 + 20 * 16 + 3);
    // The file read whole at the open, and nothing after.
    EXPECT_LE(reads, 2) << "read calls for two walks over " << segments << " segments";
}

TEST_F(EdiFileTest, AFileBeyondWhatIsReadWholeGivesTheSameSegments)
{
    QByteArray text = "UNB+UNOA:1'FTX+AAA+++";
    // The filler alone is as long as the limit, so with the text around it the file is sure to
    // exceed it, whatever value the constant has.
    text += QByteArray(TAlgEdiFile::kWholeFileLimit, 'A');
    text += "?'B'\r\nUNZ+1'rest";
    ASSERT_GT(text.size(), TAlgEdiFile::kWholeFileLimit);
    const QStringList tags = Tags(text);
    ASSERT_EQ(tags.size(), 3);
    EXPECT_EQ(tags[0], QStringLiteral("UNB+UNOA:1'"));
    // Segment two starts right after segment one, so its length is the position after its
    // terminator less the length of segment one. The released "'" before the B does not match the
    // text searched for.
    EXPECT_EQ(tags[1].size(), text.indexOf("'\r\nUNZ") + 1 - tags[0].size());
    EXPECT_TRUE(tags[1].endsWith(QStringLiteral("A?'B'")));
    EXPECT_EQ(tags[2], QStringLiteral("UNZ+1'"));
}

TEST_F(EdiFileTest, OpenFailuresAreShown)
{
    bool ok = false;
    TAlgEdiFile file(nullptr, ok, -1, QString());
    EXPECT_FALSE(file.Open(m_dir.filePath(QStringLiteral("missing.edi")), false, false));
    // A name of only blanks counts as no name and gets a message of its own.
    EXPECT_FALSE(file.Open(QStringLiteral("  "), false, false));
    const QStringList shown = m_interaction->MessageTexts();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], QStringLiteral("Bestand  %1  Niet gevonden").arg(m_dir.filePath(QStringLiteral("missing.edi"))));
    EXPECT_EQ(shown[1], QStringLiteral("Geen Naam Gevonden voor het Werk-bestand ??"));
}

// What the reader cannot take as a work file is shown with its reason; the
// open never makes a file that was not there, unless asked to.
TEST_F(EdiFileTest, OpenTellsAMissingFileFromOneThatCannotBeOpened)
{
    const QString folder = m_dir.filePath(QStringLiteral("map.edi"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString pipe = m_dir.filePath(QStringLiteral("pijp.edi"));
    // A plain read-only open of a pipe waits until something opens it for writing, so a reader
    // that tried that here would hang rather than fail.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    const QString missing = m_dir.filePath(QStringLiteral("weg.edi"));
    const struct {
        const char *what;
        QString path;
        QString shown;
    } cases[] = {
        {"a missing file", missing, QStringLiteral("Bestand  %1  Niet gevonden").arg(missing)},
        {"a folder", folder, QStringLiteral("Werk-Bestand  %1  kan Niet geopend worden").arg(folder)},
        {"a pipe", pipe, QStringLiteral("Werk-Bestand  %1  kan Niet geopend worden").arg(pipe)},
    };
    for (const auto &c : cases) {
        bool ok = false;
        TAlgEdiFile file(nullptr, ok, -1, QString());
        // Messages pile up over the cases, so only those added after this point belong to the case
        // at hand. Exactly one is expected.
        const qsizetype before = m_interaction->MessageTexts().size();
        EXPECT_FALSE(file.Open(c.path, false, false)) << c.what;
        EXPECT_EQ(file.Stream(), nullptr) << c.what;
        const QStringList shown = m_interaction->MessageTexts().mid(before);
        EXPECT_EQ(shown, QStringList{c.shown}) << c.what;
    }
    EXPECT_FALSE(QFileInfo::exists(missing)) << "the open made no file";

    bool ok = false;
    TAlgEdiFile made(nullptr, ok, -1, QString());
    // The last argument asks for a missing file to be made. It opens at its end at once and is
    // still empty after closing.
    EXPECT_TRUE(made.Open(missing, false, true));
    EXPECT_TRUE(made.Eof());
    made.Close();
    EXPECT_TRUE(QFileInfo(missing).isFile());
    EXPECT_EQ(QFileInfo(missing).size(), 0);
}

// A pending line is written where reading segment by segment would have left
// the stream, and the segments read afterwards are those of the file as it
// is then, not of the bytes read at the open.
TEST_F(EdiFileTest, ALineWrittenIntoTheFileIsReadBack)
{
    bool ok = false;
    TAlgEdiFile file(nullptr, ok, -1, QString());
    const QString path = Write("UNB+X'UNH+1'UNZ+1'");
    ASSERT_TRUE(file.Open(path, false, false));
    ASSERT_TRUE(file.FindSegment(QStringLiteral("UNH"), 0, true));
    // The line and its line break take 13 bytes and go in at byte 6, over the 12 bytes of UNH and
    // UNZ. They replace those segments and do not push them along. "DTM+B" has no terminator, so
    // the walk afterwards gives two segments.
    file.PendingLine = QStringLiteral("FTX+A'DTM+B");
    file.FlushLine();
    file.Rewind();
    QStringList segments;
    for (; !file.Eof() && segments.size() < 10; file.NextSegment())
        segments << file.SegmentText();
    EXPECT_EQ(segments, (QStringList{QStringLiteral("UNB+X'"), QStringLiteral("FTX+A'")}));
    file.Close();
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("UNB+X'FTX+A'DTM+B\r\n"));
}

class EdiBestandTest : public ::testing::Test {
protected:
    // Writes the header lines first, then the segments, and returns the bytes of the finished
    // file. The line length picks the layout: 0 puts each segment on its own line, -1 writes no
    // line breaks, and a positive number wraps at that width.
    QByteArray Written(int lineLength, const QStringList &segments, const QStringList &headerLines = {})
    {
        TEdiBestand writer;
        writer.SetFileName(m_path, false, lineLength);
        EXPECT_TRUE(writer.Open(kFmCreate));
        for (const QString &line : headerLines)
            writer.WriteLine(line);
        for (const QString &segment : segments) {
            writer.Segment().Parse(segment);
            EXPECT_TRUE(writer.WriteSegment());
        }
        // Lines written with WriteLine are not counted as segments.
        EXPECT_EQ(writer.SegmentCount(), segments.size());
        // Must come before the file is read back, because in wrapped mode the last piece is
        // written only on close.
        writer.Close();
        QFile file(m_path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    QTemporaryDir m_dir;
    // Built from m_dir, so it has to be declared after it: members are initialised in the order of
    // declaration.
    QString m_path = m_dir.filePath(QStringLiteral("out.txt"));
    TInteractionScope<TScriptedInteraction> m_interaction;
};

// At width 8 the segments run on as one stream cut every 8 characters, so the terminator of NAD
// begins the third line. In the other two modes segments are put in capitals, while a header line
// keeps its case.
TEST_F(EdiBestandTest, LineModes)
{
    const QStringList segments{QStringLiteral("NAD+DP+Amsterdam"), QStringLiteral("UNT+2+1")};
    EXPECT_EQ(Written(0, segments, {QStringLiteral("[subject]Kleine letters")}),
              QByteArray("[subject]Kleine letters\r\nNAD+DP+AMSTERDAM'\r\nUNT+2+1'\r\n"));
    EXPECT_EQ(Written(-1, segments), QByteArray("NAD+DP+AMSTERDAM'UNT+2+1'"));
    // Wrapped lines keep their case; a last piece of exactly the width is
    // written on close.
    EXPECT_EQ(Written(8, segments), QByteArray("NAD+DP+A\r\nmsterdam\r\n'UNT+2+1\r\n'\r\n"));
    EXPECT_EQ(Written(9, {QStringLiteral("ABCDEFGH")}), QByteArray("ABCDEFGH'\r\n"));
}

TEST_F(EdiBestandTest, ReadsTheFirstSegmentOfAnExistingFile)
{
    Written(0, {QStringLiteral("UNB+UNOA:2+X"), QStringLiteral("UNZ+1")});
    TEdiBestand reader;
    reader.SetFileName(m_path, false, 0);
    ASSERT_TRUE(reader.Open(kFmOpenRead));
    // Opening for reading has already loaded the first segment; no separate read is needed.
    EXPECT_EQ(reader.Segment().GetElement(0), QStringLiteral("UNB"));
    // One past the end of a segment is a good start for reading the next. The line break written
    // between the two does not end up in the tag.
    qint64 start = reader.SegmentEnd() + 1;
    qint64 end = 0;
    ASSERT_TRUE(reader.ReadSegmentAt(start, end));
    EXPECT_EQ(reader.Segment().GetElement(0), QStringLiteral("UNZ"));
}

TEST_F(EdiBestandTest, MissingFileIsLoggedAndBlankNameFailsQuietly)
{
    TEdiBestand reader;
    reader.SetFileName(m_dir.filePath(QStringLiteral("nope.txt")), false, 0);
    EXPECT_FALSE(reader.Open(kFmOpenRead));
    reader.SetFileName(QString(), false, 0);
    EXPECT_FALSE(reader.Open(kFmCreate));
    const QStringList shown = m_interaction->MessageTexts();
    // Two opens fail but one message is shown, the one for the missing file. A caller that passes
    // a blank name learns of it only from the return value.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Bestand  ")));
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral("  Niet gevonden")));
}

// A segment file is UNOA: letters with marks become their base letters,
// other characters outside it blanks, never "?" (which would release the
// character after it).
TEST_F(EdiBestandTest, CharactersOutsideUnoaBecomeBaseLettersOrBlanksNotReleases)
{
    // Each character gives exactly one: four letters become LODZ, then come the blank itself and
    // four more for the euro sign, "#", "@" and "_". The first letter, U+0141, has no Unicode
    // decomposition, so stripping marks alone would not turn it into L.
    const QByteArray bytes = Written(0, {QStringLiteral("FTX+AAA+\u0141\u00F3d\u017A \u20AC#@_")});
    EXPECT_EQ(bytes, QByteArray("FTX+AAA+LODZ     '\r\n"));
}


// The strict reader the writers' tests use refuses what a reader of UNOA
// refuses, so a file it accepts is one.
TEST(UnoaChecker, RefusesWhatTheLevelDoesNotHold)
{
    // The message holds UNH, FTX and UNT, which is the 3 that UNT declares. The header line before
    // UNB may have small letters, and line breaks between segments are accepted.
    const QByteArray sound = "[recipient]a@b.nl\r\nUNB+UNOA:2+X:14+Y:14+260310:1200+R1'\r\n"
                             "UNH+1+ORDRSP:D:02A:UN'\r\nFTX+ACB+++D?'ETE ?+ ROSE?: 1?? SS'\r\nUNT+3+1'\r\nUNZ+1+R1'\r\n";
    const unoa_check::TInterchange read = unoa_check::Read(sound);
    EXPECT_TRUE(read.faults.isEmpty()) << read.faults.join(QStringLiteral("\n")).toStdString();
    EXPECT_TRUE(read.Values(QStringLiteral("FTX")).contains(QStringLiteral("D'ETE + ROSE: 1? SS")));
    // Each row makes one change to the sound text. A `from` that no longer occurs in it would
    // leave the file sound, and the row would then fail, so the rows have to be kept in step with
    // the text.
    const struct {
        const char *what;
        QByteArray from;
        QByteArray to;
    } faults[] = {
        {"an accented letter", "ROSE", "ROS\xC9"},
        {"a small letter", "ROSE", "RoSE"},
        {"a sign outside the level", "ROSE", "RO#E"},
        {"a release before an ordinary character", "?? SS", "?S SS"},
        {"a released terminator at the end", "UNZ+1+R1'", "UNZ+1+R1?'"},
        {"a line break inside a segment", "ROSE?:", "RO\r\nSE?:"},
        {"a wrong segment count", "UNT+3+1", "UNT+4+1"},
        {"another level declared", "UNOA", "UNOC"},
        {"a last segment without terminator", "UNZ+1+R1'\r\n", "UNZ+1+R1"},
    };
    for (const auto &f : faults) {
        // A fresh copy for each row, so that a refusal can come only from that row's own change.
        QByteArray file = sound;
        file.replace(f.from, f.to);
        EXPECT_FALSE(unoa_check::Read(file).faults.isEmpty()) << f.what;
    }
}

} // namespace
