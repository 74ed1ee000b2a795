// The two take-over runs of TdmOrderAssist and the steps only the
// Order-Assist run takes: the other vendor's installation, the fonts, the
// report templates and the number client's settings.

#include "core/general/file_functions.h"
#include "core/general/text_functions.h"
#include "core/interaction.h"
#include "core/tables/dbf_table.h"
#include "masters/delivery_note_numbers.h"
#include "masters/package_switches.h"
#include "platform/ini/ini_file.h"
#include "platform/os/paths.h"
#include "takeover/order_assist_module.h"
#include "takeover/takeover_conversions.h"
#include "takeover/teelt_assist_takeover.h"
#include "takeover/transactions_takeover.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>

namespace {

const char *const kAbortedText = "Import is door de gebruiker afgebroken.";

QString ResultText(int errors)
{
    if (errors > 0) {
        return QStringLiteral("Er zijn %1 fouten opgetreden tijdens de conversie. Raadpleeg de conversielog.")
            .arg(errors);
    }
    return QStringLiteral("De conversie is succesvol afgerond");
}

QString MessageOf(const std::exception &error)
{
    if (const auto *takeOver = dynamic_cast<const ETakeOverError *>(&error)) {
        return takeOver->Message();
    }
    return QString::fromUtf8(error.what());
}

// The counted part of a run: an error that ends it adds one, is logged and
// goes on to the caller; the result text is set either way.
template <class Steps> void CountedRun(TdmOrderAssist &module, QString &result, Steps &&steps)
{
    int errors = 0;
    try {
        steps(errors);
    } catch (const std::exception &error) {
        ++errors;
        module.LogLine(MessageOf(error));
        result = ResultText(errors);
        throw;
    }
    result = ResultText(errors);
}

// The fonts of the layouts with the family fontconfig knows them by, and
// for a text font the metric-compatible families that print its layouts
// with the same widths (fontconfig's metric aliases, fonts-liberation). The
// barcode fonts have none: the layouts print a barcode as text in that font,
// so only the font itself draws it.
struct TLayoutFont {
    const char *file;
    const char *family;
    QStringList metricAliases;
};
const QStringList kCourierAliases = { QStringLiteral("Liberation Mono"), QStringLiteral("Cousine") };
const QStringList kArialNarrowAliases = { QStringLiteral("Liberation Sans Narrow") };
const TLayoutFont kLayoutFonts[] = { { "ean13.ttf", "EAN-13", {} }, { "fre3of9x.ttf", "Free 3 of 9 Extended", {} },
    { "free3of9.ttf", "Free 3 of 9", {} }, { "COURI.TTF", "Courier New", kCourierAliases },
    { "ARIALN.TTF", "Arial Narrow", kArialNarrowAliases }, { "ARIALNB.TTF", "Arial Narrow", kArialNarrowAliases },
    { "ARIALNBI.TTF", "Arial Narrow", kArialNarrowAliases }, { "ARIALNI.TTF", "Arial Narrow", kArialNarrowAliases },
    { "COUR.TTF", "Courier New", kCourierAliases }, { "COURBD.TTF", "Courier New", kCourierAliases },
    { "COURBI.TTF", "Courier New", kCourierAliases } };

// The families fontconfig's program prints for the family (fc-list: the
// fonts of exactly that family; fc-match: the font it gives in its place,
// aliases applied). Empty when the program is not there.
QStringList FontconfigFamilies(const char *program, const QStringList &arguments)
{
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(program));
    if (path.isEmpty()) {
        return {};
    }
    QProcess process;
    process.start(path, arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    QStringList families;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        for (const QByteArray &name : line.split(',')) {
            if (!name.trimmed().isEmpty()) {
                families << QString::fromUtf8(name).trimmed();
            }
        }
    }
    return families;
}

bool AnyOf(const QStringList &families, const QStringList &wanted)
{
    return std::any_of(families.begin(), families.end(),
        [&](const QString &family) { return wanted.contains(family, Qt::CaseInsensitive); });
}

// True when the layouts can print with the font: fontconfig has the family
// itself, or gives one of its metric-compatible families in its place.
bool LayoutsCanPrintWith(const TLayoutFont &font)
{
    const QString family = QString::fromLatin1(font.family);
    if (AnyOf(FontconfigFamilies("fc-list", { QStringLiteral("--format=%{family}\n"), family }), { family })) {
        return true;
    }
    return !font.metricAliases.isEmpty()
        && AnyOf(FontconfigFamilies("fc-match", { QStringLiteral("--format=%{family}\n"), family }),
            font.metricAliases);
}

} // namespace

