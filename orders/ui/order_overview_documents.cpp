/*
 * Builds three printouts by walking dBase-style tables and handing numbered sections to one layout
 * printer. The three DoeAfdruk methods share a frame: refuse while printing, StartPrint, open the
 * layout, fill the document, show a preview for screen output, FinishPrint. A section takes its
 * data from the current records of the opened tables and from numbered program values, so the code
 * positions tables and puts values before it prints. The two overviews walk orders by delivery
 * date and then the lines of the order; the docket reprint replays a stored script instead. A
 * std::exception is logged and turned into an abort request.
 */
#include "orders/ui/order_overview_documents.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_registry.h"
#include "core/trade_rules.h"
#include "masters/auctions.h"
#include "masters/company.h"
#include "masters/relation.h"
#include "orders/delivery_dockets.h"
#include "orders/order.h"
#include "orders/order_line_sorts.h"
#include "orders/order_neighbours.h"
#include "products/product.h"
#include "products/vbn_products.h"
#include "orders/ui/document_lookups.h"
#include "printing/engine/layout_printer.h"

#include <QCoreApplication>

#include <array>
#include <cmath>
#include <exception>
#include <vector>

using namespace Qt::StringLiterals;

namespace of = order_fields;
namespace lf = order_line_fields;

namespace {

using order_documents::Position;

// Fields read with GetFieldPadded can consist of spaces alone, so a plain isEmpty() would take an
// unfilled field for a filled one.
bool Blank(const QString &text) { return text.trimmed().isEmpty(); }

} // namespace

// ---- TDrukOrdOvz ----

void TDrukOrdOvz::DeclareTables()
{
    // The print code takes its tables from Tables() by these ids, so a table newly used in
    // DoeAfdruk or PrintOrder has to be added here too.
    SetTables({ { TableIdORDER, 0 }, { TableIdORDREG, 0 }, { TableIdBEDRF, 0 }, { TableIdRELATIE, 0 },
        { TableIdRLCONT, 0 }, { TableIdAFLOC, 0 } });
}

// Walks the orders of the current company from the first to the last delivery date and leaves the
// sections of an order to PrintOrder. That method reads the order from the record on which this
// loop stands, so the ORDER table must not move between the two.
void TDrukOrdOvz::DoeAfdruk(int outputKind)
{
    if (State() == Printing) {
        return;
    }
    StartPrint(outputKind);
    // Output kinds count from 1 and the list from 0: kind 2 takes the text at index 1. A kind
    // outside the list gives an empty text through value().
    ShowText(ProgressTexts().value(outputKind - 1) + u" "_s + DocumentName());
    try {
        // The layout is opened only when the output file could be prepared. If either step fails
        // the job counts as aborted and no document is begun.
        if (!PrepareOutputFile(outputKind)
            || !FormPrinter()->OpenLayoutWhenFree(FormCode(), LayoutCode(), AbortFlag(), &Tables(), outputKind)) {
            SetAbortRequested(true);
        } else {
            TLayoDrkr &printer = *FormPrinter();
            printer.BeginDocument();
            printer.ProgramValues().Put(1, Answers().value(12));
            printer.ProgramValues().Put(2, Answers().value(13));
            Position(Tables().GetTable(TableIdBEDRF), { CurrentCompanyNumber });
            const QString from = DateTextToYmd(Answers().value(12));
            const QString to = DateTextToYmd(Answers().value(13));
            TDbfTb *orders = Tables().GetTable(TableIdORDER);
            const QString company = CurrentCompanyNumber;
            orders->SetIndexNr(order_indexes::kByDeliveryDate);
            const QString key[2] = { company, from };
            // The result of the search is not tested. The loop checks company and both dates
            // itself, so it does not depend on an exact hit for the first date.
            orders->FindKeyFields(key, TKeyFields { 2, of::kCompany, of::kDeliveryDateYmd });
            for (; !orders->Eof() && !AbortRequested(); orders->Next()) {
                // The index runs by company and then date, so the first record past either bound
                // ends the walk. The dates are compared as text, which gives calendar order only
                // while both sides have the same fixed-width year-month-day form.
                if (orders->GetFieldPadded(of::kCompany) != company
                    || orders->GetFieldPadded(of::kDeliveryDateYmd) > to) {
                    break;
                }
                TurnMill(1);
                QCoreApplication::processEvents();
                // These orders are skipped with continue, not break, because later records in the
                // index can still qualify.
                if (orders->GetFieldPadded(of::kDeliveryDateYmd) < from
                    || orders->GetFieldPadded(of::kPaymentStatus).trimmed() == QLatin1String("B")) {
                    continue;
                }
                // The key joins the padded company and order number. Trimming either part would
                // stop it from matching the order key stored in the lines.
                PrintOrder(orders->GetFieldPadded(of::kCompany) + orders->GetFieldPadded(of::kOrderNumber));
            }
            // Closing the document also happens after an abort, and the abort state is passed
            // along.
            printer.FinishDocument(5, true, AbortRequested());
            printer.EndDocument();
            if (outputKind <= 1 && !AbortRequested()) {
                bool failed = false;
                ShowPreview(-1, -1, failed);
            }
        }
    } catch (const std::exception &error) {
        LogOrderMessage(u"Overzicht Orders: "_s + QString::fromLocal8Bit(error.what()));
        SetAbortRequested(true);
    }
    // Reached after a complete print, a failed opening and a caught exception alike, so that
    // StartPrint gets its counterpart.
    FinishPrint();
}

