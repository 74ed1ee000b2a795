/*
 * Reads the ORDERREGELS import file and turns its records into order lines, with their sort
 * characteristics, photo, cart loading and order totals. ImportOrderLinesFile checks folders,
 * tables and files, then hands the records to TOrderLineImport::Run, which passes each readable
 * one through CheckRecord and, when its order was accepted, through Store. CheckRecord also moves
 * the shared current order along, so records have to be handled in file order and Store relies on
 * the state it leaves behind. Changing to another order, or reaching the end, completes the order
 * before it. The stored lines are remembered as well, because the sort characteristics import and
 * the final auction groups work from that list afterwards.
 */
#include "orders/order_line_import.h"

#include "core/app_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/invisible_busy_task.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "core/trade_rules.h"
#include "masters/company.h"
#include "orders/delivery_note_renumbering.h"
#include "orders/order.h"
#include "orders/order_import.h"
#include "orders/order_line_routines.h"
#include "orders/order_line_sorts.h"
#include "orders/order_routines.h"
#include "orders/sort_characteristics_import.h"
#include "products/packaging.h"
#include "products/photos.h"
#include "products/product.h"
#include "products/product_auction_groups.h"
#include "products/product_import.h"
#include "products/sort_characteristics.h"
#include "products/vbn_products.h"

#include <cmath>

using table_use::PaddedField;
using table_use::TrimBoth;
namespace of = order_fields;
namespace lf = order_line_fields;
namespace sf = order_sort_fields;
namespace pf = product_fields;

namespace {

const QString kLineImportLineText = QStringLiteral(", aangetroffen op regel ");
// Sent on every exit once the input file has been found, so a pass that stops early closes its log
// with the same line as a full one.
const QString kLineImportEndText
    = QStringLiteral("---> Plonix Kweker Import --- Eind Importeren Orderregels");

// The pointers are looked up in list after opening; list sits in the same struct so that it lives
// as long as they do.
struct TLineImportTables {
    TDbList list;
    TDbfTb *companies = nullptr;
    TDbfTb *packaging = nullptr;
    TDbfTb *photos = nullptr;
    TDbfTb *qualities = nullptr;
    TDbfTb *orders = nullptr;
    TDbfTb *lines = nullptr;
    TDbfTb *sorts = nullptr;
    TDbfTb *products = nullptr;
    TDbfTb *carts = nullptr;
    TDbfTb *vbnProducts = nullptr;
    TDbfTb *sortValues = nullptr;
    TDbfTb *sortCodes = nullptr;
    TDbfTb *auctionGroups = nullptr;
    TDbfTb *productGroups = nullptr;
    TDbfTb *vbnSortCodes = nullptr;
};

// Opens all tables in one call and looks up the pointers by table id. LOCATIE and RELATIE are
// opened too but get no pointer here. False means the import cannot start.
bool OpenTables(QObject *owner, TLineImportTables &t)
{
    if (!OpenDbfTbls(owner,
            { TableIdBEDRF, TableIdFUST, TableIdFOTO, TableIdKWAL, TableIdLOCATIE, TableIdORDER,
                TableIdORDREG, TableIdORDSORT, TableIdPROD, TableIdKARBEL, TableIdVBNPROD,
                TableIdRELATIE, TableIdSRTKMGW, TableIdSRTKM, TableIdVEILGRP, TableIdPRODVG,
                TableIdVBNSCD },
            false, t.list)) {
        return false;
    }
    t.companies = t.list.GetTable(TableIdBEDRF);
    t.packaging = t.list.GetTable(TableIdFUST);
    t.photos = t.list.GetTable(TableIdFOTO);
    t.qualities = t.list.GetTable(TableIdKWAL);
    t.orders = t.list.GetTable(TableIdORDER);
    t.lines = t.list.GetTable(TableIdORDREG);
    t.sorts = t.list.GetTable(TableIdORDSORT);
    t.products = t.list.GetTable(TableIdPROD);
    t.carts = t.list.GetTable(TableIdKARBEL);
    t.vbnProducts = t.list.GetTable(TableIdVBNPROD);
    t.sortValues = t.list.GetTable(TableIdSRTKMGW);
    t.sortCodes = t.list.GetTable(TableIdSRTKM);
    t.auctionGroups = t.list.GetTable(TableIdVEILGRP);
    t.productGroups = t.list.GetTable(TableIdPRODVG);
    t.vbnSortCodes = t.list.GetTable(TableIdVBNSCD);
    // Every pointer is tested here once, so the rest of the import can dereference them without
    // testing again.
    for (TDbfTb *table : { t.companies, t.packaging, t.photos, t.qualities, t.orders, t.lines,
             t.sorts, t.products, t.carts, t.vbnProducts, t.sortValues, t.sortCodes,
             t.auctionGroups, t.productGroups, t.vbnSortCodes }) {
        if (table == nullptr) {
            return false;
        }
    }
    return true;
}

// A number of the file: leading "0" characters removed; 0 when blank.
double FileNumber(const QString &text)
{
    // The second trim removes blanks that stood behind the zeros. "0012" gives 12, while "000"
    // ends up empty and gives 0 without reaching TextToFloat.
    const QString digits = TrimBoth(TrimLeadingText(TrimBoth(text), QStringLiteral("0")));
    return digits.isEmpty() ? 0.0 : TextToFloat(digits);
}

// Rounds to the nearest whole number, halves away from zero, and right-aligns it: 12 in width 5
// becomes three spaces and "12".
QString WholeNumber(double value, int width)
{
    return PadLeft(QString::number(std::llround(value)), std::uint16_t(width), QLatin1Char(' '));
}

// Fixed notation, right-aligned: 1.5 with 3 decimals in width 8 becomes three spaces and "1.500".
QString Decimals(double value, int decimals, int width)
{
    return PadLeft(QString::number(value, 'f', decimals), std::uint16_t(width), QLatin1Char(' '));
}

// Prices are doubles, so zero is tested with a margin: 0.00004 counts as zero, 0.0001 does not.
bool IsZeroPrice(double value) { return std::fabs(value) < 0.00005; }

// Selects index 1 and searches; on success callers read the record the table now stands on. The
// values must follow the order of the fields, and a TKeyFields starts with the number of fields,
// so { 3, 1, 5, 2 } means fields 1, 5 and 2.
bool FindKey(TDbfTb &table, std::initializer_list<QString> values, const TKeyFields &fields)
{
    table.SetIndexNr(1);
    const std::vector<QString> key(values);
    return table.FindKeyFields(key, fields);
}

// The sort records of one line while the import replaces them. The stored
// ones are read before they go; unless the line's own write commits the
// change, the records written since are removed and the stored ones come
// back, so a line that could not be written leaves its characteristics as
// they were.
class TLineSortsScope {
public:
    // The key is copied, but the table and the progress log are only referred to and must outlive
    // the scope.
    TLineSortsScope(TDbfTb &sorts, const QString (&key)[2], TBusyWorkerLog *progress)
        : m_sorts(sorts)
        , m_key { key[0], key[1] }
        , m_progress(progress)
    {
    }
    // A copy would run the destructor a second time and put the stored records back twice.
    TLineSortsScope(const TLineSortsScope &) = delete;
    TLineSortsScope &operator=(const TLineSortsScope &) = delete;
    // Does the putting back, so it also works when an exception leaves Store. It may run while
    // that exception is under way, and a second one escaping from here would end the program;
    // errors are therefore caught and reported instead.
    ~TLineSortsScope()
    {
        // Without m_removed the table has not been touched yet, and blanking the key here would
        // destroy records that were never saved in m_stored.
        if (!m_removed || m_committed) {
            return;
        }
        try {
            // The new records go first; otherwise a code that only the file has would stay beside
            // the stored ones.
            m_sorts.BlankRecordsWithKey(m_key, kLineKey);
            for (const TStrList &record : m_stored) {
                m_sorts.SaveListByKey(record, sf::kFieldCount, kRecordKey);
            }
        } catch (const std::exception &error) {
            ReportMessage(2,
                QStringLiteral("De sorteerkenmerken van regel ") + TrimBoth(m_key[1])
                    + QStringLiteral(" van order ") + TrimBoth(m_key[0].mid(of::kCompanyWidth))
                    + QStringLiteral(" konden niet worden teruggezet: ")
                    + QString::fromUtf8(error.what()),
                m_progress);
        }
    }

