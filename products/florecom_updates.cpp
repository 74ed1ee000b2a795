/*
 * Brings FlorEcom update archives into the program's tables: the Linnaeus code lists, the company
 * codes and the e-mail addresses. The base constructor settles the folders and opens the archive,
 * and throws EFlorecomUpdate when that fails, so an object that exists had a readable archive.
 * Unpack empties and refills the extraction folder; Import of the derived class must come after
 * it, because it looks there for its file by name pattern. The company and e-mail imports parse
 * that file into records first and then save them to the relations, matched by GLN code.
 * UnpackAndImport runs the whole path with its messages going to the logs.
 */
#include "products/florecom_updates.h"

#include "core/general/text_functions.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "masters/package_switches.h"
#include "masters/relation.h"
#include "masters/system_settings.h"
#include "platform/os/paths.h"
#include "products/product_merge.h"
#include "products/vbn_code_list_import.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStorageInfo>
#include <QStringDecoder>


#include <array>

using namespace Qt::StringLiterals;

namespace {

QString WithSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The files of FlorEcom come as UTF-8 or as Windows-1252; a text that is not
// valid UTF-8 is read as Windows-1252.
QString DecodeText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (!utf8.hasError()) {
        // A byte order mark left in the text would stick to the first column of the first record,
        // and the number check on that column would then fail.
        return text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
    }
    QStringDecoder windows("windows-1252");
    return windows(bytes);
}

// Records end at CR LF (a lone LF counts too); empty records are skipped.
QList<QStringList> SplitRecords(const QByteArray &bytes)
{
    QList<QStringList> records;
    const QString text = DecodeText(bytes);
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
        if (line.trimmed().isEmpty()) {
            continue;
        }
        // The split knows no quoting: a semicolon starts a new column wherever it stands.
        records.append(line.split(QLatin1Char(';')));
    }
    return records;
}

// Column numbers count from 1. A column beyond the end of the record reads as empty, so short
// records need no check here; longer text is cut to the width.
QString Column(const QStringList &columns, int n, int width)
{
    return columns.value(n - 1).trimmed().left(width);
}

// An empty column is a valid zero. Anything toLongLong does not take whole, such as "12.5" or
// "12a", gives false.
bool Number(const QStringList &columns, int n, qint64 &value)
{
    const QString text = columns.value(n - 1).trimmed();
    if (text.isEmpty()) {
        value = 0;
        return true;
    }
    bool ok = false;
    value = text.toLongLong(&ok);
    return ok;
}

const QString kCompanyImport = u"Florecom Update Bedrijfscodes"_s;

} // namespace

// The base class gets the text as UTF-8 for what(), while m_message keeps the QString for display.
EFlorecomUpdate::EFlorecomUpdate(const QString &message) : std::runtime_error(message.toStdString()), m_message(message)
{
}

// ---- the update base ----

