#include "core/about_info.h"

#include "core/general/date_functions.h"
#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/tables/table_list.h"
#include "platform/os/system_info.h"

#include <QFile>
#include <QSysInfo>

namespace {

QString g_systemVersion = QStringLiteral("Systeem: Onbekende Versie");
QString g_systemPlatform = QStringLiteral("Platform: Onbekend");

// "ab=/Data/Foto" -> "AB=/Data/Foto": the key letter and "=" in capitals.
// The folder stays as it is: on this system "Foto" and "foto" are two
// folders, so a lower-cased path would name one that does not exist.
QString DirectoryKeyLine(const QString &line)
{
    return line.left(2).toUpper() + line.mid(2);
}

}  // namespace

void ShowWindowsVersionInfo()
{
    g_systemVersion = QStringLiteral("Systeem: Onbekende Versie");
    g_systemPlatform = QStringLiteral("Platform: Onbekend");
    const QString product = QSysInfo::prettyProductName();
    const QString kernel = QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion();
    if (product.isEmpty() && QSysInfo::kernelVersion().isEmpty()) {
        return;
    }
    g_systemVersion = QStringLiteral("Systeem: ") + product + QStringLiteral(" (Kernel ") + kernel + QLatin1Char(')');
    g_systemPlatform = QStringLiteral("Platform: ") + QSysInfo::kernelType() + QLatin1Char(' ') +
                       QSysInfo::currentCpuArchitecture();
    WindowsPlatformId = 2;
}

void SetSystemLines(const QString &version, const QString &platform)
{
    g_systemVersion = version;
    g_systemPlatform = platform;
}

QString SystemVersionLine() { return g_systemVersion; }
QString SystemPlatformLine() { return g_systemPlatform; }

QString AboutNoticeText()
{
    return QStringLiteral("Copyright ") + QString::number(QDate::currentDate().year());
}

TMemoryStatus ParseMemoryInfo(const QByteArray &text)
{
    TMemoryStatus status;
    const auto kilobytes = [](const QString &line) {
        return line.section(QLatin1Char(':'), 1).trimmed().section(QLatin1Char(' '), 0, 0).toLongLong() * 1024;
    };
    qint64 freeMemory = 0;
    bool haveAvailable = false;
    for (const QByteArray &bytes : text.split('\n')) {
        const QString line = QString::fromLatin1(bytes);
        if (line.startsWith(QLatin1String("MemTotal:"))) {
            status.total = kilobytes(line);
        } else if (line.startsWith(QLatin1String("MemAvailable:"))) {
            status.available = kilobytes(line);
            haveAvailable = true;
        } else if (line.startsWith(QLatin1String("MemFree:"))) {
            freeMemory = kilobytes(line);
        }
    }
    // Kernels before 3.14 have no MemAvailable line; free memory is the
    // nearest figure they give.
    if (!haveAvailable) {
        status.available = freeMemory;
    }
    return status;
}

TMemoryStatus ReadMemoryStatus()
{
    // A /proc file reports size 0, so QFile::atEnd() is true before the
    // first line: read it whole.
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return ParseMemoryInfo(file.readAll());
}

TAboutTexts CurrentAboutTexts()
{
    TAboutTexts texts;
    const TMemoryStatus memory = ReadMemoryStatus();
    texts.totalMemory = QStringLiteral("Totaal geheugen: ") + QString::number(memory.total) + QStringLiteral(" Bytes");
    texts.availableMemory =
        QStringLiteral("Beschikbaar geheugen: ") + QString::number(memory.available) + QStringLiteral(" Bytes");
    texts.productName = QStringLiteral("Productnaam: ") + ApplicationTitle;
    texts.version = QStringLiteral("Versie: ") + FileVersionText(QString(), QStringLiteral("%d.%d.%d.%d"));
    texts.station = QStringLiteral("Station: ") + QString::number(WorkstationNumber);
    texts.systemVersion = g_systemVersion;
    texts.systemPlatform = g_systemPlatform;
    texts.notice = AboutNoticeText();
    // The paths as they are: lower-cased they would name other folders here.
    texts.fileLines.append(QStringLiteral("Prg=") + plonix::os::ProgramFilePath());
    texts.fileLines.append(QStringLiteral("Def=") + DataDirectory);
    if (DirectoryKeys) {
        for (int i = 0; i < DirectoryKeys->Count(); ++i) {
            texts.fileLines.append(DirectoryKeyLine(DirectoryKeys->Get(i)));
        }
    }
    return texts;
}