    // Reads all records of the line into memory and only then blanks them. Call it once, before
    // the first new sort record is written, or the new ones would be taken for stored ones.
    void RemoveStored()
    {
        m_sorts.SetIndexNr(1);
        // The result is not needed: the loop tests the key itself and ends at once when the line
        // has no sort records.
        m_sorts.FindKeyFields(m_key, kLineKey);
        for (; !m_sorts.Eof() && PaddedField(m_sorts, sf::kOrderKey) == m_key[0]
             && PaddedField(m_sorts, sf::kLineNumber) == m_key[1];
             m_sorts.Next()) {
            TStrList record;
            for (int field = 1; field <= sf::kFieldCount; ++field) {
                record.Put(field, PaddedField(m_sorts, field));
            }
            m_stored.push_back(record);
        }
        // Set before the blanking, so that a failure halfway through it still makes the destructor
        // put everything back.
        m_removed = true;
        m_sorts.BlankRecordsWithKey(m_key, kLineKey);
    }
    // To be called only after the line record itself has been written; from then on the destructor
    // leaves the new records alone.
    void Commit() { m_committed = true; }

private:
    static inline const TKeyFields kLineKey { 2, sf::kOrderKey, sf::kLineNumber };
    static inline const TKeyFields kRecordKey { 3, sf::kOrderKey, sf::kLineNumber, sf::kCode };
    TDbfTb &m_sorts;
    const QString m_key[2];
    TBusyWorkerLog *m_progress;
    std::vector<TStrList> m_stored;
    bool m_removed = false;
    bool m_committed = false;
};

// The order being filled: its key, running line count, expected line kind,
// the lines stored for it and their cart sum.
struct TCurrentOrder {
    QString company;
    QString orderNumber;
    QString salesMethod;
    QString auctionCentre;
    QString deliveryStamp;
    QString cultivation;
    // Counts the records that reached the line limit check, refused ones included, not the lines
    // stored.
    int count = 0;
    // "P" or "L"; only looked at for direct sales methods, where the two kinds must alternate.
    QString expectedKind;
    // Line numbers written since the order was last completed; an empty list means there is
    // nothing to complete.
    QStringList storedLines;
    double cartSum = 0;
};

// Carries the state of one import pass from record to record: make one object for a file, call Run
// once and read the results after it. The tables, the error file and the accepted keys are held by
// reference and must outlive it.
class TOrderLineImport {
public:
    TOrderLineImport(QObject *mainWindow, TBusyWorkerLog *progress, TLineImportTables &tables,
        bool csv, TImportErrorFile &errors, const QStringList &acceptedKeys)
        : m_mainWindow(mainWindow)
        , m_progress(progress)
        , m_t(tables)
        , m_csv(csv)
        , m_errors(errors)
        , m_accepted(acceptedKeys)
    {
    }

    void Run(const std::vector<TImportRecord> &records);
    int Stored() const { return m_stored; }
    int Refused() const { return m_refused; }
    TImportedOrderLines &Imported() { return m_imported; }

private:
    void Report(const QString &text) { ReportMessage(2, text, m_progress); }
    // Writes the message to the log and the short reason to the error file, with the source line
    // unless the input is CSV. It does not count the record as refused; Run does that, because
    // CheckRecord also uses this for a notice on a record that stays good.
    void Refuse(const TImportRecord &input, const QString &message, const QString &reason)
    {
        Report(message);
        m_errors.Write(reason, m_csv ? QString() : input.line, m_progress);
    }
    bool CheckRecord(const TImportRecord &input, QStringList &f, const QString &n);
    void StartOrder(const QString &company, const QString &orderNumber);
    void CompleteOrder();
    void Store(const QStringList &f);
    QString PhotoNumber(const QString &fileName);

