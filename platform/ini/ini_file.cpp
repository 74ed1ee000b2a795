/*
 * Keeps an INI text as a list of classified lines and edits that list in place, so lines that no
 * call touches go back out as they came in. Load turns the bytes into text, Parse tags each row as
 * section, key or other, and FindSection and FindKey look names up in that list for the reads and
 * writes. Edits only set m_modified; UpdateFile joins the lines again and replaces the file. A
 * failed load is remembered in m_loadStatus and blocks a later write. The free functions at the
 * end do one such round per call.
 */
#include "platform/ini/ini_file.h"

#include "platform/os/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QtDebug>

namespace plonix::ini {

namespace {

// Goes from certain to loose: a byte order mark settles the encoding, then strict UTF-8 is tried,
// then the single-byte sets. UTF-8 must come before Windows-1252, which would turn the two bytes
// C3 A9 of an "é" into two characters.
QString DecodeTolerantly(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder decoder(QStringDecoder::Utf16LE);
        return decoder(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(QStringDecoder::Utf16BE);
        return decoder(bytes.mid(2));
    }
    // Stateless makes a sequence cut off at the end of the data count as an error instead of being
    // held back for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder does its work when its result is converted to a QString. With auto here,
    // hasError would be asked before anything was decoded.
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder windows("windows-1252");
    if (windows.isValid())
        return windows(bytes);
    // Reached when Qt offers no windows-1252 decoder. Latin-1 differs in the bytes 80 to 9F: 80
    // then becomes a control character instead of "€".
    return QString::fromLatin1(bytes);
}

// The value as the Windows profile functions hand it out.
QString CleanValue(const QString &raw)
{
    QString value = raw.trimmed();
    // A pair needs two characters, so a value that is one lone quote stays. Nothing is trimmed
    // after the quotes are gone: blanks inside them belong to the value.
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            value = value.mid(1, value.size() - 2);
    }
    return value;
}

bool SameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString OneLine(QString text)
{
    // The pair goes first, so that CR LF becomes one blank and not two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

}  // namespace

// Takes the text apart in a fixed order: blanks, sign, base prefix, digits. The sign comes before
// the prefix, so "-$10" is -16.
int IniTextToInt(const QString &text, int defaultValue)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return defaultValue;
    bool negative = false;
    if (t.front() == QLatin1Char('-') || t.front() == QLatin1Char('+')) {
        negative = t.front() == QLatin1Char('-');
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(QLatin1Char('$'))) {
        base = 16;
        // The size test leaves a bare "0x" to the decimal branch, where the "x" is refused and the
        // default returned.
        t.remove(0, 1);
    } else if (t.size() > 2 && t.front() == QLatin1Char('0')
               && (t.at(1) == QLatin1Char('x') || t.at(1) == QLatin1Char('X'))) {
        base = 16;
        t.remove(0, 2);
    }
    // A sign or "$" with nothing behind it ends here.
    if (t.isEmpty())
        return defaultValue;
    // toULongLong is more lenient than this format: it would accept a second sign, blanks, or "0x"
    // after "$". Checking each character first keeps "+-5" and "$0x10" out.
    for (const QChar c : t) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const bool hex = (c >= QLatin1Char('a') && c <= QLatin1Char('f')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (!digit && !(base == 16 && hex))
            return defaultValue;
    }
    bool ok = false;
    const qulonglong magnitude = t.toULongLong(&ok, base);
    if (!ok)
        return defaultValue;
    if (base == 16) {
        if (magnitude > 0xFFFFFFFFull)
            return defaultValue;
        const qint32 value = qint32(quint32(magnitude));  // "$FFFFFFFF" is -1, as in Delphi
        return negative ? -value : value;
    }
    // The negative range reaches one further than the positive: "-2147483648" is a valid int,
    // "2147483648" gives the default.
    if (negative ? magnitude > 2147483648ull : magnitude > 2147483647ull)
        return defaultValue;
    // Negated in 64 bits, because 2147483648 itself does not fit in an int.
    return negative ? int(-qint64(magnitude)) : int(magnitude);
}

IniFile::IniFile() = default;

// A blank name stays empty instead of being resolved to a path; Load and UpdateFile take an empty
// name to mean that there is no file.
IniFile::IniFile(const QString &fileName)
    : m_fileName(fileName.trimmed().isEmpty() ? QString() : os::ResolvePath(fileName))
{
    Reload();
}

