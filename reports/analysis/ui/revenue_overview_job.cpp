/*
 * Builds a revenue overview from a stored selection and sends it to the screen, the printer or an
 * Excel workbook. StartRevenueOverview reads the selection's answers, makes a window with a job of
 * the current or older kind, and remembers which editor window it belongs to. Choosing a menu
 * entry ends in DoeAfdruk, where a run first collects the data and then reports it, line by line,
 * to one of two outputs: one fills numbered values and prints layout sections, the other writes
 * cells row by row. Both outputs are called in report order, with Head first and GrandTotal last,
 * because each carries its position from call to call. An abort flag shared by the job, the run
 * and the layout printer stops the work at each stage.
 */
#include "reports/analysis/ui/revenue_overview_job.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "dataforms/excel_exporter.h"
#include "dataforms/ui/excel_exporter_window.h"
#include "masters/company.h"
#include "masters/company_locations.h"
#include "masters/package_switches.h"
#include "masters/system_settings.h"
#include "platform/os/system_info.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <vector>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace revenue_overview;
using namespace overview_fields;

namespace {

// Spaces around the letter are ignored but case is not, so "J " is yes, while "j", an empty text
// and anything else count as no.
bool RevenueOverviewJobIsJ(const QString &text) { return text.trimmed() == QLatin1String("J"); }

QString Fixed(double value, int width, int decimals) { return FormatFixed(value, width, decimals); }

// The fixed-width format that writes spaces for a value below one unit of
// its last decimal.
QString FixedOrSpaces(double value, int width, int decimals)
{
    // The limit is half a unit and is tested on the absolute value: with 3 decimals, 0.0004 and
    // -0.0004 become spaces and 0.0005 is printed; with 0 decimals everything below 0.5 becomes
    // spaces.
    const double unit = std::pow(10.0, -decimals);
    if (std::fabs(value) < unit / 2) {
        return QString(width, u' ');
    }
    return FormatFixed(value, width, decimals);
}

// Zero or a negative number stands for a group without a number and gives spaces, so the caller
// need not test for it.
QString RunningNumber(int number) { return number > 0 ? Fixed(number, 3, 0) + u'.' : u"   "_s; }

// Takes yyyymmdd and drops the century: "20240315" becomes "15-03-24". An empty text would come
// out as "--", so callers test for blank dates first.
QString DateOfLine(const QString &ymd) { return ymd.mid(6, 2) + u'-' + ymd.mid(4, 2) + u'-' + ymd.mid(2, 2); }

// ---- the layout ---------------------------------------------------------

class TLayoutOutput final : public TRevenueOverviewOutput {
public:
    // The printer and its values are borrowed and must outlive this object. The abort flag is kept
    // as a pointer because it can be raised while the report is running; it may be null.
    TLayoutOutput(TLayoDrkr &printer, const QStringList &selection, const bool *abort)
        : m_printer(printer), m_values(printer.ProgramValues()), m_selection(selection), m_abort(abort)
    {
    }

    bool Started() const { return m_started; }

