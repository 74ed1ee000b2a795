/*
 * Reads FreeXL worksheets into rows of text and uses those rows to rewrite records in the tables.
 * Both runs follow the same path: open the tables, check that the file exists, read its rows, then
 * walk the tables in order 0 while a progress display can stop the work. The number conversion
 * makes two passes over three tables, so that a row with an intermediate number reaches its final
 * number in the second pass. The account import instead compares the rows with the centres one by
 * one and remembers which centres it has changed. Failures mostly leave through Fail as
 * exceptions, so callers must be ready to catch them.
 */
#include "masters/auction_spreadsheets.h"

#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "masters/system_settings.h"
#include "masters/table_use_p.h"

#include <freexl.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

using masters_internal::PaddedField;

namespace {

[[noreturn]] void Fail(const QString &text) { throw std::runtime_error(text.toStdString()); }

// Without a logger the text is dropped, so callers need no check of their own.
void Log(const QString &text)
{
    if (TheMessageLogger) {
        TheMessageLogger->AddMessage(text, {}, true, 10);
    }
}

// Turns a cell into the text that the table fields are compared with. Error cells and other kinds
// without a case give an empty text, the same as a blank cell.
QString CellText(const FreeXL_CellValue &cell)
{
    switch (cell.type) {
    case FREEXL_CELL_INT:
        return QString::number(cell.value.int_value);
    case FREEXL_CELL_DOUBLE: {
        const double value = cell.value.double_value;
        // Excel commonly keeps typed numbers as doubles, so 12345.0 has to become "12345" to equal
        // a stored customer number. The 1e15 limit keeps the cast within qint64; 1234.5 goes to
        // the line below and gives "1234.5".
        if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15) {
            return QString::number(static_cast<qint64>(value));
        }
        return QString::number(value, 'g', 15);
    }
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        return cell.value.text_value ? QString::fromUtf8(cell.value.text_value) : QString();
    default:
        return QString();
    }
}

// Owns the FreeXL handle, so that each way out of ReadSpreadsheetRows closes the workbook, the
// early error return included.
class TXlsHandle {
public:
    ~TXlsHandle()
    {
        if (handle) {
            freexl_close(handle);
        }
    }
    const void *handle = nullptr;
};

// ---- the customer-number conversion ----


struct TNumberRow {
    // The three numbers are either empty or right-aligned in the width of RELATIE field 21, so
    // they can be compared directly with the values ConvertTable builds.
    QString oldNumber;
    // "K" applies to buyers and "A" to suppliers; a row with another role matches no record.
    QString role;
    QString newNumber;
    // When true, the first pass writes `intermediate` and the second pass replaces it by
    // `newNumber`.
    bool viaIntermediate = false;
    QString intermediate;
};

// Decides by the relation type whether a row with this role may convert the relation. A blank type
// counts as a buyer, not as a supplier.
bool TypeTakesPart(const QString &role, const QString &type)
{
    static const QStringList buyers { u"TR "_s, u"ZTR"_s, u"KP "_s, u"ZKP"_s, u"ZBK"_s, u"KPR"_s, u"   "_s };
    static const QStringList suppliers { u"AV "_s, u"ZAV"_s, u"KW "_s, u"ZKW"_s, u"LV "_s, u"ZLV"_s, u"LEV"_s,
        u"ZBL"_s };
    // Every list entry has three characters, so the type is padded or cut to three: "TR" becomes
    // "TR " and is found.
    const QString padded = type.leftJustified(3, QLatin1Char(' '), true);
    if (role == QLatin1String("K")) {
        return buyers.contains(padded);
    }
    if (role == QLatin1String("A")) {
        return suppliers.contains(padded);
    }
    return false;
}

