// The about window "Info" as the user sees it: the machine's real memory
// figures and the folders spelled as they are on disk.

#include "core/ui/about_window.h"

#include "core/about_info.h"
#include "core/lists.h"
#include "core/globals.h"
#include "core/tables/table_list.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

namespace {

QString S(const char *utf8) { return QString::fromUtf8(utf8); }

// The number in "Totaal geheugen: 123 Bytes".
qint64 FigureOf(const QLabel *label)
{
    const QRegularExpressionMatch match = QRegularExpression(S(": (\\d+) Bytes$")).match(label->text());
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

TEST(AboutWindowTest, ShowsTheMachinesMemoryAndThePathsAsTheyAre)
{
    const QString oldDirectory = DataDirectory;
    DataDirectory = S("/srv/Kweker/Data/");
    auto oldKeys = std::move(DirectoryKeys);
    DirectoryKeys = std::make_unique<TStrList>();
    DirectoryKeys->Add(S("f=/srv/Kweker/Foto's"));

    TInfoVen window;
    window.show();
    const qint64 total = FigureOf(window.lblTotMemory);
    const qint64 available = FigureOf(window.lblAvailMemory);
    EXPECT_GT(total, 0) << window.lblTotMemory->text().toStdString();
    EXPECT_GT(available, 0) << window.lblAvailMemory->text().toStdString();
    EXPECT_LE(available, total);
    const QStringList lines = window.mmBestandsLocLicenties->toPlainText().split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(S("Def=/srv/Kweker/Data/"))) << lines.join(S(" | ")).toStdString();
    EXPECT_TRUE(lines.contains(S("F=/srv/Kweker/Foto's"))) << lines.join(S(" | ")).toStdString();
    window.hide();

    DataDirectory = oldDirectory;
    DirectoryKeys = std::move(oldKeys);
}

TEST(AboutWindowTest, MemoryLinesOfTheKernelAreReadInBytes)
{
    const TMemoryStatus status = ParseMemoryInfo(QByteArrayLiteral("MemTotal:       16318480 kB\n"
                                                                   "MemFree:          512000 kB\n"
                                                                   "MemAvailable:    8159240 kB\n"));
    EXPECT_EQ(status.total, 16318480LL * 1024);
    EXPECT_EQ(status.available, 8159240LL * 1024);
    // An old kernel without MemAvailable: its free memory stands in.
    const TMemoryStatus old = ParseMemoryInfo(QByteArrayLiteral("MemTotal: 1000 kB\nMemFree: 300 kB\n"));
    EXPECT_EQ(old.available, 300LL * 1024);
}

} // namespace
