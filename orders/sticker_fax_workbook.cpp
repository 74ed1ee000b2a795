/*
 * Prepares a sticker fax as a workbook plus mail envelope in the send folder. Prepare picks a free
 * number and resets the content, the caller then fills cells in memory, and Send builds the files
 * and ends the pending state. Nothing reaches the send folder before Send, so a prepared fax can
 * be dropped by Discard or by the next Prepare. Failures are returned with a reason text, and
 * exceptions from building the files are caught in Send.
 */
#include "orders/sticker_fax_workbook.h"

#include "core/app_services.h"
#include "core/message_logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <exception>
#include <stdexcept>

namespace stickers {

namespace {

// Every counter value at most once: then every number is in use.
constexpr int kMaxNumberTries = 10000;

QString BaseName(const QString &number) { return QStringLiteral("KARST") + number; }

// The names in the folder, upper-cased (the folder may come from Windows,
// where "karst0001.XLS" and "KARST0001.xls" are one file).
QSet<QString> NamesIn(const QString &folder)
{
    QSet<QString> names;
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : entries) {
        names.insert(name.toUpper());
    }
    return names;
}

// The names must be upper-cased already, as the base is here. The ".PART" name counts too, so a
// copy that was broken off keeps its number occupied.
bool NumberInUse(const QSet<QString> &names, const QString &number)
{
    const QString base = BaseName(number).toUpper();
    for (const char *extension : {".XLSX", ".XLS", ".EDI", ".XLSX.PART"}) {
        if (names.contains(base + QLatin1String(extension))) {
            return true;
        }
    }
    return false;
}

// The template to fill, or blank for a new workbook.
QString UsableTemplate(const QString &templateFile)
{
    const QString name = templateFile.trimmed();
    if (name.isEmpty()) {
        return QString();
    }
    const QString xlsx = WorkbookFileName(name);
    if (QFileInfo(xlsx).isFile()) {
        return xlsx;
    }
    // Logged only when the old file is really there; a template missing in both forms gives a
    // blank name without a message.
    if (QFileInfo(name).isFile() && TheMessageLogger) {
        TheMessageLogger->AddMessage(
            QStringLiteral("Het Excel-sjabloon %1 is een oud .xls-bestand; sla het eenmaal op als .xlsx. "
                           "De fax wordt zonder sjabloon gemaakt.")
                .arg(name),
            QStringList(), false, 0);
    }
    return QString();
}

// Moves (or, across file systems, copies) the file to target, which must
// not exist; the copy goes under a ".part" name first, so the target is
// never half there.
bool MoveInto(const QString &source, const QString &target, QString &reason)
{
    // Checked again at the moment of moving, since the folder may have changed after the number
    // was chosen.
    if (QFileInfo::exists(target)) {
        reason = QStringLiteral("%1 bestaat al").arg(target);
        return false;
    }
    if (QFile::rename(source, target)) {
        return true;
    }
    const QString partial = target + QStringLiteral(".part");
    // QFile::copy does not overwrite, so a partial file left behind would make every new copy
    // fail.
    QFile::remove(partial);
    if (!QFile::copy(source, partial)) {
        reason = QStringLiteral("%1 kan niet naar %2 gekopieerd worden").arg(source, target);
        return false;
    }
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        reason = QStringLiteral("%1 kan niet aangemaakt worden").arg(target);
        return false;
    }
    QFile::remove(source);
    return true;
}

} // namespace

// Fills to four positions on the left and turns inner blanks into zeros: "12" gives "0012" and "1
// 2" gives "0102". Longer text is not cut.
QString TStickerFaxWorkbook::FaxNumberText(const QString &counterText)
{
    QString text = counterText.trimmed().rightJustified(4, QLatin1Char('0'));
    text.replace(QLatin1Char(' '), QLatin1Char('0'));
    return text;
}

