// The FlorEcom updates: archives made by the test with libzip (hostile ones
// too) unpacked into EXTRACT, and the company-code and e-mail-address
// imports into RELATIE of a real data directory.

#include "products/florecom_updates.h"

#include "masters/package_switches.h"
#include "masters/system_settings.h"
#include "products/tests/products_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Exercises zip unpacking and the imports that follow it through real files. The archive tests
// build an archive with MakeZip, sometimes falsify its headers afterwards, and check both the
// error text and what is left on disk. The update tests put the folder and archive name in the
// system settings, write the archive into that folder, then create the update and let it unpack
// and import. Settings and archive must therefore be in place before MakeFlorecomUpdate is called,
// because creation already checks them. Results are read back from the tables and the two logs.
struct TZipItem {
    const char *name;
    QByteArray data;
    // When set, data is the path the link points to instead of file content.
    bool symlink = false;
};

// An archive of the items, stored uncompressed (so tests can edit its bytes).
QByteArray MakeZip(const QString &path, const std::vector<TZipItem> &items)
{
    QFile::remove(path);
    int code = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    EXPECT_NE(zip, nullptr);
    for (const TZipItem &item : items) {
        // The last argument 0 leaves the buffer with the caller: libzip does not copy or free it
        // and reads it only in zip_close. The items must stay alive and unchanged until then.
        zip_source_t *source = zip_source_buffer(zip, item.data.constData(), zip_uint64_t(item.data.size()), 0);
        const zip_int64_t index = zip_file_add(zip, item.name, source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        EXPECT_GE(index, 0) << item.name;
        zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
        if (item.symlink) {
            // Unix keeps the file mode in the upper 16 bits of the external attributes, hence the
            // shift. The link type in that mode is all that tells a symlink entry from a regular
            // file.
            zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(S_IFLNK | 0777) << 16);
        }
    }
    // The archive reaches the disk only here, so reading it back has to come after the close.
    EXPECT_EQ(zip_close(zip), 0);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Replaces the whole content of the file. The ASSERT needs a void function and leaves only this
// helper when it fails; the calling test runs on.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Sets the uncompressed size of the first entry in its local and central headers.
QByteArray WithDeclaredSize(QByteArray zip, quint32 size)
{
    // Writes the size as four little-endian bytes: 0xFFFFFFF0 becomes F0 FF FF FF, and 2 becomes
    // 02 00 00 00.
    const auto put = [&](qsizetype at) {
        for (int i = 0; i < 4; ++i) {
            zip[at + i] = char((size >> (8 * i)) & 0xFF);
        }
    };
    // The first local header starts at byte 0 of the archive and has its uncompressed size at
    // offset 22.
    put(22);
    // In a central header the same size sits at offset 24 from the signature. The first match is
    // the first entry's header as long as no entry data contains these four bytes. Both copies are
    // changed so that they agree with each other; the compressed sizes stay true.
    put(zip.indexOf(QByteArray("PK\x01\x02", 4)) + 24);
    return zip;
}

// Gives each test its own temporary directory, with the archive at the top and a target two levels
// down that does not exist at the start. A file or folder created beside the archive, the "uit"
// folder included, therefore shows up in Written.
class ZipArchiveTest : public ::testing::Test {
protected:
    QString Archive() const { return m_dir.path() + u"/update.zip"_s; }
    QString Target() const { return m_dir.path() + u"/uit/EXTRACT/"_s; }
    // Names at the top level of the temporary directory only, hidden ones included; it does not
    // descend into "uit".
    QStringList Written() const
    {
        QStringList names;
        QDir dir(m_dir.path());
        for (const QFileInfo &info : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            names.append(info.fileName());
        }
        return names;
    }
    QTemporaryDir m_dir;
};

TEST_F(ZipArchiveTest, HostileArchivesAreRefusedBeforeAnythingIsWritten)
{
    // Each reason is a fragment of the expected message. "lijst/../../buiten.txt" goes one level
    // down and two up, so it ends above the target although it does not begin with "..".
    // Backslashes and a drive letter must be refused on Linux too, where they are ordinary file
    // name characters.
    const struct {
        const char *label;
        std::vector<TZipItem> items;
        const char *reason;
    } cases[] = {
        {"parent", {{"CC1.TXT", "a"}, {"../buiten.txt", "x"}}, "buiten de map"},
        {"deeper parent", {{"lijst/../../buiten.txt", "x"}}, "buiten de map"},
        {"absolute", {{"/tmp/buiten.txt", "x"}}, "buiten de map"},
        {"backslash parent", {{"..\\buiten.txt", "x"}}, "buiten de map"},
        {"drive letter", {{"C:\\buiten.txt", "x"}}, "buiten de map"},
        {"symlink", {{"link", "/etc/passwd", true}}, "koppeling"},
    };
    // In the first case a good entry precedes the bad one, so the whole archive has to be refused,
    // not just the entry that is wrong.
    for (const auto &c : cases) {
        MakeZip(Archive(), c.items);
        TZipExtractor zip;
        QString error;
        EXPECT_FALSE(zip.Open(Archive(), error)) << c.label;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << c.label << ": " << error.toStdString();
        EXPECT_EQ(Written(), QStringList{u"update.zip"_s}) << c.label;
    }

    // An entry that claims about 4 GB.
    WriteBytes(Archive(), WithDeclaredSize(MakeZip(Archive(), {{"CC1.TXT", "abc"}}), 0xFFFFFFF0u));
    // 0xFFFFFFF0 is 4294967280 bytes, 16 short of 4096 MB, while the entry really holds 3 bytes.
    // The refusal thus rests on the declared size, before any data is unpacked.
    TZipExtractor huge;
    QString error;
    EXPECT_FALSE(huge.Open(Archive(), error));
    EXPECT_TRUE(error.contains(u"meer dan 2048 MB"_s)) << error.toStdString();
}

TEST_F(ZipArchiveTest, ExtractsWholeFilesOnly)
{
    // The name ending in a slash is a directory entry, which must become a folder and not an empty
    // file.
    MakeZip(Archive(), {{"CC20261215.TXT", "1;2;3\r\n"}, {"lijsten/", ""}, {"lijsten/CA.TXT", "vier"}});
    TZipExtractor zip;
    QString error;
    ASSERT_TRUE(zip.Open(Archive(), error)) << error.toStdString();
    ASSERT_TRUE(zip.ExtractAll(Target(), error)) << error.toStdString();
    QFile first(Target() + u"CC20261215.TXT"_s);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), QByteArray("1;2;3\r\n"));
    EXPECT_TRUE(QFileInfo::exists(Target() + u"lijsten/CA.TXT"_s));

    // An entry whose data is longer than it says: nothing of it is left.
    QDir(Target()).removeRecursively();
    WriteBytes(Archive(), WithDeclaredSize(MakeZip(Archive(), {{"CM1.TXT", "abcdef"}}), 2));
    // The entry declares 2 bytes but holds 6. Open accepts it, since 2 is far below the limit; the
    // mismatch comes out only while extracting.
    TZipExtractor lying;
    ASSERT_TRUE(lying.Open(Archive(), error)) << error.toStdString();
    EXPECT_FALSE(lying.ExtractAll(Target(), error));
    EXPECT_TRUE(error.contains(u"beschadigd"_s)) << error.toStdString();
    // Hidden names are listed as well, so a leftover temporary file would fail the test. The list
    // is also empty when the folder does not exist, so either outcome is accepted.
    EXPECT_EQ(QDir(Target()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

    // The same extractor is opened again after its failed run, which must report the new file's
    // own error with the full path in it.
    WriteBytes(Archive(), "geen zip");
    EXPECT_FALSE(lying.Open(Archive(), error));
    EXPECT_EQ(error, u"Het bestand %1 is aangetroffen, maar is beschadigd of geen geldig zip-bestand."_s.arg(Archive()));
}

// ---- the updates on a data directory ----

class FlorecomUpdateTest : public products_test::ProductsTest {
protected:
    // The base class sets up the data directory first, as the settings and tables used here live
    // in it. Setting 65, the Linnaeus archive, is deliberately not filled, and the creation test
    // relies on that.
    void SetUp() override
    {
        ProductsTest::SetUp();
        // The closing slash matters: the tests append file names directly to this path.
        m_local = m_dir.Root() + u"/florecom/"_s;
        SetSystemSetting(nullptr, 98, m_local);
        SetSystemSetting(nullptr, 102, u"FEC010104.ZIP"_s);
        SetSystemSetting(nullptr, 128, u"FEC010201.ZIP"_s);
        // Adds one empty record only when the table has none, so a data directory that already has
        // its record does not get a second.
        if (OpenTable(u"PAKKET"_s)->IsEmpty()) {
            AddRecord(u"PAKKET"_s, {});
        }
        // The only country made here. The newer layout's test relies on it: NL resolves to
        // "Nederland", while XX finds nothing.
        AddRecord(u"LAND"_s, {{1, u"NL "_s}, {3, u"NL "_s}, {4, u"Nederland"_s}});
        // libzip does not create missing folders, so MakeZip would fail without this one.
        QDir().mkpath(m_local);
    }

    // Relation numbers are right-aligned in six positions: 1234 becomes two spaces and "1234".
    // Comparisons with padded fields need exactly this form.
    static QString Num(int n) { return QString::number(n).rightJustified(6, QLatin1Char(' ')); }
    // Shorter codes get leading zeros up to 13 positions; a code of 13 digits passes unchanged.
    static QString Gln(const char *code) { return QString::fromUtf8(code).rightJustified(13, QLatin1Char('0')); }

    // Takes the fields by value because it sets field 1 itself; a number passed in under key 1 is
    // overwritten.
    void AddRelation(int number, std::map<int, QString> fields)
    {
        fields[1] = Num(number);
        AddRecord(u"RELATIE"_s, fields);
    }

    // Field n of the relation with the number, padded; "<none>" when absent.
    QString RelationField(int number, int n)
    {
        auto table = OpenTable(u"RELATIE"_s);
        // Walks the table and stops at the first match, so a second relation with the same number
        // would go unnoticed here.
        for (table->SetIndexNr(0), table->First(); !table->Eof(); table->Next()) {
            if (table->GetFieldPadded(1) == Num(number)) {
                return table->GetFieldPadded(n);
            }
        }
        return u"<none>"_s;
    }

    // Field n (trimmed) of the relations with the GLN, one per relation.
    QStringList ByGln(const char *gln, int n)
    {
        // All matches are collected, so comparing with a list of one value also proves that the
        // import made no duplicate. No relation gives an empty list, whereas a relation with a
        // blank field gives a list holding one empty string.
        QStringList values;
        auto table = OpenTable(u"RELATIE"_s);
        for (table->SetIndexNr(0), table->First(); !table->Eof(); table->Next()) {
            if (table->GetFieldPadded(22) == Gln(gln)) {
                values.append(table->GetFieldPadded(n).trimmed());
            }
        }
        return values;
    }

    // An unreadable log comes back as an empty string, which makes the checks on its text fail
    // instead of stopping the test.
    QString ProgramLog() const
    {
        QFile file(m_dir.Root() + u"/test.log"_s);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // An older-layout line: id;GLN;name;FH;FHA;Plantion;level;role;entry;expiry;change
    static QByteArray Older(const char *gln, const char *name, const char *fh, const char *fha, const char *plantion,
                            const char *role, const char *entry = "20260101")
    {
        // Starting with a QByteArray turns every + into concatenation; adding a char to a bare
        // const char pointer would move the pointer instead.
        return QByteArray("1;") + gln + ';' + name + ';' + fh + ';' + fha + ';' + plantion + ";1;" + role + ';' + entry +
               ";20991231;202601010000\r\n";
    }
    // Continues the older layout's eleven columns with the address: street is column 15, house
    // number 16, postal code 18, city 19 and country 20. The FHA column is fixed at 0.
    static QByteArray Newer(const char *gln, const char *name, const char *fh, const char *plantion, const char *role,
                            const char *street, const char *number, const char *postal, const char *city,
                            const char *country)
    {
        return QByteArray("1;") + gln + ';' + name + ';' + fh + ";0;" + plantion + ";1;" + role +
               ";20260101;20991231;202601010000;;;;" + street + ';' + number + ";;" + postal + ';' + city + ';' +
               country + "\r\n";
    }

    QString m_local;
};

TEST_F(FlorecomUpdateTest, CreationNamesWhatIsMissing)
{
    // Returns the message of the creation error, or "<made>" when nothing is thrown. Another type
    // of exception is not caught and fails the test.
    const auto creationError = [](TFlorecomUpdateKind kind) {
        try {
            MakeFlorecomUpdate(nullptr, kind);
        } catch (const EFlorecomUpdate &error) {
            return error.Message();
        }
        return u"<made>"_s;
    };
    EXPECT_EQ(creationError(TFlorecomUpdateKind::Linnaeus),
              u"De systeeminstelling 'Florecom update bestand Linnaeus' staat niet ingesteld"_s);
    EXPECT_EQ(creationError(TFlorecomUpdateKind::Bedrijfscodes),
              u"Het FlorEcom Linnaeus updatebestand %1FEC010104.ZIP is niet aangetroffen."_s.arg(m_local));
    // Now the file exists but is no archive, and the error still comes from creation, before any
    // unpacking is asked for.
    WriteBytes(m_local + u"FEC010104.ZIP"_s, "kapot");
    EXPECT_EQ(creationError(TFlorecomUpdateKind::Bedrijfscodes),
              u"Het bestand %1FEC010104.ZIP is aangetroffen, maar is beschadigd of geen geldig zip-bestand."_s.arg(m_local));
    // The e-mail archive does not exist either, yet the message is about the path: the folder
    // setting is checked before the file is looked for.
    SetSystemSetting(nullptr, 98, u"C:\\Plonix\\Florecom"_s);
    EXPECT_EQ(creationError(TFlorecomUpdateKind::Emailadressen),
              u"Het pad 'C:\\Plonix\\Florecom' is een Windows-pad; geef een Linux-pad op."_s);
    SetSystemSetting(nullptr, 98, QString());
    EXPECT_EQ(creationError(TFlorecomUpdateKind::Emailadressen),
              u"De systeeminstelling 'FTP server Florecom lokale directory' staat niet ingesteld"_s);
}

TEST_F(FlorecomUpdateTest, CompanyCodesOlderLayoutFindRelationsByGlnAndTakeFreeNumbers)
{
    // Relation 1 is known by its GLN, relation 2 holds the counter's next number.
    AddRelation(1, {{3, u"Oude naam"_s}, {17, u"VBA   A"_s}, {18, u"ZKP"_s}, {22, Gln("8712345000011")},
                    {31, u"J"_s}, {32, u"J"_s}, {68, u"J"_s}});
    AddRelation(2, {{3, u"Ander"_s}});
    // The records cover, in order, a known GLN with a lower-case role, two records for one new
    // GLN, a number of 11 digits, a role that is not imported, and a record with only an FHA
    // number.
    const QByteArray file = Older("8712345000011", "Kwekerij Bloem", "1234", "0", "0", "b") +
                            Older("8712345000028", "Rozen BV", "0", "0", "777", "S", "20260101") +
                            Older("8712345000028", "Rozen BV nieuw", "0", "0", "777", "S", "20260102") +
                            Older("8712345000035", "Te groot", "12345678901", "0", "0", "S") +
                            Older("8712345000042", "Andere rol", "5", "0", "0", "X") +
                            Older("8712345000059", "Vervoer", "0", "42", "0", "C");
    MakeZip(m_local + u"FEC010102.ZIP"_s, {{"CC0101.TXT", file}});
    SetSystemSetting(nullptr, 102, u"FEC010102.ZIP"_s);
    auto update = MakeFlorecomUpdate(nullptr, TFlorecomUpdateKind::Bedrijfscodes);
    // The layout is already decided at creation. The cast relies on the factory returning this
    // class for the Bedrijfscodes kind.
    ASSERT_FALSE(static_cast<TFlorecomUpdateBedrijfscodes &>(*update).NewFormat);
    update->UnpackAndImport();

    // The known relation: name, numbers and role switches, nothing else.
    EXPECT_EQ(ByGln("8712345000011", 1), QStringList{u"1"_s});
    EXPECT_EQ(RelationField(1, 3).trimmed(), u"Kwekerij Bloem"_s);
    EXPECT_EQ(RelationField(1, 20), Num(1234));
    EXPECT_EQ(RelationField(1, 17), u"VBA   A"_s);
    EXPECT_EQ(RelationField(1, 18), u"ZKP"_s);
    // Read in the order 30, 29, 31, 68. Role b switches 30 on and leaves 29 at N, while 31 and 68
    // keep the J they had, so a record adds its role without clearing the others.
    EXPECT_EQ(RelationField(1, 30) + RelationField(1, 29) + RelationField(1, 31) + RelationField(1, 68), u"JNJJ"_s);
    // One new relation for the two records of one GLN, on a number nobody has.
    EXPECT_EQ(ByGln("8712345000028", 1), QStringList{u"3"_s});
    EXPECT_EQ(ByGln("8712345000028", 3), QStringList{u"Rozen BV nieuw"_s});
    EXPECT_EQ(ByGln("8712345000028", 17), QStringList{u"VON   O"_s});
    EXPECT_EQ(ByGln("8712345000028", 18), QStringList{u"KW"_s});
    EXPECT_EQ(ByGln("8712345000028", 48), QStringList{u"777"_s});
    EXPECT_EQ(ByGln("8712345000059", 17), QStringList{u"VBA   A"_s});
    EXPECT_EQ(ByGln("8712345000059", 33), QStringList{u"J"_s});
    EXPECT_EQ(ByGln("8712345000059", 21), QStringList{u"42"_s});
    // A number too wide for its field is logged and its record left out.
    EXPECT_EQ(ByGln("8712345000035", 1), QStringList());
    EXPECT_TRUE(ProgramLog().contains(u"GLN-code 8712345000035 is overgeslagen"_s)) << ProgramLog().toStdString();
    // Role X makes no relation, even though its number 5 is valid.
    EXPECT_EQ(ByGln("8712345000042", 1), QStringList());
    EXPECT_EQ(RelationField(2, 3).trimmed(), u"Ander"_s);
    EXPECT_TRUE(ProgramLog().contains(u"Einde opslaan Florecom Update Bedrijfscodes."_s));
}

TEST_F(FlorecomUpdateTest, CompanyCodesNewerLayoutKeepAddressesOnTheFirstRun)
{
    // Relation 1 starts with a street and relation 2 without any address, which is the difference
    // the first run has to act on.
    AddRelation(1, {{4, u"Dorpsstraat 1"_s}, {22, Gln("8712345000011")}, {89, u"    99"_s}});
    AddRelation(2, {{22, Gln("8712345000028")}});
    const QByteArray file =
        Newer("8712345000011", "Met adres", "1234", "0", "S", "Kade", "5", "2671AA", "Naaldwijk", "NL") +
        Newer("8712345000028", "Zonder adres", "0", "0", "B", "Veilingweg", "12", "1431GB", "Aalsmeer", "NL") +
        Newer("8712345000035", "Nieuw", "0", "0", "B", "Laan", "3", "9999ZZ", "Elders", "XX");
    MakeZip(m_local + u"FEC010104.ZIP"_s, {{"CC0104.TXT", file}});
    {
        auto update = MakeFlorecomUpdate(nullptr, TFlorecomUpdateKind::Bedrijfscodes);
        // FEC010104.ZIP is the name from SetUp, and with it the update takes the newer layout; the
        // older layout's test uses FEC010102.ZIP.
        ASSERT_TRUE(static_cast<TFlorecomUpdateBedrijfscodes &>(*update).NewFormat);
        update->UnpackAndImport();
    }
    EXPECT_EQ(RelationField(1, 4).trimmed(), u"Dorpsstraat 1"_s);
    // J in field 91 marks the address as kept, which is what protects it in the later run as well.
    EXPECT_EQ(RelationField(1, 91), u"J"_s);
    // In this layout the FH number goes to field 21, where the older layout put it in field 20 and
    // used 21 for the FHA number.
    EXPECT_EQ(RelationField(1, 21), Num(1234));
    // The record has 0 for Plantion, and a zero does not wipe the number already stored.
    EXPECT_EQ(RelationField(1, 89), u"    99"_s);
    EXPECT_EQ(RelationField(2, 4).trimmed(), u"Veilingweg 12"_s);
    EXPECT_EQ(RelationField(2, 6).trimmed(), u"Aalsmeer"_s);
    EXPECT_EQ(RelationField(2, 7).trimmed(), u"Nederland"_s);
    EXPECT_EQ(RelationField(2, 49).trimmed(), u"NL"_s);
    // Zeros in the file leave the number fields blank instead of storing a 0.
    EXPECT_EQ(RelationField(2, 20).trimmed() + RelationField(2, 21).trimmed() + RelationField(2, 89).trimmed(), QString());
    EXPECT_EQ(ByGln("8712345000035", 4), QStringList{u"Laan 3"_s});
    // XX is not in LAND, so the country name stays empty, but the relation is still made with its
    // street.
    EXPECT_EQ(ByGln("8712345000035", 7), QStringList{QString()});
    // After the first run this setting is J. Relation 2 has an address by now too, yet the second
    // run must replace it, so having an address no longer counts as a reason to keep it.
    EXPECT_EQ(GetPackageSetting(nullptr, 41), u"J"_s);

    // A later run refreshes every address but the kept one.
    MakeZip(m_local + u"FEC010104.ZIP"_s,
            {{"CC0105.TXT", Newer("8712345000011", "Met adres", "1234", "0", "S", "Kade", "5", "2671AA", "Naaldwijk", "NL") +
                                Newer("8712345000028", "Zonder adres", "0", "0", "B", "Nieuwe weg", "1", "1431GB",
                                      "Aalsmeer", "NL")}});
    auto again = MakeFlorecomUpdate(nullptr, TFlorecomUpdateKind::Bedrijfscodes);
    again->UnpackAndImport();
    EXPECT_EQ(RelationField(1, 4).trimmed(), u"Dorpsstraat 1"_s);
    EXPECT_EQ(RelationField(2, 4).trimmed(), u"Nieuwe weg 1"_s);
    // The extract folder holds the last archive's files only.
    EXPECT_EQ(QDir(m_local + u"EXTRACT"_s).entryList(QDir::Files), QStringList{u"CC0105.TXT"_s});
}

TEST_F(FlorecomUpdateTest, AnUnreadableNumberStopsReadingButKeepsTheRecordsBefore)
{
    // Only the middle line is wrong: "abc" stands in the FH column, the fourth after id, GLN and
    // name. The error text counts lines and columns from 1, hence "regel 2, kolom 4".
    const QByteArray file = Older("8712345000011", "Eerste", "1", "0", "0", "S") +
                            Older("8712345000028", "Fout", "abc", "0", "0", "S") +
                            Older("8712345000035", "Daarna", "3", "0", "0", "S");
    MakeZip(m_local + u"FEC010102.ZIP"_s, {{"CC0101.TXT", file}});
    SetSystemSetting(nullptr, 102, u"FEC010102.ZIP"_s);
    MakeFlorecomUpdate(nullptr, TFlorecomUpdateKind::Bedrijfscodes)->UnpackAndImport();
    EXPECT_EQ(ByGln("8712345000011", 3), QStringList{u"Eerste"_s});
    EXPECT_EQ(ByGln("8712345000028", 3), QStringList());
    // This line is correct in itself but comes after the error, so it is not read. A number that
    // is merely too wide, by contrast, costs only its own record.
    EXPECT_EQ(ByGln("8712345000035", 3), QStringList());
    EXPECT_TRUE(LoggedMessages().join(u"\n"_s).contains(u"De volgende fout is opgetreden: regel 2, kolom 4"_s))
        << LoggedMessages().join(u"\n"_s).toStdString();
}

TEST_F(FlorecomUpdateTest, EmailAddressesGoToKnownBuyersOnly)
{
    AddRelation(1, {{22, Gln("8712345000011")}});
    AddRelation(2, {{22, Gln("8712345000028")}, {23, u"oud@example.nl"_s}});
    // Fills only the GLN, role and address that matter here; the columns between role and address
    // stay empty.
    const auto line = [](const char *gln, const char *role, const char *mail) -> QByteArray {
        return QByteArray("1;") + gln + ";n;0;0;0;1;" + role + ";;;;;;;;" + mail + "\r\n";
    };
    MakeZip(m_local + u"FEC010201.ZIP"_s, {{"CM0201.TXT", line("8712345000011", "B", "inkoop@koper.nl") +
                                                            line("8712345000028", "b", "niet@koper.nl") +
                                                            line("8712345000099", "B", "onbekend@koper.nl")}});
    MakeFlorecomUpdate(nullptr, TFlorecomUpdateKind::Emailadressen)->UnpackAndImport();
    EXPECT_EQ(RelationField(1, 23).trimmed(), u"inkoop@koper.nl"_s);
    // The record with the lower-case role leaves the address that was already there untouched.
    EXPECT_EQ(RelationField(2, 23).trimmed(), u"oud@example.nl"_s);
    // An unknown GLN does not create a relation in this import, unlike the company codes.
    EXPECT_EQ(ByGln("8712345000099", 1), QStringList());

    // Without a file of the kind the import ends with the message-log text.
    MakeZip(m_local + u"FEC010201.ZIP"_s, {{"XX.TXT", "niets"}});
    // The archive itself is valid, so creation succeeds; the missing file is found only during the
    // import and reported without an exception.
    MakeFlorecomUpdate(nullptr, TFlorecomUpdateKind::Emailadressen)->UnpackAndImport();
    EXPECT_TRUE(LoggedMessages().join(u"\n"_s).contains(
        u"Geen geldig updatebestand aangetroffen in opgehaald bestand. Importeren afgebroken."_s));
}

TEST_F(FlorecomUpdateTest, LinnaeusImportsTheEditionOfTheChosenMethod)
{
    // A set of the edition with expired codes ("F"), version 123456.
    const std::pair<const char *, QByteArray> lists[] = {
        {"C", "6;12;Red Naomi\r\n"}, {"G", "4;101;Rosa\n"},          {"S", "5;201;101;Rosa hybrida\n"},
        {"T", "3;1;22;101;201;12\n"}, {"R", "12;1;Verplicht\n"},       {"U", "10;1;Groep een\n"},
        {"A", "2;1;Snijbloem\n"},     {"Y", "11;1234;S20;1;1\r\n"},    {"E", "8;S20;20;Lengte\n"},
        {"V", "9;S20;060;60 cm\n"},   {"O", "16;10100;Rozen nieuw\n"}, {"P", "1;1234;1;Roos;v4;1;22;x;10100\n"},
    };
    // Owns the characters the items point to, because TZipItem holds a bare pointer. It must live
    // until MakeZip returns.
    std::vector<QByteArray> names;
    for (const auto &[letter, content] : lists) {
        names.push_back(QByteArray("F") + letter + "123456.TXT");
    }
    std::vector<TZipItem> items;
    for (std::size_t i = 0; i < names.size(); ++i) {
        items.push_back({names[i].constData(), lists[i].second});
    }
    MakeZip(m_local + u"FEC020101.ZIP"_s, items);
    SetSystemSetting(nullptr, 65, u"FEC020101.ZIP"_s);
    auto update = MakeFlorecomUpdate(nullptr, TFlorecomUpdateKind::Linnaeus);

    // The unattended run takes the current edition, which this archive lacks.
    update->UnpackAndImport();
    EXPECT_EQ(CountRecords(u"CULTIVAR"_s, 1, u"    12"_s), 0);
    EXPECT_TRUE(LoggedMessages().join(u"\n"_s).contains(u"Geen geldig updatebestand aangetroffen"_s));

    // Method 1 selects the files that begin with F. Import is called directly on the extract
    // folder, so it depends on the files the run above unpacked and left there.
    update->Method = 1;
    update->Import(update->ExtractFolder());
    // Keys are right-aligned in six positions. The cultivar comes from a line ending in CRLF and
    // the product group from one ending in LF, so both line endings have to work.
    EXPECT_EQ(CountRecords(u"CULTIVAR"_s, 1, u"    12"_s), 1);
    EXPECT_EQ(CountRecords(u"VBNPGRP"_s, 1, u" 10100"_s), 1);
}

TEST_F(FlorecomUpdateTest, LinnaeusRepositionsTheProductsOnlyAfterACompleteSet)
{
    // A product whose own first sorting is not the one its VBN product
    // lists first; repositioning puts the VBN product's codes in place.
    AddProduct(u"10"_s, {{2, Vbn("1234")}, {16, u"S05"_s}, {8, u"001"_s}, {126, u"10"_s}});
    // The codes refer to each other across the lists: 101 occurs in G, S and T, S20 in Y, E and V,
    // and 10100 in O and P.
    const std::vector<std::pair<const char *, QByteArray>> lists = {
        {"C", "6;12;Red Naomi\n"},  {"G", "4;101;Rosa\n"},      {"S", "5;201;101;Rosa hybrida\n"},
        {"T", "3;1;22;101;201;12\n"}, {"R", "12;1;Verplicht\n"},  {"U", "10;1;Groep een\n"},
        {"A", "2;1;Snijbloem\n"},     {"Y", "11;1234;S20;1;1\n"},  {"E", "8;S20;20;Lengte\n"},
        {"V", "9;S20;060;60 cm\n"},   {"O", "16;10100;Rozen\n"},  {"P", "1;1234;1;Roos;v4;1;22;x;10100\n"},
    };
    // Writes the set without the list of the given letter; an empty string matches no letter and
    // gives the full set. The files begin with C, the edition an unattended run takes.
    const auto archive = [&](const char *without) {
        std::vector<QByteArray> names;
        std::vector<TZipItem> items;
        for (const auto &[letter, content] : lists) {
            if (qstrcmp(letter, without) != 0) {
                names.push_back(QByteArray("C") + letter + "654321.TXT");
            }
        }
        // Counts only the lists that are kept, so that each name stays with its own content once
        // one has been skipped.
        std::size_t n = 0;
        for (const auto &[letter, content] : lists) {
            if (qstrcmp(letter, without) != 0) {
                items.push_back({names[n++].constData(), content});
            }
        }
        MakeZip(m_local + u"FEC020101.ZIP"_s, items);
    };
    SetSystemSetting(nullptr, 65, u"FEC020101.ZIP"_s);

    // The values list is missing: nothing of the set is read, the import
    // answers false and the products keep their sortings (the stored sort
    // codes would move them).
    AddRecord(u"VBNSCD"_s, {{1, Vbn("1234")}, {2, u"S20"_s}, {3, u"1"_s}, {4, u" 1"_s}});
    archive("V");
    MakeFlorecomUpdate(nullptr, TFlorecomUpdateKind::Linnaeus)->UnpackAndImport();
    // The C list with cultivar 12 is in the archive, so its absence from the table shows that
    // completeness is checked before the first list is stored.
    EXPECT_EQ(CountRecords(u"CULTIVAR"_s, 1, u"    12"_s), 0);
    EXPECT_EQ(ProductText(u"10"_s, 16), u"S05"_s);
    EXPECT_EQ(ProductText(u"10"_s, 8), u"001"_s);

    archive("");
    MakeFlorecomUpdate(nullptr, TFlorecomUpdateKind::Linnaeus)->UnpackAndImport();
    // The Y list gives product 1234 the code S20, which replaces S05. The old value 001 is emptied
    // and not carried over to the new code.
    EXPECT_EQ(ProductText(u"10"_s, 16), u"S20"_s);
    EXPECT_EQ(ProductText(u"10"_s, 8), u""_s);
}

} // namespace
