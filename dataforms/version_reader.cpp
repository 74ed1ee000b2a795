#include "dataforms/version_reader.h"

#include "core/data_version_update.h"
#include "dataforms/translator.h"
#include "platform/os/system_info.h"

namespace {

QString ConversionErrorText(const QString &part)
{
    return QStringLiteral("'%1' is geen geldig geheel getal").arg(part);
}

int ToInteger(const QString &part)
{
    bool ok = false;
    const int value = part.trimmed().toInt(&ok);
    if (!ok)
        throw EVersionError(ConversionErrorText(part).toStdString());
    return value;
}

// Walks the text as the framework always has, only to say what is wrong
// with a text that the core's parser refused.
[[noreturn]] void RaiseParseError(const QString &text)
{
    QString rest = text;
    for (int i = 0; i < 3; ++i) {
        const qsizetype point = rest.indexOf(QLatin1Char('.'));
        if (point < 0) {
            const QString format =
                TranslateText(QStringLiteral("TVERSION"), QStringLiteral("S_INVALIDVERSIONSTRING"),
                              QStringLiteral("Invalid version string: %s"));
            QString message = format;
            message.replace(QLatin1String("%s"), rest);
            throw EVersionError(message.toStdString());
        }
        ToInteger(rest.left(point));
        rest = rest.mid(point + 1);
    }
    ToInteger(rest);
    // Every part converts, but the core refuses the text (a sign or a
    // negative number): no version the programs ever wrote.
    throw EVersionError(ConversionErrorText(text).toStdString());
}

}  // namespace

TVersion::TVersion(const QString &fileName)
{
    const std::optional<plonix::os::FileVersion> version = plonix::os::ReadFileVersion(fileName);
    if (version) {
        m_hasInformation = true;
        m_versionText =
            QStringLiteral("%1.%2.%3.%4").arg(version->major).arg(version->minor).arg(version->release).arg(version->build);
    }
}

QString TVersion::GetItem(int index) const
{
    if (!m_hasInformation)
        return QString();
    switch (index) {
    case FileVersion:
    case ProductVersion:
        return m_versionText;
    default:
        return QString();
    }
}

void TVersion::ParseVersion(const QString &text, int &major, int &minor, int &release, int &build)
{
    const std::optional<std::array<int, 4>> parts = ::ParseVersion(text);
    if (!parts)
        RaiseParseError(text);
    major = (*parts)[0];
    minor = (*parts)[1];
    release = (*parts)[2];
    build = (*parts)[3];
}

int TVersion::CompareVersions(const QString &first, const QString &second)
{
    const std::optional<int> order = ::CompareVersions(first, second);
    if (order)
        return *order;
    int a = 0, b = 0, c = 0, d = 0;
    ParseVersion(first, a, b, c, d);
    ParseVersion(second, a, b, c, d);
    return 0;  // not reached: one of the two raised
}
