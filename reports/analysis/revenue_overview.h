#pragma once

// The revenue overview engine: one saved overview selection (OVERZK, its
// lists in OVERZS) turned into a grouped report of the quantities and
// amounts sold in a period, with prices, shares and, for the two-period
// layouts "2JR", "2JP" and "2JC", the same period one year earlier.
//
// Both revenue overview jobs (the current one and the older one that package
// switch 38 chooses) run this engine; they differ only in the sources
// (TRevenueOverviewSourceSet), the work-field widths, the crop line of the
// description and the Excel failure texts, which the job hands in.
//
// The parts:
//   - the gatherers BuildRevenueOverview (sales archive),
//     CollectDayStatementRevenue (day-statement consignments and their
//     buyers) and CollectOrderRevenue (invoice orders): each tests the sales
//     of its source against the selection and sums them into the work file
//     (fields 1 to 22, key fields 1 to 5, index SLTL1) and five number lists;
//   - the group order (AddGroupSortKeys), the figures, the change texts;
//   - DescribeSelection, the description lines at the top of the report;
//   - TRevenueOverviewRun, which creates the work files, gathers, orders the
//     groups and walks them into a TRevenueOverviewOutput (the layout printer
//     or a worksheet, supplied by the job).
//
// The caller opens every table; the gatherers leave each table's index as
// they set it. The work files belong to the run. Window thread only.

#include "core/lists.h"
#include "orders/order_overview.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TDbfTb;
class TTempTb;
class TVersionConversionRegistry;