    QObject *m_mainWindow;
    TBusyWorkerLog *m_progress;
    TLineImportTables &m_t;
    bool m_csv;
    TImportErrorFile &m_errors;
    const QStringList &m_accepted;
    TCurrentOrder m_order;
    bool m_haveOrder = false;
    // Last cart number in use within the current order; 0 means that no cart has been given out
    // yet.
    double m_lastCart = 0;
    // Order keys whose totals are added at the end of Run, each one once.
    QStringList m_completedOrders;
    int m_stored = 0;
    int m_refused = 0;
    TImportedOrderLines m_imported;
};

// Makes the given order the current one. CheckRecord has already found it in the order table, so
// the search below is expected to succeed, and the order's fields are read once here for all its
// lines.
void TOrderLineImport::StartOrder(const QString &company, const QString &orderNumber)
{
    // Must come before m_order is replaced, because it needs the stored lines and the key of the
    // order that ends here.
    CompleteOrder();
    m_order = TCurrentOrder {};
    m_order.company = company;
    m_order.orderNumber = orderNumber;
    // The record that causes the change of order is itself the first one, so counting starts at 1
    // and the first kind expected is "P".
    m_order.count = 1;
    m_order.expectedKind = QStringLiteral("P");
    TDbfTb &orders = *m_t.orders;
    // Completing the previous order moved the table.
    FindKey(orders, { company, orderNumber }, TKeyFields { 2, of::kCompany, of::kOrderNumber });
    m_order.salesMethod = PaddedField(orders, of::kSalesMethod);
    m_order.auctionCentre = PaddedField(orders, of::kAuctionCentre);
    m_order.cultivation = PaddedField(orders, of::kCompanyLocation);
    QString date = TrimBoth(PaddedField(orders, of::kDeliveryDateYmd));
    if (date.isEmpty()) {
        date = QStringLiteral("00000000");
    }
    const QString time = TrimBoth(PaddedField(orders, of::kDeliveryTime));
    QString hhnn = QStringLiteral("0000");
    if (!time.isEmpty()) {
        const QString hhmm = PadLeft(time, 5, QLatin1Char(' '));
        // Takes hours and minutes around the separator and turns blanks into zeros: "9:30" is
        // padded to " 9:30", gives " 930" and ends as "0930".
        hhnn = QString(hhmm.mid(0, 2) + hhmm.mid(3, 2)).replace(QLatin1Char(' '), QLatin1Char('0'));
    }
    // Date followed by time; an order without a date but with time 9:30 gets "000000000930".
    m_order.deliveryStamp = date + hhnn;
    m_haveOrder = true;
    // Cart numbers start again in every order.
    m_lastCart = 0;
}

// Creates the cart loading for the lines stored since the last call and marks the order for its
// totals. It can be called again without harm, since the list of stored lines is emptied at the
// end.
void TOrderLineImport::CompleteOrder()
{
    // An order from which no line was stored gets no cart loading and no new totals.
    if (!m_haveOrder || m_order.storedLines.isEmpty()) {
        return;
    }
    CreateCartLoadingForLines(m_t.lines, m_t.carts, m_t.orders, m_order.storedLines,
        m_order.company, m_order.orderNumber, m_mainWindow);
    // The totals are added once per order, also when its lines come in more
    // than one group: AddLineCartsToOrderTotals counts every line it has.
    const QString key = m_order.company + m_order.orderNumber;
    if (!m_completedOrders.contains(key)) {
        m_completedOrders.append(key);
    }
    m_order.storedLines.clear();
}

// A name without a dot is not taken for a file name and gives an empty result, so nothing is
// registered. Otherwise the result is whatever RegisterPhotoFile returns for the name without its
// trailing spaces.
QString TOrderLineImport::PhotoNumber(const QString &fileName)
{
    const QString name = TrimRightSpaces(fileName);
    if (!name.contains(QLatin1Char('.'))) {
        return QString();
    }
    return RegisterPhotoFile(m_mainWindow, m_t.photos, name);
}

// Tests one record step by step and stops at the first error that makes it unusable. It changes f
// in place, aligning numbers and raising the large-lot mark to upper case, and Store depends on
// those changed values. From step 5 on m_order belongs to this record, and the later steps use its
// sales method and auction centre. The caller must have filled f up to the full number of fields.
bool TOrderLineImport::CheckRecord(const TImportRecord &input, QStringList &f, const QString &n)
{
    // Field numbers count from 1, so field(1) is f[0].
    auto field = [&f](int i) -> QString & { return f[i - 1]; };
    // 1. mandatory fields
    for (int i : { 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 14, 16, 36 }) {
        if (IsBlank(field(i))) {
            Refuse(input, QStringLiteral("Niet alle verplichte velden zijn ingevuld op regel ") + n,
                QStringLiteral("Niet alle verplichte velden   "));
            return false;
        }
    }
    // A lower-case "j" or "n" thus passes step 13 and is stored as a capital.
    field(16) = field(16).toUpper();
    // 2. company
    if (IsInvalidCompanyNumber(m_t.companies, field(1))) {
        Refuse(input,
            QStringLiteral("Waarde voor Bedrijfsnummer ") + field(1)
                + QStringLiteral(" is ongeldig") + kLineImportLineText + n,
            QStringLiteral("Bedrijsfnummer ongeldig       "));
        return false;
    }
    // 3. line kind
    if (field(4) != QLatin1String("P") && field(4) != QLatin1String("L")) {
        Refuse(input,
            QStringLiteral("Waarde voor Regelsoort ") + field(4) + QStringLiteral(" is ongeldig")
                + kLineImportLineText + n,
            QStringLiteral("Regelsoort ongeldig           "));
        return false;
    }
    // 4. the order
    const QString company = PadLeft(TrimBoth(field(1)), of::kCompanyWidth, QLatin1Char(' '));
    field(2) = ImportNumber(field(2), of::kOrderNumberWidth);
    if (!FindKey(
            *m_t.orders, { company, field(2) }, TKeyFields { 2, of::kCompany, of::kOrderNumber })) {
        Refuse(input,
            QStringLiteral("Order met bedrijfsnummer ") + field(1)
                + QStringLiteral(" en ordernummer ") + TrimLeftSpaces(field(2))
                + QStringLiteral(" bestaat niet") + kLineImportLineText + n,
            QStringLiteral("Order bestaat niet            "));
        return false;
    }
    // 5. at most 999 lines an order
    bool good = true;
    // Only neighbouring records count as one group. An order that returns after another one is
    // started afresh, with its count at 1.
    if (m_haveOrder && m_order.company == company && m_order.orderNumber == field(2)) {
        // With 999 records counted, the next one is refused and the count stays where it is.
        if (m_order.count >= 999) {
            Refuse(input,
                QStringLiteral("Meer dan 999 regels per order is niet toegestaan") + kLineImportLineText + n,
                QStringLiteral("Meer dan 999 regels per order "));
            // Refusal waits until after the next step, so that the turn of "P" and "L" still moves
            // on for this record.
            good = false;
        } else {
            ++m_order.count;
        }
    } else {
        StartOrder(company, field(2));
    }
    // 6, 7. the order of sample and delivery lots
    if (IsDirectSalesMethod(m_order.salesMethod)) {
        // Compared before the expected kind is switched in the next statement.
        const bool inTurn = field(4) == m_order.expectedKind;
        // The turn changes for a refused record too, so one slip carries on. With kinds P, P, L, P
        // the expected ones are P, L, P, L, and all records from the second on are refused, which
        // is why the message says "vanaf regel".
        m_order.expectedKind = m_order.expectedKind == QLatin1String("P") ? QStringLiteral("L")
                                                                          : QStringLiteral("P");
        if (!inTurn) {
            Refuse(input,
                QStringLiteral("Volgorde monster- en leverpartijen klopt niet vanaf regel ") + n,
                QStringLiteral("Volgorde monster - leverpartij"));
            return false;
        }
    } else if (field(4) == QLatin1String("L")) {
        Refuse(input,
            QStringLiteral("Leverpartijen zijn niet toegestaan bij deze order") + kLineImportLineText + n,
            QStringLiteral("Geen leverpartij toegestaan   "));
        return false;
    }
    if (!good) {
        return false;
    }
    // 8. the product, made from its VBN code when it is missing; the line
    // keeps the number right-aligned in ORPRD's own width (OrderLineProduct),
    // PROD is looked up in its.
    field(5) = ImportNumber(field(5), m_t.lines->FieldSize(lf::kProduct));
    const QString productKey = StoredProductNumber(field(5));
    // An empty key goes straight to the refusal. Otherwise the product is made from the VBN code
    // and searched again under the number of the file, since only a product found under that
    // number will do.
    if (productKey.isEmpty()
        || !FindKey(*m_t.products, { productKey }, TKeyFields { 1, pf::kNumber })) {
        QString product = productKey;
        if (productKey.isEmpty()
            || !CreateProductFromVbn(m_mainWindow, m_t.products, m_t.vbnProducts, product,
                TrimBoth(field(5)), nullptr, false)
            || !FindKey(*m_t.products, { productKey }, TKeyFields { 1, pf::kNumber })) {
            Refuse(input,
                QStringLiteral("Productnummer ") + field(5) + QStringLiteral(" bestaat niet")
                    + kLineImportLineText + n,
                QStringLiteral("Product bestaat niet          "));
            return false;
        }
    }
    // 9, 10. the line number
    field(3) = ImportNumber(field(3), m_t.lines->FieldSize(lf::kLineNumber));
    if (!StartsLikeNumber(field(3))) {
        Refuse(input,
            QStringLiteral("Waarde voor Regelnummer ") + field(3) + QStringLiteral(" is ongeldig")
                + kLineImportLineText + n,
            QStringLiteral("Waarde regelnummer ongeldig   "));
        return false;
    }
    // A fixed-width file must number its lines in step with the count: the third counted record of
    // an order has to carry 3. A CSV file may use its own numbers; Store then takes the position
    // from the count.
    if (!m_csv && std::llround(TextToFloat(TrimBoth(field(3)))) != m_order.count) {
        Refuse(input,
            QStringLiteral("Waarde voor Regelnummer ") + TrimLeftSpaces(field(3))
                + QStringLiteral(" moet gelijk zijn aan ") + QString::number(m_order.count)
                + kLineImportLineText + n,
            QStringLiteral("Waarde regelnummer ongeldig   "));
        return false;
    }
    // 11. the packaging, added when it is missing
    field(8) = ImportNumber(field(8), m_t.lines->FieldSize(lf::kPackaging));
    if (!FindKey(*m_t.packaging, { field(8) }, TKeyFields { 1, 1 })) {
        EnsureFustExists(m_t.packaging, field(8));
        // Searching again shows whether the packaging was really added; the record is refused only
        // when it is still absent.
        if (!FindKey(*m_t.packaging, { field(8) }, TKeyFields { 1, 1 })) {
            Refuse(input,
                QStringLiteral("Fust ") + field(8) + QStringLiteral(" bestaat niet") + kLineImportLineText
                    + n,
                QStringLiteral("Fust bestaat niet             "));
            return false;
        }
    }
    // For these sales methods neither the auction group nor the quality is looked up.
    const bool mediationOrBox
        = IsMediationSalesMethod(m_order.salesMethod) || IsBoxSalesMethod(m_order.salesMethod);
    // 12. the auction group
    if (!IsBlank(field(20)) && !mediationOrBox) {
        // The auction centre holds the auction in its first six characters and the location in the
        // seventh: "1234567" splits into "123456" and "7".
        const QString auction = m_order.auctionCentre.left(6);
        const QString location = m_order.auctionCentre.mid(6, 1);
        if (!FindKey(*m_t.auctionGroups,
                { auction, location, PadRight(field(20), 3, QLatin1Char(' ')) },
                TKeyFields { 3, 1, 5, 2 })) {
            Refuse(input,
                QStringLiteral("Veilgroep ") + field(20) + QStringLiteral(" bestaat niet")
                    + kLineImportLineText + n,
                QStringLiteral("Veilgroep bestaat niet        "));
            return false;
        }
    }
    // 13. the large-lot mark
    if (field(16) != QLatin1String("J") && field(16) != QLatin1String("N")
        && field(16) != QLatin1String("+")) {
        Refuse(input,
            QStringLiteral("Waarde voor Grote Partijaanduiding ") + field(16)
                + QStringLiteral(" is ongeldig") + kLineImportLineText + n,
            QStringLiteral("Partij aanduiding is ongeldig "));
        return false;
    }
    // 14. the quality; a line without one has nothing to check
    if (!mediationOrBox && !IsBlank(field(21))
        && !FindKey(
            *m_t.qualities, { PadRight(field(21), 2, QLatin1Char(' ')) }, TKeyFields { 1, 1 })) {
        Refuse(input,
            QStringLiteral("Kwaliteit ") + field(21) + QStringLiteral(" bestaat niet") + kLineImportLineText
                + n,
            QStringLiteral("Kwaliteit bestaat niet        "));
        return false;
    }
    // 15. sort codes; a new value is added and noted, the record stays good
    for (int p = 0; p < 4; ++p) {
        const QString code = field(22 + p);
        const QString value = field(26 + p);
        if (IsBlank(code)) {
            continue;
        }
        if (!SortCharacteristicExists(m_t.sortCodes, code)) {
            Refuse(input,
                QStringLiteral("Sorteringscode ") + code + QStringLiteral(" is ongeldig")
                    + kLineImportLineText + n,
                QStringLiteral("Sorteringscode ongeldig       "));
            return false;
        }
        if (!IsBlank(value) && !SortValueExists(m_t.sortValues, code, value)) {
            // Added at once, so the new value stays in the table even if a later step refuses the
            // record.
            AddSortValue(m_t.sortValues, code, value);
            Refuse(input,
                QStringLiteral("Sorteringswaarde ") + value
                    + QStringLiteral(" voor sorteringskenmerk ") + code
                    + QStringLiteral(" is nieuw aangemaakt") + kLineImportLineText + n,
                QStringLiteral("Sorteringwaarde ongeldig      "));
        }
    }
    // 16. ordered by the buyer
    if (field(36) != QLatin1String("J") && field(36) != QLatin1String("N")) {
        Refuse(input,
            QStringLiteral("Waarde voor Koper Besteld ") + field(36)
                + QStringLiteral(" is ongeldig") + kLineImportLineText + n,
            QStringLiteral("Koperbesteld ongeldig         "));
        return false;
    }
    return true;
}

// Writes one checked record: first its sort records, because the line holds their number, then the
// line itself, and last the entries for the later steps. It expects f as CheckRecord left it and
// m_order set to its order. When a write fails the exception goes on to Run, with the cart
// counters and the sort records put back.
void TOrderLineImport::Store(const QStringList &f)
{
    auto field = [&f](int i) { return f[i - 1]; };
    TDbfTb &lines = *m_t.lines;
    TDbfTb &products = *m_t.products;
    const QString orderKey = OrderKey(m_order.company, m_order.orderNumber);
    const QString lineNumber = field(3);
    const double packages = FileNumber(field(9));
    const double unitsPerPackage = FileNumber(field(10));
    const double carts = FileNumber(field(13));
    const double givenCart = FileNumber(field(15));
    const double totalUnits = packages * unitsPerPackage;

    // A line that cannot be written leaves the cart count as it found it.
    const double cartSumBefore = m_order.cartSum;
    const double lastCartBefore = m_lastCart;
    m_order.cartSum += carts;
    double firstCart = 0;
    if (givenCart != 0) {
        // The file's cart: the lines after it go on from its last cart.
        firstCart = givenCart;
        // A given cart 5 with 3 carts takes 5, 6 and 7, so the last one is 7; without carts of its
        // own the line leaves 5 as the last.
        m_lastCart = carts != 0 ? firstCart + carts - 1 : firstCart;
    } else if (m_lastCart == 0) {
        // The first line of an order without a given cart starts at 1; with 2 carts the last one
        // is then 2.
        firstCart = 1;
        m_lastCart = carts;
    } else if (carts != 0) {
        firstCart = m_order.cartSum - carts + 1;
        m_lastCart = firstCart + carts - 1;
    } else {
        // A line without carts is placed on the last cart in use and adds none.
        firstCart = m_lastCart;
    }

    // The product as stored.
    FindKey(products, { StoredProductNumber(field(5)) }, TKeyFields { 1, pf::kNumber });
    const QString vbnCode = PaddedField(products, pf::kVbnCode);
    const QString searchCode = PaddedField(products, pf::kSearchCode);
    const QString vatCode = PaddedField(products, pf::kVatCode);

    // Sort characteristics: the file's four pairs and the fixed codes. They
    // replace the line's stored ones; when the line itself cannot be written
    // the stored ones come back (TLineSortsScope).
    const QString sortKey[2] = { orderKey, lineNumber };
    // Lives until Store ends, so each way out before Commit brings the stored sort records back.
    TLineSortsScope sortsScope(*m_t.sorts, sortKey, m_progress);
    int sortCount = 0;
    auto writeSort = [&](const QString &code, const QString &value) {
        TStrList sort;
        sort.Put(sf::kFieldCount, QString());
        sort.Put(sf::kOrderKey, orderKey);
        sort.Put(sf::kOrderNumber, m_order.orderNumber);
        sort.Put(sf::kLineNumber, lineNumber);
        sort.Put(sf::kCode, code);
        sort.Put(sf::kValue, value);
        m_t.sorts->SaveListByKey(
            sort, sf::kFieldCount, TKeyFields { 3, sf::kOrderKey, sf::kLineNumber, sf::kCode });
        // Ends up in the line's kSortCount field, so the count only has its final value after both
        // loops below.
        ++sortCount;
    };
    // These codes have their own field in the file, 30 to 34. They are not tested for each record;
    // ImportOrderLinesFile has checked once that all five exist.
    const std::pair<const char *, int> fixed[]
        = { { "K01", 30 }, { "K02", 31 }, { "P01", 32 }, { "P02", 33 }, { "P03", 34 } };
    try {
        sortsScope.RemoveStored();
        for (int p = 0; p < 4; ++p) {
            if (!IsBlank(field(22 + p))) {
                writeSort(field(22 + p), field(26 + p));
            }
        }
        for (const auto &[code, index] : fixed) {
            if (!IsBlank(field(index))) {
                writeSort(QString::fromLatin1(code), field(index));
            }
        }
    } catch (...) {
        // The record failed, so its carts must not shift the numbering of the lines that follow.
        // The sort records are put back by sortsScope when the exception leaves.
        m_order.cartSum = cartSumBefore;
        m_lastCart = lastCartBefore;
        throw;
    }

    const double unitPrice
        = RoundImportPrice(TrimBoth(TrimLeadingText(TrimBoth(field(18)), QStringLiteral("0"))));
    TStrList line;
    // Filling the last field first gives the list its full length, as SaveListByKey is told to
    // handle that many fields.
    line.Put(lf::kFieldCount, QString());
    auto width = [&lines](int n) { return lines.FieldSize(n); };
    line.Put(lf::kOrderKey, orderKey);
    line.Put(lf::kOrderNumber, m_order.orderNumber);
    line.Put(lf::kLineNumber, lineNumber);
    // For CSV the position follows the count: a third record numbered 40 gets position 3 and keeps
    // 40 as its line number.
    line.Put(lf::kPosition, m_csv ? WholeNumber(m_order.count, width(lf::kPosition)) : lineNumber);
    line.Put(lf::kDeliveryStamp, m_order.deliveryStamp);
    line.Put(lf::kProduct, field(5));
    line.Put(lf::kProductSearchCode, searchCode);
    line.Put(lf::kBuyerRemark, field(7).toUpper());
    line.Put(lf::kDescription, field(6));
    line.Put(lf::kPackaging, field(8));
    line.Put(lf::kUnitsPerPackage, WholeNumber(unitsPerPackage, width(lf::kUnitsPerPackage)));
    line.Put(lf::kPackages, WholeNumber(packages, width(lf::kPackages)));
    line.Put(lf::kTotalUnits, WholeNumber(totalUnits, width(lf::kTotalUnits)));
    line.Put(lf::kRegistrationCode, field(17));
    line.Put(lf::kUnitPrice, Decimals(unitPrice, 3, width(lf::kUnitPrice)));
    // Price times whole units: 10 packages of 24 at 0.125 is 240 units and gives 30.00.
    line.Put(lf::kAmount, Decimals(std::llround(totalUnits) * unitPrice, 2, width(lf::kAmount)));
    line.Put(lf::kVatCode, vatCode);
    line.Put(lf::kFirstCart, firstCart == 0 ? QString() : QString::number(std::llround(firstCart)));
    line.Put(lf::kSortCount, WholeNumber(sortCount, width(lf::kSortCount)));
    line.Put(
        lf::kPackagesPerLayer, WholeNumber(FileNumber(field(11)), width(lf::kPackagesPerLayer)));
    line.Put(lf::kLayersPerCart, WholeNumber(FileNumber(field(12)), width(lf::kLayersPerCart)));
    line.Put(lf::kRemark3, field(35));
    line.Put(lf::kKind, field(4));
    // Kept beside carts and layers; a line's cart count sets it to 0.
    line.Put(lf::kThirdCount, WholeNumber(0, width(lf::kThirdCount)));
    line.Put(lf::kAuctionGroup, field(20));
    line.Put(lf::kLargeLot, field(16));
    line.Put(lf::kQuality, field(21));
    line.Put(lf::kMediationReference, field(19).toUpper());
    line.Put(lf::kLayers, WholeNumber(FileNumber(field(14)), width(lf::kLayers)));
    line.Put(lf::kCarts, WholeNumber(carts, width(lf::kCarts)));
    line.Put(lf::kVbnProductGroup, GetVbnProductGroup(m_t.vbnProducts, vbnCode));
    line.Put(lf::kDelivery, QStringLiteral("L"));
    line.Put(lf::kDelivered, QStringLiteral("N"));
    line.Put(lf::kDecorum, field(38));
    line.Put(lf::kOrderedByBuyer, field(36));
    line.Put(lf::kCultivationLocation, m_order.cultivation);
    line.Put(lf::kSupplier,
        IsBlank(field(17))
            ? QString()
            : PadLeft(TrimBoth(field(17)), std::uint16_t(width(lf::kSupplier)), QLatin1Char(' ')));
    line.Put(lf::kPhoto, PhotoNumber(field(37)));
    line.Put(lf::kVbnCode, vbnCode);
    // Receives at most the first 35 characters of the text that kRemark3 gets.
    line.Put(86, field(35).left(35));
    const double destruction = RoundImportPrice(TrimBoth(field(39)));
    const double returned = RoundImportPrice(TrimBoth(field(40)));
    const double third = RoundImportPrice(TrimBoth(field(41)));
    // At most one of fields 91 and 92 is filled, and field 39 goes before field 40: with 0.10 and
    // 0.20 only 91 is written, as 0.100.
    if (!IsZeroPrice(destruction)) {
        line.Put(91, Decimals(destruction, 3, width(91)));
    } else if (!IsZeroPrice(returned)) {
        line.Put(92, Decimals(returned, 3, width(92)));
    }
    // Filled in either case. Replacing near-zero by 0.0 also keeps a tiny negative value from
    // being written as "-0.000".
    line.Put(93, Decimals(IsZeroPrice(third) ? 0.0 : third, 3, width(93)));
    try {
        lines.SetIndexNr(1);
        lines.SaveListByKey(line, lf::kFieldCount, TKeyFields { 2, lf::kOrderKey, lf::kLineNumber });
    } catch (...) {
        // Same undoing as above: the line was not written, so the carts counted for it are taken
        // back.
        m_order.cartSum = cartSumBefore;
        m_lastCart = lastCartBefore;
        throw;
    }
    // The line is in the table now, so the new sort records are final.
    sortsScope.Commit();

    // From here on the line counts as stored: CompleteOrder makes the cart loading from this list
    // of numbers.
    m_order.storedLines.append(lineNumber);
    ++m_stored;
    TImportedOrderLine imported;
    imported.company = m_order.company;
    imported.orderNumber = m_order.orderNumber;
    imported.lineNumber = lineNumber;
    imported.product = field(5);
    imported.quality = field(21);
    imported.packages = WholeNumber(packages, width(lf::kPackages));
    imported.carts = WholeNumber(carts, width(lf::kCarts));
    imported.auctionCentre = m_order.auctionCentre;
    imported.salesMethod = m_order.salesMethod;
    imported.vbnCode = vbnCode;
    // Puts the file's pairs in the order of the product's VBN code. If position 2 asks for a code
    // that the file gives as its third pair, it lands in index 1 with the value of field 28. A
    // position whose code is not in the file stays as it was.
    for (int position = 1; position <= 4; ++position) {
        const QString code
            = GetVbnSortCodeAtPosition(m_t.vbnSortCodes, m_mainWindow, vbnCode, position);
        if (IsBlank(code)) {
            continue;
        }
        for (int p = 0; p < 4; ++p) {
            if (field(22 + p) == code) {
                imported.codes[std::size_t(position - 1)] = code;
                imported.values[std::size_t(position - 1)] = field(26 + p);
                break;
            }
        }
    }
    m_imported.push_back(imported);
}

// Handles the records one by one; a std::exception from checking or storing costs only that
// record. After the loop the last order is completed, and then the totals are added for all orders
// that received lines.
void TOrderLineImport::Run(const std::vector<TImportRecord> &records)
{
    int counter = 0;
    for (const TImportRecord &input : records) {
        // Counted for unreadable records too, so the number in a message is the record's place in
        // the file.
        ++counter;
        const QString n = QString::number(counter);
        if (!input.csvError.isEmpty()) {
            Refuse(input,
                QStringLiteral("Fout in regel ") + n + QStringLiteral(": ") + input.csvError,
                QStringLiteral("Regel onleesbaar"));
            ++m_refused;
            continue;
        }
        // A copy, because CheckRecord changes the fields. It is filled up with blanks so that a
        // short record can be read by field number without running past the end.
        QStringList f = input.fields;
        while (f.size() < int(kOrderLineImportWidths.size())) {
            f.append(QString());
        }
        bool good = false;
        try {
            good = CheckRecord(input, f, n);
        } catch (const std::exception &error) {
            // Here good is still false, so the record is counted as refused just below.
            Report(QString::fromUtf8(error.what()));
            m_errors.Write(QStringLiteral("Regel niet opgeslagen"), m_csv ? QString() : input.line,
                m_progress);
        }
        if (!good) {
            ++m_refused;
            continue;
        }
        // 17. only orders the sales-order import accepted in this pass
        const QString key = m_order.company + m_order.orderNumber;
        if (!m_accepted.contains(key)) {
            // Counted as refused, but with no message of its own. No line is added for it; at most
            // the photo of an existing line changes.
            ++m_refused;
            // A line stored before takes the file's photo, also none.
            const QString lineKey[2] = { OrderKey(m_order.company, m_order.orderNumber), f[2] };
            m_t.lines->SetIndexNr(1);
            if (m_t.lines->FindKeyFields(
                    lineKey, TKeyFields { 2, lf::kOrderKey, lf::kLineNumber })) {
                const QString photo = PhotoNumber(f[36]);
                // The stored field comes back at full width, so the new number is padded alike
                // before comparing. The record is opened for editing only when the two differ.
                if (PaddedField(*m_t.lines, lf::kPhoto)
                    != PadRight(photo, std::uint16_t(m_t.lines->FieldSize(lf::kPhoto)),
                        QLatin1Char(' '))) {
                    m_t.lines->EditWithRetry(2000);
                    m_t.lines->SetFieldText(lf::kPhoto, photo);
                    m_t.lines->Post();
                }
            }
            continue;
        }
        try {
            Store(f);
        } catch (const std::exception &error) {
            Refuse(input,
                QStringLiteral("Regel ") + TrimBoth(f[2]) + QStringLiteral(" van order ")
                    + TrimBoth(f[1]) + QStringLiteral(" kon niet worden opgeslagen: ")
                    + QString::fromUtf8(error.what()) + kLineImportLineText + n,
                QStringLiteral("Regel niet opgeslagen"));
            ++m_refused;
        }
    }
    // No further record follows to complete the last order, so it is done here.
    CompleteOrder();
    for (const QString &key : m_completedOrders) {
        // The company part has a fixed width, so the joined key can be cut again at that place.
        AddLineCartsToOrderTotals(m_mainWindow, m_t.orders, m_t.lines, key.left(of::kCompanyWidth),
            key.mid(of::kCompanyWidth));
    }
}

// The order keys of the accepted-orders list.
QStringList AcceptedKeys(const QStringList &entries)
{
    QStringList keys;
    for (const QString &entry : entries) {
        // A short entry is the key itself. In a longer one the key is the nine characters after
        // the first six: "ABCDEF123456789" gives "123456789". Run looks for an exact match, so the
        // spaces in the key matter.
        keys.append(entry.size() < 10 ? entry : entry.mid(6, 9));
    }
    return keys;
}

// Determines the auction group of each imported line again and writes it over the one Store took
// from the file. It works from the remembered lines, with their codes in VBN position order.
void SetAuctionGroups(TLineImportTables &t, const TImportedOrderLines &imported)
{
    for (const TImportedOrderLine &line : imported) {
        TLineAuctionGroupQuery query;
        query.product = line.product;
        query.quality = line.quality;
        query.salesMethod = line.salesMethod;
        query.auctionCentre = line.auctionCentre;
        query.codes = line.codes;
        query.values = line.values;
        query.carts = line.carts;
        query.packages = line.packages;
        // Without a rule the group is blank, whatever the file gave.
        const QString group = DetermineLineAuctionGroup(t.productGroups, query);
        // A line that cannot be found is passed over without a message.
        if (FindKey(*t.lines, { OrderKey(line.company, line.orderNumber), line.lineNumber },
                TKeyFields { 2, lf::kOrderKey, lf::kLineNumber })) {
            t.lines->EditWithRetry(2000);
            t.lines->SetFieldText(lf::kAuctionGroup, group);
            t.lines->Post();
        }
    }
}

} // namespace