TFlorecomUpdate::TFlorecomUpdate(QObject *owner, const QString &updateFileName) : m_owner(owner)
{
    QString local = GetFlorEcomFtpLocalDir(nullptr);
    if (local.isEmpty()) {
        throw EFlorecomUpdate(u"De systeeminstelling 'FTP server Florecom lokale directory' staat niet ingesteld"_s);
    }
    try {
        local = plonix::os::LinuxPathFromSetting(local);
    } catch (const plonix::os::WindowsPathError &error) {
        // Turned into the module's own exception, so that callers have one type to catch for a bad
        // setting.
        throw EFlorecomUpdate(error.Message());
    }
    // Names of a Windows installation are matched without regard to case.
    m_localFolder = WithSlash(plonix::os::ResolvePath(WithSlash(local)));
    QDir().mkpath(m_localFolder);
    // The result of mkpath is not used; this test decides, and it also refuses a plain file that
    // bears the folder's name.
    if (!QFileInfo(m_localFolder).isDir()) {
        throw EFlorecomUpdate(u"De FlorEcom FTP directory lokaal %1 bestaat niet of kan niet aangemaakt worden."_s.arg(m_localFolder));
    }
    m_extractFolder = WithSlash(plonix::os::ResolvePath(m_localFolder, u"EXTRACT/"_s));
    QDir().mkpath(m_extractFolder);
    if (!QFileInfo(m_extractFolder).isDir()) {
        throw EFlorecomUpdate(u"De map %1 waarin de uitgepakte bestanden worden opgeslagen bestaat niet of kan niet "
                                "aangemaakt worden."_s
                                  .arg(m_extractFolder));
    }
    // Without a file name the folder itself is put in the message, and the next test throws before
    // the archive is opened.
    m_updateFile = updateFileName.isEmpty() ? m_localFolder : plonix::os::ResolvePath(m_localFolder, updateFileName);
    if (updateFileName.isEmpty() || !QFileInfo(m_updateFile).isFile()) {
        throw EFlorecomUpdate(u"Het FlorEcom Linnaeus updatebestand %1 is niet aangetroffen."_s.arg(m_updateFile));
    }
    QString error;
    if (!m_zip.Open(m_updateFile, error)) {
        throw EFlorecomUpdate(error);
    }
}

TFlorecomUpdate::~TFlorecomUpdate() = default;

QStringList TFlorecomUpdate::MethodNames()
{
    return {u"Actueel"_s, u"Actueel met vervallen"_s};
}

// The unattended run must not stop at a message window, so there the text goes to the log file.
void TFlorecomUpdate::Report(const QString &text) const
{
    if (m_unattended) {
        WriteMessageToLogFile(text);
    } else {
        ShowGlyphMessage(2, text, QStringList(), 0);
    }
}

// Falls back to the log file when the program runs without a message logger, so that the text is
// not lost.
void TFlorecomUpdate::PostToMessageLog(const QString &text)
{
    if (TheMessageLogger) {
        TheMessageLogger->AddMessage(text, QStringList(), true, 10);
    } else {
        WriteMessageToLogFile(text);
    }
}

// The checks and the opening of the archive come before the deletion: when one of them fails, the
// files of the previous extraction are still there. A failure during deletion or extraction leaves
// the folder partly filled.
bool TFlorecomUpdate::Unpack()
{
    if (!QFileInfo(m_updateFile).isFile()) {
        Report(u"Het FlorEcom updatebestand %1 is niet aangetroffen."_s.arg(m_updateFile));
        return false;
    }
    if (!QFileInfo(m_extractFolder).isDir()) {
        Report(u"De FlorEcom FTP-directory is niet opgegeven in de systeeminstellingen of bestaat niet."_s);
        return false;
    }
    // The archive may have been replaced since the window was made.
    QString error;
    if (!m_zip.Open(m_updateFile, error)) {
        Report(error);
        return false;
    }
    if (m_unattended) {
        WriteMessageToLogFile(u"Alle bestanden in de directory %1 worden verwijderd."_s.arg(m_extractFolder));
    }
    const QDir extract(m_extractFolder);
    // Files of an earlier update have to go, because FindExtractedFile takes the first name that
    // matches: an old CA240101 would be chosen before a new CA240201. Only files are removed,
    // subfolders stay.
    for (const QString &name : extract.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!QFile::remove(extract.filePath(name))) {
            Report(u"Het bestand %1 kan niet verwijderd worden."_s.arg(extract.filePath(name)));
            return false;
        }
    }
    if (m_unattended) {
        WriteMessageToLogFile(u"Alle bestanden in de directory %1 zijn verwijderd."_s.arg(m_extractFolder));
    }
    if (!m_zip.ExtractAll(m_extractFolder, error)) {
        Report(error);
        return false;
    }
    if (m_unattended) {
        WriteMessageToLogFile(u"Het FlorEcom updatebestand is uitgepakt."_s);
    }
    return true;
}

