/*
 * Builds fixed-width text records from order lines and appends them to one shared file. Both entry
 * points open their tables, work out the path, find the order and then the line, and only then
 * open the file, so the lock is not held during table reading. OrderPart and LineRecord read
 * whatever record the tables stand on, so the searches must have succeeded before they are called.
 * The pause between open attempts is the one piece of state kept between calls.
 */
#include "orders/delivery_note_export.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "masters/company.h"
#include "orders/order.h"
#include "orders/order_line_sorts.h"
#include "orders/order_neighbours.h"
#include "platform/os/paths.h"
#include "products/product.h"
#include "products/vbn_products.h"

#include <QFile>
#include <QStringEncoder>

#include <array>
#include <sys/file.h>

using table_use::PaddedField;
using table_use::TTableUse;
namespace of = order_fields;
namespace lf = order_line_fields;

namespace {

const QString kFileName = QStringLiteral("AANVOERBRIEVEN.TXT");
constexpr int kOpenAttempts = 3;

std::function<void()> &PauseBetweenAttempts()
{
    // One function object for the whole program, empty until SetPauseBetweenAttempts fills it.
    static std::function<void()> pause;
    return pause;
}

QString Fit(const QString &text, int width)
{
    // Cuts first and pads afterwards, so the result has exactly the given width: at width 6
    // "ABCDEFG" becomes "ABCDEF" and "AB" gets four spaces. A value left too long would shift
    // every field after it.
    return PadRight(text.left(width), std::uint16_t(width), QLatin1Char(' '));
}

// The file opened for appending and locked against every other writer for
// the length of one call.
class TAppendFile {
public:
    ~TAppendFile()
    {
        // After a failed Open there is nothing to release. The unlock comes before the close
        // because the handle is valid only while the file is open.
        if (m_file.isOpen()) {
            ::flock(m_file.handle(), LOCK_UN);
            m_file.close();
        }
    }

    bool Open(const QString &path)
    {
        for (int attempt = 1; attempt <= kOpenAttempts; ++attempt) {
            m_file.setFileName(path);
            // Append mode keeps the existing records and creates the file when it is not there
            // yet.
            if (m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
                // LOCK_NB makes flock return at once when another writer holds the file, so the
                // waiting is done by this loop and stays limited to its attempts.
                if (::flock(m_file.handle(), LOCK_EX | LOCK_NB) == 0) {
                    return true;
                }
                // Opened but not locked: the file must be closed again, since a QFile that is
                // already open cannot be opened for the next attempt.
                m_file.close();
            }
            // Only attempts 1 and 2 are followed by a pause, so by default a file that stays
            // locked costs about two seconds.
            if (attempt < kOpenAttempts) {
                if (PauseBetweenAttempts()) {
                    PauseBetweenAttempts()();
                } else {
                    WaitSeconds(1);
                }
            }
        }
        LogOrderMessage(QStringLiteral("Het bestand ") + path
            + QStringLiteral(" kan niet geopend worden; er zijn geen aanvoerbrieven geschreven"));
        return false;
    }

