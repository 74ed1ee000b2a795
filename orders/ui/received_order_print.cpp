/*
 * Prints received orders from a selection of order keys. StartReceivedOrderPrint puts one order
 * into such a selection, gives a new child window its job and starts it. DoeAfdruk turns the menu
 * entry into an output kind and a line filter, looks up each selected order, fills the program
 * values and lets PrintOrder walk the order's lines, with PrintLine printing them. Values and
 * table positions are shared with the layout, so they have to be in place before a section is
 * printed. Each way out of a started run goes through FinishPrint.
 */
#include "orders/ui/received_order_print.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_logger.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_registry.h"
#include "core/tables/temp_tables.h"
#include "core/trade_rules.h"
#include "edi/florecom_order_queries.h"
#include "masters/relation.h"
#include "orders/order_neighbours.h"
#include "orders/ui/document_lookups.h"
#include "products/vbn_products.h"
#include "windows/ui/child_window.h"
#include "windows/ui/busy_workers.h"
#include "windows/ui/edit_controls.h"

#include <QCoreApplication>
#include <QPointer>

#include <array>
#include <cmath>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

// FEORD fields of the key and of the sender.
constexpr int kFeCompany = 1;
constexpr int kFeOrderId = 2;
constexpr int kFeBuyerGln = 17;
constexpr int kFeSenderGln = 6;
// FEORDR fields.
constexpr int kLineOrderKey = 1;
constexpr int kLineNumber = 2;
constexpr int kLineStatus = 5;
constexpr int kLineVbn = 6;
constexpr int kLineProduct = 7;
constexpr int kLineUnit = 10;
constexpr int kLineCartKind = 20;
constexpr int kLineRemark = 23;
constexpr int kLineInnerInstruction = 70;
constexpr int kLineOuterInstruction = 71;

// Keys are padded to the width of their field, because they are compared with GetFieldPadded and
// joined into longer keys in which each part needs its fixed position.
QString PrintPadded(const QString &text, int width) { return PadRight(text, std::uint16_t(width), QLatin1Char(' ')); }

// A code text by its number: the named ones, else the number itself.
QString NumberedText(const QString &code, const std::initializer_list<std::pair<int, const char *>> &names)
{
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty()) {
        return QString();
    }
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    // Text that is no whole number is returned trimmed but otherwise unchanged: "2.5" stays "2.5"
    // and "A1" stays "A1".
    if (!ok || value != std::floor(value)) {
        return trimmed;
    }
    for (const auto &[number, name] : names) {
        if (value == number) {
            return QString::fromUtf8(name);
        }
    }
    // A whole number without a name is written anew, so "007" comes out as "7".
    return QString::number(qint64(value));
}

} // namespace

TOrderBonDruk::TOrderBonDruk(TAlgChldVen *owner, QWidget *maker, int top, const QString &title,
                             const QStringList &answers, int mode, std::unique_ptr<TDbfTb> selection,
                             TDoneCallback done)
    : TDrukAlgemeenMetSelectie(owner, maker, top, title, answers, 0, std::move(selection), std::move(done)),
      m_mode(mode)
{
}

void TOrderBonDruk::DeclareTables()
{
    // These are the tables that DoeAfdruk, PrintOrder and PrintLine fetch by id through Tables();
    // a lookup added to the print needs its table in this list too.
    SetTables({{TableIdFEORD, 0},
               {TableIdFEORDR, 0},
               {TableIdFEORDS, 0},
               {TableIdFEORDRC, 0},
               {TableIdFEORDC, 0},
               {TableIdKEUZE, 0},
               {TableIdPROD, 0},
               {TableIdRELATIE, 0},
               {TableIdVBNSCD, 0}});
}

TSmnPan *TOrderBonDruk::BuildOutputMenu(const QString &, QStringList &progressTexts)
{
    // The order is fixed by DoeAfdruk: entries count from 1, go in pairs per output kind, and the
    // even one of a pair is limited to accepted lines. The progress texts follow the same order,
    // as they are read at entry - 1.
    const QStringList entries = {u"Alle regels op scherm"_s,          u"Geaccepteerde regels op scherm"_s,
                                 u"Alle regels afdrukken"_s,          u"Geaccepteerde regels afdrukken"_s,
                                 u"Alle regels naar PDF"_s,           u"Geaccepteerde regels naar PDF"_s};
    progressTexts = {u"Samenstellen alle regels"_s,     u"Samenstellen geaccepteerde regels"_s,
                     u"Afdrukken alle regels"_s,        u"Afdrukken geaccepteerde regels"_s,
                     u"Samenstellen PDF alle regels"_s, u"Samenstellen PDF geaccepteerde regels"_s};
    // The width the window's borders take, or 0 without a window.
    const int frame = Venster ? Venster->frameGeometry().width() - Venster->width() : 0;
    return new TSmnPan(Venster.data(), WorkPanel(), frame, frame, entries);
}

