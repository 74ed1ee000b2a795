/*
 * Runs the confirmation job for a selection of orders: DoeAfdruk checks what the chosen output
 * needs, opens the layout and walks the selection, and PrintOrder prints the lines and totals of
 * one order. Screen, printer, PDF and mail runs share one document begun before the loop, while a
 * fax run begins and ends a document per order. The table cursors are shared state: PrintOrder
 * reads the buyer and delivery location from the ORDER record DoeAfdruk has just found. A failed
 * check or an exception raises the abort flag, and FinishPrint still closes the run.
 */
#include "orders/ui/order_confirmation.h"

#include "core/general/text_functions.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_registry.h"
#include "orders/order.h"
#include "orders/order_neighbours.h"
#include "orders/ui/document_lookups.h"
#include "core/fax/fax_sender.h"
#include "platform/os/paths.h"
#include "printing/engine/mail_printer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>

using namespace Qt::StringLiterals;

namespace {

namespace of = order_fields;
namespace lf = order_line_fields;

constexpr int kFaxKind = 3;
constexpr int kMailKind = 4;

using order_documents::Position;
using order_documents::PositionOnProduct;

} // namespace

TOrdBevDruk::TOrdBevDruk(TAlgChldVen *owner, QWidget *maker, int top, const QString &title,
    const QStringList &answers, quint16 kind, std::unique_ptr<TDbfTb> selection, TDoneCallback done,
    const QString &printerCode)
    : TDrukAlgemeenMetSelectie(
        owner, maker, top, title, answers, kind, std::move(selection), std::move(done), printerCode)
{
    UseMailFaxMenu();
}

void TOrdBevDruk::DeclareTables()
{
    // DoeAfdruk and PrintOrder fetch their tables by these ids, so a new lookup there needs its
    // table in this list.
    SetTables(
        { { TableIdORDER, 0 }, { TableIdORDREG, 0 }, { TableIdRELATIE, 0 }, { TableIdPROD, 0 },
            { TableIdINSTEL, 0 }, { TableIdBEDRF, 0 }, { TableIdRLCONT, 0 }, { TableIdAFLOC, 0 } });
}

std::unique_ptr<TFrmlDrkr> TOrdBevDruk::MakeLayoutPrinter()
{
    // The mail printer serves every output kind here; its mail calls, KeepScriptCopy and
    // SendDocument, are made in mail runs only.
    return std::make_unique<TMtmlDrkr>(Venster.data());
}

QString TOrdBevDruk::GetLayoutCode() const
{
    return OutputKind() == kFaxKind ? u"FAX"_s : u"ALG"_s;
}

void TOrdBevDruk::StartPrint(int outputKind)
{
    // Stored before the base class starts, so RequestedKind() gives the kind that was asked for,
    // whatever the base class makes of it.
    m_requestedKind = outputKind;
    TDrukAlgemeenMetSelectie::StartPrint(outputKind);
}

