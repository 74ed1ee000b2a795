#pragma once

// The order overview compiler: the sales of one period, from the order
// headers and lines of the current company, gathered into the overview work
// table and five number lists, from which the revenue and order overviews are
// printed. Clock and direct sales ("KLK", "DV ") are taken not from the line
// but from the buyers of the auction's day statements of its delivery note.
//
// The work table (22 character fields, index 1 on fields 1-5) and its widths
// are the caller's; a row is a TStrList whose item N is work-table field N.
// The saved overview selection and the day statements come in through
// TOrderOverviewSources, so the compiler does not depend on where they are
// kept. Order data is only read. Window thread only.

#include "core/lists.h"

#include <QList>
#include <QString>

#include <functional>

class TDbfTb;

namespace overview_fields {
inline constexpr int kBuyer = 1;
inline constexpr int kGroupKey = 2;
inline constexpr int kDate = 3;
inline constexpr int kSalesMethod = 4;
inline constexpr int kAuctionCentre = 5;
inline constexpr int kSearchCode = 6;
inline constexpr int kDescription = 7;
inline constexpr int kProduct = 8;
inline constexpr int kSortValue1 = 9; // 9 .. 12
inline constexpr int kRegistrationCode = 13;
inline constexpr int kQuality = 14;
inline constexpr int kPackaging = 15;
inline constexpr int kDecorum = 16;
inline constexpr int kQuantity = 17;
inline constexpr int kRevenue = 18;
inline constexpr int kQuantityKey = 19;
inline constexpr int kRevenueKey = 20;
inline constexpr int kAuctionQuantity = 21;
inline constexpr int kCultivation = 22;
inline constexpr int kFieldCount = 22;
inline constexpr int kKeyFieldCount = 5;
} // namespace overview_fields

// One buyer of a delivery note in the day statements.
struct TOverviewDayStatementBuyer {
    QString buyer;
    double quantity = 0;
    double amount = 0;
};

struct TOrderOverviewSources {
    // The saved overview selection (its code is answer 1): whether it
    // restricts a kind ("L", "V", "R", "P", "T"), and whether a value of that
    // kind is selected. Left empty: no kind restricts.
    std::function<bool(const QString &selection, const QString &kind)> selectionHasKind;
    std::function<bool(const QString &selection, const QString &kind, const QString &value)>
        selectionContains;
    // The buyers of the day-statement lots of the delivery note (number,
    // version) at the auction centre, dated within 60 days of the auction
    // date ("yyyymmdd"). Left empty: clock and direct sales contribute nothing.
    std::function<QList<TOverviewDayStatementBuyer>(const QString &letterNumber,
        const QString &letterVersion, const QString &auctionCentre, const QString &auctionDateYmd)>
        dayStatementBuyers;
    // Called after every line and every header (the busy window's mill and
    // the interface's messages).
    std::function<void()> step;
    // Sounded for a line without product code (it is counted all the same).
    std::function<void()> beep;
};

// The tables the compiler reads (opened by the caller; each may be null, the
// fields it would give then stay empty; orders and lines are required).
struct TOrderOverviewTables {
    TDbfTb *orders = nullptr;
    TDbfTb *lines = nullptr;
    TDbfTb *relations = nullptr;
    TDbfTb *vbnProducts = nullptr;
    TDbfTb *products = nullptr;
    TDbfTb *sorts = nullptr; // ORDSORT
};

struct TOrderOverviewLists {
    TStrNumList groupRevenue;
    TStrNumList groupSortValue;
    TStrNumList productQuantity;
    TStrNumList productRevenue;
    TStrNumList productAuctionQuantity;
};

// Fills the work table and adds to the lists for the period of answers 3 and
// 4 with the filters, variant (answer 24) and collapse switches of the
// answers (item N = answer N).
void CompileOrderOverview(const TOrderOverviewTables &tables, TDbfTb &workTable, const TStrList &answers,
    TOrderOverviewLists &lists, const TOrderOverviewSources &sources = {});

// The descending sort keys (10 characters) of a quantity and a revenue:
// ascending on them lists the largest first.
QString OverviewQuantityKey(double quantity);
QString OverviewRevenueKey(double revenue);
// The "yyyymmdd" of the Monday of the week (Monday to Sunday) of a
// "yyyymmdd" date; the text itself when it is no date.
QString OverviewWeekMonday(const QString &ymd);
// A period answer in any date form as "yyyymmdd"; empty when it holds none.
QString OverviewPeriodDate(const QString &answer);
