#pragma once

// Windows-style INI files, as the programs' settings files, rights files and
// hand-over files use them.
//
// Reading follows the Windows profile functions: section and key names are
// compared without regard to case; names and values are trimmed of blanks;
// a value enclosed in a pair of double or single quotes loses them; the
// first section of a name and the first key of a name in it count. Lines
// that begin with ";" or "#", blank lines and lines that are neither a
// section header nor "key=value" are kept as they stand and never crash the
// reader. Integers and booleans follow the Delphi INI class: ReadInteger
// takes decimal, "0x" and "$" hexadecimal (otherwise the default),
// ReadBool is ReadInteger <> 0, WriteBool writes "1" or "0".
//
// Writing changes only the lines concerned: order of sections and keys,
// comments and unknown lines stay. A new key goes after the last key of its
// section, a new section at the end. UpdateFile writes the whole file to a
// temporary name beside it and renames it over the old one, so a reader
// never sees a half-written file. A file written here is UTF-8 (no byte
// order mark) with the line ends it had (CR LF for a new file); reading
// takes UTF-8, UTF-16 with a byte order mark, and anything else as
// Windows-1252, as files copied from Windows installations are.
//
// A missing file reads as empty. The file name goes through the path rule,
// so "PlonixKweker.INI" finds "plonixkweker.ini".
//
// An IniFile keeps the file in memory from its construction (or Reload):
// changes by other programs after that are not seen. Writes stay in memory
// until UpdateFile; the destructor writes what is still unwritten and warns
// when that fails, so call UpdateFile to learn of a failure. One thread at a
// time.

#include "platform/os/os_status.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace plonix::ini {

using IniStatus = plonix::os::OsStatus;

class IniFile {
public:
    // An INI text in memory, without a file; UpdateFile fails.
    IniFile();
    // Reads `fileName`; LoadStatus says whether an existing file could not
    // be read (a missing one is no failure). An empty name is the same as
    // no file.
    explicit IniFile(const QString &fileName);
    ~IniFile();
    IniFile(IniFile &&other) noexcept;
    IniFile &operator=(IniFile &&other) noexcept;
    IniFile(const IniFile &) = delete;
    IniFile &operator=(const IniFile &) = delete;

    // The file as found on disk (or as it will be created).
    const QString &FileName() const { return m_fileName; }
    const IniStatus &LoadStatus() const { return m_loadStatus; }
    // Reads the file again, dropping unwritten changes. While an existing
    // file could not be read, UpdateFile refuses to overwrite it.
    IniStatus Reload();

    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) const;

    // Line breaks in a value become blanks: a value is one line.
    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);

    // The key names of a section in file order (each name once).
    QStringList ReadSection(const QString &section) const;
    // The section names in file order (each name once).
    QStringList ReadSections() const;
    // "key=value" per key of the section, the value read as ReadString does.
    QStringList ReadSectionValues(const QString &section) const;
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    // Removes every section of the name with its lines.
    void EraseSection(const QString &section);
    void DeleteKey(const QString &section, const QString &key);

    bool IsModified() const { return m_modified; }
    // Writes the file (temporary name, then rename); Ok without writing when
    // nothing changed.
    IniStatus UpdateFile();

    // The whole text, lines ended by the file's line end.
    QString ToText() const;
    // Replaces the contents with an INI text (marks the object modified).
    void SetText(const QString &text);

private:
    struct Line {
        enum class Kind { Other, Section, Key };
        Kind kind = Kind::Other;
        QString text;  // the line as it stands in the file
        QString name;  // trimmed section or key name
    };

    IniStatus Load();
    void Parse(const QString &text);
    // Index of the first header of `section`, or -1.
    qsizetype FindSection(const QString &section) const;
    // One past the last line of the section that starts at `header`.
    qsizetype SectionEnd(qsizetype header) const;
    qsizetype FindKey(qsizetype header, const QString &key) const;

    QString m_fileName;
    IniStatus m_loadStatus;
    std::vector<Line> m_lines;
    bool m_crlf = true;
    bool m_modified = false;
};

// One value from one file, read fresh each call (the file's current state),
// as the Windows profile functions did.
QString ReadIniString(const QString &fileName, const QString &section, const QString &key,
                      const QString &defaultValue);
int ReadIniInteger(const QString &fileName, const QString &section, const QString &key, int defaultValue);
bool ReadIniBool(const QString &fileName, const QString &section, const QString &key, bool defaultValue);
// One value written into one file at once (read, change, write).
IniStatus WriteIniString(const QString &fileName, const QString &section, const QString &key, const QString &value);
IniStatus WriteIniInteger(const QString &fileName, const QString &section, const QString &key, int value);
IniStatus WriteIniBool(const QString &fileName, const QString &section, const QString &key, bool value);

// The Delphi reading of an integer text: optional sign, decimal digits, or
// "$"/"0x" hexadecimal (up to 32 bits, wrapping as Delphi does); anything
// else, blanks around it excepted, gives `defaultValue`.
int IniTextToInt(const QString &text, int defaultValue);

}  // namespace plonix::ini