// Positions the contact, delivery location and buyer first, then prints the lines that qualify.
// The heading waits for the first such line, so an order whose lines are all skipped leaves
// nothing on paper.
bool TDrukOrdOvz::PrintOrder(const QString &orderKey)
{
    TLayoDrkr &printer = *FormPrinter();
    TDbfTb *orders = Tables().GetTable(TableIdORDER);
    TDbfTb *lines = Tables().GetTable(TableIdORDREG);
    TDbfTb *relations = Tables().GetTable(TableIdRELATIE);
    TDbfTb *contacts = Tables().GetTable(TableIdRLCONT);
    const QString buyer = orders->GetFieldPadded(of::kBuyer);
    const bool contactFound = Position(contacts, { buyer, orders->GetFieldPadded(of::kContact) });
    // An empty text is put when the contact is not found; otherwise the name from the previous
    // order would stay in value 3.
    printer.ProgramValues().Put(3, contactFound ? contacts->GetFieldText(3).trimmed() : QString());
    const QString transporter = orders->GetFieldPadded(of::kTransporter1);
    // The relation key is right-justified in its field, so the trimmed number is padded again to
    // that width: with a width of 6, "123" becomes three spaces and "123".
    printer.ProgramValues().Put(
        4, Blank(transporter) || relations == nullptr
            ? QString()
            : GetRelationSearchCode(relations, transporter.trimmed().rightJustified(relations->FieldSize(1)))
                  .trimmed());
    Position(Tables().GetTable(TableIdAFLOC), { buyer, orders->GetFieldPadded(of::kDeliveryLocation) });
    // Comes after the transporter's search code, because that lookup is given the same table and
    // the sections must find the buyer as the current relation.
    Position(relations, { buyer });

    lines->SetIndexNr(order_line_indexes::kKey);
    const QString key[1] = { orderKey };
    lines->FindKeyFields(key, TKeyFields { 1, lf::kOrderKey });
    bool printed = false;
    // The lines of one order lie together in this index, so the first different key ends the
    // order.
    for (; !lines->Eof() && lines->GetFieldPadded(lf::kOrderKey) == orderKey && !AbortRequested(); lines->Next()) {
        const QString paid = lines->GetFieldPadded(lf::kPaymentStatus).trimmed();
        if (paid == QLatin1String("B") || paid == QLatin1String("G")
            || lines->GetFieldPadded(lf::kKind).trimmed() == QLatin1String("D")) {
            continue;
        }
        // Section 2 opens the order once. Section 7 follows only with a reference, and section 6
        // when at least one of invoice number, payment date and payment remark is filled.
        if (!printed) {
            printer.PrintDetail(2);
            if (!Blank(orders->GetFieldPadded(of::kReference))) {
                printer.PrintDetail(7);
            }
            if (!Blank(orders->GetFieldPadded(of::kInvoiceNumber)) || !Blank(orders->GetFieldPadded(of::kPaymentDate))
                || !Blank(orders->GetFieldPadded(of::kPaymentRemark))) {
                printer.PrintDetail(6);
            }
            printed = true;
        }
        printer.PrintDetail(8);
    }
    return printed;
}

// ---- TAvbrfOverzDruk ----

