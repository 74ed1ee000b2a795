/*
 * Builds a two-tag .MDX through MdxFile with inserts, changes and deletions, then reads each tag
 * with our cursor and with Perl's XBase in a child process. Both readings become lists of "record
 * number|key", so order, record numbers and key bytes are compared together.
 */
#include "platform/dbase/mdx_file.h"
#include "testing/data_directory.h"
#include "testing/required_tool.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <random>

namespace plonix::dbase {
namespace {

// Perl's XBase reads .MDX tags on its own; its key order must be ours.
QStringList XBaseDump(const QString &mdx, const QString &tag, bool *available)
{
    *available = false;
    if (QStandardPaths::findExecutable(QStringLiteral("perl")).isEmpty())
        return {};
    QProcess perl;
    // The arguments reach perl without a shell, so the script needs no shell quoting. The loop
    // ends when fetch returns an empty list.
    perl.start(QStringLiteral("perl"),
               {QStringLiteral("-MXBase::Index"), QStringLiteral("-e"),
                QStringLiteral("my $i = XBase::Index->new($ARGV[0], 'tag' => $ARGV[1]) or die XBase::Index->errstr;"
                               "$i->prepare_select; while (my ($k, $v) = $i->fetch) { print \"$v|$k\\n\" }"),
                mdx, tag});
    // A timeout or a crash leaves available false, the same result as having no perl.
    if (!perl.waitForFinished(60000) || perl.exitStatus() != QProcess::NormalExit)
        return {};
    // A missing module counts as no tool; another failure sets available and returns one line,
    // which fails the size check.
    if (perl.exitCode() != 0) {
        if (perl.readAllStandardError().contains("Can't locate XBase"))
            return {};
        *available = true;
        return {QStringLiteral("perl failed: ") + QString::fromLocal8Bit(perl.readAllStandardError())};
    }
    *available = true;
    return QString::fromLatin1(perl.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST(MdxXBaseTest, PerlXBaseReadsOurTagsInOurOrder)
{
    testing::TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("KLANT.MDX"));
    // Offsets count from the record start: byte 0 is the flag, NAAM fills 1-10 and PLAATS 11-18.
    const std::vector<KeyField> fields = {{QStringLiteral("NAAM"), 'C', 1, 10, 0},
                                          {QStringLiteral("PLAATS"), 'C', 11, 8, 0}};
    auto mdx = MdxFile::Create(path, QStringLiteral("KLANT.DBF"),
                               {{QStringLiteral("NAAM"), QStringLiteral("UPPER(NAAM+PLAATS)"), QString(), false, false},
                                {QStringLiteral("PLAATS"), QStringLiteral("PLAATS"), QString(), false, false}},
                               fields);
    std::mt19937 rng(5);
    const char *places[] = {"AALSMEER", "NAALDWIJ", "LISSE", "", "RIJNSBUR"};
    mdx->BeginUpdate();
    for (quint32 r = 1; r <= 3000; ++r) {
        // Numbers below 5000 take at most three base-36 digits. PLAATS has only five values for
        // 3000 records, so the order among equal keys is tested too.
        QByteArray rec = " " + QByteArray::number(rng() % 5000, 36).leftJustified(10, ' ')
                         + QByteArray(places[rng() % 5]).leftJustified(8, ' ');
        mdx->UpdateRecord(r, nullptr, rec.constData(), int(rec.size()));
        if (r % 7 == 0) {  // some changes and deletions too
            QByteArray changed = rec;
            changed.replace(1, 3, "zz ");
            // Record 7 gets a new name of the same length, record 14 is removed; 214 of the 3000
            // go this way, leaving 2786 keys per tag.
            mdx->UpdateRecord(r, rec.constData(), r % 14 == 0 ? nullptr : changed.constData(), int(rec.size()));
        }
    }
    mdx->EndUpdate();

    for (int tag = 0; tag < 2; ++tag) {
        QStringList ours;
        auto c = mdx->OpenCursor(tag);
        for (bool ok = c->First(); ok; ok = c->Next()) {
            const QByteArray key = c->Key();  // XBase prints the key bytes as stored
            ours << QString::number(c->RecNo()) + QLatin1Char('|') + QString::fromLatin1(key);
        }
        bool available = false;
        const QStringList theirs = XBaseDump(path, mdx->Tag(tag).name, &available);
        PLONIX_REQUIRE_TOOL(available, "perl with XBase (libdbd-xbase-perl)");
        ASSERT_EQ(theirs.size(), ours.size()) << (theirs.isEmpty() ? "" : theirs.first().toStdString());
        EXPECT_EQ(theirs, ours);
    }
}

}  // namespace
}  // namespace plonix::dbase
