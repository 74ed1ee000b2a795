/*
 * Prints lists of order lines through a form layout and records which lines reached paper. Lines
 * are either chosen first and then looked up again one by one for PrintPickLine, or gathered into
 * a sorted map of groups and printed as sums. The methods share table cursors: the orders table
 * must stand on the order before its lines are printed, and look-ups can move the other tables.
 * Printed lines collect in m_listed, which MarkListedLines writes back at the end of the run. The
 * last part opens the order list from a job hook, in a window of its own.
 */
#include "orders/ui/picking_list_documents.h"

// Program values: PV1 and PV2 the first and last date ("d mmmm yyyy"), PV3
// the time of printing (per order for the order list), PV18 the order code
// (company in 3 and order number in 6, both padded with "0"). Per line: PV4
// day name of the auction date, PV5 product (description, short code or
// number), PV6 packaging, PV7 the cart type's KEUZE field 4, PV8 buyer name,
// PV9 order number, PV10 and PV13 delivery location code and description,
// PV11 and PV12 the remarks, PV14 and PV15 the mixed-lot heading, PV16 and
// PV17 the quantity. Totals lines: PV4 day name of the delivery date, PV5
// description, PV6 packaging (mode 3), PV16 packages, PV18 pieces per
// package (mode 3) or 0. Sections: 2 a line, 6 the mixed-lot heading, 7 a
// totals line, 5 the closing.

#include "core/general/date_functions.h"
#include "core/message_windows.h"
#include "core/tables/temp_tables.h"
#include "orders/order_lines_actions.h"
#include "orders/ui/document_lookups.h"
#include "windows/ui/child_window.h"
#include "core/general/text_functions.h"
#include "core/message_logger.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_registry.h"
#include "core/trade_rules.h"
#include "masters/delivery_locations.h"
#include "orders/order.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSet>
#include <QTime>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

namespace of = order_fields;
namespace lf = order_line_fields;
using picking_lists::TPickLine;

// Output kinds up to this one end in a preview window.
constexpr int kScreenKind = 1;

using order_documents::Position;
using order_documents::PositionOnProduct;

// Leaves the orders table on the key index and, when found, on the order, whose fields the callers
// then read. It must not be called inside a walk over another index of that table, which would
// lose its order.
bool FindOrder(TDbfTb *orders, const QString &company, const QString &number)
{
    orders->SetIndexNr(order_indexes::kKey);
    const QString key[2] = {company, number};
    return orders->FindKeyFields(key, TKeyFields{2, of::kCompany, of::kOrderNumber});
}

// The selected orders in key order.
QList<QStringList> SelectedOrders(TDbfTb *selection)
{
    // The keys are copied out before any printing, so the later loops do not depend on where the
    // selection's cursor stands. Without a selection the list is empty; a row is skipped only when
    // company and number are both blank.
    QList<QStringList> orders;
    if (selection == nullptr) {
        return orders;
    }
    selection->SetIndexNr(1);
    for (selection->First(); !selection->Eof(); selection->Next()) {
        const QString company = selection->GetFieldPadded(1);
        const QString number = selection->GetFieldPadded(2);
        if (!IsBlank(company) || !IsBlank(number)) {
            orders << QStringList{company, number};
        }
    }
    return orders;
}

// Identifies a line by its order and line number alone; the count of new pieces takes no part.
QString LineKey(const TPickLine &line) { return line.orderKey + line.lineNumber; }

} // namespace

// ---- TRaaplAlgemeenDruk ----

TRaaplAlgemeenDruk::TRaaplAlgemeenDruk(TAlgChldVen *owner, QWidget *maker, int top, const QString &title,
                                       const QStringList &answers, int mode, std::unique_ptr<TDbfTb> selection,
                                       TDoneCallback done, const QString &printerCode)
    : TDrukAlgemeenMetSelectie(owner, maker, top, title, answers, 0, std::move(selection), std::move(done),
                               printerCode),
      m_mode(mode)
{
}

