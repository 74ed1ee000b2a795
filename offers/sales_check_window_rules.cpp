/*
 * Turns CONTROLE records into rows for the four lists and writes changed rows back. The column
 * list drives both directions: column c stands for field c + 1, and its type picks the conversion,
 * so reading and writing must stay each other's mirror. Loading searches an index with keys padded
 * to the stored width and walks on until a record falls outside the key. Writing, deleting and the
 * link test look their record up again by id, so a row may outlive the table position it was read
 * from. The public functions that change the index do so under a TIndexScope, which the private
 * lookup by id leaves to its caller.
 */
#include "offers/sales_check_window_rules.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "offers/sales_check.h"

#include <QLocale>

#include <algorithm>
#include <array>

namespace sc = sales_check;
namespace col = sales_check_columns;

namespace {

constexpr int kEditTimeoutMs = 2000;

// The order here is the field order of CONTROLE, and ReadSalesCheckRow and WriteSalesCheckRow
// count on it. An entry put in between shifts all later columns onto the wrong field, and the
// constants of sales_check_columns with them.
std::vector<TSalesCheckColumn> MakeColumns()
{
    using T = TSalesCheckType;
    std::vector<TSalesCheckColumn> columns{
        {QStringLiteral("CTRID"), QStringLiteral("Id."), T::Integer, {}},
        {QStringLiteral("CTRGID"), QStringLiteral("Gekoppeld aan id."), T::Integer, {}},
        {QStringLiteral("CTRVO"), QStringLiteral("Verzonden/ontvangen"), T::Text, {}},
        {QStringLiteral("CTRNGV"), QStringLiteral("Nieuw/gewijzigd/verwijderd"), T::Text, {}},
        {QStringLiteral("CTRREFID"), QStringLiteral("Referentie"), T::Text, {}},
        {QStringLiteral("CTRVCTR"), QStringLiteral("Veilcentrum"), T::Text, {}},
        {QStringLiteral("CTRDATUM"), QStringLiteral("Veildatum"), T::Date, {}},
        {QStringLiteral("CTRIDT"), QStringLiteral("Inverse veildatum"), T::Text, {}},
        {QStringLiteral("CTRKLBBBX"), QStringLiteral("Klok/connect/box"), T::Text, {}},
        {QStringLiteral("CTRBRFNR"), QStringLiteral("Briefnr."), T::Text, {}},
        {QStringLiteral("CTRBRFVNR"), QStringLiteral("Briefvolgnr."), T::Integer, {}},
        {QStringLiteral("CTRATF"), QStringLiteral("At.fust"), T::Integer, {}},
        {QStringLiteral("CTRIPF"), QStringLiteral("Inhoud"), T::Integer, {}},
        {QStringLiteral("CTRAS"), QStringLiteral("Stuks"), T::Integer, {}},
        {QStringLiteral("CTRAK"), QStringLiteral("Karren"), T::Integer, {}},
        {QStringLiteral("CTRPPS"), QStringLiteral("Prijs"), T::Float, QStringLiteral("0.000")},
        {QStringLiteral("CTROMZET"), QStringLiteral("Omzet"), T::Float, QStringLiteral("0.00")},
        {QStringLiteral("CTRKWAL"), QStringLiteral("Kwaliteit"), T::Text, {}},
    };
    // All ten codes come before the ten values, as in the table: codes fill columns 18 to 27,
    // values 28 to 37. One loop adding pairs would mix them up.
    for (int i = 1; i <= 10; ++i)
        columns.push_back({QStringLiteral("CTRSC%1").arg(i), QStringLiteral("Sort.code.%1").arg(i), T::Text, {}});
    for (int i = 1; i <= 10; ++i)
        columns.push_back({QStringLiteral("CTRSW%1").arg(i), QStringLiteral("Sort.%1").arg(i), T::Text, {}});
    columns.push_back({QStringLiteral("CTROPM"), QStringLiteral("Opmerking"), T::Text, {}});
    columns.push_back({QStringLiteral("CTRGECONT"), QStringLiteral("Gecontroleerd"), T::Boolean, {}});
    columns.push_back({QStringLiteral("CTRVERSCH"), QStringLiteral("Verschillend"), T::Boolean, {}});
    return columns;
}

// Keys are compared as text with GetFieldPadded, so they need the full stored width. In a field 3
// wide "V" becomes "V" and two spaces; a longer value is cut first.
QString RulePadded(const TDbfTb &table, int field, const QString &value)
{
    const int width = table.FieldWidth(field);
    return PadRight(value.left(width), std::uint16_t(width), QLatin1Char(' '));
}

// A whole number from its text: 0 when it holds none.
int IntegerOf(const QString &text)
{
    return int(RoundToInteger(TextToFloat(text)));
}

// Blank text and text that holds no date both give an invalid QDate. WriteSalesCheckRow takes that
// as "leave the stored date alone".
QDate DateOf(const QString &text)
{
    if (IsBlank(text))
        return QDate();
    const TDateTime date = TextToDate(text.trimmed());
    return IsNoDate(date) ? QDate() : DateTimeToQDate(date);
}

// Year first, so comparing the texts compares the dates. An invalid date gives an empty text,
// which sorts before every real date: as the start of a period it shuts nothing out, as the end it
// shuts out every dated record.
QString Ymd(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("yyyyMMdd")) : QString();
}

