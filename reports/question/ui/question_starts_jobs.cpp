// The jobs and windows the question window starts with its answers: the
// order of a delivery note (functions 5 and 61), the relation-product
// agreements (10), the renumbering of delivery notes (16), the packaging
// balances and their compaction (33, 35), the order registration (37), the
// standard trips of a week (54), the product merge (55) and the export of
// delivery notes (58).

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "logistics/packaging_balances.h"
#include "masters/company.h"
#include "logistics/ui/packaging_balance_window.h"
#include "logistics/ui/trip_window.h"
#include "orders/cart_loading.h"
#include "orders/delivery_note_renumbering.h"
#include "orders/order.h"
#include "orders/order_routines.h"
#include "orders/ui/delivery_note_registration_window.h"
#include "orders/ui/order_header_window.h"
#include "orders/ui/relation_products_window.h"
#include "products/product_merge.h"
#include "reports/question/question_host.h"
#include "reports/question/ui/question_starts_built.h"
#include "reports/question/ui/question_starts_p.h"
#include "windows/ui/worker.h"

#include <QFileInfo>

#include <array>
#include <exception>

using namespace question_starts;
using namespace Qt::StringLiterals;
using table_use::TTableUse;

namespace {

namespace of = order_fields;
namespace cf = cart_fields;

// ORDER field 13 holds the auction code in its first six characters.
constexpr int kAuctionCodeWidth = 6;

// ---- functions 5 and 61: the order of a delivery note ----

// The order's header window on a child window of its own: kind 3 the
// ordinary window, kind 5 straight to its lines for linking photos.
bool OpenOrderWindow(
    TQuestionHost &host, const QString &company, const QString &orderNumber, quint16 kind)
{
    TAlgChldVen *window
        = OpenWorkerWindow<TOrdkMut>(MainWindowOf(host), host.Window(), 0, 0, int(TableIdORDER), 1,
            CaptionOf(host), QStringList { company, orderNumber }, kind, TOnChosen());
    return window != nullptr;
}

bool OrderExists(TDbfTb &orders, const QString &company, const QString &orderNumber)
{
    orders.SetIndexNr(order_indexes::kKey);
    const QString key[2] = { company, orderNumber };
    return orders.FindKeyValues(key);
}

// The order that the cart loading puts on the delivery note at the auction:
// the last cart of the number first, walking back, the first cart whose
// order belongs to that auction. Empty when none does.
QString OrderKeyOfLetter(
    TDbfTb &carts, TDbfTb &orders, const QString &letterNumber, const QString &auction)
{
    // The print stores the numbers it takes zero-padded to the width.
    const QString letter
        = letterNumber.rightJustified(carts.FieldWidth(cf::kLetterNumber), QLatin1Char('0'), true);
    carts.SetIndexNr(4);
    // After every order key of the number: the order key as high as it goes.
    const QString start[3] = { letter, QString(of::kOrderKeyWidth, QLatin1Char('z')), QString() };
    carts.FindKeyValues(start);
    if (carts.Eof()) {
        carts.Last();
    } else if (carts.GetFieldPadded(cf::kLetterNumber) != letter) {
        carts.Prior();
    }
    for (; !carts.Bof() && carts.GetFieldPadded(cf::kLetterNumber) == letter; carts.Prior()) {
        const QString orderKey = carts.GetFieldPadded(cf::kOrderKey);
        const QString company = orderKey.left(of::kCompanyWidth);
        const QString orderNumber = orderKey.mid(of::kCompanyWidth, of::kOrderNumberWidth);
        if (OrderExists(orders, company, orderNumber)
            && orders.GetFieldPadded(of::kAuctionCentre).left(kAuctionCodeWidth).trimmed()
                == auction) {
            return orderKey;
        }
    }
    return QString();
}

bool FindOrderByLetter(TQuestionHost &host, int kind)
{
    TTableUse orders(host.Window(), nullptr, TableIdORDER);
    if (!orders) {
        return false;
    }
    const QString company
        = CurrentCompanyNumber.leftJustified(of::kCompanyWidth, QLatin1Char(' '), true);
    if (kind == 2) {
        const QString orderNumber = Answer(host, 49).trimmed();
        if (!orderNumber.isEmpty()
            && OrderExists(*orders.Table(), company, PadOrderNumber(orderNumber))) {
            return OpenOrderWindow(host, company, PadOrderNumber(orderNumber), 5);
        }
    }
    const QString letter = Answer(host, 53).trimmed();
    const QString auction = Answer(host, 124).trimmed();
    if (letter.isEmpty() || auction.isEmpty()) {
        return false;
    }
    TTableUse carts(host.Window(), nullptr, TableIdKARBEL);
    if (!carts) {
        return false;
    }
    const QString orderKey = OrderKeyOfLetter(*carts.Table(), *orders.Table(), letter, auction);
    if (orderKey.isEmpty()) {
        ShowGlyphMessage(3,
            u"Aanvoerbrief "_s + Answer(host, 53).trimmed() + u" bij veiling "_s + auction
                + u" is niet gevonden."_s,
            QStringList(), 0);
        return false;
    }
    return OpenOrderWindow(
        host, orderKey.left(of::kCompanyWidth), orderKey.mid(of::kCompanyWidth), kind == 1 ? 3 : 5);
}

// ---- function 16 ----

bool RenumberLetters(TQuestionHost &host)
{
    const QString oldNumber = Answer(host, 89);
    const QString newNumber = Answer(host, 90);
    const QString auction = Answer(host, 124).trimmed();
    if (RenumberDeliveryNoteLines(host.Window(), oldNumber, newNumber, auction, Answer(host, 94))) {
        ShowGlyphMessage(1,
            u"De briefnummers "_s + oldNumber + u" zijn omgenummerd naar "_s + newNumber,
            QStringList(), 0);
    } else {
        ShowGlyphMessage(2,
            u"Briefnummer %1 bij veiling %2 is nergens aangetroffen of is al verzonden"_s.arg(
                oldNumber, auction),
            QStringList(), 0);
    }
    // Back to the first field: the next note can be renumbered at once.
    return false;
}

// ---- functions 10, 33 and 37: windows of their own ----

bool BroughtToFront(TQuestionHost &host, TRememberedSlot slot)
{
    if (TAlgChldVen *open = RememberedWindow(host, slot)) {
        BringChildWindowToFront(open);
        return true;
    }
    return false;
}

// The window of the relation in answer 25; while the one opened last is
// open, a new start brings that one forward, whatever relation is asked.
bool OpenRelationProductAgreements(TQuestionHost &host)
{
    if (BroughtToFront(host, TRememberedSlot::RelationProducts)) {
        return true;
    }
    TAlgChldVen *window = OpenRelationProducts(
        MainWindowOf(host), host.Window(), AnswerList(host), 1, CaptionOf(host));
    RememberWindow(host, TRememberedSlot::RelationProducts, window);
    return window != nullptr;
}

bool OpenPackagingBalances(TQuestionHost &host)
{
    if (BroughtToFront(host, TRememberedSlot::Shared)) {
        return true;
    }
    QStringList fields = AnswerList(host);
    // The window shows the current company's balances.
    if (fields.value(1).trimmed().isEmpty()) {
        fields[1] = CurrentCompanyNumber;
    }
    TAlgChldVen *window = OpenPackagingBalanceWindow(
        MainWindowOf(host), host.Window(), 0, 0, fields, CaptionOf(host));
    RememberWindow(host, TRememberedSlot::Shared, window);
    return true;
}

bool OpenRegistration(TQuestionHost &host)
{
    if (BroughtToFront(host, TRememberedSlot::Shared)) {
        return true;
    }
    try {
        TAlgChldVen *window
            = OpenOrderRegistration(MainWindowOf(host), host.Window(), AnswerList(host), 0, 0);
        RememberWindow(host, TRememberedSlot::Shared, window);
        return window != nullptr;
    } catch (const std::exception &error) {
        ShowGlyphMessage(3, QString::fromUtf8(error.what()), QStringList(), 0);
        return false;
    }
}

// ---- function 35 ----

bool CompactBalances(TQuestionHost &host)
{
    const QString date = Answer(host, 30).trimmed();
    // Compacting folds movements into the history for good: never on a
    // date that is not one.
    if (IsNoDate(TextToDate(date))) {
        ShowGlyphMessage(3, u"Geen geldige datum opgegeven: "_s + date, QStringList(), 0);
        return false;
    }
    if (!AskNeeJa(host,
            u"Beginnen met verdichten van DC-saldo's t/m Aanvoerdatum / Afleverdatum: "_s + date
                + u" ?"_s,
            false)) {
        return true;
    }
    CompactPackagingMovements(nullptr, CurrentCompanyNumber, date);
    host.CloseWindow();
    return true;
}

// ---- function 54 ----

bool CopyStandardTrips(TQuestionHost &host)
{
    const QString week = Answer(host, 45).trimmed();
    if (!AskNeeJa(
            host, u"Beginnen met Overnemen standaard ritten naar week:"_s + week + u"?"_s, true)) {
        return true;
    }
    std::array<QString, 7> days;
    for (int day = 0; day < 7; ++day) {
        days[std::size_t(day)] = Answer(host, 115 + day).trimmed();
    }
    RunStandardTripsJob(host.Window(), week.toInt(), days);
    return true;
}

// ---- function 58 ----

bool ExportDeliveryNotes(TQuestionHost &host)
{
    if (AskNeeJa(host, u"Wilt u doorgaan met exporteren aanvoerbrieven?"_s, false)) {
        // An export that writes nothing says why, as the delivery-note print
        // does; a written file is the export's own answer.
        const QString folder = TrimRightSpaces(GetCompanyImportExportDir(nullptr, CurrentCompanyNumber));
        QString reason;
        if (IsBlank(folder) || !QFileInfo(folder).isDir()) {
            reason = u"Geen geldige exportmap gevonden."_s;
        } else {
            int orders = 0;
            ExportDeliveryNotesForPeriod(
                host.Window(), Answer(host, 12).trimmed(), Answer(host, 13).trimmed(), &orders);
            if (orders == 0)
                reason = u"Er zijn geen orders met een orderdatum in de opgegeven periode."_s;
        }
        if (!reason.isEmpty())
            ShowGlyphMessage(2, u"Er zijn geen aanvoerbrieven geëxporteerd."_s, { reason }, 0);
    }
    // Back to the first field, as after every export.
    return false;
}

} // namespace