namespace {

// Trims first, then strips zeros one at a time: "0050" becomes "50". A value of zeros alone
// becomes empty, so it prints as nothing.
QString WithoutLeadingZeros(const QString &text)
{
    QString value = text.trimmed();
    while (value.startsWith(QLatin1Char('0'))) {
        value.remove(0, 1);
    }
    return value;
}

// Removes spaces at the left only; trailing spaces and other white space stay.
QString WithoutLeadingSpaces(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' ')) {
        ++i;
    }
    return text.mid(i);
}

} // namespace

void TAvbrfOverzDruk::DeclareTables()
{
    SetTables({ { TableIdBEDRF, 0 }, { TableIdORDER, 0 }, { TableIdORDREG, 0 }, { TableIdORDSORT, 0 },
        { TableIdLOCATIE, 0 }, { TableIdPROD, 0 }, { TableIdRELATIE, 0 }, { TableIdVBNSCD, 0 },
        { TableIdLOCBLOC, 0 } });
}

// Formats first and judges the formatted text, so that the tests apply to what would be printed.
// With width 3, no decimals and limit 1000, 999.6 rounds to 1000 and gives "###", while 0.4 rounds
// to 0 and gives three spaces when blankZero is set.
QString TAvbrfOverzDruk::ColumnValue(const QString &stored, int width, int decimals, double limit, bool blankZero)
{
    const double value = TextToFloat(stored);
    const QString text = FormatFixed(value, width, decimals);
    // The absolute value makes the limit hold for negative amounts as well.
    const double shown = std::abs(TextToFloat(text.trimmed()));
    if (shown >= limit) {
        return QStringLiteral("###");
    }
    if (blankZero && IsZeroValue(shown)) {
        return QString(width, QLatin1Char(' '));
    }
    return text;
}

// Runs through the orders of the date range and, within each order, its lines. Unlike TDrukOrdOvz
// it does not look at payment status, so settled orders appear too; only the optional buyer and
// supplier narrow the list.
void TAvbrfOverzDruk::DoeAfdruk(int outputKind)
{
    if (State() == Printing) {
        return;
    }
    StartPrint(outputKind);
    ShowText(ProgressTexts().value(outputKind - 1) + u" "_s + DocumentName());
    try {
        if (!PrepareOutputFile(outputKind)
            || !FormPrinter()->OpenLayoutWhenFree(FormCode(), LayoutCode(), AbortFlag(), &Tables(), outputKind)) {
            SetAbortRequested(true);
        } else {
            TLayoDrkr &printer = *FormPrinter();
            TDbfTb *orders = Tables().GetTable(TableIdORDER);
            TDbfTb *lines = Tables().GetTable(TableIdORDREG);
            TDbfTb *relations = Tables().GetTable(TableIdRELATIE);
            // Both filters are trimmed and compared with trimmed fields, so padding plays no part.
            // An empty answer switches its filter off.
            const QString buyer = Answers().value(25).trimmed();
            const QString supplier = Answers().value(106).trimmed();
            printer.ProgramValues().Put(1, Answers().value(12));
            printer.ProgramValues().Put(2, Answers().value(13));
            printer.ProgramValues().Put(3,
                supplier.isEmpty() || relations == nullptr
                    ? QString()
                    : GetRelationSearchCode(relations, supplier.rightJustified(relations->FieldSize(1))).trimmed());
            Position(Tables().GetTable(TableIdBEDRF), { CurrentCompanyNumber });
            // Set once for the whole run. The inner loop searches and steps through this index, so
            // whatever PutLineValues calls has to leave the index and position of the line table
            // alone.
            lines->SetIndexNr(order_line_indexes::kKey);
            printer.BeginDocument();
            const QString from = DateTextToYmd(Answers().value(12));
            const QString to = DateTextToYmd(Answers().value(13));
            const QString company = CurrentCompanyNumber;
            orders->SetIndexNr(order_indexes::kByDeliveryDate);
            const QString key[2] = { company, from };
            orders->FindKeyFields(key, TKeyFields { 2, of::kCompany, of::kDeliveryDateYmd });
            for (; !orders->Eof() && !AbortRequested(); orders->Next()) {
                if (orders->GetFieldPadded(of::kCompany) != company
                    || orders->GetFieldPadded(of::kDeliveryDateYmd) > to) {
                    break;
                }
                TurnMill(1);
                QCoreApplication::processEvents();
                // The buyer is tested per order without ending the walk, since the index is
                // ordered by date and one buyer's orders lie scattered through it.
                if (orders->GetFieldPadded(of::kDeliveryDateYmd) < from
                    || (!buyer.isEmpty() && orders->GetFieldPadded(of::kBuyer).trimmed() != buyer)) {
                    continue;
                }
                const QString orderKey = orders->GetFieldPadded(of::kCompany) + orders->GetFieldPadded(of::kOrderNumber);
                const QString lineKey[1] = { orderKey };
                lines->FindKeyFields(lineKey, TKeyFields { 1, lf::kOrderKey });
                for (; !lines->Eof() && lines->GetFieldPadded(lf::kOrderKey) == orderKey && !AbortRequested();
                     lines->Next()) {
                    if (!supplier.isEmpty() && lines->GetFieldPadded(lf::kSupplier).trimmed() != supplier) {
                        continue;
                    }
                    // Must come before PrintDetail, which would otherwise print the values of the
                    // previous line.
                    PutLineValues();
                    printer.PrintDetail(2);
                }
            }
            printer.FinishDocument(5, false, AbortRequested());
            printer.EndDocument();
            if (outputKind <= 1 && !AbortRequested()) {
                bool failed = false;
                ShowPreview(-1, -1, failed);
            }
        }
    } catch (const std::exception &error) {
        LogOrderMessage(u"Aanvoerbrieven overzicht: "_s + QString::fromLocal8Bit(error.what()));
        SetAbortRequested(true);
    }
    FinishPrint();
}