TStickerFaxWorkbook::TPrepared TStickerFaxWorkbook::Prepare(const QString &sendFolder, const QString &templateFile,
                                                            const TNumberSource &numbers, QString *reason)
{
    // Comes first, so a failed Prepare leaves no earlier fax pending that Send could still pick
    // up.
    Discard();
    const QString folder = sendFolder.trimmed();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        if (reason) {
            *reason = QString::fromUtf8(kFaxWorkbookFolderError);
        }
        return TPrepared::NoFolder;
    }
    // The folder is listed once and all candidates are tested against that list, which avoids
    // reading it again for each number.
    const QSet<QString> names = NamesIn(folder);
    QString number;
    for (int tries = 0; tries < kMaxNumberTries; ++tries) {
        // An unset source counts as a blank number; calling an empty std::function would throw.
        const QString taken = numbers ? numbers() : QString();
        if (taken.trimmed().isEmpty()) {
            if (reason) {
                *reason = QStringLiteral("geen nummer uit de teller \"FAX\"");
            }
            return TPrepared::Failed;
        }
        const QString candidate = FaxNumberText(taken);
        // A number in use is passed over and the next one asked for: with KARST0007.EDI still
        // present, 7 is skipped and 8 tried.
        if (!NumberInUse(names, candidate)) {
            number = candidate;
            break;
        }
    }
    if (number.isEmpty()) {
        if (reason) {
            *reason = QStringLiteral("alle faxnummers zijn in gebruik in %1").arg(folder);
        }
        return TPrepared::Failed;
    }
    // Set only once a number is found. The template is resolved here as well, so its warning is
    // logged during Prepare and not at Send.
    m_sendFolder = folder;
    m_template = UsableTemplate(templateFile);
    m_number = number;
    m_fileName = QDir(folder).filePath(BaseName(number) + QStringLiteral(".xlsx"));
    m_content = TWorkbookContent();
    m_content.SheetName = QStringLiteral("KARBON");
    m_content.FirstSheetWhenMissing = true;
    m_nextRow = kFaxWorkbookFirstRow;
    m_pending = true;
    return TPrepared::Ready;
}

// A font size of 0 records none for the cell. The row and column test keeps sizes for positions
// outside the sheet out of the map.
void TStickerFaxWorkbook::SetCell(int row, int column, const QString &text, double fontSize)
{
    m_content.SetCell(row, column, text);
    if (fontSize > 0 && row >= 1 && column >= 1) {
        m_content.FontSizes[{row, column}] = fontSize;
    }
}

QString TStickerFaxWorkbook::EnvelopeName() const
{
    return m_fileName.isEmpty() ? QString() : QDir(m_sendFolder).filePath(BaseName(m_number) + QStringLiteral(".EDI"));
}

// Clears the content and the pending mark; the file name and number stay readable until the next
// successful Prepare.
void TStickerFaxWorkbook::Discard()
{
    m_pending = false;
    m_content = TWorkbookContent();
}

bool TStickerFaxWorkbook::Send(const QString &recipient, const QString &copyAddress, QString *reason)
{
    if (!m_pending) {
        if (reason) {
            *reason = QStringLiteral("geen fax klaar");
        }
        return false;
    }
    // Cleared before any work, so a fax is tried once: after a failure a second Send is refused
    // until Prepare has run again.
    m_pending = false;
    QString problem;
    const QString target = m_fileName;
    const QString envelope = EnvelopeName();
    bool moved = false;
    try {
        // The directory and what is left in it are removed when the try block ends, by success or
        // by exception.
        QTemporaryDir work(QDir::temp().filePath(QStringLiteral("karst-XXXXXX")));
        if (!work.isValid()) {
            throw std::runtime_error("De tijdelijke map kan niet aangemaakt worden.");
        }
        // Built under its final file name, so moving it changes only the folder.
        const QString built = work.filePath(QFileInfo(target).fileName());
        if (m_template.isEmpty()) {
            WriteNewWorkbook(built, m_content);
        } else {
            FillWorkbookTemplate(m_template, built, m_content);
        }
        if (!MoveInto(built, target, problem)) {
            throw std::runtime_error(problem.toStdString());
        }
        // Remembers that the workbook in the send folder is this fax's own, which decides whether
        // the error path may delete it.
        moved = true;
        WriteMailEnvelope(envelope, recipient, copyAddress, QString::fromUtf8(kFaxWorkbookSubject), target);
    } catch (const std::exception &error) {
        problem = QString::fromUtf8(error.what());
        if (problem.isEmpty()) {
            problem = QStringLiteral("onbekende fout");
        }
        // An envelope that may be half there, and the workbook that no
        // envelope will send, are taken away again.
        QFile::remove(envelope);
        // When MoveInto refused because the target already existed, that file belongs to something
        // else and must stay.
        if (moved) {
            QFile::remove(target);
        }
        if (reason) {
            *reason = problem;
        }
        m_content = TWorkbookContent();
        return false;
    }
    m_content = TWorkbookContent();
    return true;
}

} // namespace stickers
