/*
 * Prints delivery dockets for the selected orders and sends the result to paper, preview, PDF, fax
 * or mail. DoeAfdruk checks the conditions, walks the selection and asks PrintCopy for each copy;
 * PrintCopy lists either carts or order lines and closes with the totals. The order key, the
 * archive data and the totals are members that the outer method sets and the inner ones read. The
 * open tables are shared as well, so the record on which a table stands is part of what the layout
 * prints. Prepare must have run before printing, because it decides whether dockets are split by
 * trip.
 */
#include "orders/ui/delivery_docket_documents.h"

// Program values: PV1 and PV2 fax-driver codes (empty: the fax command takes
// the number), PV3 the cart number (incremental docket), PV4 carts, PV5
// layers, PV6 the third cart figure (ORAOZ), PV7 packages and PV8 pieces
// (the last three blank when zero), PV9 "T.a.v.: " + contact name. Sections:
// 2 a product or delivery line, 6 another line, 7 a cart, 8 a text line of
// the cart printed last, 4 the end of a trip's docket, 5 the end of a docket.

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/settings_file.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_registry.h"
#include "core/tables/temp_tables.h"
#include "masters/relation_contacts.h"
#include "orders/cart_loading.h"
#include "orders/order.h"
#include "orders/ui/document_lookups.h"
#include "orders/ui/order_header_window.h"
#include "core/fax/fax_sender.h"
#include "platform/os/paths.h"
#include "printing/engine/mail_printer.h"
#include "windows/ui/child_window.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QPointer>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

namespace of = order_fields;
namespace lf = order_line_fields;
namespace cf = cart_fields;

using order_documents::Position;
using order_documents::PositionOnProduct;

// A zero becomes blanks of the full width, so 0 in a width of 3 gives three blanks and the text
// keeps its place in the layout.
QString Count(double value, int width)
{
    return SameValue4(value, 0) ? QString(width, QLatin1Char(' ')) : FormatFixed(value, width, 0);
}

// Judges the record on which the line table stands, so the caller must position it first. Case and
// surrounding blanks do not matter: "p " counts as a product line.
bool IsProductOrDeliveryLine(const TDbfTb &lines)
{
    const QString kind = lines.GetFieldText(lf::kKind).trimmed().toUpper();
    return kind == QLatin1String("P") || kind == QLatin1String("L");
}

} // namespace

TAfBonDruk::TAfBonDruk(TAlgChldVen *owner, QWidget *maker, int top, const QString &title, const QStringList &answers,
                       int mode, std::unique_ptr<TDbfTb> selection, TDoneCallback done, const QString &printerCode)
    : TDrukAlgemeenMetSelectie(owner, maker, top, title, answers, 0, std::move(selection), std::move(done),
                               printerCode),
      m_mode(mode)
{
    UseMailFaxMenu();
}

// The methods below fetch these tables by their id. AFLOC, MEDE and KEUZE are merely positioned
// here; the layout receives the whole set when it is opened.
void TAfBonDruk::DeclareTables()
{
    SetTables({{TableIdORDER, 0},
               {TableIdORDREG, 0},
               {TableIdKARBEL, 0},
               {TableIdRELATIE, 0},
               {TableIdRLCONT, 0},
               {TableIdPROD, 0},
               {TableIdBEDRF, 0},
               {TableIdAFLOC, 0},
               {TableIdMEDE, 0},
               {TableIdKEUZE, 0},
               {TableIdARCBON, 0}});
}

void TAfBonDruk::Prepare()
{
    TDrukAlgemeenMetSelectie::Prepare();
    // Mode 10 splits by trip regardless of the answers, mode 1 only when answer 105 is "J", and
    // other modes do not split. An answer list that is too short gives an empty text and therefore
    // no split.
    m_perTrip = m_mode == 10 || (m_mode == 1 && Answers().value(105).trimmed().toUpper() == QLatin1String("J"));
}

std::unique_ptr<TFrmlDrkr> TAfBonDruk::MakeLayoutPrinter() { return std::make_unique<TMtmlDrkr>(Venster.data()); }

QString TAfBonDruk::GetLayoutCode() const { return OutputKind() == kPdfKind ? u"PDF"_s : u"ALG"_s; }