// The printing methods fetch their tables by these ids, so a table used in a new look-up has to be
// added here as well.
void TRaaplAlgemeenDruk::DeclareTables()
{
    SetTables({{TableIdRELATIE, 0},
               {TableIdFUST, 0},
               {TableIdPROD, 0},
               {TableIdORDER, 0},
               {TableIdORDREG, 0},
               {TableIdAFLOC, 0},
               {TableIdMEDE, 0},
               {TableIdRLCONT, 0},
               {TableIdKEUZE, 0}});
}

void TRaaplAlgemeenDruk::StartPrint(int outputKind)
{
    TDrukAlgemeenMetSelectie::StartPrint(outputKind);
    // Assigned after the base class has started the run, so that this code replaces whatever was
    // set there. The call is virtual: mode 3 of TRaaplDruk gets its own layout this way.
    m_layoutCode = GetLayoutCode();
    // Lines left from an earlier run must not be marked again by this one.
    m_listed.clear();
}

// A missing answer reads as empty text, so anything but "N" means the full list.
bool TRaaplAlgemeenDruk::OnlyNew() const { return Answers().value(86).trimmed().toUpper() == QLatin1String("N"); }

bool TRaaplAlgemeenDruk::OpenLayout(int outputKind)
{
    // The layout is opened only after the output file has been prepared; a failure of either gives
    // false and the caller stops.
    return PrepareOutputFile(outputKind) &&
           FormPrinter()->OpenLayoutWhenFree(FormCode(), LayoutCode(), AbortFlag(), &Tables(), outputKind);
}

// Reads its keys from the current order, so the orders table must be positioned first. The
// location and the contact are found under the buyer, not by their own code alone.
void TRaaplAlgemeenDruk::PositionOrderTables()
{
    TDbfTb *orders = Tables().GetTable(TableIdORDER);
    const QString buyer = orders->GetFieldPadded(of::kBuyer);
    Position(Tables().GetTable(TableIdAFLOC), {buyer, orders->GetFieldPadded(of::kDeliveryLocation)});
    Position(Tables().GetTable(TableIdRELATIE), {buyer});
    Position(Tables().GetTable(TableIdMEDE), {orders->GetFieldPadded(of::kEmployee)});
    Position(Tables().GetTable(TableIdRLCONT), {buyer, orders->GetFieldPadded(of::kContact)});
}