    void Head(const TRevenueHead &head) override
    {
        // The document must be open before a section is printed. A refusal is thrown instead of
        // returned, which ends the whole report; DoeAfdruk catches it and shows the text to the
        // user.
        m_started = m_printer.BeginDocument();
        if (!m_started) {
            throw std::runtime_error("De printer neemt het overzicht niet aan.");
        }
        Put(1, head.from);
        Put(2, head.to);
        Put(40, head.comparisonFrom);
        Put(41, head.comparisonTo);
        // Value 12 is emptied first, so an overview without description lines carries no old text
        // in it. Each description line is then printed as a section of its own.
        Put(12, QString());
        for (const QString &line : head.description) {
            Put(12, line);
            m_printer.PrintDetail(10);
        }
        // A limit of 0 that was really filled in means no detail lines, so their headings are
        // blanked. A limit left blank also reads as 0 but does mean details, hence the second
        // test.
        const bool details = head.detailLimit != 0 || head.detailLimitBlank;
        Put(33, details ? u"PM"_s : u"  "_s);
        Put(34, details ? u"RC"_s : u"  "_s);
        m_printer.PrintDetail(4);
    }
    void GroupHeader(int number, const QString &code, const QString &name) override
    {
        PageRule();
        Put(11, RunningNumber(number));
        Put(9, TrimLeftSpaces(code));
        Put(10, name);
        // Values stay filled until they are put again, and GroupTotal prints this same section 2
        // with real figures. Without this clearing a header would show the figures of the previous
        // group or line.
        for (int n : {3, 4, 5, 16, 17, 18, 26, 29, 31, 43, 45, 46, 47, 48}) {
            Put(n, QString());
        }
        m_printer.PrintDetail(2);
    }
    void DetailLine(const TRevenueLine &line) override
    {
        PageRule();
        const TRevenueFigures &f = line.figures;
        const TStrList &r = line.record;
        Put(9, TrimLeftSpaces(line.code));
        Put(10, line.name);
        Put(5, Fixed(f.price, 7, 3));
        const QString date = r.Get(kDate);
        // With answer 44 on "J" the date field holds a week and is written as such. Otherwise a
        // blank date or "--" is passed on trimmed, since DateOfLine can only cut up a full
        // yyyymmdd.
        Put(13, RevenueOverviewJobIsJ(m_selection.value(44)) ? YearWeekText(date.trimmed())
                : IsBlank(date) || date == u"--"    ? date.trimmed()
                                                    : DateOfLine(date));
        Put(14, r.Get(kSalesMethod));
        Put(15, r.Get(kAuctionCentre));
        Put(16, r.Get(kRegistrationCode));
        // Relies on the four sort values being consecutive fields of the record and consecutive
        // values, 17 to 20, of the layout.
        for (int i = 0; i < 4; ++i) {
            Put(17 + i, r.Get(kSortValue1 + i));
        }
        Put(21, r.Get(kQuality));
        Put(22, r.Get(kPackaging));
        Put(23, Fixed(f.quantity, 9, 0));
        Put(24, Fixed(f.amount, 10, 2));
        // Shares and changes in percent arrive as ready text, so they are put without formatting;
        // the numeric figures get their width and decimals here.
        Put(50, f.shownQuantityShare);
        Put(51, f.shownAmountShare);
        Put(25, Fixed(f.averagePrice, 7, 3));
        Put(28, Fixed(f.revenueShare, 5, 1));
        Put(30, Fixed(f.clockShare, 5, 1));
        Put(42, Fixed(f.previousQuantity, 9, 0));
        Put(43, Fixed(f.previousPrice, 7, 3));
        Put(44, Fixed(f.previousAmount, 10, 2));
        Put(47, f.quantityChange);
        Put(48, f.amountChange);
        Put(49, r.Get(kCultivation));
        m_printer.PrintDetail(6);
    }
    void Continuation() override { m_printer.PrintDetail(8); }
    void ComparisonOnlyLine(const TRevenueLine &line) override
    {
        PageRule();
        // This line uses the same section 6 as DetailLine, so the price, quantity, amount and
        // shares of the current period are emptied; otherwise those of the line before would be
        // printed again.
        for (int n : {5, 23, 24, 50, 51}) {
            Put(n, QString());
        }
        Put(9, TrimLeftSpaces(line.code));
        Put(10, line.name);
        Put(14, line.record.Get(kSalesMethod));
        Put(15, line.record.Get(kAuctionCentre));
        Put(16, line.record.Get(kRegistrationCode));
        Put(17, line.record.Get(kSortValue1));
        Put(18, line.record.Get(kSortValue1 + 1));
        Put(42, Fixed(line.figures.previousQuantity, 9, 0));
        Put(43, Fixed(line.figures.previousPrice, 7, 3));
        Put(44, Fixed(line.figures.previousAmount, 10, 2));
        // There is nothing in the current period, so the change is fixed: from 250 to 0 is (0 -
        // 250) / 250, or -100 percent.
        Put(47, u"-100"_s);
        Put(48, u"-100"_s);
        m_printer.PrintDetail(6);
    }
    void SingleLineGroupEnd() override { m_printer.PrintDetail(9); }
    // When the group's lines were printed, the total closes them in section 7. When they were not,
    // the total is the group's only line and goes into section 2, the section of the header, which
    // is why number, code and name are put again here.
    void GroupTotal(int number, const QString &code, const QString &name, const TRevenueFigures &f,
                    bool linesCounted) override
    {
        Put(9, TrimLeftSpaces(code));
        Put(10, name);
        Put(11, RunningNumber(number));
        Put(5, Fixed(f.price, 7, 3));
        Put(3, Fixed(f.quantity, 9, 0));
        Put(4, Fixed(f.amount, 9, 2));
        Put(26, Fixed(f.averagePrice, 7, 3));
        Put(29, Fixed(f.revenueShare, 5, 1));
        Put(31, Fixed(f.clockShare, 5, 1));
        Previous(f);
        m_printer.PrintDetail(linesCounted ? 7 : 2);
    }
    void Subtotal(const TRevenueFigures &f) override
    {
        Put(35, Fixed(f.quantity, 9, 0));
        Put(36, Fixed(f.price, 7, 3));
        Put(37, Fixed(f.amount, 9, 2));
        Put(38, Fixed(f.revenueShare, 5, 1));
        Put(39, Fixed(f.clockShare, 5, 1));
        Previous(f);
        m_printer.PrintDetail(11);
    }
    void GrandTotal(const TRevenueFigures &f, double surface, double amountPerSurface) override
    {
        // Without a known surface both values print as spaces instead of zeros.
        Put(52, FixedOrSpaces(surface, 9, 0));
        Put(53, FixedOrSpaces(amountPerSurface, 9, 3));
        Put(6, Fixed(f.quantity, 9, 0));
        Put(7, Fixed(f.amount, 9, 2));
        Put(8, Fixed(f.price, 7, 3));
        Put(32, Fixed(f.clockShare, 5, 1));
        Previous(f);
        // Prints the closing section and ends the document, so no section may follow this call.
        // The abort flag is read at this moment, and a null pointer counts as not aborted.
        m_printer.FinishDocument(5, false, m_abort != nullptr && *m_abort);
        m_printer.EndDocument();
    }

private:
    void Put(int n, const QString &text) { m_values.Put(n, text); }
    // Fills the comparison values that the group, subtotal and grand total sections share. It
    // prints nothing itself, so it must be called before the section is printed.
    void Previous(const TRevenueFigures &f)
    {
        Put(43, Fixed(f.previousPrice, 7, 3));
        Put(45, Fixed(f.previousQuantity, 9, 0));
        Put(46, Fixed(f.previousAmount, 9, 2));
        Put(47, f.quantityChange);
        Put(48, f.amountChange);
    }
    // A header line never stands alone at the foot of a page: when a header
    // and a detail line no longer fit below the current line, the section
    // that follows starts a new page, with the layout's footer and follow-on
    // header. The same room is asked before every detail line, so a group's
    // lines break where its header would.
    void PageRule()
    {
        const int needed = m_printer.SectionLineCount(2) + m_printer.SectionLineCount(6);
        if (m_printer.CurrentLine() + needed - 1 > m_printer.LastDetailLine()) {
            m_printer.BreakPageBeforeNextDetail();
        }
    }

