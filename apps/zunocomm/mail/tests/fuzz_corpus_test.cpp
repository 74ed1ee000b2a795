// The fuzz targets' seed corpora and the findings kept from them, replayed
// through the targets' own checks on every test run: what was found once
// stays fixed, and the seeds show the checks pass on ordinary mail.

#include "apps/zunocomm/mail/fuzz/fuzz_checks.h"
#include "testing/build_paths.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

struct TCorpus {
    const char *folder;
    QString (*check)(const QByteArray &);
    bool required;  // a seed corpus must hold inputs; a findings folder may be absent
};

}  // namespace

TEST(ZunoCommMailFuzzCorpusTest, EveryKeptInputPassesItsTargetsChecks)
{
    const TCorpus corpora[] = {
        {"corpus_mime", zunocomm_fuzz::MimeDecoderFinding, true},
        {"crashes_mime", zunocomm_fuzz::MimeDecoderFinding, false},
        {"corpus_lines", zunocomm_fuzz::LineStreamFinding, true},
        {"crashes_lines", zunocomm_fuzz::LineStreamFinding, false},
    };
    int replayed = 0;
    for (const TCorpus &corpus : corpora) {
        const QDir folder(plonix::testing::SourcePath(QStringLiteral("apps/zunocomm/mail/fuzz/")) +
                          QLatin1String(corpus.folder));
        const QStringList names = folder.entryList(QDir::Files, QDir::Name);
        if (corpus.required)
            EXPECT_FALSE(names.isEmpty()) << corpus.folder;
        for (const QString &name : names) {
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
            EXPECT_EQ(corpus.check(file.readAll()).toStdString(), std::string())
                << corpus.folder << "/" << name.toStdString();
            ++replayed;
        }
    }
    EXPECT_GE(replayed, 11);
}