// Expects the orders table on the line's order and the lines table on the line itself. Fills the
// program values, prints the sections and, for a run on paper, remembers the line.
void TRaaplAlgemeenDruk::PrintPickLine(const TPickLine &line, bool useDescription)
{
    TLayoDrkr &printer = *FormPrinter();
    TPrgWrds &values = printer.ProgramValues();
    TDbfTb *orders = Tables().GetTable(TableIdORDER);
    TDbfTb *lines = Tables().GetTable(TableIdORDREG);
    TDbfTb *products = Tables().GetTable(TableIdPROD);
    TDbfTb *packagings = Tables().GetTable(TableIdFUST);
    TDbfTb *relations = Tables().GetTable(TableIdRELATIE);
    TDbfTb *locations = Tables().GetTable(TableIdAFLOC);
    const QString buyer = orders->GetFieldPadded(of::kBuyer);
    const QString location = orders->GetFieldPadded(of::kDeliveryLocation);
    // Each line with composition "M" gets its own heading, printed before the line's values are
    // filled in. The location is positioned first so that the heading's layout can read it.
    if (lines->GetFieldText(lf::kComposition).trimmed().toUpper() == QLatin1String("M")) {
        values.Put(14, u"-- MIX PARTIJ  -------------"_s);
        values.Put(15, QString());
        Position(locations, {buyer, location});
        printer.PrintDetail(6);
    }
    values.Put(4, DayNameText(orders->GetFieldText(of::kAuctionDate)));
    QString product;
    // With useDescription the text is field 3; otherwise it is field 31, or field 1 when that is
    // blank. A product that is not found leaves the text empty.
    if (PositionOnProduct(products, lines->GetFieldPadded(lf::kProduct))) {
        if (useDescription) {
            product = products->GetFieldText(3).trimmed();
        } else {
            product = products->GetFieldText(31).trimmed();
            if (product.isEmpty()) {
                product = products->GetFieldText(1).trimmed();
            }
        }
    }
    values.Put(5, product);
    // A packaging that is not found puts an empty text, so that the name from the line before does
    // not stay in the value.
    values.Put(6, Position(packagings, {lines->GetFieldPadded(lf::kPackaging)}) ? packagings->GetFieldText(1).trimmed()
                                                                                 : QString());
    values.Put(7, GetChoiceField4(Tables().GetTable(TableIdKEUZE), u"KARTYPE "_s, orders->GetFieldPadded(of::kCartType)));
    values.Put(8, Position(relations, {buyer}) ? relations->GetFieldText(3).trimmed() : QString());
    values.Put(9, orders->GetFieldText(of::kOrderNumber).trimmed());
    values.Put(10, GetDeliveryLocationCode(locations, buyer, location));
    values.Put(13, GetDeliveryLocationDescription(locations, buyer, location));
    values.Put(11, lines->GetFieldText(lf::kRemark1));
    values.Put(12, lines->GetFieldText(lf::kRemark2));
    // Only the list of new pieces fills this value below; for a full list it has to be empty.
    values.Put(17, QString());
    // The new pieces come from the moment the line was chosen, while packages and units per
    // package are read from the table now.
    const picking_lists::TPickQuantity quantity
        = picking_lists::PickQuantity(lines->GetFieldNumber(lf::kPackages), line.newPieces,
                                      lines->GetFieldNumber(lf::kUnitsPerPackage), OnlyNew());
    values.Put(16, quantity.packages);
    if (OnlyNew()) {
        values.Put(17, quantity.loosePieces);
    }
    // The two location look-ups above work on this same table, so it is put back on the order's
    // location before the layout reads it.
    Position(locations, {buyer, location});
    // The look-ups above may have moved the lines table: the layout's
    // ORDREG fields read the listed line.
    picking_lists::FindPickLine(*lines, line);
    printer.PrintDetail(2);
    // Noted after the section was printed: if printing throws, this line is not counted as listed.
    if (OutputKind() == kPrinterKind) {
        NoteListed(line);
    }
}

// A line met again, as in a second pass, is dropped and the first entry keeps its count of new
// pieces. Otherwise the same line would be handed over for marking twice.
void TRaaplAlgemeenDruk::NoteListed(const TPickLine &line)
{
    for (const TPickLine &listed : m_listed) {
        if (LineKey(listed) == LineKey(line)) {
            return;
        }
    }
    m_listed.push_back(line);
}

// Does nothing when no line was noted, which is the case for screen and PDF runs and for the
// totals modes. Lines that could not be marked are reported as a number and not kept for another
// try.
void TRaaplAlgemeenDruk::MarkListedLines()
{
    if (m_listed.empty()) {
        return;
    }
    const int missed = picking_lists::MarkLinesListed(*Tables().GetTable(TableIdORDREG), m_listed);
    if (missed > 0 && TheMessageLogger) {
        TheMessageLogger->AddMessage(u"Raaplijst: bij %1 regel(s) kon niet worden vastgelegd dat zij op een "
                                       "raaplijst staan; zij komen op de volgende lijst opnieuw."_s
                                         .arg(missed),
                                     QStringList(), true, 0);
    }
    // Emptied so that a second call in the same run does not mark these lines again.
    m_listed.clear();
}

// ---- TRaaplDruk ----

QString TRaaplDruk::GetLayoutCode() const { return m_mode == 3 ? u"PFI"_s : u"ALG"_s; }

