#pragma once

// One run of the sales overviews (per relation, product, VBN product or
// registration code): the sales of a period gathered from the auction day
// statements (DAGPTY with its buyers in DAGBUY), the delivered order lines
// (ORDER, ORDREG) and the sales archive (ARCHIEF) into a sort table, one
// record per combination of key values, and the walk over that table with
// its period, group and grand totals. The walk hands every group, line and
// total to a TSalesOverviewOutput, which prints it on the layout engine or
// writes it into a workbook (sales_overview.h); the run itself shows no
// window but the messages of the message service.
//
// Every record read belongs to the current company. Day statements are read
// only when package switch 35 is not "J"; then only orders and archive
// records with sales method "FAC" count (the others came in through the
// day statements already). A selection without a key selects everything. A
// sort-value range whose "to" answer is blank is open at the top, as the
// revenue overview has it.
//
// The registration-code overview can compute the quantity and amount per
// square metre of the code's surface on each sale's date. A code without a
// surface on a sale's date stops the run ("Afdrukken onderbroken"); a sale
// without a registration code has no surface at all and adds nothing per
// square metre (dividing it by a made-up surface of 1 would inflate the
// figures).
//
// The tables are the job's, only read; the sort table is the run's own and
// is removed with it. Window thread only.

#include "core/tables/temp_tables.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TDbList;
class TDbfTb;
class TRcSlTb;

enum class TSalesOverviewMember { Relation, Product, VbnProduct, RegistrationCode };

// What a run needs from its job.
struct TSalesOverviewRunArgs {
    TSalesOverviewMember member = TSalesOverviewMember::Relation;
    // Item N holds the text of VRAGEN field N.
    QStringList answers;
    // The job's open tables.
    TDbList *tables = nullptr;
    // The relation selection and the product (VBN product) selection; none
    // or an empty one selects everything.
    TRcSlTb *relationSelection = nullptr;
    TRcSlTb *productSelection = nullptr;
    // PAKKET 35 "J".
    bool package35 = false;
    // The user's cancel; the run stops reading at the next record.
    std::function<bool()> aborted;
    // Sets the job's abort flag (the run stopped itself).
    std::function<void()> abort;
    // Called after every record read: the busy window's mill and pending
    // window messages.
    std::function<void()> step;
};

// A line of the overview, as texts for the layout or the sheet.
struct TSalesOverviewLine {
    // Column A: the period as the split shows it ("dd-mm-yy", "ww yy",
    // "mm yy", empty).
    QString period;
    // Column B: the product description (relation overview) or the
    // relation's name (the others); empty when the column is switched off.
    QString name;
    QString salesMethod;
    QString auction;
    // As stored in the sort table: width 10 without decimals, width 12 with
    // two.
    QString quantity;
    QString price;
    QString amount;
};

struct TSalesOverviewTotal {
    QString quantity;
    QString price;
    QString amount;
    // Registration-code overview with answer 81 "J": the period's figures
    // per square metre (widths 10 and 12, two decimals).
    bool perM2 = false;
    QString quantityPerM2;
    QString amountPerM2;
};

struct TSalesOverviewGroup {
    // The relation number, product number or VBN code of the group.
    QString number;
    // Registration-code overview: the group's code (trimmed).
    QString registrationCode;
};

class TSalesOverviewOutput {
public:
    virtual ~TSalesOverviewOutput() = default;
    virtual void Group(const TSalesOverviewGroup &group) = 0;
    virtual void Line(const TSalesOverviewLine &line) = 0;
    virtual void PeriodTotal(const TSalesOverviewTotal &total) = 0;
    virtual void GroupTotal(const TSalesOverviewTotal &total) = 0;
    virtual void GrandTotal(const TSalesOverviewTotal &total) = 0;
};

class TSalesOverviewRun {
public:
    explicit TSalesOverviewRun(TSalesOverviewRunArgs args);
    ~TSalesOverviewRun();
    TSalesOverviewRun(const TSalesOverviewRun &) = delete;
    TSalesOverviewRun &operator=(const TSalesOverviewRun &) = delete;

    // Makes the sort table; false (the table layer has said why) when it
    // cannot be made.
    bool CreateSortTable();
    // Reads the three sources of the period into the sort table.
    void Collect();
    // Walks the sort table in its order. The grand total is left out when
    // the run was aborted (registration-code overview only; the others
    // give the totals of what was gathered).
    void Walk(TSalesOverviewOutput &output);

    // The sort table (after CreateSortTable), for tests.
    TSortTb *SortTable() const { return m_sort.get(); }
    // The sort records written by the gathering.
    int Records() const { return m_records; }

    // The price of a quantity and amount: 0 with two decimals for a
    // quantity of 0, else amount / quantity with three, right-aligned in 10.
    static QString Price(double quantity, double amount);
    // The period text of a sort record from a "yyyymmdd" date by the split
    // (answer 71): "D" or blank the date, "W" "yyyy-ww", "M" "yyyy-mm", "G"
    // blanks; width 10 for "D", else 7.
    static QString PeriodText(const QString &ymd, const QString &split);
    // How column A shows a stored period text.
    static QString PeriodDisplay(const QString &periodText, const QString &split);
    // Whether a sort value passes the range of its from and to answers
    // (both blank: no range). A blank value always passes; a blank "to" is
    // open.
    static bool InSortRange(const QString &value, const QString &from, const QString &to);

private:
    struct TSale;
    struct TLayout;

    QString Answer(int field) const;
    bool Aborted() const;
    void Step();
    bool RelationSelected(const QString &relation) const;
    bool ProductSelected(const QString &product, const QString &vbn) const;
    bool SortValuesPass(const QString values[4]) const;
    void CollectDayStatements();
    void CollectOrders();
    void AddOrderLines(TDbfTb *orders, TDbfTb *lines);
    void CollectArchive();
    void AddArchiveRecord(TDbfTb *archive);
    void Merge(const TSale &sale);
    std::vector<QString> KeyValues(const TSale &sale) const;
    bool SurfaceOf(const TSale &sale, double &surface);
    QString ProductKey(const QString &product) const;
    QString RelationKey(const QString &relation) const;
    QString ProductSearchCode(const QString &product) const;
    QString ProductVbnCode(const QString &product) const;
    QString RelationSearchCode(const QString &relation) const;

    TSalesOverviewRunArgs m_args;
    std::unique_ptr<TLayout> m_layout;
    std::unique_ptr<TSortTb> m_sort;
    QString m_company;
    QString m_from;
    QString m_to;
    QString m_split;
    bool m_showProduct = true;
    bool m_showRelation = true;
    bool m_showMethod = true;
    bool m_showAuction = true;
    bool m_perM2 = false;
    QString m_registrationCode;
    bool m_sortRangeOn[4] = { false, false, false, false };
    QSet<QString> m_selectedRelations;
    QSet<QString> m_selectedProducts;
    QStringList m_relationOrder;
    QStringList m_productOrder;
    int m_records = 0;
};