namespace revenue_overview {

// The OVERZK fields the engine reads (item N of the selection list).
namespace selection_fields {
inline constexpr int kNumber = 1;
inline constexpr int kDescription = 2;
inline constexpr int kFrom = 3;
inline constexpr int kTo = 4;
inline constexpr int kDetailLines = 23;
inline constexpr int kLayout = 24;
inline constexpr int kSortOrder = 25;
inline constexpr int kDateKind = 26;
inline constexpr int kProductKind = 27;
inline constexpr int kNumberHeaders = 28;
inline constexpr int kPrintSelection = 29;
inline constexpr int kClockAtOwnPrice = 30;
inline constexpr int kHeaderLines = 31;
inline constexpr int kCropCount = 39;
inline constexpr int kGroupPerWeek = 44;
inline constexpr int kLocation = 50;
inline constexpr int kFieldCount = 50;
} // namespace selection_fields

// The matched mark of the comparison work file.
inline constexpr int kMatchedField = 23;

enum class TLayoutFamily { None, Relation, Product, RegistrationCode, Week };
enum class TColumnSet { None, Condensed, Full, TwoPeriods, Week };

struct TLayoutInfo {
    TLayoutFamily family = TLayoutFamily::None;
    TColumnSet columns = TColumnSet::None;
    int groupField = 0;      // work field of the group value
    int templateSetting = 0; // INSTEL field of the Excel template; 0 none
    bool twoPeriods = false;
};
TLayoutInfo LayoutInfo(const QString &layoutCode);

// The work field that orders the lines of a group (second part of SLTL2);
// 0 for an unknown sort order.
int DetailOrderField(const QString &sortOrder, TLayoutFamily family);

// Four-character change text of a previous value against a current one.
QString ChangeText(double previous, double current);

// "dd-mm-yy" of the same date one year earlier, from a period text in any
// date form. 29 February becomes 28 February: the year before has none.
// Empty for a text that holds no date.
QString ComparisonDate(const QString &periodText);

// The file a sheet is saved as: the export folder joined with one file-name
// part made of the description (path separators, "..", control characters
// and characters no file system takes are replaced) and the suffix. Empty,
// with the reason in *problem, when the description leaves no name or the
// result would not lie inside the folder.
QString ExportFileName(const QString &folder, const QString &description, const QString &suffix,
                       QString *problem = nullptr);

// The sorted group keys: a 10-character prefix followed by the group value,
// kept in list order, with a keyed lookup (case-insensitive) on the group
// values already taken, so a group gets one key however often it is added.
class TGroupSortKeys {
public:
    int Count() const { return int(m_keys.size()); }
    const QString &Key(int index) const { return m_keys[std::size_t(index)]; }
    bool HasGroup(const QString &group) const { return m_groups.contains(group.toUpper()); }
    // Adds the key unless the group already has one.
    void Add(const QString &key, const QString &group);
    // Ascending, comparing without regard to case.
    void Sort();
    void Clear();

private:
    std::vector<QString> m_keys;
    QSet<QString> m_groups;
};

// Adds one key per entry of the group order list (group value, number) as
// the sort order asks; searchText gives the "ALF" prefix of a group. The
// mill is stepped once per entry.
void AddGroupSortKeys(TGroupSortKeys &keys, const TStrNumList &groupOrder, const QString &sortOrder,
                      const std::function<QString(const QString &group)> &searchText,
                      const std::function<void()> &step = {});
// The group value of a sorted key.
QString GroupOfKey(const QString &key, const QString &sortOrder, int groupWidth);

// The selection list of an OVERZK record: item N is field N padded to its
// width, item 0 empty. Empty when the record is not there.
QStringList ReadSelection(TDbfTb &selections, const QString &overviewNumber);

// The lines of the selection description, the closing empty line included.
// withCropLine adds the crop count (the current job). now gives the print
// moment ("dd-mm-yyyy h:mm").
QStringList DescribeSelection(const TStrList &selection, TDbfTb *selectionLines, bool withCropLine,
                              const QString &now, const bool *abort = nullptr);

// The five number lists of one period.
using TRevenueLists = TOrderOverviewLists;

// The tables of the gatherers, opened by the caller (null: not read).
struct TRevenueTables {
    TDbfTb *archive = nullptr;        // ARCHIEF
    TDbfTb *dayStatements = nullptr;  // DAGPTY
    TDbfTb *buyers = nullptr;         // DAGBUY
    TDbfTb *orders = nullptr;         // ORDER
    TDbfTb *orderLines = nullptr;     // ORDREG
    TDbfTb *orderSorts = nullptr;     // ORDSORT
    TDbfTb *cartLines = nullptr;      // KARBEL
    TDbfTb *selectionLines = nullptr; // OVERZS
    TDbfTb *products = nullptr;       // PROD
    TDbfTb *vbnProducts = nullptr;    // VBNPROD
    TDbfTb *relations = nullptr;      // RELATIE
    TDbfTb *registrationCodes = nullptr; // REGCD (naming of the groups)
};

using TStep = std::function<void()>;

void BuildRevenueOverview(const TStep &step, const TRevenueTables &tables, const TStrList &selection, TDbfTb &work,
                          TRevenueLists &lists);
void CollectDayStatementRevenue(const TStep &step, const TRevenueTables &tables, const TStrList &selection,
                                TDbfTb &work, TRevenueLists &lists);
void CollectOrderRevenue(const TStep &step, const TRevenueTables &tables, const TStrList &selection, TDbfTb &work,
                         TRevenueLists &lists);

// What the older job's order compiler needs of the selection lines and of
// the day statements (the buyers of a clock or direct sale's delivery note).
TOrderOverviewSources OlderOrderSources(const TRevenueTables &tables, const TStrList &selection);

// The work-field widths (fields 1 to 22) of the current job (from the day
// statements) and of the older one (from the order lines).
std::vector<int> WorkFieldWidths(const TRevenueTables &tables, bool fromDayStatements);

// ---- the run ------------------------------------------------------------

// The figures of a line, a group, the shown groups or all.
struct TRevenueFigures {
    double quantity = 0, amount = 0, clockQuantity = 0;
    double price = 0, averagePrice = 0, revenueShare = 0, clockShare = 0;
    double previousQuantity = 0, previousAmount = 0, previousPrice = 0;
    QString quantityChange, amountChange;
    // Program values 50 and 51: the line's share of the shown quantity and
    // amount; empty when the shown figure is zero.
    QString shownQuantityShare, shownAmountShare;
};

// One reported line: its work record (item N = work field N) and looks-ups.
struct TRevenueLine {
    TStrList record;
    QString code, name;
    TRevenueFigures figures;
};

struct TRevenueHead {
    QString from, to;                     // the period as typed
    QString comparisonFrom, comparisonTo; // dd-mm-yy; empty for one period
    QStringList description;
    int detailLimit = 0;
    bool detailLimitBlank = false;
    double surface = 0;
};

// Where the report goes: the layout printer's sections or a worksheet.
class TRevenueOverviewOutput {
public:
    virtual ~TRevenueOverviewOutput() = default;
    virtual void Head(const TRevenueHead &head) = 0;
    virtual void GroupHeader(int number, const QString &code, const QString &name) = 0;
    virtual void DetailLine(const TRevenueLine &line) = 0;
    virtual void Continuation() = 0;
    virtual void ComparisonOnlyLine(const TRevenueLine &line) = 0;
    virtual void SingleLineGroupEnd() = 0;
    // linesCounted false: the group shows as one line with its totals.
    virtual void GroupTotal(int number, const QString &code, const QString &name, const TRevenueFigures &figures,
                            bool linesCounted) = 0;
    virtual void Subtotal(const TRevenueFigures &figures) = 0;
    virtual void GrandTotal(const TRevenueFigures &figures, double surface, double amountPerSurface) = 0;
};

// The sources of one job: the three gatherers of the current job, or the
// archive and the order compiler of the older one.
enum class TRevenueSources { Current, Older };

struct TRevenueRunHooks {
    TStep step;                                    // the mill and the window's messages
    std::function<void(const QString &)> busyText; // the busy window's text
    const bool *abort = nullptr;
    QString now;                   // "dd-mm-yyyy h:mm" for the description
    double surface = 0;            // company location or all locations
    // The older job's order compiler; left empty, the run reads the
    // selection lines and day statements of its own tables.
    TOrderOverviewSources compiler;
};

// One run of the overview over the job's tables and selection (item N =
// OVERZK field N). Creates and frees its work files; false, with nothing
// reported, when a work file cannot be made ("Afdruk-Sorteerbestand Niet
// Geopend" shown by the print sort file service). Errors of the gatherers
// and of the output reach the caller; the work files are freed all the same.
class TRevenueOverviewRun {
public:
    TRevenueOverviewRun(const TRevenueTables &tables, QStringList selection, TRevenueSources sources,
                        TRevenueRunHooks hooks);
    ~TRevenueOverviewRun();