void TdmOrderAssist::SetFontFolders(const QString &programFolder, const QString &fontFolder)
{
    m_programFolder = programFolder;
    m_fontFolder = fontFolder;
}

void TdmOrderAssist::ExportOrderAssistData()
{
    if (GetPackageSetting(&Table(QStringLiteral("PAKKET")), 17) == QLatin1String("J")) {
        return;
    }
    // The other vendor's order program, its update, exporter and stop
    // program are Windows programs: none of them can be installed or run on
    // this system, whatever lies in the current folder or the take-over
    // folder, and looking for them could only end in a message that leaves
    // the grower nowhere. The export is made on the Windows computer and its
    // files are put into the take-over folder; this says so first.
    throw ETakeOverError(QStringLiteral("Priva Order-Assist kan op deze computer niet gestart worden. Plaats de "
                                        "exportbestanden in map %1 en zet pakketschakelaar 17 op J.")
                             .arg(m_folders.conversie));
}

void TdmOrderAssist::CheckFonts()
{
    const QString fontFolder = IncludeTrailingPathDelimiter(m_fontFolder.isEmpty()
            ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/fonts")
            : m_fontFolder);
    const QString programFolder = IncludeTrailingPathDelimiter(
        m_programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_programFolder);
    // The user's own font folder is ours to make; fontconfig reads it.
    QDir().mkpath(fontFolder);
    if (!QFileInfo(fontFolder).isDir()) {
        throw ETakeOverError(QStringLiteral("Lettertype directory %1 is niet aangetroffen.").arg(fontFolder));
    }
    bool copied = false;
    // Every font the layouts cannot print with is named, not only the first:
    // the grower puts them all in place at once.
    QStringList missing;
    for (const TLayoutFont &font : kLayoutFonts) {
        const QString name = QString::fromLatin1(font.file);
        if (QFileInfo(plonix::os::ResolvePath(fontFolder, name)).isFile()) {
            continue;
        }
        const QString source = plonix::os::ResolvePath(programFolder, name);
        if (QFileInfo(source).isFile()) {
            // Never over a file that is there; the outcome of the copy is
            // not looked at, a font that fails to copy shows in the layouts.
            QFile::copy(source, fontFolder + name);
            copied = true;
            continue;
        }
        if (!LayoutsCanPrintWith(font)) {
            missing << QStringLiteral("Lettertype %1 is niet aangetroffen.").arg(programFolder + name);
        }
    }
    if (!missing.isEmpty()) {
        throw ETakeOverError(missing.join(QLatin1Char('\n')));
    }
    if (copied) {
        const QString fcCache = QStandardPaths::findExecutable(QStringLiteral("fc-cache"));
        if (!fcCache.isEmpty()) {
            QProcess process;
            process.start(fcCache, { fontFolder });
            if (!process.waitForFinished(60000)) {
                process.kill();
                process.waitForFinished();
            }
        }
    }
}

void TdmOrderAssist::WriteSettingsTemplates()
{
    const QString &excel = m_folders.excel;
    const QString overview2j = excel + QStringLiteral("LeegOverzicht-2J.xls");
    const std::pair<int, QString> values[] = { { 42, excel + QStringLiteral("LeegOverzicht-OPR.xls") },
        { 43, excel + QStringLiteral("LeegOverzicht-ORL.xls") },
        { 44, excel + QStringLiteral("LeegOverzicht-VPR.xls") },
        { 45, excel + QStringLiteral("LeegOverzicht-VRC.xls") },
        { 46, excel + QStringLiteral("LeegOverzicht-VRL.xls") }, { 58, overview2j }, { 76, overview2j },
        { 83, overview2j }, { 84, excel + QStringLiteral("LeegOverzicht-PW.xls") },
        { 38, excel + QStringLiteral("Verkopen Per Rel.xls") }, { 39, excel + QStringLiteral("Verkopen Per Prod.xls") },
        { 40, excel + QStringLiteral("Verkopen Per VBN Prod.xls") },
        { 41, excel + QStringLiteral("Verkopen Per Reg Code.xls") }, { 82, excel + QStringLiteral("Karsticker.xls") },
        { 52, m_folders.photos }, { 93, m_folders.import }, { 98, m_folders.import } };
    TDbfTb &settings = Table(QStringLiteral("INSTEL"));
    TIndexScope order(settings, 0);
    settings.First();
    if (settings.Eof()) {
        throw ETakeOverError(QStringLiteral("De instellingen (INSTEL) hebben geen record."));
    }
    // A path cut to its field would point nowhere: refuse before writing.
    for (const auto &[field, path] : values) {
        if (path.size() > settings.FieldSize(field)) {
            throw ETakeOverError(
                QStringLiteral("Het pad %1 past niet in veld %2 van de instellingen.").arg(path).arg(field));
        }
    }
    settings.EditWithRetry(5000);
    try {
        for (const auto &[field, path] : values) {
            settings.SetFieldText(field, path);
        }
        settings.Post();
    } catch (...) {
        settings.Cancel();
        throw;
    }
}

