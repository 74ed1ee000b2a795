// Received acknowledgements through the whole unattended pass, by the
// thousand and in folders that a copy from Windows spells its own way: every
// file ends in the folder it belongs in, under the name it should have, with
// its booking, and an envelope travels with its data file.

#include "edi/cycle/tests/cycle_test_support.h"

#include <QDirIterator>

using namespace edi_cycle_test;

namespace {

// A positive acknowledgement of delivery note `note`, letter A, from FH.
QByteArray Acknowledgement(int note)
{
    const QByteArray number = QByteArray::number(note).rightJustified(6, '0');
    return "UNB+UNOA:2+02+8712345000008:14+260310:1130+R" + number +
           "'UNH+1+APERAK:10:1:VBN:EABRSP'BGM+313+AB" + number + "+9'DTM+137:202603101125:203'RFF+ACL:" + number +
           "'ERC+000'RFF+ACL:" + number + ":A'UNT+7+1'UNZ+1+R" + number + "'";
}

class MessagePassTest : public CycleTest {
protected:
    void RunPass()
    {
        TEdiVerwerker processor(nullptr);
        int counter = 0;
        processor.Run(kEdiPassTimer, counter, false);
    }

    void Put(const QString &relative, const QByteArray &bytes)
    {
        Touch(m_receive + relative, m_now, bytes);
    }

    QByteArray Read(const QString &relative) const
    {
        QFile file(m_receive + relative);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }

    // Every file below the receive folder but the log, with its folder.
    QStringList Files() const
    {
        QStringList files;
        QDirIterator it(m_receive, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next().mid(m_receive.size());
            if (!path.startsWith(S("Log/")))
                files << path;
        }
        files.sort();
        return files;
    }

    // The note numbers of the booked acknowledgements, sorted.
    QStringList BookedNotes()
    {
        QStringList notes = Fields(S("APERAKR"), 2);
        notes.sort();
        return notes;
    }
};

TEST_F(MessagePassTest, FoldersAndNamesSpelledTheWindowsWayEndWhereTheyBelong)
{
    // A data directory copied from Windows: the folders in its own spelling,
    // and a processed folder that two copies left in two spellings.
    for (const char *folder : {"checking", "verwerkt", "VERWERKT", "ONGELDIG"})
        ASSERT_TRUE(QDir().mkpath(m_receive + S(folder)));
    Put(S("verwerkt/oud.edi"), "oud");
    Put(S("VERWERKT/OUD2.EDI"), "oud2");
    // An earlier copy of a message in the processed folder, in capitals.
    Put(S("verwerkt/AB1.EDI"), "eerder");
    // New messages: one with its envelope in other capitals, one whose
    // earlier copy lies in the processed folder, one left in the Checking
    // folder of the copy, and a file no reader takes.
    Put(S("ab1.edi"), Acknowledgement(100001));
    Put(S("Bericht2.edi"), Acknowledgement(100002));
    Put(S("BERICHT2.MSG"), "REPLY_TO=piet@example.nl\r\n");
    Put(S("checking/Oud3.edi"), Acknowledgement(100003));
    Put(S("onzin.edi"), "geen edifact");

    RunPass();

    // Where the files went before the look-ups were answered from one
    // listing per folder: the pass makes the folders it needs in its own
    // spelling beside those of the copy, and the files take those.
    EXPECT_EQ(Files(), (QStringList{S("Ongeldig/onzin.edi"), S("VERWERKT/OUD2.EDI"), S("Verwerkt/BERICHT2.MSG"),
                                    S("Verwerkt/Bericht2.edi"), S("Verwerkt/ab1.edi"), S("checking/Oud3.edi"),
                                    S("verwerkt/AB1.EDI"), S("verwerkt/oud.edi")}));
    EXPECT_EQ(Read(S("Verwerkt/ab1.edi")), Acknowledgement(100001));
    EXPECT_EQ(Read(S("verwerkt/AB1.EDI")), "eerder");
    EXPECT_EQ(BookedNotes(), (QStringList{S("100001"), S("100002")}));
}

TEST_F(MessagePassTest, ANameThatDiffersOnlyInCaseReplacesTheProcessedCopyAndTakesItsEnvelope)
{
    // The folders exist in the pass's own spelling; the names inside are
    // the senders'.
    for (const char *folder : {"Checking", "Verwerkt", "Onbekend", "Ongeldig"})
        ASSERT_TRUE(QDir().mkpath(m_receive + S(folder)));
    Put(S("Verwerkt/AB1.EDI"), "eerder");
    Put(S("Verwerkt/oud.edi"), "oud");
    Put(S("ab1.edi"), Acknowledgement(100001));
    Put(S("AB1.MSG"), "REPLY_TO=piet@example.nl\r\n");
    Put(S("Checking/Ab2.Edi"), Acknowledgement(100002));
    Put(S("Checking/ab2.msg"), "REPLY_TO=klaas@example.nl\r\n");

    RunPass();

    // On Windows "ab1.edi" is the processed "AB1.EDI": the new copy takes
    // its place and its name.
    EXPECT_EQ(Files(), (QStringList{S("Verwerkt/AB1.EDI"), S("Verwerkt/AB1.MSG"), S("Verwerkt/Ab2.Edi"),
                                    S("Verwerkt/ab2.msg"), S("Verwerkt/oud.edi")}));
    EXPECT_EQ(Read(S("Verwerkt/AB1.EDI")), Acknowledgement(100001));
    EXPECT_EQ(BookedNotes(), (QStringList{S("100001"), S("100002")}));
}

TEST_F(MessagePassTest, TwoThousandFilesInOnePassAllEndProcessedWithTheirBookings)
{
    constexpr int kFiles = 2000;
    ASSERT_TRUE(QDir().mkpath(m_receive + S("Verwerkt")));
    Put(S("Verwerkt/oud.edi"), "oud");
    QStringList expectedFiles{S("Verwerkt/oud.edi")};
    QStringList expectedNotes;
    for (int i = 0; i < kFiles; ++i) {
        const QString name = S("aperak%1.edi").arg(i, 5, 10, QLatin1Char('0'));
        Put(name, Acknowledgement(100000 + i));
        expectedFiles << S("Verwerkt/") + name;
        expectedNotes << QString::number(100000 + i);
    }
    expectedFiles.sort();

    RunPass();

    EXPECT_EQ(Files(), expectedFiles);
    EXPECT_EQ(BookedNotes(), expectedNotes);
    EXPECT_EQ(Read(S("Verwerkt/aperak01234.edi")), Acknowledgement(101234));
    EXPECT_EQ(Fields(S("APERAKR"), 14), QStringList(kFiles, S("J"))) << "every booking marked processed";
}

}  // namespace