// A destructor cannot return a status, so a failure is only logged. Objects without a file name
// are skipped, as UpdateFile would fail for them each time.
IniFile::~IniFile()
{
    if (m_modified && !m_fileName.isEmpty()) {
        const IniStatus status = UpdateFile();
        if (!status.IsOk())
            qWarning().noquote() << status.Message();
    }
}

IniFile::IniFile(IniFile &&other) noexcept
    : m_fileName(std::move(other.m_fileName)),
      m_loadStatus(std::move(other.m_loadStatus)),
      m_lines(std::move(other.m_lines)),
      m_crlf(other.m_crlf),
      m_modified(other.m_modified)
{
    // The changes now belong to this object. Without this the destructor of the emptied one could
    // still try to write.
    other.m_modified = false;
}

IniFile &IniFile::operator=(IniFile &&other) noexcept
{
    if (this != &other) {
        m_fileName = std::move(other.m_fileName);
        m_loadStatus = std::move(other.m_loadStatus);
        m_lines = std::move(other.m_lines);
        m_crlf = other.m_crlf;
        m_modified = other.m_modified;
        other.m_modified = false;
    }
    return *this;
}

IniStatus IniFile::Reload()
{
    m_loadStatus = Load();
    return m_loadStatus;
}

IniStatus IniFile::Load()
{
    // Reset before the first return, so a missing or unreadable file leaves an empty, unmodified
    // object. This is also how Reload drops unwritten changes.
    m_lines.clear();
    m_crlf = true;
    m_modified = false;
    if (m_fileName.isEmpty())
        return IniStatus::Ok();
    QFile file(m_fileName);
    if (!file.exists())
        return IniStatus::Ok();
    // A directory passes the exists test above, so it is reported as unreadable here and not taken
    // for a missing file.
    if (QFileInfo(m_fileName).isDir() || !file.open(QIODevice::ReadOnly))
        return IniStatus::Failed(
            QStringLiteral("Het instellingenbestand '%1' kan niet worden gelezen.").arg(m_fileName));
    const QByteArray bytes = file.readAll();
    // readAll has no way to report an error and may return only part of the data, so the error
    // state is asked separately.
    if (file.error() != QFileDevice::NoError)
        return IniStatus::Failed(
            QStringLiteral("Het instellingenbestand '%1' kan niet worden gelezen: %2").arg(m_fileName, file.errorString()));
    const QString text = DecodeTolerantly(bytes);
    // One CR LF anywhere is enough to choose CR LF for the whole file; a text without line ends
    // gets it too.
    m_crlf = text.contains(QLatin1String("\r\n")) || !text.contains(QLatin1Char('\n'));
    Parse(text);
    return IniStatus::Ok();
}

// Fills m_lines with one entry per row, including rows it makes nothing of, because ToText
// rebuilds the file from these entries alone. An empty text gives no lines.
void IniFile::Parse(const QString &text)
{
    m_lines.clear();
    QStringList rows = text.split(QLatin1Char('\n'));
    if (!rows.isEmpty() && rows.back().isEmpty())
        rows.removeLast();  // the line end of the last line
    bool inSection = false;
    for (QString row : rows) {
        if (row.endsWith(QLatin1Char('\r')))
            row.chop(1);
        Line line;
        line.text = row;
        const QString t = row.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'))) {
            // blank line or comment
        } else if (t.startsWith(QLatin1Char('['))) {
            // The last bracket closes the name: "[[Nested]]" is the section "[Nested]", and "[]"
            // is a section with an empty name. Without a closing bracket the row stays Other and
            // the section before it goes on.
            const qsizetype close = t.lastIndexOf(QLatin1Char(']'));
            if (close > 0) {
                line.kind = Line::Kind::Section;
                line.name = t.mid(1, close - 1).trimmed();
                inSection = true;
            }
        } else if (inSection) {
            const qsizetype equals = t.indexOf(QLatin1Char('='));
            // Position 0 would mean a line such as "=no name", which has no key.
            if (equals > 0) {
                const QString name = t.left(equals).trimmed();
                if (!name.isEmpty()) {
                    line.kind = Line::Kind::Key;
                    line.name = name;
                }
            }
        }
        m_lines.push_back(std::move(line));
    }
}