// Relies on m_archive describing the order just printed. DoeAfdruk calls it before the
// MarkScriptPosition that closes the order. Without an archive table the docket is still
// delivered, just not archived.
void TAfBonDruk::ArchiveDeliveryDocket()
{
    TDbfTb *archive = Tables().GetTable(TableIdARCBON);
    if (archive == nullptr) {
        return;
    }
    delivery_dockets::WriteDeliveryDocketArchive(*archive, m_archive, FormPrinter()->GetScriptPages(false));
}

// Runs the whole job for one output kind. Fax makes a separate document per order, while the other
// kinds put the selected orders in one document. Once StartPrint has been called, both the early
// return and the normal end go through FinishPrint, and a new exit must do the same.
void TAfBonDruk::DoeAfdruk(int outputKind)
{
    // The loop below processes window events, so a menu click can arrive here while a run is still
    // busy; that second call is ignored.
    if (State() == Printing) {
        return;
    }
    StartPrint(outputKind);
    ShowText(ProgressTexts().value(outputKind - 1) + DocumentName());
    const bool fax = outputKind == kFaxKind;
    const bool mail = outputKind == kMailKind;
    TDbfTb *company = Tables().GetTable(TableIdBEDRF);
    TDbfTb *relations = Tables().GetTable(TableIdRELATIE);
    TDbfTb *contacts = Tables().GetTable(TableIdRLCONT);
    TDbfTb *orders = Tables().GetTable(TableIdORDER);
    // The carts listed on paper; they are marked after the run.
    std::vector<delivery_dockets::TDocketCart> paperCarts;
    try {
        const QString companyNumber = CurrentCompanyNumber;
        const QString companyKey[1] = {companyNumber};
        bool stop = false;
        // The chain stops at the first obstacle, so the user gets at most one message. The index
        // is selected inside the condition because that may happen only after the null test and
        // must happen before the search.
        if (company == nullptr || (company->SetIndexNr(1), !company->FindKeyFields(companyKey, TKeyFields{1, 1}))) {
            ShowMessageWindow(u"Bedrijf "_s + companyNumber + u" niet aangetroffen. Er wordt niets afgedrukt."_s, 5);
            stop = true;
        } else if (mail && IsBlank(company->GetFieldText(8))) {
            ShowMessageWindow(u"E-mail adres bij bedrijf "_s + companyNumber +
                                  u" onbekend. Vul eerst een e-mail adres in bij dit bedrijf."_s,
                              5);
            stop = true;
        } else if (fax && !TWinFaxSender().IsAvailable()) {
            ShowMessageWindow(FaxNotSetUpText(), 10);
            stop = true;
        } else if (orders == nullptr || m_selection == nullptr) {
            stop = true;
        }
        // When the run is already stopped there may be no company record or even no table, so
        // field 13 is not read and 1 serves as filler.
        const int copies = stop ? 1 : delivery_dockets::DocketCopies(company->GetFieldNumber(13), outputKind == kPrinterKind);
        QImage logo;
        if (!stop) {
            // The logo is optional: without "J" in field 57, without a file name or without the
            // file itself the image stays null, and placeLogo then does nothing.
            if (company->GetFieldText(57).trimmed().toUpper() == QLatin1String("J")) {
                const QString file = company->GetFieldText(40).trimmed();
                const QString path = file.isEmpty() ? QString() : plonix::os::ResolvePath(DataDirectory, file);
                if (!path.isEmpty() && QFileInfo::exists(path)) {
                    logo.load(path);
                }
            }
            // For fax the output file and layout are opened per order inside the loop, since each
            // order goes to its own number.
            if (!fax && (!PrepareOutputFile(outputKind) ||
                         !FormPrinter()->OpenLayoutWhenFree(FormCode(), LayoutCode(), AbortFlag(), &Tables(),
                                                            outputKind))) {
                stop = true;
            }
        }
        // The abort flag is set before FinishPrint, so the run closes as a cancelled one.
        if (stop) {
            SetAbortRequested(true);
            FinishPrint();
            return;
        }
        TLayoDrkr &printer = *FormPrinter();
        const double logoWidth = company->GetFieldNumber(41);
        const double logoHeight = company->GetFieldNumber(42);
        // Called after each BeginDocument, so with fax the picture is set again for every order's
        // document.
        auto placeLogo = [&] {
            if (!logo.isNull()) {
                printer.Pictures().Put(1, QVariant(logo));
                printer.SetPictureFrame(1, 0, 0, logoWidth, logoHeight);
            }
        };
        printer.KeepScriptCopy();
        if (!fax) {
            printer.BeginDocument();
            placeLogo();
        }
        TDbfTb *selection = m_selection.get();
        selection->SetIndexNr(1);
        for (selection->First(); !selection->Eof() && !AbortRequested(); selection->Next()) {
            const QString orderCompany = selection->GetFieldPadded(1);
            const QString orderNumber = selection->GetFieldPadded(2);
            TurnMill(1);
            // Lets the window handle its events between orders, so that a cancel request reaches
            // the test in the loop.
            QCoreApplication::processEvents();
            if (IsBlank(orderCompany) && IsBlank(orderNumber)) {
                continue;
            }
            orders->SetIndexNr(order_indexes::kKey);
            const QString key[2] = {orderCompany, orderNumber};
            // An order that is in the selection but no longer in the order table is passed over
            // without a message.
            if (!orders->FindKeyFields(key, TKeyFields{2, of::kCompany, of::kOrderNumber})) {
                continue;
            }
            // Both print routines use this key to find the first record of the order and to notice
            // where the order ends.
            m_orderKey = OrderKey(orderCompany, orderNumber);
            const QString buyer = orders->GetFieldPadded(of::kBuyer);
            m_archive = {orderCompany, orderNumber, buyer, orders->GetFieldText(of::kBuyerSearchCode),
                         orders->GetFieldText(of::kAuctionDateYmd).trimmed()};
            Position(Tables().GetTable(TableIdAFLOC), {buyer, orders->GetFieldPadded(of::kDeliveryLocation)});
            Position(relations, {buyer});
            Position(Tables().GetTable(TableIdMEDE), {orders->GetFieldPadded(of::kEmployee)});
            // The buyer's details are copied to texts now, because PrintCopy moves the relation
            // table on to the transporter, and the mail sent after printing still needs the buyer.
            const QString relationName = relations->GetFieldText(3).trimmed();
            const QString relationFax = relations->GetFieldText(10).trimmed();
            const QString relationMail = relations->GetFieldText(12).trimmed();
            QStringList addresses;
            QStringList switches;
            CollectContactEmailAddresses(Venster.data(), contacts, buyer, addresses, switches);
            const QString shownNumber = orderNumber.trimmed();
            if (fax && relationFax.isEmpty()) {
                ShowMessageWindow(u"Faxnummer bij relatie "_s + buyer + u" onbekend. Order "_s + shownNumber +
                                      u" zal niet gefaxt worden."_s,
                                  5);
                continue;
            }
            // The order is skipped only when both sources are empty; a contact address alone is
            // enough to go on.
            if (mail && relationMail.isEmpty() && addresses.isEmpty()) {
                ShowMessageWindow(u"E-mail adres bij relatie "_s + buyer + u" onbekend. Order "_s + shownNumber +
                                      u" zal niet gemaild worden."_s,
                                  5);
                continue;
            }
            printer.ProgramValues().Put(1, QString());
            printer.ProgramValues().Put(2, QString());
            if (fax) {
                if (!StartFax(relationFax, relationName, QString(), u"Afleverbon"_s) || !PrepareOutputFile(outputKind) ||
                    !printer.OpenLayoutWhenFree(FormCode(), LayoutCode(), AbortFlag(), &Tables(), outputKind)) {
                    // A fax that cannot be started ends the whole run, unlike a missing fax
                    // number, which skips one order.
                    SetAbortRequested(true);
                    break;
                }
                printer.KeepScriptCopy();
                printer.BeginDocument();
                placeLogo();
            }
            for (int copy = 1; copy <= copies && !AbortRequested(); ++copy) {
                // A fresh list per copy, so that PrintCopy reports just the carts of this copy.
                std::vector<delivery_dockets::TDocketCart> carts;
                const bool printed = PrintCopy(carts);
                if (printed && mail) {
                    ArchiveDeliveryDocket();
                    for (int i = 0; i < addresses.size(); ++i) {
                        // Addresses and switches belong together by index. A missing switch reads
                        // as empty, so that contact receives no mail.
                        if (switches.value(i).startsWith(QLatin1Char('J'))) {
                            printer.SendDocument(relationName, addresses[i], AbortFlag(), false, QString(),
                                                 u"Afleverbon"_s);
                        }
                    }
                    // The relation's own address comes after the contacts, and this is the one
                    // call that passes true.
                    if (!relationMail.isEmpty()) {
                        printer.SendDocument(relationName, relationMail, AbortFlag(), true, QString(), u"Afleverbon"_s);
                    }
                }
                if (outputKind == kPrinterKind) {
                    // With several copies a cart enters the list once per copy: 2 copies of 3
                    // carts give 6 entries.
                    paperCarts.insert(paperCarts.end(), carts.begin(), carts.end());
                }
                // With 3 copies the script is marked after the first and the second; the mark for
                // the last one waits until the order has been archived.
                if (copy < copies) {
                    printer.MarkScriptPosition();
                }
            }
            if (fax) {
                printer.EndDocument();
            }
            // Mail is absent from this condition because its docket was archived in the copy loop,
            // before sending.
            if (!AbortRequested() && (outputKind == kPrinterKind || fax || outputKind == kPdfKind)) {
                ArchiveDeliveryDocket();
            }
            if (fax && !AbortRequested()) {
                FinishFax();
            }
            printer.MarkScriptPosition();
        }
        // Closes the one document shared by the selected orders; for fax each order has already
        // closed its own.
        if (!fax) {
            printer.EndDocument();
        }
        if (outputKind <= 1) {
            bool failed = false;
            ShowPreview(-1, -1, failed);
        }
        // Only a docket on paper that was not cancelled marks its carts.
        if (outputKind == kPrinterKind && !AbortRequested() && m_mode == 2 &&
            Answers().value(128).trimmed().toUpper() == QLatin1String("J")) {
            // Marking waits until the run has ended, so cancelling during the third order also
            // leaves the carts of the first two unmarked.
            const int missed = delivery_dockets::MarkCartsOnDocket(*Tables().GetTable(TableIdKARBEL), paperCarts);
            if (missed > 0 && TheMessageLogger) {
                TheMessageLogger->AddMessage(
                    u"Afleverbon: %1 kar(ren) konden niet als afgedrukt worden gemarkeerd."_s.arg(missed),
                    QStringList(), true, 0);
            }
        }
    } catch (const std::exception &error) {
        if (TheMessageLogger) {
            TheMessageLogger->AddMessage(u"Afleverbon: "_s + QString::fromLocal8Bit(error.what()), QStringList(), true,
                                         0);
        }
        // After an exception the run counts as cancelled, and FinishPrint below still closes it.
        SetAbortRequested(true);
    }
    FinishPrint();
}

