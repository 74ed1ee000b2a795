// Deleting order lines and whole orders, the stock bookings of the lines,
// the delivery-note status written back into the order, and what the lines
// window shows of the current line (information panel, photo).

#include "orders/order_lines_model.h"

#include "core/app_services.h"
#include "core/general/file_functions.h"
#include "core/general/text_functions.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "masters/company.h"
#include "masters/relation.h"
#include "orders/cart_loading.h"
#include "orders/order.h"
#include "orders/order_routines.h"
#include "products/packaging.h"
#include "products/product.h"
#include "products/product_stock.h"
#include "products/sort_characteristics.h"
#include "platform/os/system_info.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QXmlStreamReader>

#include <cmath>
#include <set>

using namespace Qt::StringLiterals;

namespace lf = order_line_fields;
namespace of = order_fields;

namespace order_lines {

// ---- deleting ----

bool TOrderLinesModel::ConfirmDeleteOfSentLine(int row, const QString &question)
{
    const QString orderDate = HeaderField(of::kOrderDateYmd).trimmed();
    if (Company().trimmed().isEmpty() || OrderNumber().trimmed().isEmpty() || AuctionCode().trimmed().isEmpty()
        || HeaderField(of::kOrderDate).trimmed().isEmpty()) {
        return true;
    }
    // With an order date of 1 March the check still goes on at 15 March and stops with true from
    // 16 March. An order date that cannot be read does not end it: the line's send status then
    // decides.
    const QDate date = QDate::fromString(orderDate, u"yyyyMMdd"_s);
    if (date.isValid() && date.addDays(14) < QDate::currentDate()) {
        return true;
    }
    // From here true means the delete may go on and false that it must stop. A line without an
    // accepted send status needs no question, for status K the message file decides first, and
    // other statuses go straight to the question.
    const TOrderLine line = m_rows.Read(row);
    const QString status = line.Accepted(lf::kSendStatus).trimmed();
    if (status.isEmpty()) {
        return true;
    }
    if (status == QLatin1String("K")) {
        TDbfTb *lines = Table(TableIdORDREG);
        bool stored = false;
        QString messageFile, messageTime, letter;
        // The message data come from the stored record, not from the row in the window. With a
        // blank line number or no matching record `stored` stays false and the user is simply
        // asked.
        if (lines != nullptr && !line.Trimmed(lf::kLineNumber).isEmpty()) {
            TIndexScope scope(*lines, order_line_indexes::kKey);
            const QString key[2] = { line.Get(lf::kOrderKey), line.Get(lf::kLineNumber) };
            stored = lines->FindKeyFields(key, TKeyFields { 2, lf::kOrderKey, lf::kLineNumber });
            if (stored) {
                messageFile = lines->GetFieldPadded(lf::kMessageFile).trimmed();
                messageTime = lines->GetFieldPadded(lf::kMessageTime);
                letter = lines->GetFieldPadded(lf::kLetterNumber);
            }
        }
        if (stored) {
            // Only a bare file name of the send folder is ever touched.
            const QString sendDir = m_hooks.ediSendFolder ? m_hooks.ediSendFolder()
                                    : Table(TableIdBEDRF) != nullptr
                                        ? GetCompanyEdiSendDir(Table(TableIdBEDRF), Company())
                                        : QString();
            // A non-empty result settles the answer in the block below, without a question. An
            // empty one leads on to the delivery-note hook and then to the question.
            const QString queued = BareFileInFolder(sendDir, messageFile);
            const QString name = QFileInfo(queued).fileName();
            if (!queued.isEmpty()) {
                // The copy in the user's own temporary folder: in the shared
                // one the message would be readable by every account for a
                // moment, under a name another account can foresee.
                const QString own = plonix::os::PrivateTempDirectory();
                const QString copy = own.isEmpty() ? QString() : QDir(own).filePath(u"VERW"_s + name);
                if (!copy.isEmpty()) {
                    QFile::remove(copy);
                }
                // The queued file is removed only after it could be copied. Without a private
                // folder, or when the copy fails, it stays where it is, and the test below then
                // refuses the delete.
                if (!copy.isEmpty() && QFile::copy(queued, copy)) {
                    QFile::remove(queued);
                    QFile::remove(copy);
                }
                if (QFileInfo::exists(queued)) {
                    ShowGlyph(3, u"De bestanden worden NU verzonden, probeer het verwijderen over 1 minuut"_s);
                    return false;
                }
                return true;
            }
            if (m_hooks.setDeliveryNoteSent) {
                m_hooks.setDeliveryNoteSent(messageTime, messageFile, letter);
                if (IsDirectSale(SalesMethod())) {
                    // The two lines of a direct sale are neighbours: a line of kind P in row 5 has
                    // its partner in row 6, and the line in row 6 finds row 5 again. The partner
                    // passes on its own message time, file and letter; an unfilled row is passed
                    // over.
                    const int partner = line.Kind() == QLatin1String("P") ? row + 1 : row - 1;
                    const TOrderLine other = m_rows.Read(partner);
                    if (other.IsFilled()) {
                        m_hooks.setDeliveryNoteSent(other.Get(lf::kMessageTime), other.Get(lf::kMessageFile),
                                                    other.Get(lf::kLetterNumber));
                    }
                }
            }
        }
    }
    const QStringList lines = { u"De aanvoerbrief van deze regel is al naar de veiling verzonden."_s,
                                u"U kunt nu - als u dat wilt - een verwijderbericht naar de veiling sturen"_s,
                                u"voor deze aanvoerbrief zodat de veiling deze brief ook in hun administratie "
                                  "verwijdert."_s };
    const int answer = m_hooks.choose ? m_hooks.choose(question, lines, u"Nee"_s, u"Ja"_s, 1)
                                      : ShowChoiceWindow(m_owner, 2, QString(), question, u"Nee"_s, u"Ja"_s, 1, lines);
    // "Ja" is the second button, so 2 is the one answer that lets the delete go on. A `choose`
    // hook must number the buttons in the same way.
    return answer == 2;
}

// Gives the letter numbers trimmed, without blanks or duplicates, joined by commas, the line's own
// letter first. A line with letter "12" for which the hook lists "12" and "15" gives "12,15". The
// caller splits the text at the commas again.
QString TOrderLinesModel::CollectLineLetters(const TOrderLine &line)
{
    QStringList letters;
    const auto add = [&](const QString &letter) {
        const QString t = letter.trimmed();
        if (!t.isEmpty() && !letters.contains(t)) {
            letters << t;
        }
    };
    add(line.Get(lf::kLetterNumber));
    if (m_hooks.listLettersOfOrder) {
        for (const QString &letter : m_hooks.listLettersOfOrder(OrderKey(), line.Get(lf::kLineNumber))) {
            add(letter);
        }
    }
    return letters.join(QLatin1Char(','));
}

// Asks first: on a refusal none of the hooks below has run and the result is false. After that
// each hook is optional and a missing one is passed over, so true means that the user or the
// checks agreed, not that a message was made.
bool TOrderLinesModel::SendLineDeleteMessage(int row)
{
    if (!ConfirmDeleteOfSentLine(row, u"Wilt u dit verwijderbericht versturen?"_s)) {
        return false;
    }
    const TOrderLine line = m_rows.Read(row);
    const QStringList letters = CollectLineLetters(line).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (m_hooks.createDeleteMessage) {
        m_hooks.createDeleteMessage(letters, OrderKey());
    }
    // What releaseLetterLines gives back is handed on to storeCartLoading, so these two must stay
    // in this order. Without the release hook the cart loading gets an empty list.
    QStringList released;
    if (m_hooks.releaseLetterLines) {
        released = m_hooks.releaseLetterLines(m_rows, letters);
    }
    if (m_hooks.storeCartLoading) {
        m_hooks.storeCartLoading(released, true, line.Get(lf::kLineNumber));
    }
    if (m_hooks.writeDeliveryNoteDeleteRecord) {
        m_hooks.writeDeliveryNoteDeleteRecord(Company(), OrderNumber(), line.Get(lf::kLineNumber));
    }
    return true;
}

// ---- stock ----

bool TOrderLinesModel::MutateStock(const QString &cultivation, const QString &product, double quantityNew,
                                   double quantityOld)
{
    // Books a change of quantity within one product: the old and new product are the same, and the
    // two quantities carry the difference. New 8 with old 5 takes 3 more from the stock, new 0
    // with old 5 gives 5 back. The delete, the booking and its undo all go through here, so a hook
    // replaces the stock tables for the three of them.
    if (m_hooks.mutateStock) {
        return m_hooks.mutateStock(cultivation, product, quantityNew, quantityOld);
    }
    TStockTables tables;
    tables.products = Table(TableIdPROD);
    tables.compositions = Table(TableIdPRDSS);
    tables.cultivations = Table(TableIdTEELT);
    tables.cultivationLinks = Table(TableIdPRDTLT);
    // The line keeps the product in its own, wider field.
    TStockMutation mutation;
    mutation.productNew = StoredProductNumber(product);
    mutation.productOld = mutation.productNew;
    mutation.quantityNew = quantityNew;
    mutation.quantityOld = quantityOld;
    return MutateProductStock(m_owner, m_setup.lockWindowId, tables, StockForced(), cultivation, mutation);
}

// Reads the setting from the first record of INSTEL. A table that is absent, empty or has fewer
// than 22 fields counts as "not forced", so an older or smaller table layout does not break the
// booking.
bool TOrderLinesModel::StockForced()
{
    TDbfTb *settings = Table(TableIdINSTEL);
    if (settings == nullptr || settings->FieldCount() < 22) {
        return false;
    }
    settings->First();
    return !settings->Eof() && settings->GetFieldPadded(22).trimmed() == QLatin1String("J");
}

// Callers test the result with isEmpty, so a product of blanks is turned into an empty string
// here. Otherwise the product is returned untrimmed, because BookStockDifferences uses that same
// text as its key in the baseline.
QString TOrderLinesModel::PackagingStockProduct(const QString &packaging)
{
    if (m_hooks.packagingStockProduct) {
        return m_hooks.packagingStockProduct(packaging);
    }
    if (packaging.trimmed().isEmpty()) {
        return QString();
    }
    const QString product = GetFustStockProduct(Table(TableIdFUST), packaging);
    return product.trimmed().isEmpty() ? QString() : product;
}

// Gives the stock back first and blanks the records after that, since the quantities to return are
// read from those records. It uses the stored lines and not the rows in the window, so edits that
// were not saved do not change what is returned. A return that fails is reported but does not stop
// the delete.
void TOrderLinesModel::DeleteAll()
{
    TDbfTb *lines = Table(TableIdORDREG);
    if (lines == nullptr) {
        return;
    }
    const QString orderKey = OrderKey();
    QStringList skipped;
    {
        TIndexScope scope(*lines, order_line_indexes::kKey);
        const QString key[1] = { orderKey };
        lines->FindKeyFields(key, TKeyFields { 1, lf::kOrderKey });
        std::vector<TOrderLine> stored;
        // The search can stop at a record of another order, hence the test of the key before each
        // line is taken. The lines are copied out first, so the bookings that follow do not depend
        // on the position of the table.
        for (; !lines->Eof() && lines->GetFieldPadded(lf::kOrderKey) == orderKey; lines->Next()) {
            TOrderLine line;
            for (int f = 1; f <= std::min(lines->FieldCount(), kLineSlots - 1); ++f) {
                line.Set(f, lines->GetFieldPadded(f));
            }
            stored.push_back(line);
        }
        // The stock goes back by the same rule it was booked by.
        for (const TOrderLine &line : stored) {
            if (!IsStockBookingLine(line)) {
                continue;
            }
            // A line of 120 units is returned as new 0, old 120; a quantity of zero is not booked
            // at all. The packaging below goes the same way with the number of packages and
            // without a cultivation.
            if (line.Number(lf::kTotalUnits) != 0
                && !MutateStock(line.Get(lf::kCultivation), line.Get(lf::kProduct), 0, line.Number(lf::kTotalUnits))) {
                skipped << line.Trimmed(lf::kProduct);
            }
            const QString stockProduct = PackagingStockProduct(line.Get(lf::kPackaging));
            if (!stockProduct.isEmpty() && line.Number(lf::kPackages) != 0
                && !MutateStock(QString(), stockProduct, 0, line.Number(lf::kPackages))) {
                skipped << stockProduct.trimmed();
            }
        }
    }
    if (!skipped.isEmpty()) {
        // A return that could not be booked is never lost without a word.
        const QString text = u"De voorraad van de verwijderde order "_s + OrderNumber().trimmed()
                             + u" kon niet worden teruggeboekt voor product: "_s + skipped.join(u", "_s);
        if (TheMessageLogger) {
            TheMessageLogger->AddMessage(text);
        }
        ShowGlyph(3, text);
    }
    // Works on tables whose index 1 starts with the order key and whose field 1 holds it; a table
    // passed in here must keep to that. The loops search the key again after each BlankRecord
    // instead of stepping on, and they end because a blanked record no longer carries the key.
    const auto blankAll = [&](TDbfTb *table) {
        if (table == nullptr) {
            return;
        }
        TIndexScope scope(*table, 1);
        const QString key[1] = { orderKey };
        while (table->FindKeyFields(key, TKeyFields { 1, 1 }) && table->GetFieldPadded(1) == orderKey) {
            table->BlankRecord();
        }
        // FindKeyFields may position on the first record after the key:
        // walk on while the key matches.
        table->FindKeyFields(key, TKeyFields { 1, 1 });
        while (!table->Eof() && table->GetFieldPadded(1) == orderKey) {
            table->BlankRecord();
            table->FindKeyFields(key, TKeyFields { 1, 1 });
        }
    };
    blankAll(lines);
    blankAll(Table(TableIdORDSORT));
    blankAll(Table(TableIdKARBEL));
    if (m_hooks.deleteDocketHistory) {
        m_hooks.deleteDocketHistory(Company(), OrderNumber());
    }
    m_rows.Replace({});
    // The baseline has to go together with the rows. If it stayed, the next BookStockDifferences
    // would find old quantities without a line against them and give the same stock back a second
    // time.
    m_baseline.clear();
}

bool TOrderLinesModel::BookStockDifferences()
{
    if (IsTemplate()) {
        return true;
    }
    // `old` is a working copy of the quantities booked last time and is used up line by line,
    // while `fresh` gathers the quantities of now. What remains in `old` after the lines belongs
    // to products that are no longer on the order. The member itself changes only when everything
    // has been booked.
    std::map<QString, double> old = m_baseline;
    std::map<QString, double> fresh;
    std::vector<std::pair<std::pair<QString, QString>, double>> booked; // (cultivation, product), difference
    const QString cartType = HeaderField(of::kCartType);
    double total002[3] = { 0, 0, 0 };
    bool ok = true;
    const int count = m_rows.Count();
    for (int n = 1; n <= count && ok; ++n) {
        const TOrderLine line = m_rows.Read(n);
        if (!line.IsFilled()) {
            continue;
        }
        const bool is002 = line.Kind() == QLatin1String("L") || cartType == QLatin1String("002")
                           || cartType == QLatin1String("006");
        if (is002) {
            total002[0] += line.Number(lf::kCarts);
            total002[1] += line.Number(lf::kLayers);
            total002[2] += line.Number(lf::kThirdCount);
        }
        if (!IsStockBookingLine(line)) {
            continue;
        }
        const QString key = StockKey(line.Get(lf::kCultivation), line.Get(lf::kProduct));
        const QString stockProduct = PackagingStockProduct(line.Get(lf::kPackaging));
        const double units = line.Number(lf::kTotalUnits);
        const double packages = line.Number(lf::kPackages);
        // The first line of a product is set against the whole old quantity, later ones against
        // zero. With 15 booked before and two lines of 10 and 5 now, the first books 10 against 15
        // (-5) and the second 5 against 0 (+5): together no change, and `fresh` holds 15.
        const double oldUnits = old.count(key) != 0 ? old[key] : 0;
        fresh[key] += units;
        if (MutateStock(line.Get(lf::kCultivation), line.Get(lf::kProduct), units, oldUnits)) {
            booked.push_back({ { line.Get(lf::kCultivation), line.Get(lf::kProduct) }, units - oldUnits });
            // Set to zero only after the booking succeeded. Without this a second line of the same
            // product would have the old quantity deducted again, and the loop over the leftovers
            // would return it once more.
            old[key] = 0;
        } else {
            ShowGlyph(3, u"Onvoldoende voorraad voor product "_s + line.Trimmed(lf::kProduct));
            ok = false;
            break;
        }
        // Packaging is booked next to the product, counted in packages and keyed by the stock
        // product alone. Lines with different products but the same packaging therefore share one
        // old quantity.
        if (!stockProduct.isEmpty()) {
            const double oldPackages = old.count(stockProduct) != 0 ? old[stockProduct] : 0;
            fresh[stockProduct] += packages;
            if (MutateStock(QString(), stockProduct, packages, oldPackages)) {
                booked.push_back({ { QString(), stockProduct }, packages - oldPackages });
                old[stockProduct] = 0;
            } else {
                ShowGlyph(3, u"Onvoldoende voorraad voor fustproduct "_s + stockProduct.trimmed());
                ok = false;
                break;
            }
        }
    }
    if (ok) {
        const auto zero = [&](const QString &key) {
            if (old.count(key) != 0) {
                old[key] = 0;
            }
        };
        if (cartType != QLatin1String("002")) {
            zero(u"KAR"_s + cartType), zero(u"LGB"_s + cartType), zero(u"OZS"_s + cartType);
        }
        if (total002[0] != 0 || total002[1] != 0 || total002[2] != 0) {
            zero(u"KAR002"_s), zero(u"LGB002"_s), zero(u"OZS002"_s);
        }
        // Returns what was booked for products that have gone from the order: 40 in the baseline
        // and no line now becomes new 0, old 40, noted as -40. The small limit keeps rounding
        // remainders of the doubles from being booked, and the KAR, LGB and OZS keys are not stock
        // products.
        for (const auto &[key, quantity] : old) {
            if (std::abs(quantity) < 0.00001 || key.startsWith(u"KAR"_s) || key.startsWith(u"LGB"_s)
                || key.startsWith(u"OZS"_s)) {
                continue;
            }
            // A cultivation + product key, or a packaging stock product.
            const bool productKey = key.size() == 16;
            const QString cultivation = productKey ? key.left(8) : QString();
            const QString product = productKey ? key.mid(8) : key;
            if (MutateStock(cultivation, product, 0, quantity)) {
                booked.push_back({ { cultivation, product }, -quantity });
            } else {
                ShowGlyph(3, u"Onvoldoende voorraad voor product / fustproduct "_s + product.trimmed());
                ok = false;
                break;
            }
        }
    }
    if (ok) {
        m_baseline = fresh;
        return true;
    }
    // Undo what was booked, so the next attempt books the same differences.
    for (auto it = booked.rbegin(); it != booked.rend(); ++it) {
        // The booked difference is passed as the old quantity with zero as the new one: +3 is
        // undone by (0, 3), -5 by (0, -5), which takes the 5 again. The steps run backwards from
        // the last booking. An undo that fails is logged and the remaining ones still go on; the
        // result is false in either case.
        if (!MutateStock(it->first.first, it->first.second, 0, it->second)) {
            const QString text = u"De voorraadboeking van product "_s + it->first.second.trimmed()
                                 + u" kon niet worden teruggedraaid."_s;
            if (TheMessageLogger) {
                TheMessageLogger->AddMessage(text);
            }
        }
    }
    return false;
}

// Settles three versions of the send status: the one in the order record, the copy in the window's
// header and the window's own. Afterwards the header holds the window's status, whether or not the
// record had to be written.
void TOrderLinesModel::StoreOrderLetterStatus()
{
    TDbfTb *orders = Table(TableIdORDER);
    if (orders == nullptr) {
        return;
    }
    const QString stored = GetOrderLetterStatus(orders, Company(), OrderNumber());
    const QString copy = HeaderField(of::kSendStatus);
    // A difference between copy and record means that the record has changed since the header was
    // filled. A window status of blank, A, K or F then gives way to it: copy "A", record "K" and
    // window "A" end as "K", with nothing written. Another status, such as "Z", stands and is
    // written over the record's.
    if (copy != stored
        && (m_windowStatus == QLatin1String(" ") || m_windowStatus.isEmpty() || m_windowStatus == QLatin1String("A")
            || m_windowStatus == QLatin1String("K") || m_windowStatus == QLatin1String("F"))) {
        m_windowStatus = stored;
    }
    // A status that is stored already is not written again: a window that
    // only showed its order leaves the order's record alone.
    if (m_windowStatus.trimmed() != stored.trimmed()) {
        SetOrderLetterStatus(orders, Company(), OrderNumber(), m_windowStatus);
    }
    m_setup.header.Put(of::kSendStatus, m_windowStatus);
    if (m_windowStatus == QLatin1String("Z") && m_hooks.setCartSendStatus) {
        m_hooks.setCartSendStatus(OrderKey(), u"Z"_s);
    }
}

// ---- the line-information panel ----

TOrderLinesModel::TLineInfo TOrderLinesModel::LineInfo(const TOrderLine &line)
{
    // A line without a product returns early with just its description and the bare caption, so
    // the summary and the stock check can count on a product.
    TLineInfo info;
    info.description = line.Get(lf::kDescription);
    info.cartCaption = u"Belading [Karnr]-(At.Fu.): "_s;
    if (line.Trimmed(lf::kProduct).isEmpty()) {
        return info;
    }
    // Filled up to 28 characters because the code below reads fixed positions up to 28; `at` on a
    // shorter text would be out of range.
    const QString summary = line.summary.leftJustified(28, QLatin1Char(' '));
    QStringList values;
    for (int i = 0; i < 4; ++i) {
        QString value = line.Trimmed(lf::kSortValue1 + i);
        if (value.isEmpty() && summary.at(i) == QLatin1Char('J')) {
            value = u"???"_s;
            info.sortSummaryRed = true;
        }
        values << value;
    }
    // `from` counts from 1, so part(17, 3) takes characters 17 to 19.
    const auto part = [&](int from, int length) { return TrimLeftSpaces(summary.mid(from - 1, length)); };
    info.sortSummary = values.join(u" - "_s) + u"  / "_s + part(17, 3) + u" - "_s + part(20, 3) + u"  / "_s
                       + part(23, 1) + u" - "_s + part(24, 1) + u" - "_s + part(25, 1) + u"  / "_s + part(26, 3);
    info.cartCaption += line.cartList;
    TDbfTb *products = Table(TableIdPROD);
    if (products != nullptr && line.Trimmed(lf::kDelivery) == QLatin1String("L")
        && ProductKeepsStock(products, StoredProductNumber(line.Get(lf::kProduct)))) {
        const double stock = GetProductStockValue(products, StoredProductNumber(line.Get(lf::kProduct)));
        // The accepted quantity is deducted because only the extra units still have to come from
        // the stock. With 100 accepted and 150 entered, 50 more are needed: a stock of 40 gives
        // the warning, a stock of 60 does not. It only informs; the refusal comes from
        // BookStockDifferences.
        if (stock < line.Number(lf::kTotalUnits) - TextToFloat(line.Accepted(lf::kTotalUnits))) {
            info.stockWarning = u"LET OP: Onvoldoende voorraad aanwezig voor product: "_s + line.Trimmed(lf::kProduct);
        }
    }
    return info;
}

QString TOrderLinesModel::ColumnHintFor(int column, const QString &hint, const TOrderLine &line) const
{
    if (column < 0 || column >= int(m_columns.columns.size())) {
        return hint;
    }
    const TColumn &shown = m_columns.columns[std::size_t(column)];
    const auto stickerHint = [&](int i) {
        const QString status = line.stickers[std::size_t(i)];
        QString text = shown.description;
        if (status == QLatin1String("A")) {
            text += u" (Afgedrukt)"_s;
        } else if (status == QLatin1String("I")) {
            text += u" (Incompleet)"_s;
        } else if (status == QLatin1String(" ")) {
            text += u" (niets afgedrukt)"_s;
        }
        return text;
    };
    switch (shown.kind) {
    case TColumnKind::PickSticker:
        return stickerHint(0);
    case TColumnKind::DeliverySticker:
        return stickerHint(1);
    case TColumnKind::CartSticker:
        return stickerHint(2);
    case TColumnKind::Field:
        break;
    default:
        return hint;
    }
    const int field = shown.field;
    if (field == lf::kRemark1 || field == lf::kRemark2 || field == lf::kRemark3) {
        return hint + u" ... ("_s + TrimRightSpaces(line.Get(field)) + u")"_s;
    }
    if (field >= lf::kSortValue1 && field < lf::kSortValue1 + 4) {
        // Value and code fields run in parallel: the third sort value takes the third sort code.
        // Without the SRTKM table the code is still shown, with an empty description.
        const QString code = line.Get(lf::kSortCode1 + (field - lf::kSortValue1));
        QString description;
        if (TDbfTb *codes = Table(TableIdSRTKM)) {
            description = GetSortCharacteristicDescription(codes, code);
        }
        return hint + u" ... ("_s + TrimRightSpaces(code) + u" - "_s + TrimRightSpaces(description) + u")"_s;
    }
    return hint;
}

QString TOrderLinesModel::SupplierSearchCode(const TOrderLine &line) const
{
    TDbfTb *relations = Table(TableIdRELATIE);
    if (relations == nullptr || line.Trimmed(lf::kSupplier).isEmpty()) {
        return QString();
    }
    return GetRelationSearchCode(relations, line.Get(lf::kSupplier));
}

// ---- photos ----

QString PhotoRequest(int photoNumber, const QString &ean)
{
    // The EAN comes from the company record: it is escaped, never trusted
    // as markup.
    return u"<?xml version=\"1.0\"?><FOTOINFO><FOTOID>%1</FOTOID><EANNUMMER>%2</EANNUMMER></FOTOINFO>"_s
        .arg(photoNumber)
        .arg(ean.trimmed().toHtmlEscaped());
}

// Takes the path from a FOTOPAD element directly below the root; one at another depth is ignored
// and with several the last counts. The reply is read to its end, so an XML error after the path
// still gives an empty result.
QString PhotoPathFromReply(const QString &reply)
{
    if (reply.trimmed().isEmpty()) {
        return QString();
    }
    QXmlStreamReader reader(reply);
    int depth = 0;
    QString path;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            ++depth;
            if (depth == 2 && reader.name() == QLatin1String("FOTOPAD")) {
                path = reader.readElementText();
                // readElementText also consumes the end tag, so the loop does not see it and the
                // depth is lowered by hand. Without this the next sibling would be counted at
                // depth 3 and missed.
                --depth;
            }
        } else if (reader.isEndElement()) {
            --depth;
        }
    }
    return reader.hasError() ? QString() : path.trimmed();
}

