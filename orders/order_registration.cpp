#include "orders/order_registration.h"

#include "core/general/text_functions.h"
#include "core/lists.h"
#include "core/tables/dbf_table.h"
#include "core/tables/locks_counters.h"
#include "orders/line_defaults.h"
#include "orders/order.h"
#include "orders/order_line_sorts.h"
#include "orders/order_lines_save.h"

#include <cmath>
#include <exception>
#include <stdexcept>

namespace order_registration {

namespace lf = order_line_fields;

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

QString RightIn(const QString &text, int width)
{
    const QString trimmed = text.trimmed();
    return trimmed.size() >= width ? trimmed : trimmed.rightJustified(width, QLatin1Char(' '));
}


double Number(const QString &text) { return IsBlank(text) ? 0.0 : TextToFloat(text); }

// The rows of one split pair: the source at `first`, the split line below it.
bool IsPair(const std::vector<TRegistrationRow> &rows, int first)
{
    if (first < 0 || first + 1 >= int(rows.size())) {
        return false;
    }
    const TRegistrationRow &source = rows[std::size_t(first)];
    const TRegistrationRow &split = rows[std::size_t(first) + 1];
    return !IsBlank(source.orderKey) && source.orderKey == split.orderKey
        && IsBlank(split.lineNumber)
        && split.sourceLineNumber.trimmed() == source.lineNumber.trimmed();
}

const TKeyFields kLineKey { 2, lf::kOrderKey, lf::kLineNumber };

void SaveExistingLine(TDbfTb &lines, const TRegistrationRow &row,
    const TRegistrationSaveServices &services)
{
    const QString key[2] = { row.orderKey, RightIn(row.lineNumber, lines.FieldSize(lf::kLineNumber)) };
    if (!lines.FindKeyFields(key, kLineKey)) {
        return;
    }
    const double packages = Number(lines.GetFieldPadded(lf::kPackages)) - Number(row.packages);
    const double layers = Number(lines.GetFieldPadded(lf::kLayers)) - Number(row.layers);
    if ((packages > 0 || layers > 0) && services.reduceCartLoading) {
        services.reduceCartLoading(row.orderKey, key[1], std::max(layers, 0.0), std::max(packages, 0.0));
        if (!lines.FindKeyFields(key, kLineKey)) {
            return;
        }
    }
    const QString status = row.paymentStatus.trimmed();
    if ((status == QLatin1String("B") || status == QLatin1String("G")) && !IsBlank(row.letterNumber)
        && services.markDayStatementLots) {
        services.markDayStatementLots(row.letterNumber);
        if (!lines.FindKeyFields(key, kLineKey)) {
            return;
        }
    }
    const std::pair<int, QString> fields[] = {
        { lf::kPaymentStatus, row.paymentStatus },
        { lf::kUnitsPerPackage, row.unitsPerPackage },
        { lf::kPackages, row.packages },
        { lf::kTotalUnits, row.totalUnits },
        { lf::kUnitPrice, row.unitPrice },
        { lf::kPackaging, row.packaging },
        { lf::kThirdCount, row.thirdCount },
        { lf::kLayers, row.layers },
        { lf::kCarts, row.carts },
    };
    for (const auto &[field, value] : fields) {
        lines.SetFieldAndPost(field, value);
    }
    lines.SetFieldAndPost(lf::kAmount,
        OrderLineNumberText(lf::kAmount, Number(row.totalUnits) * Number(row.unitPrice), 2));
}

void SaveSplitLine(TDbfTb &lines, TDbfTb *sorts, TRegistrationRow &row)
{
    const int count = std::min(lines.FieldCount(), lf::kFieldCount);
    const QString sourceKey[2] = { row.orderKey,
        RightIn(row.sourceLineNumber, lines.FieldSize(lf::kLineNumber)) };
    if (!lines.FindKeyFields(sourceKey, kLineKey)) {
        throw std::runtime_error(QString(S("regel %1 van order %2 bestaat niet meer"))
                                     .arg(row.sourceLineNumber.trimmed(), row.orderNumber.trimmed())
                                     .toStdString());
    }
    TStrList record;
    lines.ReadRecordToList(record, count);

    const QString lineNumber = order_lines::NextLineNumber(lines, row.orderKey);
    if (lineNumber.trimmed().size() > lines.FieldSize(lf::kLineNumber)
        || std::lround(Number(lineNumber)) > OrderLineFieldCapacity(lf::kLineNumber)) {
        throw std::runtime_error(NoLineNumberLeftText().toStdString());
    }
    // The new line is a line of its own: it takes its own sequence number
    // instead of sharing the source line's.
    const int width = lines.FieldSize(lf::kSequence);
    const QString sequence = NextSequenceNumber(nullptr, S("ORDREG"), RightIn(S("1"), width), 2);
    if (IsBlank(sequence)) {
        throw std::runtime_error("het volgnummer ORDREG kan niet worden genomen");
    }

    record.Put(lf::kLineNumber, lineNumber);
    record.Put(lf::kUnitsPerPackage, row.unitsPerPackage);
    record.Put(lf::kPackages, row.packages);
    record.Put(lf::kTotalUnits, row.totalUnits);
    record.Put(lf::kUnitPrice, row.unitPrice);
    record.Put(lf::kLetterNumber, row.letterNumber);
    record.Put(lf::kLetterVersion, row.letterVersion);
    record.Put(lf::kPackaging, row.packaging);
    record.Put(lf::kThirdCount, row.thirdCount);
    record.Put(lf::kLayers, row.layers);
    record.Put(lf::kCarts, row.carts);
    record.Put(lf::kAmount,
        OrderLineNumberText(lf::kAmount, Number(row.totalUnits) * Number(row.unitPrice), 2));
    record.Put(lf::kSequence, RightIn(sequence, width));
    lines.WriteListToFreeRecord(record, count, kLineKey);

    if (sorts != nullptr) {
        QStringList codes;
        QStringList values;
        for (int i = 0; i < row.sortCodes.size() && i < row.sortValues.size(); ++i) {
            if (!IsBlank(row.sortCodes[i]) && !IsBlank(row.sortValues[i])) {
                codes << row.sortCodes[i];
                values << row.sortValues[i];
            }
        }
        if (!codes.isEmpty()) {
            const QString company = row.orderKey.left(order_fields::kCompanyWidth);
            StoreOrderLineSortValues(sorts, company, row.orderNumber, values, codes, lineNumber);
        }
    }
    // The row is now the stored line: a second save finds it.
    row.lineNumber = lineNumber;
    row.sourceLineNumber.clear();
    row.loadedPackages = row.packages;
}

} // namespace

