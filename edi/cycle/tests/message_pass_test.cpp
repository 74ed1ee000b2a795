// Received acknowledgements through the whole unattended pass, by the
// thousand and in folders that a copy from Windows spells its own way: every
// file ends in the folder it belongs in, under the name it should have, with
// its booking, and an envelope travels with its data file.

#include "edi/cycle/tests/cycle_test_support.h"

#include <QDirIterator>

using namespace Qt::StringLiterals;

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
            if (!path.startsWith(u"Log/"_s))
                files << path;
        }
        files.sort();
        return files;
    }

    // The note numbers of the booked acknowledgements, sorted.
    QStringList BookedNotes()
    {
        QStringList notes = Fields(u"APERAKR"_s, 2);
        notes.sort();
        return notes;
    }
};

TEST_F(MessagePassTest, FoldersAndNamesSpelledTheWindowsWayEndWhereTheyBelong)
{
    // A data directory copied from Windows: the folders in its own spelling,
    // and a processed folder that two copies left in two spellings.
    for (const char *folder : {"checking", "verwerkt", "VERWERKT", "ONGELDIG"})
        ASSERT_TRUE(QDir().mkpath(m_receive + QString::fromUtf8(folder)));
    Put(u"verwerkt/oud.edi"_s, "oud");
    Put(u"VERWERKT/OUD2.EDI"_s, "oud2");
    // An earlier copy of a message in the processed folder, in capitals.
    Put(u"verwerkt/AB1.EDI"_s, "eerder");
    // New messages: one with its envelope in other capitals, one whose
    // earlier copy lies in the processed folder, one left in the Checking
    // folder of the copy, and a file no reader takes.
    Put(u"ab1.edi"_s, Acknowledgement(100001));
    Put(u"Bericht2.edi"_s, Acknowledgement(100002));
    Put(u"BERICHT2.MSG"_s, "REPLY_TO=piet@example.nl\r\n");
    Put(u"checking/Oud3.edi"_s, Acknowledgement(100003));
    Put(u"onzin.edi"_s, "geen edifact");

    RunPass();

    // Where the files went before the look-ups were answered from one
    // listing per folder: the pass makes the folders it needs in its own
    // spelling beside those of the copy, and the files take those.
    EXPECT_EQ(Files(), (QStringList{u"Ongeldig/onzin.edi"_s, u"VERWERKT/OUD2.EDI"_s, u"Verwerkt/BERICHT2.MSG"_s,
                                    u"Verwerkt/Bericht2.edi"_s, u"Verwerkt/ab1.edi"_s, u"checking/Oud3.edi"_s,
                                    u"verwerkt/AB1.EDI"_s, u"verwerkt/oud.edi"_s}));
    EXPECT_EQ(Read(u"Verwerkt/ab1.edi"_s), Acknowledgement(100001));
    EXPECT_EQ(Read(u"verwerkt/AB1.EDI"_s), "eerder");
    EXPECT_EQ(BookedNotes(), (QStringList{u"100001"_s, u"100002"_s}));
}

TEST_F(MessagePassTest, ANameThatDiffersOnlyInCaseGoesBesideTheProcessedCopyAndTakesItsEnvelope)
{
    // The folders exist in the pass's own spelling; the names inside are
    // the senders'.
    for (const char *folder : {"Checking", "Verwerkt", "Onbekend", "Ongeldig"})
        ASSERT_TRUE(QDir().mkpath(m_receive + QString::fromUtf8(folder)));
    Put(u"Verwerkt/AB1.EDI"_s, "eerder");
    Put(u"Verwerkt/oud.edi"_s, "oud");
    Put(u"ab1.edi"_s, Acknowledgement(100001));
    Put(u"AB1.MSG"_s, "REPLY_TO=piet@example.nl\r\n");
    Put(u"Checking/Ab2.Edi"_s, Acknowledgement(100002));
    Put(u"Checking/ab2.msg"_s, "REPLY_TO=klaas@example.nl\r\n");

    RunPass();

    // On Windows "ab1.edi" is the processed "AB1.EDI": the new copy takes
    // its name, beside it (the earlier copy is never replaced).
    EXPECT_EQ(Files(), (QStringList{u"Verwerkt/AB1.EDI"_s, u"Verwerkt/AB1.MSG"_s, u"Verwerkt/AB1_1.EDI"_s,
                                    u"Verwerkt/Ab2.Edi"_s, u"Verwerkt/ab2.msg"_s, u"Verwerkt/oud.edi"_s}));
    EXPECT_EQ(Read(u"Verwerkt/AB1.EDI"_s), "eerder");
    EXPECT_EQ(Read(u"Verwerkt/AB1_1.EDI"_s), Acknowledgement(100001));
    EXPECT_EQ(BookedNotes(), (QStringList{u"100001"_s, u"100002"_s}));
}

TEST_F(MessagePassTest, TwoThousandFilesInOnePassAllEndProcessedWithTheirBookings)
{
    constexpr int kFiles = 2000;
    ASSERT_TRUE(QDir().mkpath(m_receive + u"Verwerkt"_s));
    Put(u"Verwerkt/oud.edi"_s, "oud");
    QStringList expectedFiles{u"Verwerkt/oud.edi"_s};
    QStringList expectedNotes;
    for (int i = 0; i < kFiles; ++i) {
        const QString name = u"aperak%1.edi"_s.arg(i, 5, 10, QLatin1Char('0'));
        Put(name, Acknowledgement(100000 + i));
        expectedFiles << u"Verwerkt/"_s + name;
        expectedNotes << QString::number(100000 + i);
    }
    expectedFiles.sort();

    RunPass();

    EXPECT_EQ(Files(), expectedFiles);
    EXPECT_EQ(BookedNotes(), expectedNotes);
    EXPECT_EQ(Read(u"Verwerkt/aperak01234.edi"_s), Acknowledgement(101234));
    EXPECT_EQ(Fields(u"APERAKR"_s, 14), QStringList(kFiles, u"J"_s)) << "every booking marked processed";
}

}  // namespace