void TRaaplDruk::DoeAfdruk(int outputKind)
{
    // The loops below call processEvents, so the user can ask for another print while this one is
    // busy; such a call is ignored.
    if (State() == Printing) {
        return;
    }
    StartPrint(outputKind);
    m_sortTable.clear();
    // Output kinds count from 1 and the texts from 0: kind 2 takes entry 1. A kind without a text
    // gives an empty one.
    ShowText(ProgressTexts().value(outputKind - 1) + DocumentName());
    try {
        // No document has been started yet, so the run is flagged as aborted and finished here
        // without touching the printer any further.
        if (!OpenLayout(outputKind)) {
            SetAbortRequested(true);
            FinishPrint();
            return;
        }
        TLayoDrkr &printer = *FormPrinter();
        TDbfTb *orders = Tables().GetTable(TableIdORDER);
        TDbfTb *lines = Tables().GetTable(TableIdORDREG);
        const QString first = Answers().value(12);
        const QString last = Answers().value(13);
        printer.ProgramValues().Put(1, LongDateText(first));
        printer.ProgramValues().Put(2, LongDateText(last));
        printer.ProgramValues().Put(3, QTime::currentTime().toString(u"hh:mm"_s));
        printer.BeginDocument();
        // Mode 3 goes by the selected orders, the other modes by the delivery dates. Modes 2 and 3
        // print nothing yet: their lines only go into the sort table, because a group's sum is
        // known only after the last order.
        if (m_mode == 3) {
            for (const QStringList &key : SelectedOrders(m_selection.get())) {
                if (AbortRequested()) {
                    break;
                }
                QCoreApplication::processEvents();
                if (!FindOrder(orders, key[0], key[1])) {
                    continue;
                }
                const QString orderKey = OrderKey(key[0], key[1]);
                TIndexScope scope(*lines, order_line_indexes::kKey);
                // The key index keeps an order's lines together, so the walk ends at the first
                // line with another order key. An order without lines adds nothing.
                lines->GoToFirstWithLeadingKey(orderKey);
                for (; !lines->Eof() && lines->GetFieldPadded(lf::kOrderKey) == orderKey; lines->Next()) {
                    AddLineToSortTable(3);
                }
            }
        } else {
            const QString company = PadLeft(CurrentCompanyNumber.trimmed(), of::kCompanyWidth, QLatin1Char(' '));
            const QString firstYmd = DateTextToYmd(first);
            const QString lastYmd = DateTextToYmd(last);
            // The walk follows this index, so it can stop at the first order of another company or
            // past the last date. Nothing in the loop may switch the orders table to another
            // index; the totals, which do so through FindOrder, wait until it is over.
            orders->SetIndexNr(order_indexes::kByDeliveryDate);
            orders->GoToFirstWithLeadingKey(company + firstYmd);
            for (; !orders->Eof() && !AbortRequested(); orders->Next()) {
                QCoreApplication::processEvents();
                if (orders->GetFieldPadded(of::kCompany) != company ||
                    orders->GetFieldPadded(of::kDeliveryDateYmd) > lastYmd) {
                    break;
                }
                const QString orderKey
                    = OrderKey(orders->GetFieldPadded(of::kCompany), orders->GetFieldPadded(of::kOrderNumber));
                // Mode 1 prints at once, while the orders table stands on the order. The lines are
                // chosen as a list and each is looked up again, since printing may move the lines
                // table; a line no longer found is passed over.
                if (m_mode == 1) {
                    PositionOrderTables();
                    for (const TPickLine &line : picking_lists::ChoosePickLines(*lines, orderKey, OnlyNew())) {
                        if (AbortRequested()) {
                            break;
                        }
                        if (picking_lists::FindPickLine(*lines, line)) {
                            PrintPickLine(line, false);
                        }
                    }
                } else {
                    TIndexScope scope(*lines, order_line_indexes::kKey);
                    lines->GoToFirstWithLeadingKey(orderKey);
                    for (; !lines->Eof() && lines->GetFieldPadded(lf::kOrderKey) == orderKey; lines->Next()) {
                        AddLineToSortTable(2);
                    }
                }
            }
        }
        // After an abort the groups may be incomplete, so no totals are printed.
        if (m_mode != 1 && !AbortRequested()) {
            PrintTotals(m_mode);
        }
        printer.FinishDocument(5, true, AbortRequested());
        printer.EndDocument();
        if (outputKind <= kScreenKind) {
            bool failed = false;
            ShowPreview(-1, -1, failed);
        }
        // Runs after an abort too: lines that were already printed on paper count as listed.
        MarkListedLines();
    } catch (const std::exception &error) {
        if (TheMessageLogger) {
            TheMessageLogger->AddMessage(u"Raaplijst: "_s + QString::fromLocal8Bit(error.what()), QStringList(), true,
                                         0);
        }
        // An error halfway does not undo what is on paper, so the lines noted so far are marked
        // here as well.
        MarkListedLines();
        SetAbortRequested(true);
    }
    m_sortTable.clear();
    FinishPrint();
}