std::unique_ptr<TFrmlDrkr> TOrderBonDruk::MakeLayoutPrinter() { return std::make_unique<TFrmlDrkr>(Venster.data()); }

void TOrderBonDruk::StartPrint(int outputKind)
{
    // The base goes first, so that a layout code it may set for the output kind is replaced by the
    // one below. DoeAfdruk opens the layout only after this call.
    TDrukAlgemeenMetSelectie::StartPrint(outputKind);
    // One layout for every output: a PDF is the printed page.
    m_layoutCode = GetLayoutCode();
}

void TOrderBonDruk::FinishPrint()
{
    // A cancelled run shows the menu on its own entry.
    if (AbortRequested()) {
        // m_entry counts menu entries (1-6), whereas the run was started with an output kind
        // (1-3): a cancelled entry 4 ran as kind 2 but has to return to 4. Set before the base
        // call, which finishes the run.
        m_outputKind = m_entry;
    }
    TDrukAlgemeenMetSelectie::FinishPrint();
}

QString TOrderBonDruk::UnitText(const QString &unit)
{
    // Number 2 has no name here and prints as "2", while "3" gives "Fust".
    return NumberedText(unit, {{1, "Stuk"}, {3, "Fust"}, {4, "Laag"}, {5, "Kar "}});
}

QString TOrderBonDruk::CartKindText(const QString &kind) { return NumberedText(kind, {{1, "STW"}, {2, "DC"}}); }

void TOrderBonDruk::DoeAfdruk(int entry)
{
    // The loops below process events, so another menu choice can arrive in the middle of a run; it
    // is ignored.
    if (State() == Printing) {
        return;
    }
    if (entry < kAllOnScreen || entry > kAcceptedToPdf) {
        Beep();
        return;
    }
    // Output kinds of the plain menu: 1 screen, 2 printer, 3 PDF.
    const int kind = entry <= kAcceptedOnScreen ? 1 : entry <= kAcceptedPrinted ? 2 : 3;
    // Entry 4 gives kind 2 with accepted lines only; entry 5 gives kind 3 with all lines.
    const bool acceptedOnly = entry % 2 == 0;
    // Stored before anything can fail, since FinishPrint reads it after a cancelled run.
    m_entry = entry;
    StartPrint(kind);
    ShowText(m_mode == 2 ? u"Afdrukken FlorEcom Order"_s
                         : ProgressTexts().value(entry - 1) + u" "_s + DocumentName());
    // An exception from the tables or the printer ends here: it is logged, the run counts as
    // aborted, and FinishPrint is still reached.
    try {
        TDbfTb *orders = Tables().GetTable(TableIdFEORD);
        TDbfTb *relations = Tables().GetTable(TableIdRELATIE);
        // The tests run from left to right, so the output file is prepared only with a table and a
        // selection at hand, and the layout is opened only after the file.
        if (orders == nullptr || m_selection == nullptr || !PrepareOutputFile(kind) ||
            !FormPrinter()->OpenLayoutWhenFree(FormCode(), LayoutCode(), AbortFlag(), &Tables(), kind)) {
            // Marked as aborted first, so that FinishPrint takes the path of a cancelled run.
            SetAbortRequested(true);
            FinishPrint();
            return;
        }
        TLayoDrkr &printer = *FormPrinter();
        TPrgWrds &values = printer.ProgramValues();
        printer.BeginDocument();
        TDbfTb *selection = m_selection.get();
        selection->SetIndexNr(1);
        for (selection->First(); !selection->Eof() && !AbortRequested(); selection->Next()) {
            TurnMill(1);
            // Lets a cancel by the user come through; AbortRequested is tested at the head of the
            // loops here and in PrintOrder.
            QCoreApplication::processEvents();
            // Selection fields 1 to 3 hold company, order identification and buyer GLN, in the
            // order StartReceivedOrderPrint fills them. They are padded to the FEORD widths: if
            // those were 3 and 5, company "1" and order "42" would join as "1  42   ".
            const QString company = PrintPadded(selection->GetFieldText(1), orders->FieldWidth(kFeCompany));
            const QString orderId = PrintPadded(selection->GetFieldText(2), orders->FieldWidth(kFeOrderId));
            const QString buyer = PrintPadded(selection->GetFieldText(3), orders->FieldWidth(kFeBuyerGln));
            if (IsBlank(orderId)) {
                continue;
            }
            orders->SetIndexNr(1);
            const QString key[3] = {company, orderId, buyer};
            // The three fields are compared again after the search, so that only the exact order
            // is printed; a selected order that is not in FEORD is passed over without a message.
            if (!orders->FindKeyFields(key, TKeyFields{3, kFeCompany, kFeOrderId, kFeBuyerGln}) ||
                orders->GetFieldPadded(kFeCompany) != company || orders->GetFieldPadded(kFeOrderId) != orderId ||
                orders->GetFieldPadded(kFeBuyerGln) != buyer) {
                continue;
            }
            // Totals belong to one order, as each order is finished as a document of its own.
            printer.ResetTotals();
            const QString orderKey = company + orderId + buyer;
            TFeOrderHeaderRecord header;
            // Contacts are added only to a header that was read. Without one the order still
            // prints its lines.
            if (ReadFeOrderHeader(orders, company, orderId, header, buyer)) {
                ReadFeOrderContacts(Tables().GetTable(TableIdFEORDC), orderKey, header);
            }
            const TFeParty &party0 = header.parties[0];
            // The buyer's relation last, so that the layout's relation fields
            // show the buyer.
            values.Put(9, GetRelationNameByEan(relations, orders->GetFieldText(kFeSenderGln)));
            values.Put(10, GetRelationNameByEan(relations, header.parties[1].gln));
            values.Put(14, GetRelationNameByEan(relations, header.parties[3].gln));
            values.Put(15, header.parties[3].contact1Name);
            values.Put(12, TrimRightSpaces(GetRelationFieldByEan(relations, party0.gln, 20)));
            values.Put(13, TrimRightSpaces(GetRelationFieldByEan(relations, party0.gln, 21)));
            values.Put(6, GetRelationNameByEan(relations, party0.gln));
            values.Put(7, party0.contact1Name);
            values.Put(8, party0.contact1Phone);
            PrintOrder(orderKey, acceptedOnly);
            // Reached for an order cancelled halfway as well, since PrintOrder then simply
            // returns; the abort state is passed along.
            printer.FinishDocument(5, false, AbortRequested());
        }
        printer.EndDocument();
        // The preview waits until EndDocument has closed the whole run, and is shown for screen
        // output only.
        if (kind == 1 && !AbortRequested()) {
            bool failed = false;
            ShowPreview(-1, -1, failed);
        }
    } catch (const std::exception &error) {
        LogOrderMessage(GetTitle() + u": "_s + QString::fromLocal8Bit(error.what()));
        SetAbortRequested(true);
    }
    FinishPrint();
}