// Leaves the table on index 1, so the caller must hold a TIndexScope. The id of the record found
// is compared once more, so that standing on a neighbouring record does not count as a hit.
bool FindRuleRecord(TDbfTb &table, int id)
{
    table.SetIndexNr(1);
    const std::array<QString, 1> key{SalesCheckIdText(table, id)};
    return table.FindKeyFields(key, TKeyFields{1, sc::kId}) && table.GetFieldPadded(sc::kId) == key[0];
}

} // namespace

const std::vector<TSalesCheckColumn> &SalesCheckColumns()
{
    static const std::vector<TSalesCheckColumn> columns = MakeColumns();
    return columns;
}

const std::vector<int> &SalesCheckGridColumns()
{
    // Every one of the 41 columns occurs once; only the order differs from the table. The link and
    // the two flags move to the front, kind and columns 3 and 4 to the end.
    static const std::vector<int> columns = [] {
        std::vector<int> c{col::kId, col::kLink, col::kChecked, col::kDiffers, col::kCentre, col::kDate, col::kDateYmd};
        for (int n = 8; n <= 37; ++n)
            c.push_back(n);  // CTRKLBBBX to CTRSW10
        c.insert(c.end(), {col::kRemark, col::kKind, 3, 4});
        return c;
    }();
    return columns;
}

const std::vector<TSalesCheckCentre> &SalesCheckCentres()
{
    // The spaces inside a key matter: the first part is filled up to six characters and the last
    // letter stands seventh. LoadSalesCheckList compares the key with CTRVCTR character for
    // character.
    static const std::vector<TSalesCheckCentre> centres{
        {QStringLiteral("Alle"), QString()},
        {QStringLiteral("FloraHolland Naaldwijk"), QStringLiteral("FH    N")},
        {QStringLiteral("FloraHolland Aalsmeer"), QStringLiteral("VBA   A")},
        {QStringLiteral("FloraHolland Bleiswijk"), QStringLiteral("FH    B")},
        {QStringLiteral("FloraHolland Rijnsburg"), QStringLiteral("FH    R")},
        {QStringLiteral("FloraHolland Eelde"), QStringLiteral("FH    E")},
        {QStringLiteral("Plantion"), QStringLiteral("VON   O")},
        {QStringLiteral("Rhein Maas"), QStringLiteral("VRM   M")},
    };
    return centres;
}

void SalesCheckLastWeek(const QDate &today, QDate &from, QDate &to)
{
    // dayOfWeek runs from 1 for Monday to 7 for Sunday. With today Wednesday the 18th, day is
    // Wednesday the 11th, so from is 11 + 1 - 3 = the 9th, a Monday, and to is Sunday the 15th.
    const QDate day = today.addDays(-7);
    from = day.addDays(1 - day.dayOfWeek());
    to = from.addDays(6);
}

QString SalesCheckIdText(const TDbfTb &control, int id)
{
    return FormatFixed(id, control.FieldWidth(sc::kId), 0);
}

TSalesCheckRow ReadSalesCheckRow(const TDbfTb &control)
{
    TSalesCheckRow row;
    const auto &columns = SalesCheckColumns();
    row.reserve(int(columns.size()));
    for (int c = 0; c < int(columns.size()); ++c) {
        const QString text = control.GetFieldText(c + 1);
        switch (columns[std::size_t(c)].type) {
        case TSalesCheckType::Integer:
            // IntegerOf gives 0 for a blank text, but in CTRGID 0 already means "has linked
            // records". The -1 keeps "no link" apart, and WriteSalesCheckRow turns it back into a
            // blank.
            row << ((c == col::kLink && IsBlank(text)) ? -1 : IntegerOf(text));
            break;
        case TSalesCheckType::Float:
            row << TextToFloat(text);
            break;
        case TSalesCheckType::Date:
            row << DateOf(text);
            break;
        case TSalesCheckType::Boolean:
            // Anything but J, a blank included, reads as false.
            row << (text.trimmed().toUpper() == u"J");
            break;
        case TSalesCheckType::Text:
            row << text;
            break;
        }
    }
    return row;
}