// Returns the absolute path of an existing image file, or an empty string. The type is judged by
// the content and not by the extension: a text file named photo.jpg is refused. Files marked as
// executable are refused before their content is looked at.
QString ExistingImageFile(const QString &path)
{
    if (path.trimmed().isEmpty()) {
        return QString();
    }
    const QFileInfo info(path.trimmed());
    if (!info.isFile() || info.isExecutable()) {
        return QString();
    }
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchContent);
    return type.name().startsWith(u"image/"_s) ? info.absoluteFilePath() : QString();
}

// Runs the whole look-up: request, exchange with the image server, path from the reply, test of
// the file. Each step that yields nothing gives an empty path, and the exceptions are caught here,
// so a missing photo does not disturb the lines window.
QString TOrderLinesModel::GetPhotoPath(const QString &photoNumber)
{
    if (photoNumber.trimmed().isEmpty()) {
        return QString();
    }
    QString ean;
    if (TDbfTb *company = Table(TableIdBEDRF)) {
        ean = GetCompanyEan(company, Company());
    }
    try {
        const QString reply = ExchangeWithImageServer(
            PhotoRequest(int(TextToFloat(TrimLeftSpaces(photoNumber))), ean), m_setup.PackageSwitch(45), false);
        return ExistingImageFile(PhotoPathFromReply(reply));
    } catch (const EImageServerUnavailable &error) {
        // An unavailable server is logged once and not for every line the user walks past; the
        // flag stays set after the first time. Other failures are logged each time, with the photo
        // number.
        if (!m_photoServerReported && TheMessageLogger) {
            TheMessageLogger->AddMessage(error.Message());
        }
        m_photoServerReported = true;
    } catch (const std::exception &error) {
        // The photo is only shown: a failing look-up leaves the thumbnail
        // empty and is noted in the message log.
        if (TheMessageLogger) {
            TheMessageLogger->AddMessage(u"Foto "_s + photoNumber.trimmed() + u": "_s + QString::fromUtf8(error.what()));
        }
    }
    return QString();
}

} // namespace order_lines