// One pass: the rows that take part by their search value, in row order.
struct TPass {
    int number = 1;
    // The width of the numbers (RELATIE field 21).
    int width = 6;
    // The row indexes under one number are in ascending order because the caller adds them in row
    // order; RowFor relies on that to give the first matching row.
    QHash<QString, QList<int>> rowsBySearchValue;
    // Borrowed from the caller: the list must outlive the pass and keep its order, as the hash
    // holds indexes into it.
    const QList<TNumberRow> *rows = nullptr;

    QString Search(const TNumberRow &row) const { return number == 1 ? row.oldNumber : row.intermediate; }
    QString Target(const TNumberRow &row) const
    {
        // With old number 1234, intermediate 9001 and new number 5678, pass 1 turns 1234 into 9001
        // and pass 2 turns 9001 into 5678. A row without intermediate goes from 1234 to 5678 in
        // pass 1.
        return number == 1 && row.viaIntermediate ? row.intermediate : row.newNumber;
    }
    // The first row (in row order) that converts a stored value for which
    // `accepts` holds; -1 when none.
    template <class Accepts>
    int RowFor(const QString &value, Accepts accepts) const
    {
        const auto found = rowsBySearchValue.constFind(value);
        if (found == rowsBySearchValue.constEnd()) {
            return -1;
        }
        // One number may occur in several rows, for instance once for role "K" and once for "A";
        // the first row that accepts the record wins.
        for (int index : *found) {
            if (accepts((*rows)[index])) {
                return index;
            }
        }
        return -1;
    }
};

// Every record is looked at once per pass and converted by the first row
// that matches the value it had when the pass began: a record that a row
// gave a new number is not caught again by a later row of the same pass.
bool ConvertTable(TDbfTb &t, int field, const TPass &pass, TProgressScope &progress, qint64 &done,
    qint64 total, const std::function<bool(TDbfTb &, const TNumberRow &)> &accepts, int keepField)
{
    // A table without the field has nothing to convert. That counts as success, since false is
    // kept for a cancel by the user.
    if (t.FieldCount() < field) {
        return true;
    }
    // The walk rewrites number fields while it moves on. Under an index on such a field, a changed
    // record could shift and be met twice or be passed over.
    TIndexScope natural(t, 0);
    for (t.First(); !t.Eof(); t.Next()) {
        progress.Step(++done, total);
        if (progress.Cancelled()) {
            return false;
        }
        // Compared as a number right-aligned in the relation's width, also
        // where a text field holds it left-aligned.
        const QString stored = PaddedField(t, field);
        // With width 6, a stored "1234  " becomes "  1234", the form of the search values.
        // `stored` itself stays unchanged for the keep field.
        const QString value = stored.trimmed().rightJustified(pass.width, QLatin1Char(' '));
        if (stored.trimmed().isEmpty()) {
            continue;
        }
        const int index = pass.RowFor(value, [&](const TNumberRow &row) { return accepts(t, row); });
        if (index < 0) {
            continue;
        }
        const QString target = pass.Target((*pass.rows)[index]);
        // A number that already equals its target is not written, which also leaves the keep field
        // as it was.
        if (target == value) {
            continue;
        }
        t.EditWithRetry(2000);
        if (keepField > 0) {
            // Has to use the text read before the change, because the next write replaces the
            // number in `field`.
            t.SetFieldText(keepField, stored);
        }
        t.SetFieldText(field, target);
        t.Post();
    }
    return true;
}

} // namespace

QString AuctionNumberConversionFile()
{
    return IncludeTrailingPathDelimiter(DataDirectory) + u"Conversie/Conversie.xls"_s;
}

QString SoftwareAccountFile() { return IncludeTrailingPathDelimiter(DataDirectory) + u"Conversie/FHSwAccounts.xls"_s; }