// Prints one copy of the order on which the order table stands and returns whether a section was
// printed. An order without printable lines gets no closing section, and the caller then sends no
// mail for it.
bool TAfBonDruk::PrintCopy(std::vector<delivery_dockets::TDocketCart> &carts)
{
    TLayoDrkr &printer = *FormPrinter();
    TDbfTb *orders = Tables().GetTable(TableIdORDER);
    TDbfTb *relations = Tables().GetTable(TableIdRELATIE);
    TDbfTb *contacts = Tables().GetTable(TableIdRLCONT);
    // The totals belong to one copy; without this reset a second copy would show double figures.
    m_carts = m_layers = m_third = m_packages = m_pieces = 0;
    const QString buyer = orders->GetFieldPadded(of::kBuyer);
    // The previous copy left the relation table on the transporter, so it has to go back to the
    // buyer before the first section is printed.
    Position(relations, {buyer});
    Position(Tables().GetTable(TableIdMEDE), {orders->GetFieldPadded(of::kEmployee)});
    printer.ResetTotals();
    const bool contactFound = Position(contacts, {buyer, orders->GetFieldPadded(of::kContact)});
    const QString contactName = contactFound ? contacts->GetFieldText(3).trimmed() : QString();
    // An empty text is stored as well, so that the contact of the previous order does not stay on
    // this docket.
    printer.ProgramValues().Put(9, contactName.isEmpty() ? QString() : u"T.a.v.: "_s + contactName);
    bool printed = false;
    if (m_mode == 2) {
        PrintIncrementalCarts(carts, printed);
    } else {
        PrintLines(printed);
    }
    if (printed) {
        // The closing section is printed with the cart type and the transporter as current
        // records, so both are looked up before FinishDocument. From here on the relation table no
        // longer stands on the buyer.
        Position(Tables().GetTable(TableIdKEUZE), {u"KARTYPE "_s, orders->GetFieldPadded(of::kCartType)});
        Position(relations, {orders->GetFieldPadded(of::kTransporter1)});
        TPrgWrds &values = printer.ProgramValues();
        values.Put(4, FormatFixed(m_carts, 3, 0));
        values.Put(5, FormatFixed(m_layers, 3, 0));
        values.Put(6, Count(m_third, 3));
        values.Put(7, Count(m_packages, 6));
        values.Put(8, Count(m_pieces, 6));
        printer.FinishDocument(5, false, AbortRequested());
    }
    return printed;
}