// Reads the current ORDER and ORDREG records and uses the other tables for lookups. The final
// positioning of product and buyer belongs at the end, because lookups above it work on the same
// tables.
void TAvbrfOverzDruk::PutLineValues()
{
    TPrgWrds &values = FormPrinter()->ProgramValues();
    TDbfTb *orders = Tables().GetTable(TableIdORDER);
    TDbfTb *lines = Tables().GetTable(TableIdORDREG);
    TDbfTb *relations = Tables().GetTable(TableIdRELATIE);
    TDbfTb *products = Tables().GetTable(TableIdPROD);
    TDbfTb *centres = Tables().GetTable(TableIdLOCATIE);
    const auto order = [orders](int field) { return orders->GetFieldPadded(field); };
    const auto line = [lines](int field) { return lines->GetFieldPadded(field); };

    QString auction;
    QString location;
    if (centres != nullptr) {
        SplitAuctionKey(*centres, order(of::kAuctionCentre), auction, location);
    } else {
        // Without the auction centre table the key is cut by position, six characters for the
        // auction and one for the location: "000012A" gives "000012" and "A".
        auction = order(of::kAuctionCentre).left(6);
        location = order(of::kAuctionCentre).mid(6, 1);
    }
    values.Put(4, order(of::kAuctionDate).left(5));
    values.Put(5, AuctionLocationCode(auction, location));
    const QString supplier = line(lf::kSupplier);
    values.Put(6, GetRelationGrowerNumber(relations, supplier).trimmed());
    values.Put(7, line(lf::kLetterNumber) + line(lf::kLetterVersion));
    values.Put(8, line(lf::kLetterField));
    values.Put(9, line(lf::kDescription));

    // The sort values at the positions of the product's VBN sort codes.
    const QString product = StoredProductNumber(line(lf::kProduct));
    const QString vbn = product.isEmpty() ? QString() : GetProductVbnCode(products, product);
    std::array<QString, 4> flags;
    std::array<QString, 4> codes;
    // Without a VBN code the four sort codes stay empty, and the call below still receives them.
    if (!IsBlank(vbn)) {
        GetVbnProductSortCodes(Tables().GetTable(TableIdVBNSCD), this, vbn, flags, codes);
    }
    TOrderLineSortValues sorts;
    GetOrderLineSortValues(Tables().GetTable(TableIdORDSORT), line(lf::kOrderKey), line(lf::kLineNumber), sorts, codes);
    // Positions 0 to 3 go to program values 10 to 13, so "020" at position 1 prints as "20" in
    // value 11.
    for (int i = 0; i < 4; ++i) {
        values.Put(10 + i, WithoutLeadingZeros(sorts.values[std::size_t(i)]));
    }
    values.Put(14, sorts.k01);
    values.Put(15, sorts.k02);

    // Each limit is the first number too large for its column: 1000 for three digits, 100000 for
    // five, and 100 for a price with three decimals, where 99.999 fills the six characters.
    // Packages and units per package go blank at zero; the totals, price and amount show it.
    values.Put(16, ColumnValue(line(lf::kPackages), 3, 0, 1000, true));
    values.Put(17, ColumnValue(line(lf::kUnitsPerPackage), 3, 0, 1000, true));
    values.Put(18, ColumnValue(line(lf::kTotalUnits), 5, 0, 100000, false));
    values.Put(19, ColumnValue(line(lf::kUnitPrice), 6, 3, 100, false));
    values.Put(20, ColumnValue(line(lf::kAmount), 6, 2, 10000, false));
    values.Put(21, GetRelationSearchCode(relations, supplier).trimmed());

    values.Put(22, order(of::kConsignorAdmin));
    values.Put(23, order(of::kSalesMethod));
    values.Put(24, order(of::kBuyerSearchCode));
    values.Put(25, order(of::kDistributionCentre));
    values.Put(26, order(of::kBuyer));
    values.Put(27, order(of::kAdminNumber));

    // The number held for the company at this auction goes first; the business location is
    // consulted only when that one is blank.
    QString number = GetCompanySupplierNumber(Tables().GetTable(TableIdBEDRF), CurrentCompanyNumber, auction);
    if (IsBlank(number)) {
        number = LookupBusinessLocation(Tables().GetTable(TableIdLOCBLOC), CurrentCompanyNumber, location, auction,
            order(of::kCompanyLocation));
    }
    values.Put(28, WithoutLeadingSpaces(number));

    values.Put(29, line(lf::kCarts));
    values.Put(30, line(lf::kLayers));
    values.Put(31, line(lf::kPackaging));

    // The layout's own fields read the product and the buyer of the line.
    if (!product.isEmpty()) {
        Position(products, { product });
    }
    // Moves the relation table to the buyer after the supplier lookups for values 6 and 21 have
    // used it.
    Position(relations, { order(of::kBuyer) });
}

