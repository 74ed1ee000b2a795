/*
 * Tells how long the grower still has to answer an order, and books the stock of its accepted
 * lines once. The deadline made from the order's texts feeds both countdown texts; they take the
 * current time as an argument and touch no table. The booking holds the order record, checks its
 * flags under that hold, collects the lines, books them one by one and sets the stamp last. A
 * refused line causes the earlier ones to be booked back, so the stamp stands only on an order
 * whose lines all went through.
 */
#include "florecom/received_order_header.h"

#include "core/app_functions.h"
#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "edi/florecom_order_queries.h"
#include "products/packaging.h"
#include "products/product_stock.h"

#include <QTime>

#include <stdexcept>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Only the first five characters count, so "14:30:59" becomes 870 minutes and thus 14:30. A full
// 1440 minutes would wrap round to 00:00.
QTime TimeOf(const QString &text)
{
    const int minutes = TimeTextToMinutes(text.trimmed().left(5));
    return QTime(0, 0).addSecs(qint64(minutes) * 60);
}

bool IsOneOf(const QString &text, const char *a, const char *b)
{
    return text == QLatin1String(a) || text == QLatin1String(b);
}

} // namespace

// An invalid result means there is no deadline; both countdown functions answer it with an empty
// text.
QDateTime FeReactionDeadline(const QString &reactionDate, const QString &reactionTime, const QString &orderTime)
{
    if (IsBlank(reactionDate)) {
        return QDateTime();
    }
    const TDateTime date = TextToDate(reactionDate.trimmed());
    if (IsNoDate(date)) {
        return QDateTime();
    }
    const QTime time = TimeOf(reactionTime);
    QDateTime deadline(DateTimeToQDate(date), time);
    // An answer asked for before the time the order was sent can only be
    // meant for the next day.
    if (!IsBlank(orderTime) && !IsBlank(reactionTime) && time < TimeOf(orderTime)) {
        // Sent at 16:00 with an answer asked by 09:00, the deadline is 09:00 a day later. Equal
        // times keep the given date, and so does a blank time on either side.
        deadline = deadline.addDays(1);
    }
    return deadline;
}

namespace {

// The minutes left today, as the clock's hours and minutes count them.
int MinutesLeft(const QDateTime &deadline, const QDateTime &now)
{
    // Looks at the time of day alone, so callers must have established that both fall on the same
    // date. Seconds are dropped: from 10:00:50 to 10:01:10 counts as one minute.
    return MinutesBetween(now.time().toString(u"hh:mm"_s), deadline.time().toString(u"hh:mm"_s));
}

} // namespace

// The dates decide first: at 23:50 a deadline of 00:10 gives "Volgende dag", not twenty minutes.
QString FeReactionCountdown(const QDateTime &deadline, const QDateTime &now)
{
    if (!deadline.isValid()) {
        return QString();
    }
    if (deadline.date() < now.date()) {
        return u"Te laat"_s;
    }
    if (deadline.date() > now.date()) {
        return u"Volgende dag"_s;
    }
    const int minutes = MinutesLeft(deadline, now);
    // Within the minute of the deadline itself the difference is 0, which is already too late.
    if (minutes < 1) {
        return u"Te laat"_s;
    }
    if (minutes == 1) {
        return u"Nog 1 minuut"_s;
    }
    return u"Nog "_s + QString::number(minutes) + u" minuten"_s;
}

// Differs from FeReactionCountdown only in the last text: the number is right-aligned to four
// places and one minute has no wording of its own, so 5 gives "Nog    5 minu(u)t(en)".
QString FeReactionCountdownOnLeaving(const QDateTime &deadline, const QDateTime &now)
{
    if (!deadline.isValid()) {
        return QString();
    }
    if (deadline.date() < now.date()) {
        return u"Te laat"_s;
    }
    if (deadline.date() > now.date()) {
        return u"Volgende dag"_s;
    }
    const int minutes = MinutesLeft(deadline, now);
    if (minutes <= 0) {
        return u"Te laat"_s;
    }
    return u"Nog "_s + QString::number(minutes).rightJustified(4, QLatin1Char(' ')) + u" minu(u)t(en)"_s;
}