qsizetype IniFile::FindSection(const QString &section) const
{
    const QString wanted = section.trimmed();
    for (qsizetype i = 0; i < qsizetype(m_lines.size()); ++i) {
        if (m_lines[i].kind == Line::Kind::Section && SameName(m_lines[i].name, wanted))
            return i;
    }
    return -1;
}

// Comments and blank lines above the next header still count as part of this section.
qsizetype IniFile::SectionEnd(qsizetype header) const
{
    qsizetype i = header + 1;
    while (i < qsizetype(m_lines.size()) && m_lines[i].kind != Line::Kind::Section)
        ++i;
    return i;
}

qsizetype IniFile::FindKey(qsizetype header, const QString &key) const
{
    // Accepting -1 lets callers pass the result of FindSection straight in.
    if (header < 0)
        return -1;
    const QString wanted = key.trimmed();
    const qsizetype end = SectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        if (m_lines[i].kind == Line::Kind::Key && SameName(m_lines[i].name, wanted))
            return i;
    }
    return -1;
}

QString IniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const qsizetype line = FindKey(FindSection(section), key);
    if (line < 0)
        return defaultValue;
    const QString &text = m_lines[line].text;
    // Cuts at the first "=", so "Equals=a=b" gives "a=b". A key with nothing behind it gives an
    // empty string, not the default.
    return CleanValue(text.mid(text.indexOf(QLatin1Char('=')) + 1));
}

int IniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    // The empty default makes a missing key and an empty value end alike: IniTextToInt returns
    // defaultValue for both.
    return IniTextToInt(ReadString(section, key, QString()), defaultValue);
}

bool IniFile::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    // The default travels as 1 or 0, so text that is no number, such as "true", also yields it.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

// Changes the first matching key, or adds the key, and its section if needed. A blank key name
// does nothing and leaves m_modified alone.
void IniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    const QString sectionName = OneLine(section).trimmed();
    const QString keyName = OneLine(key).trimmed();
    if (keyName.isEmpty())
        return;
    const QString newValue = OneLine(value);
    m_modified = true;
    qsizetype header = FindSection(sectionName);
    if (header < 0) {
        // One blank line sets the new section apart, unless the list is empty or already ends in a
        // blank line.
        if (!m_lines.empty() && !m_lines.back().text.trimmed().isEmpty())
            m_lines.push_back(Line());
        Line head;
        head.kind = Line::Kind::Section;
        head.name = sectionName;
        head.text = QLatin1Char('[') + sectionName + QLatin1Char(']');
        m_lines.push_back(head);
        header = qsizetype(m_lines.size()) - 1;
    }
    const qsizetype existing = FindKey(header, keyName);
    if (existing >= 0) {
        Line &line = m_lines[existing];
        // The spelling of the name in the file is kept, but blanks around "=" go: writing "LEFT"
        // over "Left = 10" gives "Left=15".
        line.text = line.name + QLatin1Char('=') + newValue;
        return;
    }
    // Starts right under the header for a section without keys. Otherwise it moves behind the last
    // key, so comments and blank lines that close the section stay below the new key.
    qsizetype insertAt = header + 1;
    const qsizetype end = SectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        if (m_lines[i].kind == Line::Kind::Key)
            insertAt = i + 1;
    }
    Line line;
    line.kind = Line::Kind::Key;
    line.name = keyName;
    line.text = keyName + QLatin1Char('=') + newValue;
    m_lines.insert(m_lines.begin() + insertAt, line);
}

void IniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList IniFile::ReadSection(const QString &section) const
{
    QStringList keys;
    const qsizetype header = FindSection(section);
    if (header < 0)
        return keys;
    const qsizetype end = SectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        if (m_lines[i].kind == Line::Kind::Key && !keys.contains(m_lines[i].name, Qt::CaseInsensitive))
            keys << m_lines[i].name;
    }
    return keys;
}

QStringList IniFile::ReadSections() const
{
    QStringList sections;
    for (const Line &line : m_lines) {
        if (line.kind == Line::Kind::Section && !sections.contains(line.name, Qt::CaseInsensitive))
            sections << line.name;
    }
    return sections;
}

QStringList IniFile::ReadSectionValues(const QString &section) const
{
    QStringList values;
    // Looking each name up again gives the value of its first occurrence, in step with ReadString.
    for (const QString &key : ReadSection(section))
        values << key + QLatin1Char('=') + ReadString(section, key, QString());
    return values;
}

bool IniFile::SectionExists(const QString &section) const
{
    return FindSection(section) >= 0;
}