    bool Write(const QString &records)
    {
        // Windows-1252 uses one byte per character, so the character widths built above are also
        // the byte positions in the file.
        QStringEncoder encoder("windows-1252");
        const QByteArray bytes = encoder(records);
        // QFile buffers its output, so an error such as a full disk may show only at the flush;
        // both results are needed before the write counts as done.
        if (m_file.write(bytes) != bytes.size() || !m_file.flush()) {
            LogOrderMessage(QStringLiteral("Fout bij het schrijven van ") + m_file.fileName()
                + QStringLiteral(": ") + m_file.errorString());
            return false;
        }
        return true;
    }

private:
    QFile m_file;
};

// The export file's path; empty when the company has no import/export folder.
QString ExportFilePath()
{
    const QString folder
        = TrimRightSpaces(GetCompanyImportExportDir(nullptr, CurrentCompanyNumber));
    if (IsBlank(folder)) {
        return QString();
    }
    return plonix::os::ResolvePath(folder, kFileName);
}

// Positions 10 to 64, the same in both records.
QString OrderPart(const TDbfTb &orders)
{
    // The nine widths add up to 55, which fills positions 10 to 64. A changed width moves
    // everything behind it in both kinds of record.
    return Fit(PaddedField(orders, of::kConsignor), 6) + Fit(PaddedField(orders, of::kBuyer), 6)
        + Fit(PaddedField(orders, of::kAdminNumber), 6)
        + Fit(PaddedField(orders, of::kAuctionCentre), 7)
        + Fit(PaddedField(orders, of::kSalesMethod), 3)
        + Fit(PaddedField(orders, of::kOrderDateYmd), 8)
        + Fit(PaddedField(orders, of::kDeliveryDateYmd), 8)
        + Fit(PaddedField(orders, of::kAuctionDateYmd), 8)
        + Fit(PaddedField(orders, of::kCartType), 3);
}

// Borrowed pointers only: the TTableUse objects they come from must stay alive as long as this is
// used.
struct TExportTables {
    TDbfTb *orders = nullptr;
    TDbfTb *lines = nullptr;
    TDbfTb *sorts = nullptr;
    TDbfTb *products = nullptr;
    TDbfTb *vbnSortCodes = nullptr;
};

QString LineRecord(QObject *owner, const TExportTables &t)
{
    const TDbfTb &line = *t.lines;
    const auto field = [&](int n, int width) { return Fit(PaddedField(line, n), width); };
    // Together with the order key and the order part, these fields fill positions 1 to 137.
    QString record = field(lf::kOrderKey, 9) + OrderPart(*t.orders) + field(lf::kLineNumber, 3)
        + field(lf::kProduct, 8) + field(lf::kPackaging, 4) + field(lf::kUnitsPerPackage, 4)
        + field(lf::kPackages, 7) + field(lf::kRegistrationCode, 4) + field(lf::kUnitPrice, 8)
        + field(lf::kFirstCart, 6) + field(lf::kPackagesPerLayer, 3) + field(lf::kLayersPerCart, 3)
        + field(lf::kLetterNumber, 6) + field(lf::kLetterField, 2) + field(lf::kAuctionGroup, 3)
        + field(lf::kLargeLot, 1) + field(lf::kQuality, 2) + field(lf::kCarts, 3)
        + field(lf::kLayers, 4) + field(lf::kLetterVersion, 2);

    const QString product = StoredProductNumber(PaddedField(line, lf::kProduct));
    // A line without a product or VBN code keeps four empty codes. They are still written below as
    // three spaces each, so the later positions do not move.
    const QString vbn = product.isEmpty() ? QString() : GetProductVbnCode(t.products, product);
    std::array<QString, 4> flags, codes, regulations;
    if (!IsBlank(vbn)) {
        GetVbnProductSortCodesAll(t.vbnSortCodes, owner, vbn, flags, codes, regulations);
    }
    TOrderLineSortValues values;
    GetOrderLineSortValues(t.sorts, PaddedField(line, lf::kOrderKey),
        PaddedField(line, lf::kLineNumber), values, codes);
    for (const QString &code : codes) {
        record += Fit(code, 3);
    }
    for (const QString &value : values.values) {
        record += Fit(value, 3);
    }
    record += Fit(values.k01, 3) + Fit(values.k02, 3);
    for (const QString *p : { &values.p01, &values.p02, &values.p03 }) {
        // The leading spaces go first, because cutting " 1" to one character would leave only the
        // space.
        record += Fit(TrimLeftSpaces(*p), 1);
    }
    record += field(lf::kSupplier, 6) + Fit(PaddedField(*t.orders, of::kConsignorAdmin), 6)
        + field(lf::kMessageTime, 12) + field(lf::kVbnCode, 7) + field(lf::kSendStatus, 1);
    return record + QStringLiteral("\r\n");
}

bool FindOrderOfKey(TDbfTb &orders, const QString &company, const QString &orderNumber)
{
    const QString key[2] = { company, orderNumber };
    // Also moves the order table to the order found, which is the record OrderPart reads.
    return orders.FindKeyFields(key, TKeyFields { 2, of::kCompany, of::kOrderNumber });
}

} // namespace