void TFlorecomUpdate::UnpackAndImport()
{
    // Set before Unpack, whose reports depend on it, and left on afterwards.
    m_unattended = true;
    WriteMessageToLogFile(u"Voorbereiden uitpakken FlorEcom updatebestand."_s);
    if (!Unpack()) {
        return;
    }
    // The two public settings are borrowed for this run: Method 0 and no dialogs. They are put
    // back both after a normal end and when Import throws.
    const int method = Method;
    const bool withoutDialog = ImportWithoutDialog;
    Method = 0;
    ImportWithoutDialog = true;
    try {
        WriteMessageToLogFile(u"Voorbereiden importeren FlorEcom updatebestand."_s);
        if (QFileInfo(m_extractFolder).isDir()) {
            Import(m_extractFolder);
        } else {
            PostToMessageLog(u"De volgende map bestaat niet of kon niet worden gemaakt: %1"_s.arg(m_extractFolder));
        }
    } catch (...) {
        Method = method;
        ImportWithoutDialog = withoutDialog;
        throw;
    }
    Method = method;
    ImportWithoutDialog = withoutDialog;
}

// Gives the bare file name, without the folder, or an empty text after reporting that nothing
// matched. The match disregards case, and of several matches the first in name order is taken.
QString TFlorecomUpdate::FindExtractedFile(const QString &folder, const QString &pattern) const
{
    QDir dir(folder);
    const QStringList found = dir.entryList({pattern}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    if (found.isEmpty()) {
        PostToMessageLog(u"Geen geldig updatebestand aangetroffen in opgehaald bestand. Importeren afgebroken."_s);
        return QString();
    }
    return found.constFirst();
}

// ---- Linnaeus ----

namespace {

// Runs while the arguments of the base constructor are made up, so a missing setting is reported
// before a folder is touched. The company and e-mail classes pass their setting on unchecked; an
// empty one there ends in the base constructor's message about the update file.
QString LinnaeusFileName()
{
    const QString name = GetFlorEcomUpdateFileProducts(nullptr);
    if (name.isEmpty()) {
        throw EFlorecomUpdate(u"De systeeminstelling 'Florecom update bestand Linnaeus' staat niet ingesteld"_s);
    }
    return name;
}

} // namespace

TFlorecomUpdateLinnaeus::TFlorecomUpdateLinnaeus(QObject *owner) : TFlorecomUpdate(owner, LinnaeusFileName())
{
}

void TFlorecomUpdateLinnaeus::Import(const QString &folder)
{
    const bool current = Method == 0;
    // Method 0 looks for a name starting with CA, any other value for one starting with FA.
    const QString file = FindExtractedFile(folder, (current ? u"C"_s : u"F"_s) + u"A*.*"_s);
    if (file.isEmpty()) {
        return;
    }
    // Skips the two letters matched by the pattern and takes the next six characters: CA240115.TXT
    // gives 240115.
    const QString version = file.mid(2, 6);
    if (!ImportVbnCodeLists(WithSlash(folder), version, current)) {
        return;
    }
    TProgressScope progress(u"Sorteerkenmerken positioneren bij product"_s);
    // The zero fill follows only when the positioning has succeeded and was not cancelled.
    if (!PositionProductSortCodes(m_owner) || progress.Cancelled()) {
        return;
    }
    ZeroFillProductSortValues(m_owner);
}

// ---- company codes ----

std::vector<TCompanyCodeRecord> ReadCompanyCodeFile(const QByteArray &bytes, bool newFormat, QString &error)
{
    // Reading stops at the first bad record, but the records before it are returned together with
    // the error text. The caller reports the error and still saves them.
    error.clear();
    std::vector<TCompanyCodeRecord> records;
    QHash<QString, std::size_t> byKey;
    // Counts the records from SplitRecords, which leaves out empty lines, so the number in a
    // message can be lower than the line number in an editor.
    int line = 0;
    for (const QStringList &c : SplitRecords(bytes)) {
        ++line;
        // The new layout needs its 20 columns because the country code is read from the last of
        // them.
        if (c.size() < (newFormat ? 20 : 11)) {
            error = u"regel %1 heeft %2 kolommen in plaats van %3"_s.arg(line).arg(c.size()).arg(newFormat ? 20 : 11);
            break;
        }
        TCompanyCodeRecord r;
        qint64 ignored = 0;
        // Columns whose target is ignored are still checked to be numbers, as a test that the
        // record has the expected layout. In the new layout column 5 is one of these, so fhaNumber
        // then keeps its default.
        const std::array<std::pair<int, qint64 *>, 5> numbers{{{1, &ignored},
                                                               {4, &r.fhNumber},
                                                               {5, newFormat ? &ignored : &r.fhaNumber},
                                                               {6, &r.plantionNumber},
                                                               {7, &ignored}}};
        bool ok = true;
        for (const auto &[column, target] : numbers) {
            if (!Number(c, column, *target)) {
                error = u"regel %1, kolom %2: \"%3\" is geen geldig getal"_s.arg(line).arg(column).arg(c.value(column - 1));
                ok = false;
                break;
            }
        }
        if (!ok) {
            break;
        }
        r.gln = Column(c, 2, 13);
        r.name = Column(c, 3, 70);
        r.role = Column(c, 8, 1);
        r.entryDate = Column(c, 9, 8);
        if (newFormat) {
            r.street = Column(c, 15, 35);
            r.streetNumber = Column(c, 16, 9);
            r.postalCode = Column(c, 18, 9);
            r.city = Column(c, 19, 35);
            r.countryCode = Column(c, 20, 3);
        }
        // A later record with the same GLN code and entry date replaces the earlier one in its
        // place. Records of one GLN code with different entry dates all stay, and Save applies
        // them in file order, so the last one decides the fields that are overwritten.
        const QString key = r.gln + QLatin1Char('|') + r.entryDate;
        const auto found = byKey.constFind(key);
        if (found != byKey.constEnd()) {
            records[*found] = r;
        } else {
            byKey.insert(key, records.size());
            records.push_back(r);
        }
    }
    return records;
}

std::vector<TEmailAddressRecord> ReadEmailAddressFile(const QByteArray &bytes, QString &error)
{
    error.clear();
    std::vector<TEmailAddressRecord> records;
    QHash<QString, std::size_t> byKey;
    int line = 0;
    for (const QStringList &c : SplitRecords(bytes)) {
        ++line;
        // Column 8, the role, is the last one a record must have; a missing column 16 gives an
        // empty address.
        if (c.size() < 8) {
            error = u"regel %1 heeft %2 kolommen in plaats van 16"_s.arg(line).arg(c.size());
            break;
        }
        TEmailAddressRecord r{Column(c, 2, 13), Column(c, 8, 1), Column(c, 16, 100)};
        // Here the GLN code alone is the key, so one address per company is left, the last in the
        // file.
        const auto found = byKey.constFind(r.gln);
        if (found != byKey.constEnd()) {
            records[*found] = r;
        } else {
            byKey.insert(r.gln, records.size());
            records.push_back(r);
        }
    }
    return records;
}

namespace {

// Opens the tables of a window into its own list.
std::unique_ptr<TDbList> OpenUpdateTables(QObject *owner, const std::vector<TTableSpec> &specs)
{
    // The list is local until everything is open; when opening fails it is destroyed on the way
    // out. An exception and a false result end in the same message.
    auto list = std::make_unique<TDbList>();
    bool ok = false;
    try {
        ok = OpenDbfTbls(owner, specs, true, *list);
    } catch (const std::exception &) {
        ok = false;
    }
    if (!ok) {
        throw EFlorecomUpdate(u"PlonixKweker tabellen konden niet geopend worden."_s);
    }
    return list;
}

// Leaves the cursor on the relation found, which Save then edits. The GLN code must come in the
// form StoredEan gives, since it is compared with the padded field as it stands.
bool FindByGln(TDbfTb &relations, const QString &gln)
{
    SelectRelationIndex(relations, 10);
    const std::array<QString, 1> key{gln};
    return relations.FindKeyValues(key) && !relations.Eof() &&
           relations.GetFieldPadded(relation_fields::kEan) == gln;
}

bool RelationNumberInUse(TDbfTb &relations, const QString &number)
{
    // The previous index is put back for the caller, but the cursor has moved. This must therefore
    // not be called while a record is being edited.
    const int previous = relations.SetIndexNr(1);
    const std::array<QString, 1> key{number};
    const bool used = relations.FindKeyValues(key) && !relations.Eof() &&
                      relations.GetFieldPadded(relation_fields::kNumber) == number;
    relations.SetIndexNr(previous);
    return used;
}

// The next number of the counter that no relation has yet.
QString FreeRelationNumber(QObject *owner, TDbfTb &relations)
{
    // The counter can run behind the relations that exist, so each number it gives is looked up
    // first. The template is a 1 aligned right to the field: with a width of 6 it is five spaces
    // and a 1.
    const int width = relations.FieldSize(relation_fields::kNumber);
    const QString templateText = PadLeft(u"1"_s, std::uint16_t(width), QLatin1Char(' '));
    // The limit keeps the loop finite when the numbers handed out are all in use; the empty result
    // makes Save stop.
    for (int tries = 0; tries < 100000; ++tries) {
        const QString number = NextSequenceNumber(owner, u"RELATIE"_s, templateText, 2);
        if (IsBlank(number)) {
            return QString();
        }
        const QString key = PadLeft(number.trimmed(), std::uint16_t(width), QLatin1Char(' '));
        // PadLeft does not help a number that is too long; stored in the field it would be cut to
        // a different number.
        if (key.size() > width) {
            return QString();
        }
        if (!RelationNumberInUse(relations, key)) {
            return key;
        }
    }
    return QString();
}

// A registration number right-aligned without decimals, blank for zero;
// false when it does not fit the field.
bool RegistrationText(const TDbfTb &table, int field, qint64 value, QString &text)
{
    // With a width of 5, 123 becomes two spaces and 123, 0 becomes five spaces, and 123456 is
    // refused. Without the refusal SetText would silently cut the number.
    const int width = table.FieldSize(field);
    if (value == 0) {
        text = QString(width, QLatin1Char(' '));
        return true;
    }
    const QString digits = QString::number(value);
    if (value < 0 || digits.size() > width) {
        return false;
    }
    text = PadLeft(digits, std::uint16_t(width), QLatin1Char(' '));
    return true;
}

// A field number beyond the table's field count is passed over, so a relation table with fewer
// fields can still be updated.
void SetText(TDbfTb &t, int field, const QString &text)
{
    if (field <= t.FieldCount()) {
        t.SetFieldText(field, text.left(t.FieldSize(field)));
    }
}

} // namespace

TFlorecomUpdateBedrijfscodes::TFlorecomUpdateBedrijfscodes(QObject *owner)
    : TFlorecomUpdate(owner, GetFlorEcomUpdateFileCompanies(nullptr))
{
    // Opened after the base constructor has accepted the archive. The two pointers come from
    // m_tables and are used only as long as that list lives.
    m_tables = OpenUpdateTables(owner, {TTableSpec(int(TableIdRELATIE)), TTableSpec(int(TableIdLAND))});
    m_relations = m_tables->GetTable(TableIdRELATIE);
    m_countries = m_tables->GetTable(TableIdLAND);
}

TFlorecomUpdateBedrijfscodes::~TFlorecomUpdateBedrijfscodes() = default;

// The comparison is exact apart from trailing spaces: a name in lower case counts as the old
// layout.
bool TFlorecomUpdateBedrijfscodes::IsNewFormatFile(const QString &updateFileName)
{
    const QString name = TrimRightSpaces(updateFileName);
    return name == QLatin1String("FEC010103.ZIP") || name == QLatin1String("FEC010104.ZIP");
}

void TFlorecomUpdateBedrijfscodes::Import(const QString &folder)
{
    const QString file = FindExtractedFile(folder, (Method == 0 ? u"CC"_s : u"FC"_s) + u"*.*"_s);
    if (file.isEmpty()) {
        return;
    }
    WriteMessageToLogFile(u"Begin import "_s + kCompanyImport);
    QFile input(QDir(folder).filePath(file));
    if (!input.open(QIODevice::ReadOnly)) {
        PostToMessageLog(u"De volgende fout is opgetreden: %1"_s.arg(input.errorString()));
        return;
    }
    // Reading has a scope of its own, so its progress display ends before Save starts another one.
    std::vector<TCompanyCodeRecord> records;
    {
        TProgressScope reading(u"Bezig met importeren Florecom Update Bedrijfscodes..."_s);
        QString error;
        records = ReadCompanyCodeFile(input.readAll(), NewFormat, error);
        if (!error.isEmpty()) {
            PostToMessageLog(u"De volgende fout is opgetreden: %1"_s.arg(error));
        }
    }
    WriteMessageToLogFile(u"Einde import "_s + kCompanyImport);
    Save(records);
}

// Gives false when the user cancels or no free relation number is left; relations posted before
// that point keep their changes.
bool TFlorecomUpdateBedrijfscodes::Save(const std::vector<TCompanyCodeRecord> &records)
{
    using namespace relation_fields;
    TDbfTb &t = *m_relations;
    TProgressScope progress(u"Importeren "_s + kCompanyImport, qint64(records.size()));
    WriteMessageToLogFile(u"Begin opslaan "_s + kCompanyImport);
    progress.Step(0, qint64(records.size()), u"Opslaan "_s + kCompanyImport);
    // Read once before the loop and set only after it, so the whole run works with the same value.
    const bool switch41 = IsPackageSwitchOn(nullptr, 41);
    bool aborted = false;
    qint64 done = 0;
    for (const TCompanyCodeRecord &r : records) {
        if (progress.Cancelled()) {
            aborted = true;
            break;
        }
        progress.Step(++done, qint64(records.size()));
        const QString role = r.role.toUpper();
        if (role != QLatin1String("S") && role != QLatin1String("B") && role != QLatin1String("C")) {
            continue;
        }
        // A blank code would otherwise be searched as a key and could match a relation that has no
        // GLN code.
        if (IsBlank(r.gln)) {
            WriteMessageToLogFile(u"%1: een regel zonder GLN-code (%2) is overgeslagen."_s.arg(kCompanyImport, r.name));
            continue;
        }
        const QString gln = StoredEan(r.gln);
        QString fh;
        QString fhInVba;
        QString fha;
        QString plantion;
        QString fhInVrm;
        // The numbers are converted before a record is edited or appended, so a record that does
        // not fit is skipped without leaving a half-filled relation. In the new layout the one
        // fhNumber serves three fields; in the old layout the VBA field gets fhaNumber.
        if (!RegistrationText(t, kAdminFH, r.fhNumber, fh) ||
            !RegistrationText(t, kAdminVBA, NewFormat ? r.fhNumber : r.fhaNumber, NewFormat ? fhInVba : fha) ||
            !RegistrationText(t, kAdminVON, r.plantionNumber, plantion) ||
            (NewFormat && !RegistrationText(t, kAdminVRM, r.fhNumber, fhInVrm))) {
            WriteMessageToLogFile(u"%1: GLN-code %2 is overgeslagen: een registratienummer (%3, %4, %5) past niet in "
                                    "het relatiebestand."_s
                                      .arg(kCompanyImport, r.gln)
                                      .arg(r.fhNumber)
                                      .arg(r.fhaNumber)
                                      .arg(r.plantionNumber));
            continue;
        }
        const bool found = FindByGln(t, gln);
        if (found) {
            t.EditWithRetry(2000);
        } else {
            // Fetched before Append, because the search for a free number moves the cursor of this
            // same table.
            const QString number = FreeRelationNumber(m_owner, t);
            if (number.isEmpty()) {
                PostToMessageLog(u"%1: er is geen vrij relatienummer meer; het opslaan is gestopt."_s.arg(kCompanyImport));
                aborted = true;
                break;
            }
            t.Append();
            SetText(t, kNumber, number);
            // The first number above zero in this order decides. With fhNumber 0, fhaNumber 12 and
            // plantionNumber 34 the old layout gives the VBA text; without any number the field
            // stays blank.
            QString auction;
            if (r.fhNumber > 0) {
                auction = u"FH    N"_s;
            } else if (!NewFormat && r.fhaNumber > 0) {
                auction = u"VBA   A"_s;
            } else if (r.plantionNumber > 0) {
                auction = u"VON   O"_s;
            }
            SetText(t, kAuctionCentre, auction);
            SetText(t, kType, role == QLatin1String("S") ? u"KW "_s : role == QLatin1String("B") ? u"KP "_s : u"TR "_s);
            SetText(t, kEan, gln);
            // These three are set for a new relation only; an existing one keeps its own values.
            // Fields 29, 30 and 33 below follow the role at every import.
            SetText(t, 31, u"N"_s);
            SetText(t, 32, u"N"_s);
            SetText(t, 68, u"N"_s);
        }
        try {
            SetText(t, kName, r.name);
            SetText(t, kAdminFH, fh);
            SetText(t, kAdminVBA, NewFormat ? fhInVba : fha);
            SetText(t, 29, role == QLatin1String("S") ? u"J"_s : u"N"_s);
            SetText(t, 30, role == QLatin1String("B") ? u"J"_s : u"N"_s);
            SetText(t, 33, role == QLatin1String("C") ? u"J"_s : u"N"_s);
            SetText(t, kAdminVON, plantion);
            if (NewFormat) {
                // Filled only while blank, unlike the FH and VBA numbers above, which every import
                // overwrites.
                if (IsBlank(t.GetFieldPadded(kAdminVRM))) {
                    SetText(t, kAdminVRM, fhInVrm);
                }
                // While package setting 41 is off, a relation that already has an address keeps it
                // and gets J in field 91. Once the setting is on, addresses are overwritten,
                // except those marked J. So an address entered before the first complete import
                // survives the later ones.
                const bool addressBlank = IsBlank(t.GetFieldPadded(4));
                if (addressBlank || switch41) {
                    if (t.GetFieldPadded(91).trimmed() != QLatin1String("J")) {
                        SetText(t, 4, r.street + QLatin1Char(' ') + r.streetNumber);
                        SetText(t, 5, r.postalCode);
                        SetText(t, 6, r.city);
                        QString countryNumber;
                        QString countryName;
                        FindCountry(m_owner, m_countries, r.countryCode, countryNumber, countryName);
                        SetText(t, kCountryName, countryName);
                        SetText(t, kCountryNumber, countryNumber);
                    }
                } else {
                    SetText(t, 91, u"J"_s);
                }
            }
            t.Post();
        } catch (...) {
            // Gives up the edit or the appended record before the exception goes on; otherwise the
            // table would stay in edit state.
            t.Cancel();
            throw;
        }
    }
    WriteMessageToLogFile(u"Einde opslaan "_s + kCompanyImport + QLatin1Char('.'));
    // Only a complete run may switch this on. After a cancelled one some relations have not been
    // marked yet, and the next run would overwrite their addresses.
    if (!aborted && NewFormat) {
        SetPackageSetting(nullptr, 41, u"J"_s);
    }
    return !aborted;
}

// ---- e-mail addresses ----

TFlorecomUpdateEmailadressen::TFlorecomUpdateEmailadressen(QObject *owner)
    : TFlorecomUpdate(owner, GetFlorEcomUpdateFileEmail(nullptr))
{
    m_tables = OpenUpdateTables(owner, {TTableSpec(int(TableIdRELATIE))});
    m_relations = m_tables->GetTable(TableIdRELATIE);
}

TFlorecomUpdateEmailadressen::~TFlorecomUpdateEmailadressen() = default;

void TFlorecomUpdateEmailadressen::Import(const QString &folder)
{
    // The choice between current and full lists plays no part here: the same pattern is used for
    // each Method.
    const QString file = FindExtractedFile(folder, u"CM*.*"_s);
    if (file.isEmpty()) {
        return;
    }
    WriteMessageToLogFile(u"Begin import Florecom Update Emailadressen"_s);
    QFile input(QDir(folder).filePath(file));
    if (!input.open(QIODevice::ReadOnly)) {
        PostToMessageLog(u"De volgende fout is opgetreden: %1"_s.arg(input.errorString()));
        return;
    }
    std::vector<TEmailAddressRecord> records;
    {
        TProgressScope reading(u"Importing..."_s);
        QString error;
        records = ReadEmailAddressFile(input.readAll(), error);
        if (!error.isEmpty()) {
            PostToMessageLog(u"De volgende fout is opgetreden: %1"_s.arg(error));
        }
    }
    WriteMessageToLogFile(u"Einde import Florecom Update Emailadressen"_s);
    Save(records);
}

bool TFlorecomUpdateEmailadressen::Save(const std::vector<TEmailAddressRecord> &records)
{
    TDbfTb &t = *m_relations;
    TProgressScope progress(u"Importeren Florecom Update Emailadressen"_s, qint64(records.size()));
    WriteMessageToLogFile(u"Begin opslaan Florecom Update Emailadressen"_s);
    progress.Step(0, qint64(records.size()), u"Opslaan Florecom Update Emailadressen"_s);
    qint64 done = 0;
    bool aborted = false;
    for (const TEmailAddressRecord &r : records) {
        if (progress.Cancelled()) {
            aborted = true;
            break;
        }
        progress.Step(++done, qint64(records.size()));
        // Only relations that already exist get an address, none is added. The role must be
        // exactly B; unlike the company import, nothing is put in upper case first. The search
        // stands last because it places the cursor for the edit below.
        if (r.role != QLatin1String("B") || IsBlank(r.gln) || !FindByGln(t, StoredEan(r.gln))) {
            continue;
        }
        t.Edit();
        try {
            SetText(t, 23, r.email);
            t.Post();
        } catch (...) {
            t.Cancel();
            throw;
        }
    }
    WriteMessageToLogFile(u"Einde opslaan Florecom Update Emailadressen."_s);
    return !aborted;
}

// The constructors can throw EFlorecomUpdate, so the caller has to expect that here.
std::unique_ptr<TFlorecomUpdate> MakeFlorecomUpdate(QObject *owner, TFlorecomUpdateKind kind)
{
    switch (kind) {
    case TFlorecomUpdateKind::Linnaeus:
        return std::make_unique<TFlorecomUpdateLinnaeus>(owner);
    case TFlorecomUpdateKind::Bedrijfscodes: {
        auto update = std::make_unique<TFlorecomUpdateBedrijfscodes>(owner);
        // NewFormat decides how Import reads and saves, so it is set before the object is handed
        // out, from the same setting that named the archive.
        update->NewFormat = TFlorecomUpdateBedrijfscodes::IsNewFormatFile(GetFlorEcomUpdateFileCompanies(nullptr));
        return update;
    }
    case TFlorecomUpdateKind::Emailadressen:
        return std::make_unique<TFlorecomUpdateEmailadressen>(owner);
    }
    return nullptr;
}