bool IniFile::ValueExists(const QString &section, const QString &key) const
{
    return FindKey(FindSection(section), key) >= 0;
}

void IniFile::EraseSection(const QString &section)
{
    // Searches again after each removal, because erasing shifts the indexes and a later section of
    // the same name then becomes the first.
    for (qsizetype header = FindSection(section); header >= 0; header = FindSection(section)) {
        m_lines.erase(m_lines.begin() + header, m_lines.begin() + SectionEnd(header));
        m_modified = true;
    }
}

// Removes one line, the first match. With "Station=3" and "Station=99" in a section, 99 is what
// counts afterwards.
void IniFile::DeleteKey(const QString &section, const QString &key)
{
    const qsizetype line = FindKey(FindSection(section), key);
    if (line >= 0) {
        m_lines.erase(m_lines.begin() + line);
        m_modified = true;
    }
}

QString IniFile::ToText() const
{
    const QLatin1String end = m_crlf ? QLatin1String("\r\n") : QLatin1String("\n");
    QString text;
    for (const Line &line : m_lines)
        text += line.text + end;
    return text;
}

void IniFile::SetText(const QString &text)
{
    m_crlf = text.contains(QLatin1String("\r\n")) || !text.contains(QLatin1Char('\n'));
    Parse(text);
    // The new text stands for the whole contents, so an earlier failed load no longer blocks
    // UpdateFile.
    m_loadStatus = IniStatus::Ok();
    m_modified = true;
}

// The checks run in order: a missing name fails even when nothing changed, and an unmodified
// object is Ok even when its load failed.
IniStatus IniFile::UpdateFile()
{
    if (m_fileName.isEmpty())
        return IniStatus::Failed(QStringLiteral("Er is geen instellingenbestand opgegeven."));
    if (!m_modified)
        return IniStatus::Ok();
    // What could not be read must not be replaced by what little we have.
    if (!m_loadStatus.IsOk())
        return IniStatus::Failed(m_loadStatus.Message() + QStringLiteral(" Het wordt daarom niet overschreven."));
    // The file may have been created in another spelling since it was read.
    const QString target = os::ResolvePath(m_fileName);
    const QString folder = QFileInfo(target).absolutePath();
    if (!QFileInfo(folder).isDir())
        return IniStatus::Failed(
            QStringLiteral("De map '%1' van het instellingenbestand bestaat niet.").arg(folder));
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return IniStatus::Failed(QStringLiteral("Het instellingenbestand '%1' kan niet worden geschreven: %2")
                                     .arg(target, file.errorString()));
    const QByteArray bytes = ToText().toUtf8();
    // Nothing replaces the old file until commit; when the write falls short, the QSaveFile
    // discards its temporary file on destruction.
    if (file.write(bytes) != bytes.size() || !file.commit())
        return IniStatus::Failed(QStringLiteral("Het instellingenbestand '%1' kan niet worden geschreven: %2")
                                     .arg(target, file.errorString()));
    m_fileName = target;
    // Cleared only after the commit, so after a failure the changes are still pending for another
    // call or for the destructor.
    m_modified = false;
    return IniStatus::Ok();
}

QString ReadIniString(const QString &fileName, const QString &section, const QString &key,
                      const QString &defaultValue)
{
    return IniFile(fileName).ReadString(section, key, defaultValue);
}

int ReadIniInteger(const QString &fileName, const QString &section, const QString &key, int defaultValue)
{
    return IniFile(fileName).ReadInteger(section, key, defaultValue);
}

bool ReadIniBool(const QString &fileName, const QString &section, const QString &key, bool defaultValue)
{
    return IniFile(fileName).ReadBool(section, key, defaultValue);
}

IniStatus WriteIniString(const QString &fileName, const QString &section, const QString &key, const QString &value)
{
    IniFile file(fileName);
    // Leaves before anything is changed, so the destructor has nothing to write either.
    if (!file.LoadStatus().IsOk())
        return file.LoadStatus();
    file.WriteString(section, key, value);
    return file.UpdateFile();
}

IniStatus WriteIniInteger(const QString &fileName, const QString &section, const QString &key, int value)
{
    return WriteIniString(fileName, section, key, QString::number(value));
}

IniStatus WriteIniBool(const QString &fileName, const QString &section, const QString &key, bool value)
{
    return WriteIniString(fileName, section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

}  // namespace plonix::ini