// Takes the current line into its group; lines whose delivery field is not "L" stay out of the
// totals.
void TRaaplDruk::AddLineToSortTable(int mode)
{
    TDbfTb *orders = Tables().GetTable(TableIdORDER);
    TDbfTb *lines = Tables().GetTable(TableIdORDREG);
    if (lines->GetFieldText(lf::kDelivery).trimmed().toUpper() != QLatin1String("L")) {
        return;
    }
    // The key decides both what is added up and the printing order, as the map is sorted by it.
    // Fields are joined at their padded width, because bare texts could run together: "ROOS1" with
    // "2" would equal "ROOS" with "12". Upper case lets descriptions that differ only in case
    // share a group.
    QString group;
    if (mode == 2) {
        group = orders->GetFieldPadded(of::kDeliveryDateYmd) + orders->GetFieldPadded(of::kDeliveryTime) +
                lines->GetFieldPadded(lf::kDescription).toUpper();
    } else {
        group = lines->GetFieldPadded(lf::kDescription).toUpper() + lines->GetFieldPadded(lf::kPackaging) +
                lines->GetFieldPadded(lf::kUnitsPerPackage);
    }
    m_sortTable[group].push_back({orders->GetFieldPadded(of::kCompany), orders->GetFieldPadded(of::kOrderNumber),
                                  lines->GetFieldPadded(lf::kLineNumber)});
}

// Reads every line of a group again and adds up its packages. With 4, 6 and 10 packages, and the
// second line no longer found, the total is 14. A group of which no line is found prints nothing.
void TRaaplDruk::PrintTotals(int mode)
{
    TDbfTb *orders = Tables().GetTable(TableIdORDER);
    TDbfTb *lines = Tables().GetTable(TableIdORDREG);
    for (const auto &[group, refs] : m_sortTable) {
        if (AbortRequested()) {
            break;
        }
        QCoreApplication::processEvents();
        double packages = 0;
        bool found = false;
        QString description;
        QString packaging;
        double perPackage = 0;
        for (const TSortRef &ref : refs) {
            if (!FindOrder(orders, ref.company, ref.orderNumber)) {
                continue;
            }
            // The tables stay on the last order found, which is what the totals line's layout then
            // reads.
            if (mode == 2) {
                PositionOrderTables();
            }
            // The count of new pieces is 0 because totals use the packages in the table, not the
            // pieces.
            const TPickLine line{OrderKey(ref.company, ref.orderNumber), ref.lineNumber, 0};
            if (!picking_lists::FindPickLine(*lines, line)) {
                continue;
            }
            found = true;
            packages += lines->GetFieldNumber(lf::kPackages);
            description = lines->GetFieldText(lf::kDescription).trimmed();
            packaging = lines->GetFieldText(lf::kPackaging).trimmed();
            perPackage = lines->GetFieldNumber(lf::kUnitsPerPackage);
        }
        if (found) {
            // In mode 2 a group has one delivery date, so it does not matter which of its orders
            // gives the day name.
            FormPrinter()->ProgramValues().Put(4, DayNameText(orders->GetFieldText(of::kDeliveryDate)));
            // A mode 2 group may mix packagings and package sizes, so these are left empty and 0;
            // in mode 3 they are part of the group.
            PrintTotalLine(description, mode == 3 ? packaging : QString(), mode == 3 ? perPackage : 0, packages);
        }
    }
}

