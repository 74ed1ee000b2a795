// The order selections of the delivery-note functions 40 ("Aanvoerbrieven
// klaarzetten voor verzending") and 43 ("Aanvoerbrief"): the orders of an
// auction date, and a selection chosen by hand without its invoice orders.

#include "reports/question/ui/answer_checks.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_windows.h"
#include "core/settings_file.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "core/tables/temp_tables.h"
#include "reports/question/question_host.h"
#include "reports/question/ui/answer_checks_p.h"

#include <QGuiApplication>

#include <exception>

using namespace Qt::StringLiterals;

using namespace answer_checks_internal;

namespace {

// These ORDER field numbers serve both to read a field and to find an index by its leading fields,
// so a wrong number breaks the seek as well as the test.
constexpr int kCompany = 1;
constexpr int kOrderNumber = 2;
constexpr int kSalesMethod = 14;
constexpr int kAuctionDate = 22;
constexpr int kLetterStatus = 40;
constexpr int kTemplate = 68;

// The field is read at its full width, so it is trimmed before the comparison: "FAC" followed by
// spaces still counts, while a longer code that starts with FAC does not.
bool IsInvoiceOrder(const TDbfTb &order)
{
    return table_use::TrimBoth(order.GetFieldPadded(kSalesMethod)) == QLatin1String("FAC");
}

// A new order at a production location needs a line grown at the current
// location (ORDREG field 66) to have a delivery note of its own there. On
// the order key, location, sequence one seek finds it; a table made before
// that order existed is searched line by line.
bool HasLineForCurrentLocation(TDbfTb &lines, const QString &orderKey)
{
    // The location is padded to the width of field 66 because it is compared below with padded
    // field text; a shorter unpadded code would never be equal.
    const QString location = PadRight(CurrentLocationCode, std::uint16_t(lines.FieldWidth(66)), QLatin1Char(' '));
    if (const int byLocation = IndexNumberWithLeadingFields(lines, {1, 66}); byLocation > 0) {
        lines.SetIndexNr(byLocation);
        const QString key[2] = {orderKey, location};
        lines.FindKeyValues(key);
        // The result of the seek is not used. The record the table stands on decides, and it must
        // match on both the order and the location.
        return !lines.Eof() && lines.RecNo() != 0 && lines.GetFieldPadded(1) == orderKey &&
               lines.GetFieldPadded(66) == location;
    }
    const int byOrder = IndexNumberWithLeadingFields(lines, {1});
    if (byOrder == 0) {
        return false;
    }
    lines.SetIndexNr(byOrder);
    // On an index that starts with field 1 the lines of one order lie together, so the walk can
    // stop at the first line with another key.
    lines.GoToFirstWithLeadingKey(orderKey);
    for (; !lines.Eof() && lines.RecNo() != 0 && lines.GetFieldPadded(1) == orderKey; lines.Next()) {
        if (lines.GetFieldPadded(66) == location) {
            return true;
        }
    }
    return false;
}

// Qt keeps override cursors on a stack, so each set needs exactly one restore. The destructor
// gives it on every way out of the block, and copying is barred because a copy would restore
// twice.
class TWaitCursor {
public:
    TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;
};

} // namespace

// Replaces the record selection with the orders of the date that suit the current function and
// returns how many are selected. Functions other than 40 and 43 add no order.
int SelectOrdersForLetterPrinting(TQuestionHost &host, const QString &auctionDate, const QString &time)
{
    Q_UNUSED(time);
    TRcSlTb *selection = host.RecordSelection();
    if (selection == nullptr) {
        selection = EnsureRecordSelection(host, TableIdORDER);
        if (selection == nullptr) {
            return 0;
        }
    } else {
        // Orders are marked below by toggling, so a mark left from an earlier run would be
        // switched off instead of kept.
        ClearSelection(selection);
    }
    const int function = host.FunctionNumber();
    try {
        table_use::TTableUse orders(nullptr, nullptr, TableIdORDER);
        if (!orders) {
            return selection->SelectionCount();
        }
        TDbfTb &order = *orders.Table();
        const int byDate = IndexNumberWithLeadingFields(order, {kCompany, kAuctionDate, kOrderNumber});
        if (byDate == 0) {
            return selection->SelectionCount();
        }
        // A null pointer means that no location test is needed. Once the object is made, a table
        // that failed to open makes the test below refuse the order.
        std::unique_ptr<table_use::TTableUse> lines;
        if (function == 43 && IsProductionLocationFlag) {
            lines = std::make_unique<table_use::TTableUse>(nullptr, nullptr, TableIdORDREG);
        }
        // Company and date are the texts the loop compares with padded fields, so the company gets
        // the full field width first.
        const QString company = PadRight(TrimRightSpaces(CurrentCompanyNumber),
                                         std::uint16_t(order.FieldWidth(kCompany)), QLatin1Char(' '));
        const QString date = DateTextToYmd(auctionDate);
        order.SetIndexNr(byDate);
        const QString start[2] = {company, date};
        // Only the first two of the three index parts are given, so the walk begins at the first
        // order of this company and date and runs on by order number until either one changes.
        order.FindKeyValues(start);
        for (; !order.Eof() && order.RecNo() != 0 && order.GetFieldPadded(kCompany) == company &&
               order.GetFieldPadded(kAuctionDate) == date;
             order.Next()) {
            const QString status = order.GetFieldPadded(kLetterStatus);
            bool take = false;
            // Function 40 takes letter status A or Z, function 43 a blank status; both leave out
            // invoice orders. With status "A" and sales method "FAC" an order is therefore skipped
            // by function 40.
            if (function == 40) {
                take = (status == QLatin1String("A") || status == QLatin1String("Z")) && !IsInvoiceOrder(order);
            } else if (function == 43) {
                take = IsBlank(status) && !IsInvoiceOrder(order) && order.GetFieldPadded(kTemplate) != QLatin1String("J");
                if (take && lines) {
                    // Without the order lines no order can be shown to have one here.
                    take = *lines && HasLineForCurrentLocation(*lines->Table(), order.GetFieldPadded(kCompany) +
                                                                                     order.GetFieldPadded(kOrderNumber));
                }
            }
            if (take) {
                selection->ToggleCurrentRecord(order);
            }
        }
    } catch (const std::exception &) {
        // The table layer has reported it; the orders found so far stay.
    }
    return selection->SelectionCount();
}

int RemoveInvoiceOrdersFromSelection(TQuestionHost &host)
{
    TRcSlTb *selection = host.RecordSelection();
    if (selection == nullptr) {
        return 0;
    }
    int removed = 0;
    {
        // The inner block ends before the message is shown, so the wait cursor is gone by the time
        // the user has to answer it.
        TWaitCursor wait;
        for (const std::vector<QString> &key : SelectedKeys(*selection)) {
            // This stays false unless the lookup reaches the order, so a key whose order cannot be
            // read remains selected.
            bool invoice = false;
            LookupRecord(TableIdORDER, {{key.at(0)}, {key.size() > 1 ? key.at(1) : QString()}},
                         [&](const TDbfTb &order) { invoice = IsInvoiceOrder(order); });
            if (invoice) {
                // The key comes from the selected ones, so toggling takes it out.
                selection->ToggleSelection(key);
                ++removed;
            }
        }
    }
    if (removed > 0) {
        ShowGlyphMessage(2,
                         u"Selectie is aangepast. Er zijn "_s + QString::number(removed) +
                             u" order(s) met verkoopwijze factuur uit de selectie gehaald."_s,
                         QStringList(), 0);
    }
    return removed;
}
