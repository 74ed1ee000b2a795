#include "core/text_search_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <algorithm>
#include <vector>

namespace {

constexpr qint64 kBlockSize = 1024;

// Capitals of a to z only: the letters the search folds; bytes above 127
// (accented letters in either code page) stay as they are.
void FoldAsciiLetters(QByteArray &bytes)
{
    for (char &c : bytes) {
        if (c >= 'a' && c <= 'z') {
            c = char(c - 'a' + 'A');
        }
    }
}

// One pattern followed through the blocks: the last length - 1 bytes of the
// blocks seen are kept so that an occurrence across a block boundary is found.
class TPatternScan {
public:
    explicit TPatternScan(QByteArray pattern)
        : m_pattern(std::move(pattern))
    {
    }

    // The offset of the first occurrence that ends in this block, or -1.
    qint64 Feed(const QByteArray &block, qint64 blockOffset)
    {
        const QByteArray window = m_tail + block;
        const qint64 windowOffset = blockOffset - m_tail.size();
        const qsizetype at = window.indexOf(m_pattern);
        const qsizetype keep = std::min<qsizetype>(m_pattern.size() - 1, window.size());
        m_tail = window.right(keep);
        return at >= 0 ? windowOffset + at : -1;
    }

private:
    QByteArray m_pattern;
    QByteArray m_tail;
};

} // namespace

qint64 FindTextInFile(const QString &text, const QString &fileName, bool caseSensitive,
    const TSearchProgress &progress)
{
    if (text.isEmpty()) {
        return -1;
    }
    std::vector<QByteArray> patterns;
    QStringEncoder encoder("windows-1252");
    QByteArray codePage = encoder.encode(text);
    if (!encoder.hasError()) {
        patterns.push_back(codePage);
    }
    const QByteArray utf8 = text.toUtf8();
    if (patterns.empty() || utf8 != patterns.front()) {
        patterns.push_back(utf8);
    }
    if (!caseSensitive) {
        for (QByteArray &pattern : patterns) {
            FoldAsciiLetters(pattern);
        }
    }
    std::vector<TPatternScan> scans;
    for (const QByteArray &pattern : patterns) {
        scans.emplace_back(pattern);
    }

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const qint64 size = file.size();
    qint64 position = 0;
    qint64 found = -1;
    while (found < 0) {
        QByteArray block = file.read(kBlockSize);
        if (block.isEmpty()) {
            break;
        }
        if (!caseSensitive) {
            FoldAsciiLetters(block);
        }
        for (TPatternScan &scan : scans) {
            const qint64 at = scan.Feed(block, position);
            if (at >= 0 && (found < 0 || at < found)) {
                found = at;
            }
        }
        position += block.size();
        if (progress) {
            progress(position, size);
        }
    }
    if (progress) {
        progress(0, size);
    }
    return found;
}

QStringList FolderFileNames(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
}

QString FileDateText(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        return QStringLiteral("...");
    }
    return info.lastModified().toString(QStringLiteral("dd-MM-yyyy hh:mm:ss"));
}