// Surrounding blanks are ignored; an empty value and small letters are refused.
bool FeHandledStatusAccepted(const QString &value)
{
    const QString v = value.trimmed();
    return v == QLatin1String("N") || v == QLatin1String("J") || v == QLatin1String("U");
}

TFeOrderProcessing &FeOrderProcessingHook()
{
    // One object for the whole program, made at the first call and returned by reference, so what
    // one caller installs is seen by the others.
    static TFeOrderProcessing hook;
    return hook;
}

QString FeStockFailureMessage(int lineNumber)
{
    return u"De voorraad van het product van regel %1 kon niet bijgewerkt worden."_s.arg(lineNumber);
}

// Returns 0 when the order is booked or there was nothing to do, and the number of the refused
// line when the rest was booked back. It throws when a required table or the stamp field is
// lacking, or when booking back failed.
int BookFeOrderStock(QObject *owner, int lockWindowId, const QString &company, const QString &orderId,
                     const QString &buyerGln, const TFeStockBooking &book)
{
    if (IsBlank(orderId)) {
        return 0;
    }
    table_use::TTableUse orders(nullptr, nullptr, TableIdFEORD);
    if (!orders) {
        throw std::runtime_error("de voorraad van de order is niet bijgewerkt: tabel FEORD kan niet worden geopend");
    }
    TDbfTb &header = *orders.Table();
    if (header.FieldCount() < fe_header::kStockBooked) {
        // A data directory whose FEORD has no stamp yet cannot tell a booked
        // order from one that is not: nothing is booked twice.
        throw std::runtime_error("FEORD mist het veld voor de voorraadboeking (veld 54)");
    }
    const QString orderKey = FeOrderKeyOf(header, company, orderId, buyerGln);
    {
        TIndexScope scope(header, 1);
        const int w1 = header.FieldWidth(fe_header::kCompany);
        const int w2 = header.FieldWidth(fe_header::kOrderId);
        // The joined key is cut by the field widths: with widths 2 and 4, "01A123871" gives "01",
        // "A123" and "871".
        const QString key[3] = {orderKey.left(w1), orderKey.mid(w1, w2), orderKey.mid(w1 + w2)};
        if (!header.FindKeyFields(key, TKeyFields{3, fe_header::kCompany, fe_header::kOrderId, fe_header::kBuyer}) ||
            header.GetFieldPadded(fe_header::kCompany) != key[0] ||
            header.GetFieldPadded(fe_header::kOrderId) != key[1] ||
            header.GetFieldPadded(fe_header::kBuyer) != key[2]) {
            return 0;
        }
    }
    // The order is held while its stock is booked, and its flags are read
    // under the hold: another workstation that booked it during the wait
    // has set the stamp, and the order is not booked twice.
    header.EditWithRetry(3000);
    // Lets go of the record on each way out, whether return or exception, until the stamp has been
    // posted. Cancel's own exception is swallowed because the destructor may run while another one
    // is under way, which would end the program.
    struct THeld {
        TDbfTb &table;
        bool done = false;
        ~THeld()
        {
            if (!done) {
                try {
                    table.Cancel();
                } catch (...) {
                }
            }
        }
    } held{header};
    // Only a reviewed order has accepted lines; one booked before is done.
    if (header.GetFieldPadded(fe_header::kHandled).trimmed() != QLatin1String("J") ||
        header.GetFieldPadded(fe_header::kStockBooked).trimmed() == QLatin1String("J")) {
        return 0;
    }

    table_use::TTableUse lines(nullptr, nullptr, TableIdFEORDR);
    table_use::TTableUse products(nullptr, nullptr, TableIdPROD);
    table_use::TTableUse compositions(nullptr, nullptr, TableIdPRDSS);
    table_use::TTableUse packagings(nullptr, nullptr, TableIdFUST);
    table_use::TTableUse settings(nullptr, nullptr, TableIdINSTEL);
    // Only these two tables are required; the others may fail to open.
    if (!lines || !products) {
        // Said, or the order would count as booked while nothing was.
        throw std::runtime_error(QStringLiteral("de voorraad van de order is niet bijgewerkt: tabel %1 kan niet "
                                                "worden geopend")
                                     .arg(!lines ? u"FEORDR"_s : u"PROD"_s)
                                     .toStdString());
    }
    // Without the settings table, its field 22 or a first record, bookings are not forced.
    bool force = false;
    if (settings && settings->FieldCount() >= 22) {
        settings->First();
        force = !settings->Eof() && settings->GetFieldPadded(22).trimmed() == QLatin1String("J");
    }
    struct TBooking {
        int line = 0;
        TStockMutation mutation;
    };
    // The lines are all read before the first booking, so their walk is finished when stock starts
    // to move.
    std::vector<TBooking> bookings;
    {
        TDbfTb &table = *lines.Table();
        TIndexScope scope(table, 1);
        const QString key = PadRight(orderKey, std::uint16_t(table.FieldWidth(1)), QLatin1Char(' '));
        const QString search[2] = {key, QString()};
        table.FindKeyFields(search, TKeyFields{2, 1, 2});
        for (; !table.Eof() && table.GetFieldPadded(1) == key; table.Next()) {
            // Lines with another status in field 5 take no stock.
            if (!IsOneOf(table.GetFieldPadded(5).trimmed(), "G", "B")) {
                continue;
            }
            TBooking booking;
            booking.line = table.GetFieldPadded(2).trimmed().toInt();
            booking.mutation.productNew = table.GetFieldPadded(7);
            booking.mutation.quantityNew = TextToFloat(table.GetFieldPadded(26).trimmed());
            booking.mutation.packagingNew = GetFustStockProduct(packagings.Table(), table.GetFieldPadded(17));
            booking.mutation.packagingQuantityNew = TextToFloat(table.GetFieldPadded(29).trimmed());
            bookings.push_back(booking);
        }
    }
    TStockTables stock;
    stock.products = products.Table();
    stock.compositions = compositions.Table();
    // The bookings and their reversals share one window id; a new one is made only when the caller
    // gives 0.
    const int windowId = lockWindowId != 0 ? lockWindowId : NewLockWindowId();
    const auto bookLine = [&](bool forced, int line, const TStockMutation &mutation) {
        return book ? book(owner, windowId, forced, line, mutation)
                    : MutateProductStock(owner, windowId, stock, forced, QString(), mutation);
    };
    for (std::size_t i = 0; i < bookings.size(); ++i) {
        if (bookLine(force, bookings[i].line, bookings[i].mutation)) {
            continue;
        }
        // The order is booked whole or not at all.
        QStringList notUndone;
        for (std::size_t j = 0; j < i; ++j) {
            TStockMutation back = bookings[j].mutation;
            back.quantityNew = -back.quantityNew;
            back.packagingQuantityNew = -back.packagingQuantityNew;
            if (!bookLine(true, bookings[j].line, back)) {
                // A failed reversal does not stop the others; the numbers are gathered for the
                // message.
                notUndone << QString::number(bookings[j].line);
            }
        }
        if (!notUndone.isEmpty()) {
            // The stock now holds bookings of an order that counts as not
            // booked: the grower must correct those lines by hand.
            const QString text = FeStockFailureMessage(bookings[i].line) + u" De boeking van regel "_s +
                                 notUndone.join(u", "_s) +
                                 u" kon niet ongedaan gemaakt worden; controleer de voorraad van die regels."_s;
            throw std::runtime_error(text.toStdString());
        }
        // The hold is cancelled here and no stamp is set, so the order can be booked again later.
        return bookings[i].line;
    }
    // The header table's cursor still stands on the order, held.
    header.SetFieldText(fe_header::kStockBooked, u"J"_s);
    header.Post();
    // Set only after Post, so an exception there still cancels the hold.
    held.done = true;
    return 0;
}
