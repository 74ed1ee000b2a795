/*
 * Unpacks a zip archive into a folder in two passes, through libzip. Open goes through the entries
 * and refuses the whole archive when one has an unacceptable name, is a symbolic link or takes the
 * total size over the limit; it notes the name, size and index of each entry. ExtractAll opens the
 * archive again by its path and writes those entries, holding each to its noted size, so it needs
 * a successful Open before it. Both report failure by returning false with a message in error.
 */
#include "core/security/zip_extractor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include <zip.h>

#include <array>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

QString WithSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

}  // namespace

bool IsSafeArchiveEntryName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))) {
        return false;
    }
    // A drive letter ("C:x") or any colon: no name of a code list has one.
    if (name.contains(QLatin1Char(':'))) {
        return false;
    }
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            return false;
        }
    }
    QString normal = name;
    // Both kinds of slash count as separators: "a\..\b" gives the parts a, .. and b and is
    // refused, while "a..b" is a single part and passes.
    normal.replace(QLatin1Char('\\'), QLatin1Char('/'));
    for (const QString &part : normal.split(QLatin1Char('/'))) {
        if (part == QLatin1String("..")) {
            return false;
        }
    }
    return true;
}

bool TZipExtractor::Open(const QString &archivePath, QString &error)
{
    m_archive = archivePath;
    m_entries.clear();
    m_total = 0;
    const QString damaged = u"Het bestand %1 is aangetroffen, maar is beschadigd of geen geldig zip-bestand."_s.arg(archivePath);
    int code = 0;
    zip_t *zip = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (zip == nullptr) {
        error = damaged;
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip, zip_uint64_t(i), 0, &st) != 0 || (st.valid & ZIP_STAT_NAME) == 0) {
            zip_discard(zip);
            error = damaged;
            return false;
        }
        const QString name = QString::fromUtf8(st.name);
        if (!IsSafeArchiveEntryName(name)) {
            zip_discard(zip);
            error = u"Het bestand %1 bevat de naam \"%2\", die buiten de map zou uitpakken; het wordt niet uitgepakt."_s
                        .arg(archivePath, name);
            return false;
        }
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        // For entries made on Unix the upper 16 bits of the attributes hold the file mode. For
        // example, 0xA1FF0000 gives 0xA1FF, and masking with S_IFMT leaves 0xA000, which is
        // S_IFLNK.
        if (zip_file_get_external_attributes(zip, zip_uint64_t(i), 0, &opsys, &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK) {
            zip_discard(zip);
            error = u"Het bestand %1 bevat de koppeling \"%2\"; het wordt niet uitgepakt."_s.arg(archivePath, name);
            return false;
        }
        Entry entry;
        entry.name = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'));
        // Tested on the converted name, so "sub\" counts as a folder too.
        entry.directory = entry.name.endsWith(QLatin1Char('/'));
        // An entry without a stated size counts as 0 bytes; ExtractAll then refuses it as soon as
        // it yields data.
        entry.size = (st.valid & ZIP_STAT_SIZE) != 0 ? qint64(st.size) : 0;
        entry.index = zip_uint64_t(i);
        // A size beyond the qint64 range turns negative in the cast and is caught first. Both
        // terms of the sum are within the limit by the time it is formed.
        if (entry.size < 0 || entry.size > kMaxExtractedBytes || m_total + entry.size > kMaxExtractedBytes) {
            zip_discard(zip);
            error = u"Het bestand %1 zou meer dan %2 MB uitpakken; het wordt niet uitgepakt."_s
                        .arg(archivePath)
                        .arg(kMaxExtractedBytes / (1024 * 1024));
            return false;
        }
        m_total += entry.size;
        m_entries.push_back(entry);
    }
    zip_discard(zip);
    return true;
}

QStringList TZipExtractor::EntryNames() const
{
    QStringList names;
    for (const Entry &entry : m_entries) {
        names.append(entry.name);
    }
    return names;
}