// Decides on the current order line, so the line table must be positioned first. Outside a
// production location each line passes; inside one a line with a blank location passes only if the
// current code is blank too.
bool TAfBonDruk::LineOnThisLocation() const
{
    if (!IsProductionLocationFlag) {
        return true;
    }
    const TDbfTb *lines = Tables().GetTable(TableIdORDREG);
    return lines->GetFieldText(lf::kCultivationLocation).trimmed() == CurrentLocationCode.trimmed();
}

// Adds to the totals that PrintCopy has reset. They run on across trips, so the closing section
// counts the whole order.
void TAfBonDruk::AddLineTotals(double carts, double layers, double third, double packages, double pieces)
{
    m_carts += carts;
    m_layers += layers;
    m_third += third;
    m_packages += packages;
    m_pieces += pieces;
}

// Walks the carts of the order, looks up the order line of each and prints it when it qualifies.
// Listed carts are also added to the caller's list, so that they can be marked later.
void TAfBonDruk::PrintIncrementalCarts(std::vector<delivery_dockets::TDocketCart> &carts, bool &printed)
{
    TLayoDrkr &printer = *FormPrinter();
    TDbfTb *lines = Tables().GetTable(TableIdORDREG);
    TDbfTb *cartTable = Tables().GetTable(TableIdKARBEL);
    TDbfTb *products = Tables().GetTable(TableIdPROD);
    const bool allCarts = Answers().value(86).trimmed().toUpper() == QLatin1String("A");
    QString lastCart;
    bool anyCart = false;
    cartTable->SetIndexNr(3);
    cartTable->GoToFirstWithLeadingKey(m_orderKey);
    // The loop ends at the first record with another order key, which works because the index
    // keeps the carts of an order together.
    for (; !cartTable->Eof() && cartTable->GetFieldPadded(cf::kOrderKey) == m_orderKey && !AbortRequested();
         cartTable->Next()) {
        if (cartTable->GetFieldText(cf::kRemoved).trimmed().toUpper() == QLatin1String("J")) {
            continue;
        }
        lines->SetIndexNr(order_line_indexes::kKey);
        const QString lineKey[2] = {m_orderKey, cartTable->GetFieldPadded(cf::kLineNumber)};
        if (!lines->FindKeyFields(lineKey, TKeyFields{2, lf::kOrderKey, lf::kLineNumber})) {
            continue;
        }
        const QString cartNumber = cartTable->GetFieldPadded(cf::kCartNumber);
        if (!IsProductOrDeliveryLine(*lines)) {
            // A text line is printed only under its own cart. If cart 4 was listed and cart 5 was
            // not, a text of cart 5 is compared with 4 and left out. The flag covers the start,
            // when no cart has been listed yet.
            if (anyCart && cartNumber == lastCart) {
                printer.PrintDetail(8);
                printed = true;
            }
            continue;
        }
        if (!delivery_dockets::ListsCart(cartTable->GetFieldNumber(cf::kScanned), cartTable->GetFieldText(cf::kDocketMark),
                                         allCarts) ||
            !LineOnThisLocation()) {
            continue;
        }
        PositionOnProduct(products, lines->GetFieldPadded(lf::kProduct));
        const double packages = cartTable->GetFieldNumber(cf::kPackages);
        // Each listed record counts as one cart, and the pieces are calculated: 10 packages of 25
        // units add 250. There is no third figure here, so that total stays 0 and prints blank.
        AddLineTotals(1, cartTable->GetFieldNumber(cf::kLayers), 0, packages,
                      packages * lines->GetFieldNumber(lf::kUnitsPerPackage));
        // The cart number must be in place before the section that shows it is printed.
        printer.ProgramValues().Put(3, cartNumber.trimmed());
        printer.PrintDetail(7);
        printed = true;
        anyCart = true;
        lastCart = cartNumber;
        // Text lines do not reach this point, so the list holds just the product and delivery
        // records that were printed.
        carts.push_back({m_orderKey, cartNumber, cartTable->GetFieldPadded(cf::kSequence)});
    }
}