QString NoLotToSplitText()
{
    return S("U dient op een regel met een partij te staan om te kunnen splitsen.");
}

QString NoLineNumberLeftText()
{
    return S("Deze order heeft geen regelnummer meer vrij: de partij kan niet worden gesplitst.");
}

bool SplitRegistrationRow(TDbfTb &lines, std::vector<TRegistrationRow> &rows, int row,
    QString *message)
{
    if (row < 0 || row >= int(rows.size()) || IsBlank(rows[std::size_t(row)].letterNumber)
        || IsBlank(rows[std::size_t(row)].orderKey)) {
        if (message != nullptr) {
            *message = NoLotToSplitText();
        }
        return false;
    }
    TRegistrationRow &source = rows[std::size_t(row)];
    // Every split line waiting in the list takes a number of the order when
    // the list is saved.
    qint64 highest = std::lround(Number(order_lines::NextLineNumber(lines, source.orderKey))) - 1;
    for (const TRegistrationRow &other : rows) {
        if (other.orderKey == source.orderKey && IsBlank(other.lineNumber)) {
            ++highest;
        }
    }
    if (highest >= OrderLineFieldCapacity(lf::kLineNumber)) {
        if (message != nullptr) {
            *message = NoLineNumberLeftText();
        }
        return false;
    }
    source.mark = S("R");
    TRegistrationRow copy = source;
    copy.sourceLineNumber = IsBlank(source.lineNumber) ? source.sourceLineNumber : source.lineNumber;
    copy.lineNumber.clear();
    copy.packages.clear();
    copy.totalUnits.clear();
    copy.letterNumber.clear();
    copy.letterVersion.clear();
    copy.loadedPackages.clear();
    copy.mark = S("R");
    rows.insert(rows.begin() + row + 1, copy);
    return true;
}

void BalanceSplitLines(std::vector<TRegistrationRow> &rows, int row)
{
    if (row < 0 || row >= int(rows.size())) {
        return;
    }
    const int first = IsBlank(rows[std::size_t(row)].lineNumber) ? row - 1 : row;
    if (!IsPair(rows, first)) {
        return;
    }
    TRegistrationRow &source = rows[std::size_t(first)];
    TRegistrationRow &split = rows[std::size_t(first) + 1];
    const double loaded = Number(source.loadedPackages);
    if (std::fabs(Number(source.packages) - loaded) > 0.0001) {
        const bool balanced
            = std::fabs(loaded - (Number(source.packages) + Number(split.packages))) <= 0.0001;
        source.mark = split.mark = balanced ? S("B") : S("R");
        return;
    }
    const double rest = loaded - Number(split.packages);
    source.packages = OrderLineNumberText(lf::kPackages, rest, 0);
    source.totalUnits = OrderLineNumberText(lf::kTotalUnits, Number(split.unitsPerPackage) * rest, 0);
    source.mark = split.mark = S("B");
}

bool SaveRegistrationRows(TDbfTb &lines, TDbfTb *sorts, std::vector<TRegistrationRow> &rows,
    const TRegistrationSaveServices &services, QString *error)
{
    try {
        TIndexScope scope(lines, order_line_indexes::kKey);
        for (TRegistrationRow &row : rows) {
            if (IsBlank(row.orderKey)) {
                continue;
            }
            if (IsBlank(row.lineNumber)) {
                SaveSplitLine(lines, sorts, row);
            } else {
                SaveExistingLine(lines, row, services);
            }
        }
    } catch (const std::exception &e) {
        if (error != nullptr) {
            *error = QString::fromUtf8(e.what());
        }
        return false;
    }
    return true;
}

} // namespace order_registration