void RegisterQuestionJobStarts()
{
    RegisterQuestionStart(5,
        [](TQuestionStartContext &context) { return FindOrderByLetter(context.Host(), 1); },
        { u"KARBEL"_s, u"ORDER"_s });
    RegisterQuestionStart(61,
        [](TQuestionStartContext &context) { return FindOrderByLetter(context.Host(), 2); },
        { u"KARBEL"_s, u"ORDER"_s, u"ORDREG"_s });
    RegisterQuestionStart(10,
        [](TQuestionStartContext &context) {
            return OpenRelationProductAgreements(context.Host());
        },
        { u"RELPROD"_s, u"RELATIE"_s, u"PROD"_s, u"FUST"_s });
    RegisterQuestionStart(16,
        [](TQuestionStartContext &context) { return RenumberLetters(context.Host()); },
        { u"ORDER"_s, u"ORDREG"_s, u"KARBEL"_s, u"LOCATIE"_s });
    RegisterQuestionStart(33,
        [](TQuestionStartContext &context) { return OpenPackagingBalances(context.Host()); },
        { u"DCSALDO"_s, u"RELATIE"_s });
    RegisterQuestionStart(35,
        [](TQuestionStartContext &context) { return CompactBalances(context.Host()); },
        { u"DCSALDO"_s });
    RegisterQuestionStart(37,
        [](TQuestionStartContext &context) { return OpenRegistration(context.Host()); },
        { u"ORDER"_s, u"ORDREG"_s });
    RegisterQuestionStart(54,
        [](TQuestionStartContext &context) { return CopyStandardTrips(context.Host()); },
        { u"RIT"_s });
    RegisterQuestionStart(55,
        [](TQuestionStartContext &context) {
            TQuestionHost &host = context.Host();
            MergeProducts(host.Window(), nullptr, Answer(host, 122), Answer(host, 123));
            return true;
        },
        { u"PROD"_s });
    RegisterQuestionStart(58,
        [](TQuestionStartContext &context) { return ExportDeliveryNotes(context.Host()); },
        { u"ORDER"_s });
}