bool ReadSpreadsheetRows(const QString &path, int columns, QList<QStringList> &rows, QString &error)
{
    // Cleared before anything can fail, so a false result leaves no rows of an earlier read
    // behind.
    rows.clear();
    TXlsHandle xls;
    const QByteArray name = QFile::encodeName(path);
    unsigned int lastRow = 0;
    unsigned short lastColumn = 0;
    unsigned int sheets = 0;
    int status = freexl_open(name.constData(), &xls.handle);
    if (status == FREEXL_OK) {
        status = freexl_get_info(xls.handle, FREEXL_BIFF_SHEET_COUNT, &sheets);
    }
    if (status == FREEXL_OK && sheets == 0) {
        // FreeXL reports no error for a workbook without sheets; any value other than FREEXL_OK
        // serves to reach the error text below.
        status = -1;
    }
    if (status == FREEXL_OK) {
        status = freexl_select_active_worksheet(xls.handle, 0);
    }
    if (status == FREEXL_OK) {
        status = freexl_worksheet_dimensions(xls.handle, &lastRow, &lastColumn);
    }
    if (status != FREEXL_OK) {
        error = u"Het bestand %1 kan niet als Excel-bestand (.xls) gelezen worden (fout %2)."_s.arg(path).arg(status);
        return false;
    }
    // Dimensions count rows and columns; an empty sheet has none.
    for (unsigned int row = 1; row < lastRow; ++row) {
        // Sheet rows count from 0, so starting at 1 passes over the heading row. With 0 or 1 rows
        // in the sheet the loop does not run.
        QStringList cells;
        bool filled = false;
        for (int column = 0; column < columns; ++column) {
            FreeXL_CellValue cell {};
            QString text;
            // A column beyond the sheet's width, or a cell that cannot be read, becomes an empty
            // text. Each row therefore has exactly `columns` entries, and column numbers keep
            // their meaning.
            if (column < lastColumn && freexl_get_cell_value(xls.handle, row, column, &cell) == FREEXL_OK) {
                text = CellText(cell).trimmed();
            }
            filled = filled || !text.isEmpty();
            cells.append(text);
        }
        if (filled) {
            rows.append(cells);
        }
    }
    return true;
}