    TLayoDrkr &m_printer;
    TPrgWrds &m_values;
    QStringList m_selection;
    const bool *m_abort = nullptr;
    bool m_started = false;
};

// ---- the worksheet -------------------------------------------------------

struct TColumns {
    // Column numbers count from 1, and 0 means that the layout has no such column. Two fields may
    // share a number when they are written on different rows, as groupName and date do in the full
    // set.
    int number, groupName, groupCode, date, method, centre, lineCode, lineName, registration;
    std::array<int, 4> sortValues;
    int quality, packaging, previousQuantity, previousPrice, previousAmount, quantity, price, average, amount,
        revenueShare, clockShare, quantityChange, amountChange, label;
    // The span of the border above a total row; lastLetter also ends the borders around the
    // headings. They must follow the column numbers: in the full set amount is column 17, so its
    // last letter is "Q".
    const char *firstLetter;
    const char *lastLetter;
};

// The values are matched to the fields of TColumns by position alone. A field added, removed or
// moved there must be changed in every row here, or later figures land in the wrong columns
// without a compile error.
TColumns ColumnsOf(TColumnSet set)
{
    switch (set) {
    case TColumnSet::Condensed:
        return {1, 3, 2, 0, 0, 0, 3, 4, 6, {5, 0, 0, 0}, 0, 0, 0, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0, 6, "E", "L"};
    case TColumnSet::Full:
        return {1, 2, 7, 2, 3, 4, 5, 6, 8, {9, 10, 11, 12}, 13, 14, 0, 0, 0, 15, 16, 0, 17, 0, 0, 0, 0, 14, "N", "Q"};
    case TColumnSet::TwoPeriods:
        return {1,  2,  7,  2,  3,  4, 5, 6, 8, {9, 10, 11, 12}, 13, 14, 15, 16, 17, 19, 20, 0, 21, 0, 0, 23, 24, 14,
                "N", "X"};
    case TColumnSet::Week:
        return {1, 2, 7, 0, 3, 4, 5, 6, 8, {9, 10, 11, 12}, 13, 14, 0, 0, 0, 15, 16, 0, 17, 0, 0, 0, 0, 0, "O", "Q"};
    case TColumnSet::None: break;
    }
    // Every column is 0 here, so Cell writes nothing, and the null letters become empty texts.
    return {};
}

class TSheetOutput final : public TRevenueOverviewOutput {
public:
    // The exporter is borrowed and must outlive this object; selection and layout are copied. The
    // column numbers are looked up once, so the methods below need not know which layout they
    // write.
    TSheetOutput(IExcelExporter &sheet, const QStringList &selection, const TLayoutInfo &layout)
        : m_sheet(sheet), m_selection(selection), m_layout(layout), m_c(ColumnsOf(layout.columns))
    {
    }