void TAfBonDruk::PrintLines(bool &printed)
{
    TLayoDrkr &printer = *FormPrinter();
    TDbfTb *lines = Tables().GetTable(TableIdORDREG);
    TDbfTb *products = Tables().GetTable(TableIdPROD);
    // Splitting by trip requires the trip index, because a new trip is noticed only by comparing a
    // line with the one before it.
    lines->SetIndexNr(m_perTrip ? order_line_indexes::kByTrip : order_line_indexes::kByPosition);
    lines->GoToFirstWithLeadingKey(m_orderKey);
    bool anyLine = false;
    QString lastTrip;
    for (; !lines->Eof() && lines->GetFieldPadded(lf::kOrderKey) == m_orderKey && !AbortRequested(); lines->Next()) {
        PositionOnProduct(products, lines->GetFieldPadded(lf::kProduct));
        if (!LineOnThisLocation()) {
            continue;
        }
        // Other lines are printed without adding to the totals and do not take part in the trip
        // comparison.
        if (!IsProductOrDeliveryLine(*lines)) {
            printer.PrintDetail(6);
            printed = true;
            continue;
        }
        const QString trip = lines->GetFieldPadded(lf::kTrip);
        // For lines with trips 1, 1 and 2 section 4 is printed once, before the third line; the
        // last docket is closed by section 5 in PrintCopy. The flag prevents an empty docket
        // before the first line.
        if (m_perTrip && anyLine && trip != lastTrip) {
            // Each trip its own docket.
            printer.FinishDocument(4, false, AbortRequested());
        }
        const double packages = lines->GetFieldNumber(lf::kPackages);
        AddLineTotals(lines->GetFieldNumber(lf::kCarts), lines->GetFieldNumber(lf::kLayers),
                      lines->GetFieldNumber(lf::kThirdCount), packages, lines->GetFieldNumber(lf::kTotalUnits));
        printer.PrintDetail(2);
        printed = true;
        anyLine = true;
        lastTrip = trip;
    }
}

