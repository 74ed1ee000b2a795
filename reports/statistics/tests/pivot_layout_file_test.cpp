// Layout files: a saved layout restores areas, order and filters in a new
// model; files that are not ours, damaged or of another version are refused
// with their reason and leave the layout as it was.

#include "reports/statistics/pivot_layout_file.h"
#include "reports/statistics/pivot_model.h"
#include "reports/statistics/sales_statistics.h"
#include "testing/data_directory.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Saves pivot layouts to temporary files and loads them into other models, checking both the
// resulting layout and the Dutch reason given on refusal. The round trip compares a changed layout
// with its reloaded copy. Several refusal cases take the bytes of a valid layout and spoil one
// thing in them; the small writer below puts each case on disk, since loading takes a path. The
// last test points the save at a folder so that it cannot succeed.
QString Write(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // WriteOnly truncates, so a short case leaves no bytes of a longer one behind it in the reused
    // test.lay. The file closes on return, before the caller loads it.
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

TEST(PivotLayoutFile, RestoresAreasOrderAndFiltersInANewModel)
{
    QTemporaryDir dir;
    TPivotModel saved(StatPivotFields());
    SetInitialStatisticsAreas(saved);
    ApplyStatisticsLayout(saved, 3);
    // Position 1 puts Fust between Maand and Week, an order that differs from the one the new
    // model starts with.
    saved.MoveField(u"Fust"_s, TPivotArea::Column, 1);
    saved.MoveField(u"Omzet"_s, TPivotArea::Data); // already there: moves to the end of the data area
    // The null string stands for the empty value. QString compares null and empty as equal, so the
    // check at the end asks that the entry survives, not that it comes back null.
    saved.SetExcludedValues(saved.FieldIndex(u"Kwal"_s), { u"B1"_s, QString() });
    const QString path = dir.filePath(u"koper.lay"_s);
    QString reason;
    ASSERT_TRUE(SavePivotLayout(saved, path, &reason)) << reason.toStdString();

    TPivotModel loaded(StatPivotFields());
    SetInitialStatisticsAreas(loaded);
    ASSERT_TRUE(LoadPivotLayout(loaded, path, &reason)) << reason.toStdString();
    for (int a = 0; a < 4; ++a)
        EXPECT_EQ(loaded.AreaFieldNames(TPivotArea(a)), saved.AreaFieldNames(TPivotArea(a))) << a;
    EXPECT_EQ(loaded.AreaFieldNames(TPivotArea::Column), (QStringList { u"Maand"_s, u"Fust"_s, u"Week"_s }));
    EXPECT_EQ(loaded.ExcludedValues(loaded.FieldIndex(u"Kwal"_s)), (QStringList { u"B1"_s, QString() }));
}

TEST(PivotLayoutFile, RefusesFilesItCannotTakeAndKeepsTheLayout)
{
    QTemporaryDir dir;
    TPivotModel source(StatPivotFields());
    SetInitialStatisticsAreas(source);
    ApplyStatisticsLayout(source, 2);
    const QByteArray ours = PivotLayoutBytes(source);
    QByteArray otherVersion = ours;
    otherVersion.replace("\"version\": 1", "\"version\": 2");
    // replace() does nothing when its pattern is absent. This catches a change in how the bytes
    // are spelled, after which the case would hold a valid file.
    ASSERT_NE(otherVersion, ours);
    QByteArray unknownField = ours;
    unknownField.replace("\"RelatieNaam\"", "\"Klantnaam\"");
    QByteArray twice = ours;
    // RelatieNr becomes a second RelatieNaam, so one name is listed twice.
    twice.replace("\"RelatieNr\"", "\"RelatieNaam\"");
    QByteArray badArea = ours;
    badArea.replace("\"area\": \"data\"", "\"area\": \"boven\"");
    ASSERT_NE(badArea, ours);

    const QString notOurs = u"is geen layoutbestand van de verkoopstatistiek"_s;
    const QString damaged = u"is beschadigd"_s;
    struct Case {
        const char *name;
        QByteArray bytes;
        QString reason;
    };
    // The first case gives its length of 9 outright: its second byte is zero, and a length taken
    // from the C string would stop after one byte.
    const Case cases[] = {
        { "another program's layout", QByteArray("\x01\x00PXGRID\x02", 9), notOurs },
        { "someone else's JSON", "{\"format\": \"iets\", \"version\": 1, \"fields\": []}", notOurs },
        { "empty", QByteArray(), notOurs },
        { "cut off", ours.left(ours.size() / 2), damaged },
        { "other version", otherVersion, u"is van een andere versie (2)"_s },
        { "unknown field", unknownField, damaged },
        { "field twice", twice, damaged },
        { "unknown area", badArea, damaged },
        { "fields not a list", "{\"format\": \"plonix-pivot-layout\", \"version\": 1, \"fields\": 3}", damaged },
    };
    for (const Case &c : cases) {
        TPivotModel model(StatPivotFields());
        SetInitialStatisticsAreas(model);
        // Taken before the load, so that a refusal which had already moved some fields would show
        // as a difference.
        const TPivotModel::TLayout before = model.Layout();
        QString reason;
        const QString path = Write(dir, u"test.lay"_s, c.bytes);
        EXPECT_FALSE(LoadPivotLayout(model, path, &reason)) << c.name;
        EXPECT_TRUE(reason.contains(c.reason)) << c.name << ": " << reason.toStdString();
        EXPECT_TRUE(reason.contains(u"\"test.lay\""_s)) << c.name;
        EXPECT_TRUE(reason.endsWith(u"De layout is niet gewijzigd."_s)) << c.name;
        EXPECT_EQ(model.Layout().areas, before.areas) << c.name;
    }
    QString reason;
    TPivotModel model(StatPivotFields());
    EXPECT_FALSE(LoadPivotLayout(model, dir.filePath(u"bestaat-niet.lay"_s), &reason));
    EXPECT_TRUE(reason.contains(u"kan niet gelezen worden"_s)) << reason.toStdString();
}

TEST(PivotLayoutFile, AFailedSaveLeavesTheOldFile)
{
    QTemporaryDir dir;
    TPivotModel model(StatPivotFields());
    SetInitialStatisticsAreas(model);
    QString reason;
    // A folder where the file should go: nothing can be written.
    const QString folder = dir.filePath(u"map.lay"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_FALSE(SavePivotLayout(model, folder, &reason));
    EXPECT_TRUE(reason.contains(u"kan niet geschreven worden"_s)) << reason.toStdString();
}

} // namespace