// ---- TArchiefAfleverbDruk ----

void TArchiefAfleverbDruk::DeclareTables()
{
    SetTables({ { TableIdORDER, 0 }, { TableIdBEDRF, 0 }, { TableIdRELATIE, 0 }, { TableIdARCBON, 0 } });
}

// Finds one kept docket and replays its script, so the reprint shows what was stored and not the
// order as it stands now. When no docket is found the document is still begun and ended, without
// replayed content.
void TArchiefAfleverbDruk::DoeAfdruk(int outputKind)
{
    if (State() == Printing) {
        return;
    }
    StartPrint(outputKind);
    ShowText(ProgressTexts().value(outputKind - 1) + u" "_s + DocumentName());
    try {
        if (!PrepareOutputFile(outputKind)
            || !FormPrinter()->OpenLayoutWhenFree(FormCode(), LayoutCode(), AbortFlag(), &Tables(), outputKind)) {
            SetAbortRequested(true);
        } else {
            Position(Tables().GetTable(TableIdBEDRF), { CurrentCompanyNumber });
            FormPrinter()->BeginDocument();
            TDbfTb *archive = Tables().GetTable(TableIdARCBON);
            if (archive != nullptr) {
                namespace af = docket_archive_fields;
                archive->SetIndexNr(1);
                // The archive key holds the order number right-justified. Padding does not
                // shorten, so a number longer than the width is searched as typed.
                const QString number = Answers().value(96).trimmed().rightJustified(of::kOrderNumberWidth, QLatin1Char(' '));
                const QString key[3] = { QString::fromUtf8(delivery_dockets::kDocketKind), CurrentCompanyNumber, number };
                // The result does count here: only an exact match on kind, company and order
                // number may be replayed.
                if (archive->FindKeyFields(key, TKeyFields { 3, af::kKind, af::kCompany, af::kOrderNumber })) {
                    order_documents::ReplayKeptScript(*FormPrinter(), archive->GetFieldText(af::kScript), AbortFlag());
                }
            }
            FormPrinter()->EndDocument();
            if (outputKind <= 1) {
                bool failed = false;
                ShowPreview(-1, -1, failed);
            }
        }
    } catch (const std::exception &error) {
        LogOrderMessage(u"Archief-Afleverbon: "_s + QString::fromLocal8Bit(error.what()));
        SetAbortRequested(true);
    }
    FinishPrint();
}