void TRaaplDruk::PrintTotalLine(const QString &description, const QString &packaging, double piecesPerPackage,
                                double packages)
{
    TPrgWrds &values = FormPrinter()->ProgramValues();
    values.Put(5, description);
    values.Put(6, packaging);
    values.Put(16, FormatFixed(packages, 7, 0));
    values.Put(18, FormatFixed(piecesPerPackage, 7, 0));
    FormPrinter()->PrintDetail(7);
}

// ---- TRaaplDrukOrd ----

void TRaaplDrukOrd::DoeAfdruk(int outputKind)
{
    // As in TRaaplDruk, a start that comes in through processEvents during a run is ignored.
    if (State() == Printing) {
        return;
    }
    StartPrint(outputKind);
    ShowText(ProgressTexts().value(outputKind - 1) + DocumentName());
    // Kept because the passes change the form printer's code; it is put back at the end.
    const QString explicitPrinter = PrinterCode();
    try {
        TDbfTb *orders = Tables().GetTable(TableIdORDER);
        TDbfTb *lines = Tables().GetTable(TableIdORDREG);
        // The lines are chosen once: every pass lists the same lines with the
        // same new pieces.
        struct TOrderPick {
            QString company;
            QString number;
            std::vector<TPickLine> lines;
        };
        std::vector<TOrderPick> picks;
        for (const QStringList &key : SelectedOrders(m_selection.get())) {
            if (FindOrder(orders, key[0], key[1])) {
                picks.push_back({key[0], key[1], picking_lists::ChoosePickLines(*lines, OrderKey(key[0], key[1]),
                                                                                OnlyNew())});
            }
        }
        // Two passes need both paper and a printer code that is not blank: kind 2 with code "5"
        // gives 2, kind 2 without a code gives 1, and kind 1 gives 1 whatever the code.
        m_passes = outputKind == kPrinterKind && !explicitPrinter.trimmed().isEmpty() ? 2 : 1;
        for (int pass = 1; pass <= m_passes && !AbortRequested(); ++pass) {
            // The second pass goes to the layout's own printer.
            FormPrinter()->SetExplicitPrinterCode(pass == 1 ? explicitPrinter : QString());
            // The layout is opened anew for each pass, after the printer code was set. If the
            // second opening fails, the lines of the first pass are still marked below.
            if (!OpenLayout(outputKind)) {
                SetAbortRequested(true);
                break;
            }
            TLayoDrkr &printer = *FormPrinter();
            printer.BeginDocument();
            for (const TOrderPick &pick : picks) {
                if (AbortRequested()) {
                    break;
                }
                TurnMill(1);
                QCoreApplication::processEvents();
                // The loop for choosing left the table on another order, so each order is found
                // again in every pass; one that has gone is skipped.
                if (!FindOrder(orders, pick.company, pick.number)) {
                    continue;
                }
                PositionOrderTables();
                printer.ProgramValues().Put(3, QTime::currentTime().toString(u"hh:mm"_s));
                // Both parts are trimmed before padding: company 1 with order 123 gives
                // "001000123".
                printer.ProgramValues().Put(18, pick.company.trimmed().rightJustified(3, QLatin1Char('0')) +
                                                    pick.number.trimmed().rightJustified(6, QLatin1Char('0')));
                for (const TPickLine &line : pick.lines) {
                    if (AbortRequested()) {
                        break;
                    }
                    if (picking_lists::FindPickLine(*lines, line)) {
                        PrintPickLine(line, true);
                    }
                }
                // Every order starts on a new page.
                printer.FinishDocument(5, false, AbortRequested());
            }
            printer.EndDocument();
        }
        if (outputKind <= kScreenKind && !AbortRequested()) {
            bool failed = false;
            ShowPreview(-1, -1, failed);
        }
        // Marking waits until the passes are over. A line printed in both was noted once and so is
        // marked once.
        MarkListedLines();
    } catch (const std::exception &error) {
        if (TheMessageLogger) {
            TheMessageLogger->AddMessage(u"Raaplijst: "_s + QString::fromLocal8Bit(error.what()), QStringList(), true,
                                         0);
        }
        MarkListedLines();
        SetAbortRequested(true);
    }
    // Stands after the try block so that the printer code is also restored when a pass has thrown.
    FormPrinter()->SetExplicitPrinterCode(explicitPrinter);
    FinishPrint();
}