void TOrdBevDruk::DoeAfdruk(int outputKind)
{
    // The loop below handles window events, so a second request can arrive during a run. It is
    // dropped here, before it could clear m_sentOrders.
    if (State() == Printing) {
        return;
    }
    StartPrint(outputKind);
    m_sentOrders.clear();
    // Output kinds count from 1 and the texts from 0: a fax, kind 3, takes item 2.
    ShowText(ProgressTexts().value(outputKind - 1) + u" "_s + DocumentName());
    const bool fax = outputKind == kFaxKind;
    const bool mail = outputKind == kMailKind;
    TDbfTb *company = Tables().GetTable(TableIdBEDRF);
    TDbfTb *relations = Tables().GetTable(TableIdRELATIE);
    TDbfTb *contacts = Tables().GetTable(TableIdRLCONT);
    TDbfTb *orders = Tables().GetTable(TableIdORDER);
    auto *selection = m_selection.get();
    try {
        const QString companyNumber = CurrentCompanyNumber;
        const QString companyKey[1] = { companyNumber };
        bool stop = false;
        // The null test comes first, so the comma expression chooses index 1 and searches only on
        // an existing table. The branches after it rely on this: they read the company record
        // without testing again.
        if (company == nullptr
            || (company->SetIndexNr(1), !company->FindKeyFields(companyKey, TKeyFields { 1, 1 }))) {
            ShowMessageWindow(
                u"Bedrijf "_s + companyNumber + u" niet aangetroffen. Er wordt niets afgedrukt."_s,
                5);
            stop = true;
        } else if (mail && IsBlank(company->GetFieldText(8))) {
            ShowMessageWindow(u"E-mail adres bij bedrijf "_s + companyNumber
                    + u" onbekend. Vul eerst een e-mail adres in bij dit bedrijf."_s,
                5);
            stop = true;
        } else if (fax && !TWinFaxSender().IsAvailable()) {
            ShowMessageWindow(FaxNotSetUpText(), 10);
            stop = true;
        } else if (orders == nullptr || selection == nullptr) {
            // Without orders or a selection there is nothing to walk; the run aborts without a
            // message.
            stop = true;
        }
        QImage logo;
        if (!stop) {
            // A logo needs "J" in field 61 and an existing file named in field 40, resolved
            // against the data directory. In any other case, or when loading fails, the image
            // stays null and placeLogo does nothing.
            if (company->GetFieldText(61).trimmed() == QLatin1String("J")) {
                const QString file = company->GetFieldText(40).trimmed();
                const QString path
                    = file.isEmpty() ? QString() : plonix::os::ResolvePath(DataDirectory, file);
                if (!path.isEmpty() && QFileInfo::exists(path)) {
                    logo.load(path);
                }
            }
            // A fax opens its file and layout per order inside the loop. For the other kinds both
            // are opened once here, the output file first, and a failure of either aborts the run
            // before anything prints.
            if (!fax
                && (!PrepareOutputFile(outputKind)
                    || !FormPrinter()->OpenLayoutWhenFree(
                        FormCode(), LayoutCode(), AbortFlag(), &Tables(), outputKind))) {
                stop = true;
            }
        }
        if (stop) {
            SetAbortRequested(true);
        } else {
            TLayoDrkr &printer = *FormPrinter();
            // Called after each BeginDocument: once for the shared document, and once per order in
            // a fax run.
            auto placeLogo = [&] {
                if (!logo.isNull()) {
                    printer.Pictures().Put(1, QVariant(logo));
                    printer.SetPictureFrame(
                        1, 0, 0, company->GetFieldNumber(41), company->GetFieldNumber(42));
                }
            };
            if (mail) {
                printer.KeepScriptCopy();
            }
            if (!fax) {
                printer.BeginDocument();
                placeLogo();
            }
            selection->SetIndexNr(2);
            for (selection->First(); !selection->Eof() && !AbortRequested(); selection->Next()) {
                const QString orderCompany = selection->GetFieldPadded(1);
                const QString orderNumber = selection->GetFieldPadded(2);
                TurnMill(1);
                // Lets a click on the window through between two orders; the loop condition then
                // sees the abort before the next order starts.
                QCoreApplication::processEvents();
                if (IsBlank(orderCompany) && IsBlank(orderNumber)) {
                    continue;
                }
                orders->SetIndexNr(1);
                const QString key[2] = { orderCompany, orderNumber };
                // An order that is in the selection but not in ORDER is passed over without a
                // message.
                if (!orders->FindKeyFields(key, TKeyFields { 2, 1, 2 })) {
                    continue;
                }
                const QString buyer = orders->GetFieldPadded(of::kBuyer);
                const bool contactFound
                    = Position(contacts, { buyer, orders->GetFieldPadded(of::kContact) });
                const QString contactName
                    = contactFound ? contacts->GetFieldText(3).trimmed() : QString();
                // Written for every order, also when empty, so that the contact of the previous
                // order does not appear on this one.
                printer.ProgramValues().Put(
                    9, contactName.isEmpty() ? QString() : u"T.a.v.: "_s + contactName);
                Position(relations, { buyer });
                const QString relationName = relations->GetFieldText(3).trimmed();
                const QString faxNumber = relations->GetFieldText(10).trimmed();
                const QString address = relations->GetFieldText(12).trimmed();
                const QString shownNumber = orderNumber.trimmed();
                if (fax && faxNumber.isEmpty()) {
                    ShowMessageWindow(u"Faxnummer bij relatie "_s + buyer + u" onbekend. "_s
                            + u"Order "_s + shownNumber + u" zal niet gefaxt worden."_s,
                        5);
                    continue;
                }
                if (mail && address.isEmpty()) {
                    ShowMessageWindow(u"E-mail adres bij relatie "_s + buyer + u" onbekend. "_s
                            + u"Order "_s + shownNumber + u" zal niet gemaild worden."_s,
                        5);
                    continue;
                }
                printer.ProgramValues().Put(1, QString());
                printer.ProgramValues().Put(2, QString());
                if (fax) {
                    // One fax per order: its own document for the fax command.
                    if (!StartFax(faxNumber, relationName, contactName, u"Orderbevestiging"_s)
                        || !PrepareOutputFile(outputKind)
                        || !printer.OpenLayoutWhenFree(
                            FormCode(), LayoutCode(), AbortFlag(), &Tables(), outputKind)) {
                        // A fax that cannot be started drops only this order; the loop goes on
                        // with the next one unless the run was aborted.
                        continue;
                    }
                    printer.BeginDocument();
                    placeLogo();
                }
                const bool printed = PrintOrder(orderCompany, orderNumber);
                if (fax) {
                    // The document is ended before FinishFax sends it. After an abort during
                    // PrintOrder the document is still ended, but nothing is sent and the order
                    // stays out of SentOrders().
                    printer.EndDocument();
                    if (!AbortRequested()) {
                        FinishFax();
                        m_sentOrders << shownNumber;
                    }
                } else if (mail) {
                    if (printed
                        && printer.SendDocument(relationName, address, AbortFlag(), true, QString(),
                            u"Orderbevestiging"_s)) {
                        m_sentOrders << shownNumber;
                    } else {
                        // Reached when the order printed no line or the sending failed; either way
                        // it is left out of SentOrders().
                        printer.MarkScriptPosition();
                    }
                }
            }
            if (!fax) {
                printer.EndDocument();
            }
            // The screen is kind 1; its preview opens after the document has been ended, so it
            // covers all orders of the run.
            if (outputKind <= 1) {
                bool failed = false;
                ShowPreview(-1, -1, failed);
            }
        }
    } catch (const std::exception &error) {
        // An exception from any order ends the whole run, but FinishPrint stands after the catch
        // and is still reached.
        LogOrderMessage(u"Orderbevestiging: "_s + QString::fromLocal8Bit(error.what()));
        SetAbortRequested(true);
    }
    FinishPrint();
}