bool ExportDeliveryNotesFile(QObject *owner, const QStringList &orderKeys)
{
    TTableUse orders(owner, nullptr, TableIdORDER);
    TTableUse lines(owner, nullptr, TableIdORDREG);
    TTableUse sorts(owner, nullptr, TableIdORDSORT);
    TTableUse products(owner, nullptr, TableIdPROD);
    TTableUse vbnSortCodes(owner, nullptr, TableIdVBNSCD);
    if (!orders || !lines || !sorts || !products || !vbnSortCodes) {
        return false;
    }
    const QString path = ExportFilePath();
    if (path.isEmpty()) {
        return false;
    }
    const TExportTables tables { orders.Table(), lines.Table(), sorts.Table(), products.Table(),
        vbnSortCodes.Table() };
    // The walk below needs the lines of one order next to each other, which this index gives.
    TIndexScope lineIndex(*lines.Table(), order_line_indexes::kKey);
    QString records;
    for (const QString &orderKey : orderKeys) {
        if (IsBlank(orderKey)) {
            break;
        }
        const QString company = orderKey.left(of::kCompanyWidth);
        const QString number = PadOrderNumber(orderKey.mid(of::kCompanyWidth).trimmed());
        if (!FindOrderOfKey(*orders.Table(), company, number)) {
            continue;
        }
        const QString key = company + number;
        TDbfTb &line = *lines.Table();
        const QString keyValue[1] = { key };
        // The result is not needed: the loop compares the order key itself, so an order without
        // lines adds no records.
        line.FindKeyFields(keyValue, TKeyFields { 1, lf::kOrderKey });
        for (; !line.Eof() && PaddedField(line, lf::kOrderKey) == key; line.Next()) {
            records += LineRecord(owner, tables);
        }
    }
    TAppendFile file;
    if (!file.Open(path)) {
        return false;
    }
    // Without records the file has still been opened and locked, so a file that cannot be opened
    // gives false in that case too.
    return records.isEmpty() || file.Write(records);
}

bool WriteDeliveryNoteDeleteRecord(
    QObject *owner, const QString &company, const QString &orderNumber, const QString &lineNumber)
{
    TTableUse orders(owner, nullptr, TableIdORDER);
    TTableUse lines(owner, nullptr, TableIdORDREG);
    if (!orders || !lines) {
        return false;
    }
    const QString path = ExportFilePath();
    if (path.isEmpty()) {
        return false;
    }
    const QString companyKey = PadLeft(company.trimmed(), of::kCompanyWidth, QLatin1Char(' '));
    const QString number = PadOrderNumber(orderNumber.trimmed());
    if (!FindOrderOfKey(*orders.Table(), companyKey, number)) {
        return false;
    }
    TDbfTb &line = *lines.Table();
    TIndexScope lineIndex(line, order_line_indexes::kKey);
    // The key parts are padded on the left to their field widths to match the stored text. The
    // line is read from the table here, so this must run while the line still exists.
    const QString key[2] = { companyKey + number,
        PadLeft(lineNumber.trimmed(), std::uint16_t(line.FieldSize(lf::kLineNumber)),
            QLatin1Char(' ')) };
    if (!line.FindKeyFields(key, TKeyFields { 2, lf::kOrderKey, lf::kLineNumber })) {
        return false;
    }
    // 9 + 55 + 3 + 24 characters make 91. The line is searched by its line number, but the record
    // carries its position number.
    const QString record = Fit(PaddedField(line, lf::kOrderKey), 9) + OrderPart(*orders.Table())
        + Fit(PaddedField(line, lf::kPosition), 3) + QStringLiteral("VERWIJDERDE AANVOERBRIEF")
        + QStringLiteral("\r\n");
    TAppendFile file;
    return file.Open(path) && file.Write(record);
}

void DeliveryNoteExportInternal::SetPauseBetweenAttempts(std::function<void()> pause)
{
    // Passing an empty function brings back the wait of one second.
    PauseBetweenAttempts() = std::move(pause);
}