// Finds the first FEORDR record with the order's key and goes on in index order until the key
// changes, the table ends or the run is cancelled. An order without lines prints none.
void TOrderBonDruk::PrintOrder(const QString &orderKey, bool acceptedOnly)
{
    TDbfTb *lines = Tables().GetTable(TableIdFEORDR);
    if (lines == nullptr) {
        return;
    }
    const QString key = PrintPadded(orderKey, lines->FieldWidth(kLineOrderKey));
    lines->SetIndexNr(1);
    lines->GoToFirstWithLeadingKey(key);
    // Next() continues from the current record, so PrintLine may read FEORDR but must not move it
    // or change its index.
    for (; !lines->Eof() && lines->GetFieldPadded(kLineOrderKey) == key && !AbortRequested(); lines->Next()) {
        // Spaces and case do not count: " g" is an accepted line just like "G".
        const QString status = lines->GetFieldText(kLineStatus).trimmed().toUpper();
        if (acceptedOnly && status != QLatin1String("G") && status != QLatin1String("B")) {
            continue;
        }
        // Order key and padded line number together form the key in field 1 of both FEORDS and
        // FEORDRC.
        PrintLine(key + lines->GetFieldPadded(kLineNumber));
        QCoreApplication::processEvents();
    }
}

// Expects FEORDR to stand on the line that lineKey names. It first sets the values and positions
// PROD and FEORDRC, then prints section 2, and after that the remark and instructions as separate
// text lines.
void TOrderBonDruk::PrintLine(const QString &lineKey)
{
    TLayoDrkr &printer = *FormPrinter();
    TPrgWrds &values = printer.ProgramValues();
    TDbfTb *lines = Tables().GetTable(TableIdFEORDR);
    TDbfTb *characteristics = Tables().GetTable(TableIdFEORDS);
    TDbfTb *parties = Tables().GetTable(TableIdFEORDRC);
    TDbfTb *choices = Tables().GetTable(TableIdKEUZE);
    order_documents::PositionOnProduct(Tables().GetTable(TableIdPROD), lines->GetFieldPadded(kLineProduct));
    values.Put(16, UnitText(lines->GetFieldText(kLineUnit)));
    values.Put(5, CartKindText(lines->GetFieldText(kLineCartKind)));

    // The line's values of the VBN product's sort codes at positions 1-4.
    std::array<QString, 4> flags;
    std::array<QString, 4> codes;
    GetVbnProductSortCodes(Tables().GetTable(TableIdVBNSCD), Venster.data(), lines->GetFieldText(kLineVbn), flags,
                           codes);
    for (int i = 0; i < 4; ++i) {
        // Starts empty for each position and is put even when nothing is found; otherwise the
        // value of the previous line would be printed again.
        QString value;
        const QString code = codes[std::size_t(i)];
        if (characteristics != nullptr && !IsBlank(code)) {
            // Index 2 is searched on line key and sort code, fields 1 and 3.
            TIndexScope index(*characteristics, 2);
            const QString paddedKey = PrintPadded(lineKey, characteristics->FieldWidth(1));
            const QString paddedCode = PrintPadded(TrimRightSpaces(code), characteristics->FieldWidth(3));
            const QString search[2] = {paddedKey, paddedCode};
            if (characteristics->FindKeyFields(search, TKeyFields{2, 1, 3}) &&
                characteristics->GetFieldPadded(1) == paddedKey && characteristics->GetFieldPadded(3) == paddedCode) {
                value = characteristics->GetFieldText(4).trimmed();
            }
        }
        values.Put(i + 1, value);
    }

    // The layout reads the line's first party; a line without parties gets
    // a blank record that is let go again after the line.
    bool prepared = false;
    if (parties != nullptr) {
        parties->SetIndexNr(1);
        const QString paddedKey = PrintPadded(lineKey, parties->FieldWidth(1));
        const QString search[1] = {paddedKey};
        if (!parties->FindKeyFields(search, TKeyFields{1, 1}) || parties->GetFieldPadded(1) != paddedKey) {
            try {
                parties->FindOrPrepareRecordFields(search, TKeyFields{1, 1});
                // A record that does carry the line's key is a real one and must not be cancelled,
                // so only a record with another key counts as prepared.
                prepared = parties->GetFieldPadded(1) != paddedKey;
            } catch (const std::exception &) {
                // No free record to be had: the line prints without parties.
            }
        }
    }
    try {
        printer.PrintDetail(2);
    } catch (...) {
        // The blank record is released before the exception travels on to DoeAfdruk, which logs
        // it.
        if (prepared) {
            parties->Cancel();
        }
        throw;
    }
    if (prepared) {
        parties->Cancel();
    }

    // Remark and instructions share program value 11, so each text is put directly before its own
    // section 6 is printed.
    const QString remark = lines->GetFieldText(kLineRemark);
    if (!IsBlank(remark)) {
        values.Put(11, TrimRightSpaces(remark));
        printer.PrintDetail(6);
    }
    for (int field : {kLineInnerInstruction, kLineOuterInstruction}) {
        const QString code = lines->GetFieldText(field);
        if (IsBlank(code)) {
            continue;
        }
        // With a choice text of "op karren" the line reads "    BELADINGSINSTRUCTIE: OP KARREN".
        values.Put(11, u"    BELADINGSINSTRUCTIE: "_s +
                           GetChoiceText(choices, u"BELSOORT"_s, code.trimmed()).trimmed().toUpper());
        printer.PrintDetail(6);
    }
}

