#pragma once

// The version information of a program file and the comparison of dotted
// version texts ("major.minor.release.build").
//
// Linux program files carry no version resource: the suite's programs have
// the version the build compiled in (platform/os ReadFileVersion), any other
// file has none. With information, the items "FileVersion" and
// "ProductVersion" answer that version as "a.b.c.d"; every other item, and
// every item of a file without information, is empty.
//
// The numbers are parsed and compared by the application core's routine
// (core/data_version_update.h), so the programs decide an update with one
// rule; this class adds the framework's errors for malformed texts.

#include <QString>

#include <stdexcept>

// A version text that is not four numbers separated by points.
class EVersionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TVersion {
public:
    enum Item {
        CompanyName = 0,
        Comments = 1,
        FileDescription = 2,
        FileVersion = 3,
        InternalName = 4,
        LegalCopyright = 5,
        LegalTrademarks = 6,
        OriginalFilename = 7,
        PrivateBuild = 8,
        ProductName = 9,
        ProductVersion = 10,
        SpecialBuild = 11,
    };

    // Reads the file's version information once; an empty name is the
    // running program.
    explicit TVersion(const QString &fileName);

    bool HasInformation() const { return m_hasInformation; }
    // The item's text; empty for an unknown index, a missing item or a file
    // without information.
    QString GetItem(int index) const;

    // Splits the text into its four numbers. Fewer than four parts raise
    // EVersionError "Invalid version string: <the part that remained>"; a
    // part that is no integer raises EVersionError "'<part>' is geen geldig
    // geheel getal" (so "1.2.3.4.5" fails on "4.5").
    static void ParseVersion(const QString &text, int &major, int &minor, int &release, int &build);
    // 0 when equal (texts equal without regard to case are equal without
    // being parsed), -1 when the first is lower, 1 when it is higher,
    // compared part by part as numbers. Malformed texts raise as ParseVersion.
    static int CompareVersions(const QString &first, const QString &second);

private:
    bool m_hasInformation = false;
    QString m_versionText;
};
