#pragma once

// Unpacking ZIP archives that come from outside (code-list updates, mail
// attachments) so that nothing lands outside the target folder.
//
// Open checks every member before anything is written: a name that is
// empty, absolute, has a drive letter or colon, a control character or a
// ".." step, and a symbolic link, refuse the whole archive; so does a total
// above kMaxExtractedBytes. ExtractAll writes each member under a temporary
// name and renames it when it is whole, never more bytes than the member
// declares. Reasons are Dutch texts for the user.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

// True for an archive entry name that stays inside the target folder.
bool IsSafeArchiveEntryName(const QString &name);

class TZipExtractor {
public:
    // The most an archive may unpack to.
    static constexpr qint64 kMaxExtractedBytes = qint64(2) * 1024 * 1024 * 1024;

    // Opens and checks the archive; false with a Dutch reason when it cannot
    // be opened or holds an entry that is refused.
    bool Open(const QString &archivePath, QString &error);
    // Every entry into the folder (created when missing). False with the
    // reason at the first failure; files extracted before it stay.
    bool ExtractAll(const QString &targetFolder, QString &error) const;
    QStringList EntryNames() const;
    // Hears the bytes unpacked so far and the archive's total during
    // ExtractAll (a meter follows it); not called when empty.
    std::function<void(qint64 done, qint64 total)> progress;

private:
    struct Entry {
        QString name;
        qint64 size = 0;
        bool directory = false;
        std::uint64_t index = 0;
    };
    QString m_archive;
    std::vector<Entry> m_entries;
    qint64 m_total = 0;
};