// ---- the order window's "Afleverbon" ----

void BindDeliveryDocketPrint()
{
    OrderWindowHooks().printDeliveryDocket = [](TOrdkMut &worker, const TStrList &header, int mode) {
        bool ok = false;
        auto selection = std::make_unique<TRcSlTb>(nullptr, ok, TableIdORDER);
        if (!ok) {
            return false;
        }
        const QString key[2] = {header.Get(of::kCompany), header.Get(of::kOrderNumber)};
        // The selection has just been made, so toggling the key adds this one order to it.
        selection->ToggleSelection(key);
        QStringList answers;
        // The answers run from 0 to 130 and are all blank. Started this way, mode 1 therefore does
        // not split by trip, and mode 2 does not ask for all carts and marks none afterwards.
        for (int i = 0; i <= 130; ++i) {
            answers << QString();
        }
        QWidget *opener = worker.Venster.data();
        auto *window = new TAlgChldVen(worker.Eignr.data());
        // The window can be gone by the time Start returns. The guard then becomes null, and it is
        // tested after Start because the right side of the condition is evaluated last.
        QPointer<TAlgChldVen> guard(window);
        auto *job = new TAfBonDruk(window, opener, -1, opener != nullptr ? opener->windowTitle() : QString(), answers,
                                   mode, std::move(selection));
        window->Werker = job;
        CloseWithOrderWindow(worker, window);
        return job->Start() && !guard.isNull();
    };
}