bool StartReceivedOrderPrint(QWidget *owner, const QString &company, const QString &orderId, const QString &buyerGln,
                             int mode)
{
    bool ok = false;
    auto selection = std::make_unique<TRcSlTb>(nullptr, ok, TableIdFEORD);
    if (!ok) {
        return false;
    }
    // Padded to the widths of the selection's own key fields; DoeAfdruk pads them again to those
    // of FEORD.
    const QString key[3]
        = { PrintPadded(company, selection->FieldWidth(1)), PrintPadded(orderId, selection->FieldWidth(2)),
              PrintPadded(TrimRightSpaces(buyerGln), selection->FieldWidth(3)) };
    // The selection is new and empty, so toggling the key adds it.
    selection->ToggleSelection(key);
    QStringList answers;
    // Positions 0 to 130, which makes 131 empty answers.
    for (int i = 0; i <= 130; ++i) {
        answers << QString();
    }
    auto *window = new TAlgChldVen(owner);
    // Start can lead to the window being closed and deleted. The guard is then null, and the
    // caller gets false instead of true for a window that is gone.
    QPointer<TAlgChldVen> guard(window);
    auto *job = new TOrderBonDruk(window, owner, -1, owner != nullptr ? owner->windowTitle() : QString(), answers,
                                  mode, std::move(selection));
    // The window has to know its job before Start runs.
    window->Werker = job;
    return job->Start() && !guard.isNull();
}