    void Head(const TRevenueHead &head) override
    {
        // The same rule as in the printed layout: only a limit that was filled in as 0 leaves out
        // the details, a blank one does not.
        m_limitZero = head.detailLimit == 0 && !head.detailLimitBlank;
        m_sheet.SetCell(2, 1, m_selection.value(2) + m_selection.value(1));
        // Description lines start at row 6. With two of them, rows 6 and 7 are used, the headings
        // take rows 8 and 9, a border is drawn above row 10, and the first group is written on row
        // 10.
        m_row = 6;
        for (int i = 0; i < head.description.size(); ++i) {
            m_sheet.SetCell(m_row + i, 1, head.description.at(i));
        }
        m_row += int(head.description.size());
        m_sheet.DrawTopBorder(u"A"_s, Last(), m_row);
        ++m_row;
        const TLayoutFamily family = m_layout.family;
        m_sheet.SetCell(4, 1,
                        family == TLayoutFamily::Relation   ? u"Selectie uit Opbrengst, gebaseerd op relaties"_s
                        : family == TLayoutFamily::Product  ? u"Selectie uit Opbrengst, gebaseerd op producten"_s
                        : family == TLayoutFamily::Week     ? u"Selectie uit Opbrengst, getotaliseerd per week"_s
                                                            : u"Selectie uit Opbrengst, gebaseerd op registratiecodes"_s);
        const int r1 = m_row - 1;
        const int r2 = m_row;
        const bool week = family == TLayoutFamily::Week;
        const QString groupHeading = family == TLayoutFamily::Relation  ? u"Relatienaam"_s
                                     : family == TLayoutFamily::Product ? u"Productnaam"_s
                                     : week                             ? u"Weeknummer"_s
                                                                        : u"Registratiecode"_s;
        const QString lineHeading = family == TLayoutFamily::Product ? u"Relatienaam"_s : u"Productnaam"_s;
        Cell(r1, m_c.groupName, groupHeading);
        // Weeks have no administration code, and a week overview without details has no lines to
        // name, so those headings are left out.
        if (!week) {
            Cell(r1, m_c.groupCode, u"Admin."_s);
            Cell(r2, m_c.lineCode, u"Code"_s);
        }
        if (!week || !m_limitZero) {
            Cell(r2, m_c.lineName, lineHeading);
        }
        if (!m_limitZero) {
            Cell(r2, m_c.date, u"Datum"_s);
            Cell(r2, m_c.method, u"Vwz"_s);
            Cell(r2, m_c.centre, u"Locatie"_s);
            // The condensed set has a single sort column, which is headed "PM"; the headings S2 to
            // S4 then fall away because their columns are 0.
            Cell(r2, m_c.sortValues[0], m_layout.columns == TColumnSet::Condensed ? u"PM"_s : u"S1"_s);
            Cell(r2, m_c.sortValues[1], u"S2"_s);
            Cell(r2, m_c.sortValues[2], u"S3"_s);
            Cell(r2, m_c.sortValues[3], u"S4"_s);
            Cell(r2, m_c.quality, u"Kw"_s);
            Cell(r2, m_c.packaging, u"Fust"_s);
            Cell(r2, m_c.registration, u"RC"_s);
        } else {
            Cell(r2, m_c.sortValues[0], QString());
            Cell(r2, m_c.registration, QString());
        }
        // Both periods are written above their own quantity column, so that the two blocks of
        // figures can be told apart.
        if (m_layout.twoPeriods) {
            Cell(r1, m_c.quantity, u"Vanaf:"_s + head.from + u" tm "_s + head.to);
            Cell(r1, m_c.previousQuantity, u"Vanaf:"_s + head.comparisonFrom + u" tm "_s + head.comparisonTo);
        }
        Cell(r2, m_c.previousQuantity, u"Aantal"_s);
        Cell(r2, m_c.previousPrice, u"Prijs"_s);
        // The previous amount is an amount like the current one: "Omzet".
        Cell(r2, m_c.previousAmount, u"Omzet"_s);
        Cell(r2, m_c.quantity, u"Aantal"_s);
        Cell(r2, m_c.price, u"Prijs"_s);
        Cell(r2, m_c.average, u"M.Prijs"_s);
        Cell(r2, m_c.amount, u"Omzet"_s);
        Cell(r2, m_c.revenueShare, u"%v Omzet"_s);
        Cell(r2, m_c.clockShare, u"% Kl"_s);
        Cell(r2, m_c.quantityChange, u"% At"_s);
        Cell(r2, m_c.amountChange, u"% Bdr"_s);
        m_sheet.DrawTopBorder(u"A"_s, Last(), m_row + 1);
        ++m_row;
    }
    void GroupHeader(int number, const QString &code, const QString &name) override
    {
        // Without a number the cell is left untouched, rather than filled with the spaces
        // RunningNumber would give.
        if (number > 0) {
            Cell(m_row, m_c.number, RunningNumber(number));
        }
        Cell(m_row, m_c.groupName, name);
        Cell(m_row, m_c.groupCode, code);
        ++m_row;
    }
    void DetailLine(const TRevenueLine &line) override
    {
        Describe(line);
        const TRevenueFigures &f = line.figures;
        Cell(m_row, m_c.quantity, Fixed(f.quantity, 9, 0));
        Cell(m_row, m_c.price, Fixed(f.price, 7, 3));
        Cell(m_row, m_c.average, Fixed(f.averagePrice, 7, 2));
        Cell(m_row, m_c.amount, Fixed(f.amount, 10, 2));
        Cell(m_row, m_c.revenueShare, Fixed(f.revenueShare, 5, 1));
        Cell(m_row, m_c.clockShare, Fixed(f.clockShare, 5, 1));
        Previous(f, 7);
        ++m_row;
    }
    void Continuation() override
    {
        Cell(m_row, m_c.lineName, u"::::::"_s);
        for (int column : {m_c.price, m_c.average, m_c.amount, m_c.revenueShare, m_c.clockShare}) {
            Cell(m_row, column, u":::"_s);
        }
        ++m_row;
    }
    // Writes the description and the comparison figures and leaves the cells of the current period
    // empty. Here the change texts come from the figures, not from a fixed -100.
    void ComparisonOnlyLine(const TRevenueLine &line) override
    {
        Describe(line);
        Previous(line.figures, 7);
        ++m_row;
    }
    // Skips one row, so that a group without a total is still set apart from the next one.
    void SingleLineGroupEnd() override { ++m_row; }
    void GroupTotal(int number, const QString &code, const QString &name, const TRevenueFigures &f,
                    bool linesCounted) override
    {
        // Under printed lines the total only needs a label, as the group's name is already above
        // it. Without lines no header row was written, and this row must carry number, name and
        // code itself.
        if (linesCounted) {
            Cell(m_row, m_c.label,
                 m_layout.family == TLayoutFamily::Relation ? u"Klanttotaal"_s : u"Producttotaal"_s);
        } else {
            if (number > 0) {
                Cell(m_row, m_c.number, RunningNumber(number));
            }
            Cell(m_row, m_c.groupName, name);
            Cell(m_row, m_c.groupCode, code);
        }
        Cell(m_row, m_c.quantity, Fixed(f.quantity, 9, 0));
        Cell(m_row, m_c.price, Fixed(f.price, 7, 3));
        Cell(m_row, m_c.average, Fixed(f.averagePrice, 7, 3));
        Cell(m_row, m_c.amount, Fixed(f.amount, 9, 2));
        Cell(m_row, m_c.revenueShare, Fixed(f.revenueShare, 5, 1));
        Cell(m_row, m_c.clockShare, Fixed(f.clockShare, 5, 1));
        Previous(f, 7);
        if (linesCounted) {
            m_sheet.DrawTopBorder(QString::fromLatin1(m_c.firstLetter), Last(), m_row);
            // One row for the total and one left empty before the next group; totals without lines
            // follow each other directly.
            m_row += 2;
        } else {
            ++m_row;
        }
    }
    void Subtotal(const TRevenueFigures &f) override { Total(u"Subtotaal"_s, f); }
    // The worksheet has no place for the surface and the amount per surface, so both are ignored.
    void GrandTotal(const TRevenueFigures &f, double, double) override { Total(u"Totaal"_s, f); }

private:
    QString Last() const { return QString::fromLatin1(m_c.lastLetter); }
    void Cell(int row, int column, const QString &text)
    {
        // This test lets the methods write every field for every layout: a column of 0 is passed
        // over. Writing to the sheet directly would lose that.
        if (column > 0) {
            m_sheet.SetCell(row, column, text);
        }
    }
    void Describe(const TRevenueLine &line)
    {
        const TStrList &r = line.record;
        if (!IsBlank(r.Get(kDate)) && r.Get(kDate) != u"--") {
            // In Excel a leading apostrophe marks a cell as text, so 15-03-24 stays as written and
            // is not turned into a date by the regional settings.
            Cell(m_row, m_c.date, u"'"_s + DateOfLine(r.Get(kDate)));
        }
        Cell(m_row, m_c.method, r.Get(kSalesMethod));
        Cell(m_row, m_c.centre, r.Get(kAuctionCentre));
        Cell(m_row, m_c.lineName, line.name.trimmed());
        Cell(m_row, m_c.lineCode, line.code);
        for (int i = 0; i < 4; ++i) {
            Cell(m_row, m_c.sortValues[std::size_t(i)], r.Get(kSortValue1 + i));
        }
        Cell(m_row, m_c.registration, r.Get(kRegistrationCode));
        Cell(m_row, m_c.quality, r.Get(kQuality));
        Cell(m_row, m_c.packaging, r.Get(kPackaging));
    }
    void Previous(const TRevenueFigures &f, int amountWidth)
    {
        Cell(m_row, m_c.previousQuantity, Fixed(f.previousQuantity, 9, 0));
        Cell(m_row, m_c.previousPrice, Fixed(f.previousPrice, 7, 3));
        Cell(m_row, m_c.previousAmount, Fixed(f.previousAmount, amountWidth, 2));
        Cell(m_row, m_c.quantityChange, f.quantityChange);
        Cell(m_row, m_c.amountChange, f.amountChange);
    }
    // Subtotal and grand total differ only in their label. The border is drawn above the total's
    // own row, and one row is left empty below it.
    void Total(const QString &label, const TRevenueFigures &f)
    {
        Cell(m_row, m_c.label, label);
        Cell(m_row, m_c.quantity, Fixed(f.quantity, 9, 0));
        Cell(m_row, m_c.price, Fixed(f.price, 7, 3));
        Cell(m_row, m_c.amount, Fixed(f.amount, 9, 2));
        Cell(m_row, m_c.revenueShare, Fixed(f.revenueShare, 5, 1));
        Cell(m_row, m_c.clockShare, Fixed(f.clockShare, 5, 1));
        Previous(f, 7);
        m_sheet.DrawTopBorder(QString::fromLatin1(m_c.firstLetter), Last(), m_row);
        m_row += 2;
    }