// ---- the pick list of the order lines window ----

namespace {

// The pointer becomes null by itself when the window is destroyed, so a finished job does not
// block the next one. It is returned by reference because the caller stores the new window through
// it.
QPointer<TAlgChldVen> &OrderPickListWindow()
{
    static QPointer<TAlgChldVen> window;
    return window;
}

// Returns false when the question is left without a choice, the selection cannot be made or the
// window is gone after the start; true when a list was started or a running one was brought
// forward.
bool PrintOrderPickList(QObject *owner, const order_lines::TLinesJob &job)
{
    const int choice = ShowChoiceWindow(owner, 1, QString(),
                                        QStringLiteral("Wat is uw keuze?"), QStringLiteral("Nieuw"),
                                        QStringLiteral("Alles"), 0,
                                        {QStringLiteral("U kunt een volledige lijst afdrukken of alleen de nieuwe regels.")});
    if (choice != kChoiceFirst && choice != kChoiceSecond) {
        return false;
    }
    if (TAlgChldVen *running = OrderPickListWindow(); running != nullptr && !running->IsClosing()) {
        running->raise();
        running->activateWindow();
        return true;
    }
    bool ok = false;
    auto selection = std::make_unique<TRcSlTb>(owner, ok, TableIdORDER);
    if (!ok) {
        return false;
    }
    // The key must have the width of the table's fields. In a width of 6, number "123" becomes
    // three spaces and "123"; the last argument cuts text that is too long.
    const QString key[2] = {job.company.leftJustified(order_fields::kCompanyWidth, QLatin1Char(' '), true),
                            job.orderNumber.trimmed().rightJustified(order_fields::kOrderNumberWidth, QLatin1Char(' '), true)};
    selection->ToggleSelection(key);
    QStringList answers;
    // Answers are read by fixed position, so the list gets entries 0 to 130; setting number 86 on
    // a shorter list would be out of range.
    for (int i = 0; i <= 130; ++i) {
        answers << QString();
    }
    answers[86] = choice == kChoiceSecond ? QStringLiteral("A") : QStringLiteral("N");
    const QString printer = job.selection.trimmed().isEmpty() ? QStringLiteral("0") : job.selection.trimmed();
    QWidget *opener = qobject_cast<QWidget *>(owner);
    // The job window goes under the main window behind the order lines window when there is one,
    // otherwise under the opener itself.
    QWidget *main = opener;
    if (auto *child = qobject_cast<TAlgChldVen *>(owner); child != nullptr && child->OwnerWindow() != nullptr) {
        main = child->OwnerWindow();
    }
    auto *window = new TAlgChldVen(main);
    // The window may be closed and deleted during the start; the guard then turns null, where the
    // plain pointer would dangle.
    QPointer<TAlgChldVen> guard(window);
    auto *list = new TRaaplDrukOrd(window, opener, -1, job.caption, answers, 1, std::move(selection), {}, printer);
    window->Werker = list;
    // Stored before the start, so that a request arriving meanwhile finds this window instead of
    // opening a second one.
    OrderPickListWindow() = window;
    list->Start();
    return !guard.isNull();
}

} // namespace

void InstallOrderPickListJob()
{
    // The earlier hook has to be copied before the new one takes its place, and is captured by
    // value; calling through the hook itself would make the function call itself without end.
    // Without an earlier hook, other kinds of job give false.
    order_lines::TLinesJobHook previous = order_lines::DeliveryNoteJobHook();
    order_lines::DeliveryNoteJobHook() = [previous](QObject *owner, const order_lines::TLinesJob &job) {
        if (job.kind == order_lines::TLinesJobKind::PickList) {
            return PrintOrderPickList(owner, job);
        }
        return previous ? previous(owner, job) : false;
    };
}