// Runs one whole pass. Both folders must be set before anything is opened, and without an input
// file it returns silently. The accepted orders come from the sales order import, which therefore
// has to run first.
void ImportOrderLinesFile(
    QObject *mainWindow, TBusyWorkerLog *progress, const QStringList &acceptedOrders)
{
    const QString importFolder
        = TrimRightSpaces(GetCompanyImportDir(nullptr, CurrentCompanyNumber));
    if (importFolder.isEmpty()) {
        ReportMessage(
            2, QStringLiteral("---> Plonix Kweker Import --- Geen importmap ingesteld"), progress);
        return;
    }
    const QString exportFolder
        = TrimRightSpaces(GetCompanyImportExportDir(nullptr, CurrentCompanyNumber));
    if (exportFolder.isEmpty()) {
        ReportMessage(
            2, QStringLiteral("---> Plonix Kweker Import --- Geen exportmap ingesteld"), progress);
        return;
    }
    TImportInputFile input(QStringLiteral("ORDERREGELS"),
        std::vector<int>(kOrderLineImportWidths.begin(), kOrderLineImportWidths.end()));
    if (!input.Find(importFolder)) {
        return;
    }
    TLineImportTables tables;
    if (!OpenTables(mainWindow, tables)) {
        ReportMessage(2, kLineImportEndText, progress);
        return;
    }
    ReportMessage(
        2, QStringLiteral("---> Plonix Kweker Import --- Begin Importeren Orderregels"), progress);
    input.ShiftGenerations();
    // Store writes these codes without testing them, so the import does not begin unless all five
    // exist.
    for (const char *code : { "K01", "K02", "P01", "P02", "P03" }) {
        if (!SortCharacteristicExists(tables.sortCodes, QString::fromLatin1(code))) {
            ReportMessage(2,
                QStringLiteral(
                    "Sorteerkenmerk(en) K01, K02, P01, P02 en/of P03 bestaat/bestaan niet"),
                progress);
            ReportMessage(2, kLineImportEndText, progress);
            return;
        }
    }
    if (!input.Open()) {
        ReportMessage(2, kLineImportEndText, progress);
        return;
    }
    TImportErrorFile errors(QStringLiteral("ORDERREGELS"));
    if (!errors.Open(exportFolder)) {
        // Nothing was read: the file waits for the next pass, and no summary
        // pretends that its lines were imported.
        input.Restore();
        ReportMessage(2,
            QStringLiteral("Het foutenbestand IMPORTFOUTEN.TXT kan niet worden geopend; ")
                + input.FileName() + QStringLiteral(" is niet ingelezen"),
            progress);
        ReportMessage(2, kLineImportEndText, progress);
        return;
    }
    const std::vector<TImportRecord> records = input.ReadAll(false);
    // Kept in a variable of its own because the importer only holds a reference to the list.
    const QStringList accepted = AcceptedKeys(acceptedOrders);
    TOrderLineImport run(mainWindow, progress, tables, input.IsCsv(), errors, accepted);
    run.Run(records);
    input.Close();
    errors.Close();
    // Stored and refused are counted apart, so after a mixed file both numbers are reported.
    if (run.Stored() > 0) {
        ReportMessage(2,
            QStringLiteral("Aantal regels geimporteerd uit importbestand: ")
                + QString::number(run.Stored()),
            progress);
    }
    if (run.Refused() == 0) {
        ReportMessage(2, QStringLiteral("Alle regels zijn goedgekeurd en geimporteerd"), progress);
    } else {
        ReportMessage(2,
            QStringLiteral("Aantal regels met fouten: ") + QString::number(run.Refused()),
            progress);
    }
    // Comes before the auction groups and gets the same list that SetAuctionGroups uses next, so
    // those are determined last, from the list as this step leaves it.
    ImportSortCharacteristicsFile(mainWindow, progress, run.Imported());
    SetAuctionGroups(tables, run.Imported());
    ReportMessage(2, kLineImportEndText, progress);
}