    IExcelExporter &m_sheet;
    QStringList m_selection;
    TLayoutInfo m_layout;
    TColumns m_c;
    // The next row to write. Each method that writes a row moves it on itself, while Describe and
    // Previous leave it alone so that both can fill the same row.
    int m_row = 6;
    bool m_limitZero = false;
};

QString NowText()
{
    // The hour is added as a number, so it has no leading zero, while the minutes do: "15-03-2024
    // 9:05".
    const QDateTime now = QDateTime::currentDateTime();
    return now.toString(u"dd-MM-yyyy"_s) + u' ' + QString::number(now.time().hour()) + u':' +
           now.time().toString(u"mm"_s);
}

QString ExportFolder()
{
    return GetCompanyImportExportDir(nullptr, CurrentCompanyNumber).trimmed();
}

// The overview each editor window started, while both live. The editor is
// held by a guarded pointer: a new editor made at the address of a closed
// one is another window and starts an overview of its own.
struct TRunningOverview {
    QPointer<QWidget> maker;
    QPointer<TAlgChldVen> overview;
};
std::vector<TRunningOverview> &RunningOverviews()
{
    // Made on first use and kept until the program ends. There is no lock, so it may be used from
    // the window thread only.
    static std::vector<TRunningOverview> windows;
    return windows;
}
TRunningOverview *RunningOverviewOf(QWidget *maker)
{
    auto &running = RunningOverviews();
    // Pairs with a closed editor or overview are dropped before the search, so a match has two
    // live windows. The pointer returned points into the vector and is valid only until the list
    // next changes.
    std::erase_if(running, [](const TRunningOverview &r) { return r.maker.isNull() || r.overview.isNull(); });
    for (TRunningOverview &r : running) {
        if (r.maker.data() == maker) {
            return &r;
        }
    }
    return nullptr;
}

} // namespace