// Three ways through the table: linked received records of one sent record over index 6, one
// centre over index 2, all centres over index 4. The end of the period counts for the unlinked
// lists only, since a linked record may be dated after it.
std::vector<TSalesCheckRow> LoadSalesCheckList(TDbfTb &control, const TSalesCheckFilter &filter, bool linked,
                                               bool sent, std::optional<int> focusedSentId)
{
    std::vector<TSalesCheckRow> rows;
    const QString kind = RulePadded(control, sc::kKind, sent ? QStringLiteral("V") : QStringLiteral("O"));
    const QString from = Ymd(filter.from);
    const QString to = Ymd(filter.to);
    const bool byCentre = !filter.centre.isEmpty();
    const QString centre = RulePadded(control, sc::kCentre, filter.centre);

    if (linked && !sent && focusedSentId) {
        // The records linked to one sent record stand together on index 6.
        TIndexScope scope(control, 6);
        const std::array<QString, 1> key{RulePadded(control, sc::kLink, SalesCheckIdText(control, *focusedSentId))};
        // The result is not needed: the loop tests the link itself and ends at once when the
        // search finds no such record.
        control.FindKeyFields(key, TKeyFields{1, sc::kLink});
        for (; !control.Eof() && control.GetFieldPadded(sc::kLink) == key[0]; control.Next()) {
            // This index does not run by date, so a record before the period is skipped and the
            // walk goes on.
            if (control.GetFieldPadded(sc::kKind) != kind || control.GetFieldText(sc::kDateYmd).trimmed() < from)
                continue;
            if (byCentre && control.GetFieldPadded(sc::kCentre) != centre)
                continue;
            rows.push_back(ReadSalesCheckRow(control));
        }
        // In the order of the other lists: date, centre, letter.
        std::stable_sort(rows.begin(), rows.end(), [](const TSalesCheckRow &a, const TSalesCheckRow &b) {
            // Column 9 is the letter number. The date stands first as yyyymmdd, so plain text
            // order is date order; records with equal keys stay in index order because the sort is
            // stable.
            const auto order = [](const TSalesCheckRow &r) {
                return r[col::kDateYmd].toString() + r[col::kCentre].toString() + r[9].toString();
            };
            return order(a) < order(b);
        });
        return rows;
    }

    TIndexScope scope(control, byCentre ? 2 : 4);
    if (byCentre) {
        // The key ends in the first day of the period, so the walk starts there. For the linked
        // lists this is the only place where the start of the period counts; the loop below does
        // not test it again for them.
        const std::array<QString, 3> key{kind, centre, from};
        control.FindKeyFields(key, TKeyFields{3, sc::kKind, sc::kCentre, sc::kDateYmd});
    } else {
        const std::array<QString, 2> key{kind, from};
        control.FindKeyFields(key, TKeyFields{2, sc::kKind, sc::kDateYmd});
    }
    for (; !control.Eof() && control.GetFieldPadded(sc::kKind) == kind; control.Next()) {
        // Index 2 holds one centre after the other.
        if (byCentre && control.GetFieldPadded(sc::kCentre) != centre)
            break;
        // A 0 counts as a link here, so a sent record marked as having links belongs to the linked
        // list.
        const bool hasLink = !IsBlank(control.GetFieldText(sc::kLink));
        if (!linked) {
            const QString ymd = control.GetFieldText(sc::kDateYmd).trimmed();
            // Both orders run by date after kind (and centre).
            if (ymd > to)
                break;
            // The date is tested before the link, so that a linked record past the period also
            // ends the walk.
            if (ymd < from || hasLink)
                continue;
        } else {
            if (!hasLink)
                continue;
            // The difference filter works on sent records only; the received ones stay visible
            // whatever their own flag says.
            if (sent && filter.differencesOnly && control.GetFieldText(sc::kDiffers).trimmed().toUpper() != u"J")
                continue;
        }
        rows.push_back(ReadSalesCheckRow(control));
    }
    return rows;
}

// A column missing from a short row counts as 0, because value() gives an empty QVariant there.
// The caller uses the answer to decide on recomputing.
bool SalesCheckFiguresChanged(const TSalesCheckRow &before, const TSalesCheckRow &after)
{
    return before.value(col::kPackages).toLongLong() != after.value(col::kPackages).toLongLong() ||
           before.value(col::kPerPackage).toLongLong() != after.value(col::kPerPackage).toLongLong() ||
           DifferentValue4(before.value(col::kPrice).toDouble(), after.value(col::kPrice).toDouble());
}