    // Gathers both periods and orders the groups.
    bool Collect();
    // Walks the groups into the output.
    void Report(TRevenueOverviewOutput &output);

    const QStringList &Selection() const { return m_selection; }
    const TLayoutInfo &Layout() const { return m_layout; }
    const TGroupSortKeys &Keys() const { return m_keys; }
    const TRevenueLists &Lists(int period) const { return period == 0 ? m_current : m_previous; }
    // The work files (for the job's look-ups of lines and for tests).
    TDbfTb *WorkFile(int period) const;

private:
    QString Field(int n) const { return m_selection.value(n); }
    void Gather(TDbfTb &work, TRevenueLists &lists);
    bool InGroup(TDbfTb &work, const QString &group) const;
    bool FindGroup(TDbfTb &work, const QString &group) const;
    void GroupNaming(const QString &group, QString &code, QString &name) const;
    void LineNaming(const TStrList &record, QString &code, QString &name) const;
    QString RelationCode(const QString &relation, bool dashFallback) const;
    void LineFigures(TRevenueLine &line, const QString &group, bool standsForGroup) const;
    bool Aborted() const { return m_hooks.abort != nullptr && *m_hooks.abort; }

    TRevenueTables m_tables;
    QStringList m_selection;
    TRevenueSources m_sources;
    TRevenueRunHooks m_hooks;
    TLayoutInfo m_layout;
    int m_groupWidth = 0;
    int m_detailField = 0;
    std::unique_ptr<TTempTb> m_work[2];
    QString m_workFiles[2][2];
    TRevenueLists m_current, m_previous;
    TGroupSortKeys m_keys;
    QString m_comparisonFrom, m_comparisonTo;
    double m_overallQuantity = 0, m_overallAmount = 0, m_overallClock = 0;
    double m_overallPreviousQuantity = 0, m_overallPreviousAmount = 0;
};

// Empties the crop count (field 39) of every overview selection, with a
// level bar. Every record is tried; a record that cannot be changed is
// logged and the step reports failure (false), so the data-version update
// says it did not finish.
bool ClearOverviewCropCodes(QObject *owner = nullptr);
// Registers ClearOverviewCropCodes as the data-version step of 7.1.1.11.
void RegisterRevenueOverviewConversions(TVersionConversionRegistry &registry);

} // namespace revenue_overview