// Collects the rows once, then runs pass 1 (old to new or intermediate) and pass 2 (intermediate
// to new) over relations, companies and letter types. Cancelling is reported as an exception,
// unlike refusing the repeat question, which gives false.
bool RunAuctionNumberConversion(QObject *owner, const QString &path)
{
    if (GetSystemSetting(nullptr, 109).trimmed() == QLatin1String("J")) {
        const int answer = ShowChoiceWindow(owner, 2, QString(), u"Wilt u de conversie nogmaals uitvoeren?"_s,
            u"Ja"_s, u"Nee"_s, 2,
            { u"De klantnummers van FloraHolland Aalsmeer zijn al eerder geconverteerd."_s,
                u"Een tweede conversie geeft relaties die al een nieuw nummer hebben opnieuw een ander nummer."_s });
        if (answer != kChoiceFirst) {
            return false;
        }
    }
    TDbList list;
    // The tables are checked one by one as well, because they are dereferenced as references
    // below.
    if (!OpenDbfTbls(owner, { TableIdBEDRF, TableIdRELATIE, TableIdLOCBDRBR }, true, list)
        || !list.GetTable(TableIdBEDRF) || !list.GetTable(TableIdRELATIE) || !list.GetTable(TableIdLOCBDRBR)) {
        Fail(u"PlonixKweker tabellen konden niet geopend worden. Conversie is mislukt."_s);
    }
    Log(u"De klantnummers bij FloraHolland Aalsmeer zijn gewijzigd per 1-1-2010."_s);
    Log(u"PlonixKweker gaat deze nu 1-malig bijwerken."_s);
    Log(u"Laat deze conversie a.u.b. lopen totdat deze is afgerond."_s);
    if (!QFileInfo(path).isFile()) {
        Fail(u"Converteren is mislukt. Het FloraHolland nummerconversiebestand %1 is niet aangetroffen."_s.arg(path));
    }
    TDbfTb &relations = *list.GetTable(TableIdRELATIE);
    TDbfTb &companies = *list.GetTable(TableIdBEDRF);
    TDbfTb &letterTypes = *list.GetTable(TableIdLOCBDRBR);

    QList<QStringList> cells;
    QString error;
    if (!ReadSpreadsheetRows(path, 6, cells, error)) {
        Fail(u"Converteren is mislukt. "_s + error);
    }
    // The field size of RELATIE 21 sets the alignment for all three tables, so one set of search
    // values serves them all.
    const int width = relations.FieldSize(21);
    // A blank cell stays empty instead of becoming a row of spaces; the isEmpty tests below depend
    // on that to leave out incomplete rows.
    const auto number = [width](const QString &text) {
        const QString trimmed = text.trimmed();
        return trimmed.isEmpty() ? QString() : trimmed.rightJustified(width, QLatin1Char(' '));
    };
    QList<TNumberRow> rows;
    for (const QStringList &line : cells) {
        TNumberRow row;
        // Indexes count from 0, so value(1) is the second column of the sheet.
        row.oldNumber = number(line.value(1));
        row.role = line.value(2).trimmed();
        row.newNumber = number(line.value(3));
        row.viaIntermediate = line.value(4).trimmed() == QLatin1String("J");
        row.intermediate = number(line.value(5));
        rows.append(row);
    }

    // Widened to 64 bits before adding; the total below is twice this sum because each table is
    // walked in both passes.
    const qint64 perPass = qint64(relations.Engine().RecordCount()) + companies.Engine().RecordCount()
        + letterTypes.Engine().RecordCount();
    const qint64 total = 2 * perPass;
    qint64 done = 0;
    TProgressScope progress(u"Converteren Klantnummers FloraHolland"_s, total);
    bool cancelled = false;
    for (int passNumber = 1; passNumber <= 2 && !cancelled; ++passNumber) {
        TPass pass;
        pass.number = passNumber;
        pass.rows = &rows;
        pass.width = width;
        for (int i = 0; i < rows.size(); ++i) {
            const TNumberRow &row = rows[i];
            // A direct row is finished after pass 1. Its `intermediate` must not act as a search
            // value in pass 2.
            if (passNumber == 2 && !row.viaIntermediate) {
                continue;
            }
            const QString search = pass.Search(row);
            // A row without a number to search for (or to give) converts nothing.
            if (!search.isEmpty() && !pass.Target(row).isEmpty()) {
                // A row marked for an intermediate number whose intermediate cell is blank is left
                // out of both passes: pass 1 has no target for it and pass 2 no search value.
                pass.rowsBySearchValue[search].append(i);
            }
        }
        // The || chain stops at the first table that is cancelled, so later tables are not
        // touched. For relations, the type in field 18 decides which rows apply. Field 84 is
        // filled in pass 1 only; otherwise pass 2 would replace the original number there by the
        // intermediate one.
        cancelled = !ConvertTable(relations, 21, pass, progress, done, total,
                        [](TDbfTb &t, const TNumberRow &row) { return TypeTakesPart(row.role, PaddedField(t, 18)); },
                        passNumber == 1 ? 84 : 0)
            || !ConvertTable(companies, 25, pass, progress, done, total,
                [](TDbfTb &, const TNumberRow &row) { return row.role == QLatin1String("A"); }, 0)
            || !ConvertTable(letterTypes, 5, pass, progress, done, total,
                [](TDbfTb &t, const TNumberRow &row) {
                    // Letter types are converted for centre "VBA   "/"A" alone, since the new
                    // numbers do not concern other auctions.
                    return row.role == QLatin1String("A") && PaddedField(t, 1) == QLatin1String("VBA   ")
                        && PaddedField(t, 2) == QLatin1String("A");
                },
                0);
        // Sets the progress to the exact end of the pass, also when a table lacked the field and
        // its records were not counted.
        done = qint64(passNumber) * perPass;
    }
    if (cancelled) {
        Fail(u"Conversie is door de gebruiker afgebroken."_s);
    }
    // Written after both passes have run, so a cancelled or failed run does not set the mark that
    // brings up the repeat question.
    SetSystemSetting(nullptr, 109, u"J"_s);
    return true;
}