void RecomputeSalesCheckFigures(TSalesCheckRow &row)
{
    // 12 packages of 20 at 0.125 give 240 pieces and a turnover of 30.00. The turnover goes
    // through a text with two decimals, so the row carries the rounded amount. The row must reach
    // at least to the turnover column, since the results are assigned by index.
    const qint64 pieces = row.value(col::kPackages).toLongLong() * row.value(col::kPerPackage).toLongLong();
    row[col::kPieces] = int(pieces);
    row[col::kTurnover] = TextToFloat(FormatFixed(double(pieces) * row.value(col::kPrice).toDouble(), 0, 2));
}

bool WriteSalesCheckRow(TDbfTb &control, const TSalesCheckRow &row, bool recompute)
{
    TIndexScope scope(control, 1);
    // The lookup comes before the edit, so a record that has gone leaves the table untouched.
    if (!FindRuleRecord(control, row.value(col::kId).toInt()))
        return false;
    control.EditWithRetry(kEditTimeoutMs);
    const auto &columns = SalesCheckColumns();
    // Starts at 1 because column 0 is the id the record was found by. A row shorter than the
    // column list leaves the remaining fields as they are.
    for (int c = 1; c < int(columns.size()) && c < row.size(); ++c) {
        const int field = c + 1;
        const int width = control.FieldWidth(field);
        const QVariant &value = row[c];
        switch (columns[std::size_t(c)].type) {
        case TSalesCheckType::Integer:
            if (c == col::kLink && value.toInt() < 0)
                control.SetFieldText(field, QString());
            else
                control.SetFieldText(field, FormatFixed(value.toLongLong(), width, 0));
            break;
        case TSalesCheckType::Float:
            // The shortest text that reads back as the same number, so a price keeps its own
            // decimals: 0.125 stays 0.125. Padding on the left lines it up at the right of the
            // field.
            control.SetFieldText(field, PadLeft(QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest),
                                                std::uint16_t(width), QLatin1Char(' ')));
            break;
        case TSalesCheckType::Boolean:
            control.SetFieldText(field, value.toBool() ? QStringLiteral("J") : QStringLiteral("N"));
            break;
        case TSalesCheckType::Date:
            break;  // below, after CTRIDT
        case TSalesCheckType::Text:
            control.SetFieldText(field, value.toString());
            break;
        }
    }
    // After the loop on purpose: the loop has just written CTRIDT from the row's own text, which
    // is out of date when the user changed CTRDATUM. Both date fields are now set from the one
    // date, so that indexes 2 and 4 file the record under the right day.
    const QDate date = row.value(col::kDate).toDate();
    if (date.isValid()) {
        control.SetFieldText(sc::kDateText, date.toString(QStringLiteral("dd-MM-yy")));
        control.SetFieldText(sc::kDateYmd, Ymd(date));
    }
    if (recompute) {
        // Works from the fields just written, not from the row, so pieces and turnover agree with
        // the figures as the table holds them.
        const double pieces = TextToFloat(control.GetFieldText(sc::kPackages)) *
                              TextToFloat(control.GetFieldText(sc::kPiecesPerPackage));
        control.SetFieldText(sc::kPieces, FormatFixed(pieces, control.FieldWidth(sc::kPieces), 0));
        control.SetFieldText(sc::kTurnover, FormatFixed(pieces * TextToFloat(control.GetFieldText(sc::kPrice)),
                                                        control.FieldWidth(sc::kTurnover), 2));
    }
    control.Post();
    return true;
}

bool DeleteSalesCheckRecord(TDbfTb &control, int id)
{
    // Record ids start above 0; 0 and -1 are link values and must not lead to a record.
    if (id <= 0)
        return false;
    TIndexScope scope(control, 1);
    if (!FindRuleRecord(control, id))
        return false;
    control.BlankRecord();
    return true;
}

bool SalesCheckHasLinks(TDbfTb &control, int sentId)
{
    TIndexScope scope(control, 6);
    // One hit is enough, so nothing is walked. The key is built just as in the linked received
    // list, so both agree on what is linked.
    const std::array<QString, 1> key{RulePadded(control, sc::kLink, SalesCheckIdText(control, sentId))};
    return control.FindKeyFields(key, TKeyFields{1, sc::kLink}) && control.GetFieldPadded(sc::kLink) == key[0];
}