// ---- the job --------------------------------------------------------------

TRevenueOverviewJob::TRevenueOverviewJob(TAlgChldVen *owner, QWidget *maker, int top, const QString &title,
                                         const QStringList &answers, TRevenueSources sources)
    : TDrukAlgemeen(owner, maker, top, title, answers, 1), m_sources(sources)
{
}

TRevenueOverviewJob::~TRevenueOverviewJob() = default;

void TRevenueOverviewJob::DeclareTables()
{
    // JobTables and the surface lookup in DoeAfdruk fetch their tables from this list by the same
    // ids, so a table they start using must be added here too.
    SetTables({{TableIdARCHIEF, 0}, {TableIdDAGPTY, 0}, {TableIdDAGBUY, 0}, {TableIdLOCATIE, 0}, {TableIdOVERZK, 0},
               {TableIdOVERZS, 0}, {TableIdORDER, 0}, {TableIdKARBEL, 0}, {TableIdORDREG, 0}, {TableIdORDSORT, 0},
               {TableIdPROD, 0}, {TableIdVBNPROD, 0}, {TableIdREGCD, 0}, {TableIdRELATIE, 0}, {TableIdBEDRFLOC, 0}});
}

void TRevenueOverviewJob::Prepare()
{
    TDrukAlgemeen::Prepare();
    // Answer 24 names the layout, and the layout names the system setting that holds the path of
    // its Excel template. A layout without such a setting leaves the path empty, which keeps the
    // export entries out of the menu.
    const int setting = LayoutInfo(Answers().value(24)).templateSetting;
    m_template = setting > 0 ? GetSystemSetting(nullptr, setting).trimmed() : QString();
}

bool TRevenueOverviewJob::TemplateExists() const
{
    if (m_template.isEmpty()) {
        return false;
    }
    if (QFileInfo::exists(m_template)) {
        return true;
    }
    // A template set as "lijst.xls" is also accepted when only "lijst.xlsx" stands in the same
    // folder.
    const QFileInfo info(m_template);
    return QFileInfo::exists(info.path() + u'/' + info.completeBaseName() + u".xlsx"_s);
}

TSmnPan *TRevenueOverviewJob::BuildOutputMenu(const QString &name, QStringList &progressTexts)
{
    // The order is fixed: an entry's place, counted from 1, is the output kind DoeAfdruk receives,
    // and the progress texts are read at that kind minus 1. Both lists must grow together. Kinds 3
    // and 4, the exports, are offered only when the template exists.
    QStringList entries = {u"Overzicht op Scherm"_s, name.isEmpty() ? u"Afdrukken Overzicht"_s : u"Afdrukken "_s + name};
    progressTexts = {u"Samenstellen "_s, u"Afdrukken "_s};
    if (TemplateExists()) {
        // The name of the file the export writes: a workbook is .xlsx.
        QString written = QFileInfo(ExportFileName(u"/"_s, Answers().value(2), u".xlsx"_s)).fileName();
        if (written.isEmpty()) {
            written = Answers().value(2).trimmed() + u".xlsx"_s;
        }
        entries << u"Exporteren "_s + name + u"   --> Opslaan als \""_s + written + u"\""_s;
        entries << u"Exporteren "_s + name + u"   --> Handmatig opslaan"_s;
        progressTexts << u"Exporteren "_s << u"Exporteren (handmatig opslaan)"_s;
    }
    // Width taken by the window's borders, used as the left and top margin of the menu; 0 when the
    // window is already gone.
    const int frame = Venster ? Venster->frameGeometry().width() - Venster->width() : 0;
    return new TSmnPan(Venster.data(), WorkPanel(), frame, frame, entries);
}

TRevenueTables TRevenueOverviewJob::JobTables() const
{
    // The pointers are borrowed from the job's table list; a run made with them must not outlive
    // it.
    TRevenueTables t;
    t.archive = Tables().GetTable(TableIdARCHIEF);
    t.dayStatements = Tables().GetTable(TableIdDAGPTY);
    t.buyers = Tables().GetTable(TableIdDAGBUY);
    t.orders = Tables().GetTable(TableIdORDER);
    t.orderLines = Tables().GetTable(TableIdORDREG);
    t.orderSorts = Tables().GetTable(TableIdORDSORT);
    t.cartLines = Tables().GetTable(TableIdKARBEL);
    t.selectionLines = Tables().GetTable(TableIdOVERZS);
    t.products = Tables().GetTable(TableIdPROD);
    t.vbnProducts = Tables().GetTable(TableIdVBNPROD);
    t.relations = Tables().GetTable(TableIdRELATIE);
    t.registrationCodes = Tables().GetTable(TableIdREGCD);
    return t;
}