// Expects ORDER to stand on this order already. Lines of kind P add to the totals: 10 packages of
// 80 and 5 of 60 give 15 packages and 10 * 80 + 5 * 60 = 1100 pieces. Totals and closing are
// printed for an order without lines too, though the result is then false.
bool TOrdBevDruk::PrintOrder(const QString &company, const QString &orderNumber)
{
    TLayoDrkr &printer = *FormPrinter();
    TDbfTb *orders = Tables().GetTable(TableIdORDER);
    TDbfTb *lines = Tables().GetTable(TableIdORDREG);
    TDbfTb *products = Tables().GetTable(TableIdPROD);
    Position(Tables().GetTable(TableIdAFLOC),
        { orders->GetFieldPadded(of::kBuyer), orders->GetFieldPadded(of::kDeliveryLocation) });
    double packages = 0;
    double pieces = 0;
    bool printed = false;
    const QString orderKey = OrderKey(company, orderNumber);
    lines->SetIndexNr(2);
    // Starts at the first line of the order and stops at the first line with another key, which
    // relies on index 2 keeping the lines of an order together.
    lines->GoToFirstWithLeadingKey(orderKey);
    for (; !lines->Eof() && lines->GetFieldPadded(lf::kOrderKey) == orderKey && !AbortRequested();
         lines->Next()) {
        printer.ResetTotals();
        PositionOnProduct(products, lines->GetFieldPadded(lf::kProduct));
        if (lines->GetFieldText(lf::kKind).trimmed().toUpper() == QLatin1String("P")) {
            const double count = lines->GetFieldNumber(lf::kPackages);
            packages += count;
            pieces += count * lines->GetFieldNumber(lf::kUnitsPerPackage);
            printer.PrintDetail(2);
        } else {
            printer.PrintDetail(6);
        }
        // A line of any kind counts, so an order without product lines can still be mailed.
        printed = true;
    }
    // Blank when zero; a total wider than the field is shown whole.
    auto count = [](double value) {
        return SameValue4(value, 0) ? QString(5, QLatin1Char(' ')) : FormatFixed(value, 5, 0);
    };
    // Both totals have to be in the program values before section 7, which prints them.
    printer.ProgramValues().Put(3, count(packages));
    printer.ProgramValues().Put(4, count(pieces));
    printer.PrintDetail(7);
    printer.FinishDocument(5, true, AbortRequested());
    return printed;
}