void TdmOrderAssist::WriteNumberClientIni()
{
    // The file the number client reads, with its access code: written
    // owner-only by the routine the number fetch uses as well.
    const QString iniFile = DeliveryNoteClientIniFile();
    // What the export does not give (no grower number at FloraHolland, as in
    // every transactions-only run; no password in the configuration) keeps
    // the value the number client has.
    const QString section = QString::fromLatin1(kDrevonSection);
    const QString stored = plonix::os::ResolvePath(iniFile);
    const QString grower = m_firstFhGrowerNumber > 0
        ? QString::number(m_firstFhGrowerNumber)
        : plonix::ini::ReadIniString(stored, section, QStringLiteral("Kweker"), QStringLiteral("0"));
    const QString password = !m_letterNumberPassword.isEmpty()
        ? m_letterNumberPassword
        : plonix::ini::ReadIniString(stored, section, QStringLiteral("Wachtwoord"), QString());
    QString error;
    if (!WriteDeliveryNoteClientIni(iniFile, grower, password,
            QStringLiteral("759"), m_folders.import + QStringLiteral("drevon.txt"),
            m_folders.receiveLog + QStringLiteral("verw.log"), QStringLiteral("LIVE"), &error)) {
        throw ETakeOverError(error);
    }
    try {
        WriteNumberServiceUrl();
    } catch (const std::exception &) {
        throw ETakeOverError(QStringLiteral("Fout opgetreden bij het benaderen van het %1 bestand.").arg(iniFile));
    }
}

void TdmOrderAssist::RunOrderAssistConversion(QObject *owner, QString &result)
{
    result.clear();
    if (m_communicationsInstelFolder.isEmpty()) {
        throw ETakeOverError(
            QStringLiteral("De conversie is niet mogelijk. Geen communicatie-databestanden aangetroffen."));
    }
    m_ownerForm = owner;
    CountedRun(*this, result, [&](int &errors) {
        CheckRequiredFolders();
        m_aborted = false;
        TProgressScope busy(QStringLiteral("Opzoeken Priva Order-Assist"));
        if (!m_transactionsOnly) {
            ExportOrderAssistData();
        }
        CheckOrderAssistFiles();
        busy.Step(0, 0, QStringLiteral("importeren gegevens uit Priva Order-Assist"));
        CheckFonts();
        WriteSettingsTemplates();
        errors = ImportCompanyLocations(*this);
        if (!m_aborted) {
            errors += ImportConfiguration(*this);
        }
        if (!m_aborted) {
            errors += ImportRelations(*this);
        }
        if (!m_transactionsOnly) {
            if (!m_aborted) {
                ImportAuctionLocations(*this);
            }
            for (int (*conversion)(TdmOrderAssist &) :
                { ImportProducts, ImportStandardLines, ImportPrinters, ImportCommunicationSettings, ImportCultivations,
                    ImportPrivaAuctionGroups, ImportPackaging, ImportLetterTypes }) {
                if (m_aborted) {
                    break;
                }
                errors += conversion(*this);
            }
        }
        if (!m_aborted && GetPackageSetting(&Table(QStringLiteral("PAKKET")), 25) != QLatin1String("J")) {
            errors += ImportTransactions(*this);
        }
        if (!m_aborted) {
            WriteNumberClientIni();
        }
        if (m_aborted) {
            throw ETakeOverError(QString::fromUtf8(kAbortedText));
        }
    });
}

void TdmOrderAssist::RunTeeltAssistImport(QObject *owner, QString &result)
{
    result.clear();
    m_ownerForm = owner;
    CountedRun(*this, result, [&](int &errors) {
        CheckRequiredFolders();
        m_aborted = false;
        CheckTeeltAssistFiles();
        TProgressScope busy(QStringLiteral("Importeren Gegevens Uit Priva Teelt-Assist"));
        errors = ImportTeeltAssistDayStatements(*this);
        if (m_aborted) {
            throw ETakeOverError(QString::fromUtf8(kAbortedText));
        }
    });
}