// Looks for each main account among the users of the "FH    " and "VBA   " centres. An unreadable
// spreadsheet is shown in a message box and gives false, whereas a missing file or table throws.
bool RunSoftwareAccountImport(QObject *owner, const QString &path)
{
    TDbList list;
    if (!OpenDbfTbls(owner, { TableIdLOCATIE }, true, list) || !list.GetTable(TableIdLOCATIE)) {
        Fail(u"PlonixKweker tabellen konden niet geopend worden. Inlezen is mislukt."_s);
    }
    if (!QFileInfo(path).isFile()) {
        Fail(u"Inlezen is mislukt. Het FloraHolland software-account bestand %1 is niet aangetroffen."_s.arg(path));
    }
    TDbfTb &t = *list.GetTable(TableIdLOCATIE);
    // Holds centre keys such as "FH    N". It is declared outside the progress block because the
    // outcome object refers to it and the result is taken from it afterwards.
    QSet<QString> updated;
    bool cancelled = false;
    {
        TProgressScope progress(u"Inlezen software-accounts FloraHolland"_s);
        // Once the progress shows, the grower is always told the outcome.
        struct TOutcome {
            const QSet<QString> &updated;
            // Runs on each way out of the block, also after a read error or an exception, and
            // before the progress display goes, as it was created later.
            ~TOutcome()
            {
                Log(updated.isEmpty() ? u"Voor uw bedrijf is geen software-account aangetroffen."_s
                                      : u"Uw software-account is aangetroffen en ingelezen."_s);
            }
        } outcome { updated };

        QList<QStringList> rows;
        QString error;
        if (!ReadSpreadsheetRows(path, 4, rows, error)) {
            Interaction().ShowOkBox(TOkBoxKind::Error, error);
            return false;
        }
        TIndexScope natural(t, 0);
        for (int i = 0; i < rows.size() && !cancelled; ++i) {
            // Main accounts are compared in capitals on both sides, while the software account
            // keeps its own case because it is stored.
            const QString mainAccount = rows[i].value(2).trimmed().toUpper();
            const QString softwareAccount = rows[i].value(3).trimmed();
            // A row without main account belongs to no grower: it must not
            // match the centres whose user is still blank.
            if (!mainAccount.isEmpty()) {
                for (t.First(); !t.Eof(); t.Next()) {
                    const QString auction = PaddedField(t, 1);
                    // A centre is changed once per import. If row 1 turns user "ABC" into "XYZ"
                    // and row 2 has main account "XYZ", the second row would otherwise convert the
                    // same centre again and overwrite the former user in field 34.
                    const QString centre = auction + PaddedField(t, 2);
                    if ((auction != QLatin1String("FH    ") && auction != QLatin1String("VBA   "))
                        || updated.contains(centre)
                        || PaddedField(t, 15).trimmed().toUpper() != mainAccount) {
                        continue;
                    }
                    t.EditWithRetry(2000);
                    // Must come before field 15 is replaced, since it copies the former user from
                    // there.
                    t.SetFieldText(34, PaddedField(t, 15));
                    t.SetFieldText(15, softwareAccount);
                    t.Post();
                    updated.insert(centre);
                }
            }
            progress.Step(i + 1, rows.size());
            // Asked after a whole spreadsheet row, so all centres of one main account are handled
            // before a cancel takes effect.
            cancelled = progress.Cancelled();
        }
    }
    if (cancelled) {
        Fail(u"De inleesactie is door de gebruiker afgebroken."_s);
    }
    return !updated.isEmpty();
}