bool TRevenueOverviewJob::SetUpExporter(int outputKind, const TRevenueOverviewRun &run)
{
    // A description that makes no file name is refused before anything is
    // written, so no workbook lands where nobody looks for it.
    QString problem;
    if (ExportFileName(u"/"_s, run.Selection().value(2), u".xlsx"_s, &problem).isEmpty()) {
        ShowGlyphMessage(3, problem, QStringList(), 0);
        return false;
    }
    // A test exporter goes before everything else. Otherwise package setting 50 chooses between
    // the program's own grid window and Excel itself, opened with the template.
    if (m_testExporter) {
        m_exporter = m_testExporter;
    } else if (RevenueOverviewJobIsJ(GetPackageSetting(nullptr, 50))) {
        auto *grid = new TfrmExcelExporter(Venster.data());
        // The grid is held as an exporter but must be deleted as the window it is, so the deleter
        // casts back to the concrete type first.
        m_exporter = std::shared_ptr<IExcelExporter>(grid, [](IExcelExporter *e) {
            delete dynamic_cast<TfrmExcelExporter *>(e);
        });
    } else {
        m_exporter = std::make_shared<TOLEExcelExporter>(m_template);
    }
    // An empty text means the exporter can be used. Otherwise the older overview tells the user
    // when Excel is not possible, other problems go to the message log, and false makes the caller
    // abort.
    const QString failure = ExcelExporterProblem(*m_exporter, outputKind == 4);
    if (!failure.isEmpty()) {
        if (IsOlder() && failure == QLatin1String(kExcelExportNotPossible)) {
            ShowGlyphMessage(3, u"Niet mogelijk om op deze computer Excel bestanden te maken"_s, QStringList(), 5);
        } else if (TheMessageLogger) {
            TheMessageLogger->AddMessage(failure);
        }
        return false;
    }
    // For saving by hand, a copy is made before the first cell is written, so the workbook already
    // has a file name while it is being filled. SaveWorkbook repeats this condition, and the two
    // must stay the same.
    if (outputKind == 4 && (IsOlder() || !m_exporter->GetOpenAfterSave())) {
        const QString folder = ExportFolder();
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
            const QString copy = ExportFileName(
                folder, run.Selection().value(2),
                u"-KOPIE-WERKSTATION"_s + QString::number(WorkstationNumber) + u".xls"_s);
            if (!copy.isEmpty()) {
                // The name is the same for every run of this selection on this workstation, so a
                // copy from an earlier run is removed first, under both the .xls and the .xlsx
                // name.
                QFile::remove(copy);
                QFile::remove(QFileInfo(copy).path() + u'/' + QFileInfo(copy).completeBaseName() + u".xlsx"_s);
                m_exporter->SaveAs(copy);
                m_savedWorkbook = copy;
            }
        }
    }
    // Only a workbook the user will save himself is shown while it is being filled.
    m_exporter->SetVisible(outputKind == 4);
    return true;
}

void TRevenueOverviewJob::SaveWorkbook(int outputKind)
{
    if (outputKind == 4 && (IsOlder() || !m_exporter->GetOpenAfterSave())) {
        // The user saves it himself; the workbook is shown as the
        // workstation copy made at the start or, without an export folder,
        // as a file in the temporary folder, never lost unseen.
        if (m_savedWorkbook.isEmpty()) {
            // The user's own temporary folder: the name is guessable, and in
            // the shared folder it could be planted as a link.
            const QString own = plonix::os::PrivateTempDirectory();
            m_savedWorkbook = ExportFileName(own.isEmpty() ? QDir::tempPath() : own, Answers().value(2), u".xls"_s);
        }
        m_exporter->SetVisible(true);
        m_exporter->SaveAs(m_savedWorkbook);
        return;
    }
    // Reached by kind 3, and by kind 4 when a current overview has an exporter that opens the file
    // after saving.
    const QString folder = ExportFolder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        ShowGlyphMessage(2, u"Ingestelde directory voor Exportbestanden bestaat niet. Sla het overzicht zelf op"_s,
                         QStringList(), 20);
        // Without a folder nothing is saved and Quit is not called: the workbook stays open and
        // visible so the user can save it.
        m_exporter->SetVisible(true);
        return;
    }
    const QString file = ExportFileName(folder, Answers().value(2), u".xls"_s);
    m_exporter->SaveAs(file);
    m_savedWorkbook = file;
    m_exporter->Quit();
    QCoreApplication::processEvents();
}