bool TZipExtractor::ExtractAll(const QString &targetFolder, QString &error) const
{
    // Paths are made below by plain joining, so the slash must be there.
    const QString target = WithSlash(targetFolder);
    if (!QDir().mkpath(target)) {
        error = u"De map %1 kan niet aangemaakt worden."_s.arg(target);
        return false;
    }
    // Asked after mkpath, because the folder must exist for its volume to be found. When the free
    // space is not known, the check is passed over.
    const QStorageInfo storage(target);
    if (storage.isValid() && storage.bytesAvailable() >= 0 && m_total > storage.bytesAvailable()) {
        error = u"Er is niet genoeg schijfruimte in %1 om %2 uit te pakken."_s.arg(target, m_archive);
        return false;
    }
    int code = 0;
    zip_t *zip = zip_open(QFile::encodeName(m_archive).constData(), ZIP_RDONLY, &code);
    if (zip == nullptr) {
        error = u"Het bestand %1 is aangetroffen, maar is beschadigd of geen geldig zip-bestand."_s.arg(m_archive);
        return false;
    }
    // Closes the archive, so zip may not be used after it. The text is built before the call,
    // which is why zip_strerror(zip) can still be read for it.
    const auto fail = [&](const QString &text) {
        zip_discard(zip);
        error = text;
        return false;
    };
    qint64 unpacked = 0;
    if (progress)
        progress(0, m_total);
    for (const Entry &entry : m_entries) {
        const QString path = target + entry.name;
        if (entry.directory) {
            if (!QDir().mkpath(path)) {
                return fail(u"De map %1 kan niet aangemaakt worden."_s.arg(path));
            }
            continue;
        }
        // The archive need not list a folder before the files in it, or at all.
        QDir().mkpath(QFileInfo(path).path());
        zip_file_t *file = zip_fopen_index(zip, entry.index, 0);
        if (file == nullptr) {
            return fail(u"%1 in %2 kan niet gelezen worden: %3"_s.arg(entry.name, m_archive, QString::fromUtf8(zip_strerror(zip))));
        }
        // Written under a temporary name and renamed when it is whole.
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly)) {
            zip_fclose(file);
            return fail(u"Het bestand %1 kan niet geschreven worden: %2"_s.arg(path, out.errorString()));
        }
        std::array<char, 64 * 1024> buffer{};
        qint64 written = 0;
        bool ok = true;
        QString reason;
        for (;;) {
            const zip_int64_t read = zip_fread(file, buffer.data(), buffer.size());
            if (read < 0) {
                ok = false;
                reason = QString::fromUtf8(zip_file_strerror(file));
                break;
            }
            if (read == 0) {
                break;
            }
            // Counted before the test, so the chunk that passes the stated size is not written.
            // With a size of 100 and reads of 80 and 30, written becomes 110 and the loop stops
            // after 80 bytes have gone to out.
            written += read;
            // Never more than the entry says it holds.
            if (written > entry.size || out.write(buffer.data(), read) != read) {
                ok = false;
                reason = written > entry.size ? u"meer gegevens dan aangegeven"_s : out.errorString();
                break;
            }
            if (progress)
                progress(unpacked + written, m_total);
        }
        unpacked += written;
        zip_fclose(file);
        // An entry that is too short ends the loop normally, with a read of 0, so it is found only
        // here.
        if (ok && written != entry.size) {
            ok = false;
            reason = u"minder gegevens dan aangegeven"_s;
        }
        if (!ok) {
            // Drops the temporary file, so a file that already stood at path keeps its content.
            // Entries committed earlier in the run stay in the target folder.
            out.cancelWriting();
            return fail(u"%1 in %2 is beschadigd (%3); het is niet uitgepakt."_s.arg(entry.name, m_archive, reason));
        }
        if (!out.commit()) {
            return fail(u"Het bestand %1 kan niet geschreven worden: %2"_s.arg(path, out.errorString()));
        }
    }
    zip_discard(zip);
    return true;
}