void TRevenueOverviewJob::DoeAfdruk(int outputKind)
{
    // The step hook lets window events through during the run, so the menu can be chosen again
    // before the first report is done. Such a second call ends here.
    if (State() == Printing) {
        return;
    }
    StartPrint(outputKind);
    // The exporter of the previous output is kept after that run ends and is released only here,
    // and its file name must not pass for this run's.
    m_savedWorkbook.clear();
    m_exporter.reset();

    TRevenueRunHooks hooks;
    // Called by the run while it works: it moves the progress display and handles waiting events,
    // so the windows keep responding and an abort can come through.
    hooks.step = [this] {
        TurnMill(1);
        QCoreApplication::processEvents();
    };
    hooks.busyText = [this](const QString &text) { ShowText(text); };
    hooks.abort = AbortFlag();
    hooks.now = NowText();
    const QString location = Answers().value(50).trimmed();
    // Answer 50 limits the overview to one location. Left blank, the surface of the whole company
    // is used for the amount per surface.
    hooks.surface = location.isEmpty()
                        ? GetCompanySurfaceTotal(nullptr, Tables().GetTable(TableIdBEDRFLOC))
                        : GetCompanyLocationSurface(Tables().GetTable(TableIdBEDRFLOC), CurrentCompanyNumber, location);
    const TRevenueTables tables = JobTables();

    std::unique_ptr<TRevenueOverviewRun> run;
    try {
        run = std::make_unique<TRevenueOverviewRun>(tables, Answers(), m_sources, hooks);
        // False means the run did not complete its collecting; raising the abort flag skips the
        // output below but still lets the job finish in the normal way.
        if (!run->Collect()) {
            SetAbortRequested(true);
        }
    } catch (const std::exception &error) {
        // The work files go with the run; the menu comes back so the user can
        // try again once the cause is mended.
        ShowGlyphMessage(3, u"Het overzicht kon niet worden samengesteld: "_s + QString::fromUtf8(error.what()),
                         QStringList(), 0);
        SetAbortRequested(true);
    }
    if (!AbortRequested() && run) {
        ShowText(ProgressTexts().value(outputKind - 1) + u' ' + DocumentName());
        try {
            // Kinds 3 and 4 go to a workbook. Kinds 1 and 2 go through the form printer, which
            // must have its output file and layout open before the report starts.
            if (outputKind == 3 || outputKind == 4) {
                if (!SetUpExporter(outputKind, *run)) {
                    SetAbortRequested(true);
                } else {
                    TSheetOutput sheet(*m_exporter, run->Selection(), run->Layout());
                    run->Report(sheet);
                    SaveWorkbook(outputKind);
                }
            } else if (!PrepareOutputFile(outputKind) ||
                       !FormPrinter()->OpenLayoutWhenFree(FormCode(), LayoutCode(), AbortFlag(), &Tables(),
                                                          outputKind)) {
                SetAbortRequested(true);
            } else {
                TLayoutOutput layout(*FormPrinter(), run->Selection(), AbortFlag());
                run->Report(layout);
                // The preview is for kind 1 only and comes after the report is complete; an abort
                // during the report skips it.
                if (outputKind == 1 && !AbortRequested()) {
                    bool failed = false;
                    ShowPreview(-1, -1, failed);
                }
            }
        } catch (const std::exception &error) {
            ShowGlyphMessage(3, QString::fromUtf8(error.what()), QStringList(), 0);
        }
    }
    // The run holds hooks that point back into this job, so it is destroyed, along with its work
    // files, before the job is marked as finished.
    run.reset();
    FinishPrint();
}

TDrukOpbrSelVenNw::TDrukOpbrSelVenNw(TAlgChldVen *owner, QWidget *maker, int top, const QString &title,
                                     const QStringList &answers)
    : TRevenueOverviewJob(owner, maker, top, title, answers, TRevenueSources::Current)
{
}

void TDrukOpbrSelVenNw::CollectDayStatementRevenue(const TStep &step, const TStrList &selection, TDbfTb &work,
                                                   TRevenueLists &lists)
{
    // The namespace must be written out: inside the class the bare name finds this method itself,
    // not the free function that does the collecting.
    revenue_overview::CollectDayStatementRevenue(step, JobTables(), selection, work, lists);
}

void TDrukOpbrSelVenNw::CollectOrderRevenue(const TStep &step, const TStrList &selection, TDbfTb &work,
                                            TRevenueLists &lists)
{
    revenue_overview::CollectOrderRevenue(step, JobTables(), selection, work, lists);
}

TDrukOpbrSelVen::TDrukOpbrSelVen(TAlgChldVen *owner, QWidget *maker, int top, const QString &title,
                                 const QStringList &answers)
    : TRevenueOverviewJob(owner, maker, top, title, answers, TRevenueSources::Older)
{
}

TAlgChldVen *StartRevenueOverview(QWidget *mainWindow, const QString &overviewNumber, QWidget *maker,
                                  const QString &caption, int top)
{
    // An editor window has at most one overview open, so a second start brings that one to the
    // front. Without a maker there is nothing to look up, and every call opens a new window.
    if (TRunningOverview *running = maker != nullptr ? RunningOverviewOf(maker) : nullptr) {
        running->overview->raise();
        running->overview->activateWindow();
        return running->overview.data();
    }
    QStringList answers;
    {
        // The block ends the use of the table before any window is opened. When the table cannot
        // be used, the answers stay empty and the user gets the same message as for a missing
        // selection.
        table_use::TTableUse use(nullptr, nullptr, TableIdOVERZK);
        if (use) {
            answers = ReadSelection(*use.Table(), overviewNumber);
        }
    }
    if (answers.isEmpty()) {
        ShowGlyphMessage(3, u"Overzicht selectie %1 bestaat niet (meer)."_s.arg(overviewNumber.trimmed()),
                         QStringList(), 0);
        return nullptr;
    }
    auto *window = new TAlgChldVen(mainWindow);
    // Start may let the window be closed and deleted. The guard then becomes null, where the plain
    // pointer would still look valid.
    QPointer<TAlgChldVen> guard(window);
    TRevenueOverviewJob *job = nullptr;
    // Package setting 38 on "J" chooses the job that reads the older sources, otherwise the
    // current one.
    if (RevenueOverviewJobIsJ(GetPackageSetting(nullptr, 38))) {
        job = new TDrukOpbrSelVen(window, maker, top, caption, answers);
    } else {
        job = new TDrukOpbrSelVenNw(window, maker, top, caption, answers);
    }
    window->Werker = job;
    if (!job->Start() || guard.isNull()) {
        return nullptr;
    }
    // Registered only after a successful start, so a failed overview does not keep its editor from
    // trying again.
    if (maker != nullptr) {
        RunningOverviews().push_back({maker, window});
    }
    return window;
}
