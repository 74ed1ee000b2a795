/*
 * Prints invoices for selected orders: TFactDruk makes one per order, TVerzFact one for the whole
 * selection, and TArchiefFactuurDruk replays an archived one. The first two share TInvoiceRun,
 * which positions the tables, fills the program values and gathers the amounts per VAT class. Its
 * calls have a fixed order: ReadSettings, StartPass for a pass, ResetInvoice for an invoice,
 * PrintLines for its orders, PrintFLines, and PrintVatAndTotals last, because the earlier steps
 * fill the buckets the totals come from. A screen run takes no number or date and archives
 * nothing, but it does store amounts and percentages on the order.
 */
#include "orders/ui/invoice_documents.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_registry.h"
#include "core/tables/temp_tables.h"
#include "edi/decorum_file.h"
#include "masters/company.h"
#include "masters/relation.h"
#include "masters/relation_contacts.h"
#include "masters/system_settings.h"
#include "masters/vat.h"
#include "orders/invoices.h"
#include "orders/order.h"
#include "orders/order_neighbours.h"
#include "orders/ui/document_lookups.h"
#include "platform/os/paths.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QList>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

// Program values of the invoice layout:
//   1 invoice date "d mmmm yyyy" (dots on a screen run without number)
//   2 invoice number (dots likewise)      3 VAT code of the line
//   4 VAT percentage of a class           5 net amount of a class
//   6 VAT of a class, or an F-line's amount
//   7 stored amount while printing the order; the invoice total at the end
//   8 total VAT                           9 "T.a.v.: " + contact name
//  10 levy base  11 levy percentage  12 levy total  13 "J"/"N" levied
//  14 discount percentage                15 pass number
//  20 packaging charge of the line  21 discount amount  22 F-line text
// Sections: 14 heading, 6 buyer's product note, 2 product line, 15 text
// line, 10 packaging line, 7 after the lines, 13 discount, 12 levy, 16 an
// F-line, 9 a VAT class, 11 totals, 5 closing.

namespace {

namespace of = order_fields;
namespace lf = order_line_fields;

using order_documents::Position;
using order_documents::PositionOnProduct;

QString Amount(double value, int width) { return FormatFixed(value, width, 2); }

// Writes the texts to the record the orders table stands on, in one edit and post, so the caller
// must have found the right order first.
void StoreFields(TDbfTb &orders, const std::vector<std::pair<int, QString>> &fields)
{
    orders.EditWithRetry(3000);
    for (const auto &[field, text] : fields) {
        orders.SetFieldText(field, text);
    }
    orders.Post();
}

} // namespace

// What one invoice run keeps: the settings read once, the logo, the invoice
// date chosen, and per invoice the buckets, levy base, discounts and F-lines.
struct TInvoiceRun {
    // An F-line waits here while PrintLines goes through the order; PrintFLines prints it below
    // the product lines and only then adds its amount to the buckets.
    struct TFLine {
        QString description;
        double amount = 0;
        int vatClass = 2;
        QString account;
    };

    // Borrowed from the print job that makes the run as a local in DoeAfdruk; the run owns none of
    // these objects.
    TDbList *tables = nullptr;
    TLayoDrkr *printer = nullptr;
    const bool *abort = nullptr;
    TDbfTb *orders = nullptr;
    TDbfTb *lines = nullptr;
    int kind = 1;
    bool screen = true;
    int passes = 1;
    bool lastPass = false;
    double levyFactor = 0;
    QString levyText;
    int levyClass = 2;
    // Tariff classes taken from the settings: charges for packaging of type "E" go to oneWayClass,
    // other packaging to depositClass, and the levy to levyClass.
    int oneWayClass = 0;
    int depositClass = 0;
    QString relationVatDefault;
    QImage logo;
    double logoWidth = 0;
    double logoHeight = 0;
    QDate chosenDate;
    bool dateChosen = false;
    // Per invoice.
    TInvoiceBuckets buckets;
    // Sum of the levied lines after their discount; the levy itself is in the buckets, rounded per
    // line.
    double levyBase = 0;
    double discountTotal = 0;
    // Parallel lists: discountSums[i] belongs to discountTexts[i], so both must grow and be
    // cleared together.
    QStringList discountTexts;
    std::vector<double> discountSums;
    std::vector<TFLine> fLines;
    // Set by the first P or T line. An invoice with F-lines alone leaves it false and gets no
    // section 7.
    bool printedLine = false;

    TDbfTb *Table(int id) const { return tables->GetTable(id); }
    TPrgWrds &Values() const { return printer->ProgramValues(); }
    bool Aborted() const { return abort != nullptr && *abort; }

    // Settings, copy count and logo; false when a table is missing.
    bool ReadSettings(int outputKind)
    {
        kind = outputKind;
        // Kinds 0 and 1 are the screen. This one flag decides about copies, numbering, dating and
        // archiving further on.
        screen = outputKind <= 1;
        orders = Table(TableIdORDER);
        lines = Table(TableIdORDREG);
        TDbfTb *company = Table(TableIdBEDRF);
        TDbfTb *settings = Table(TableIdINSTEL);
        if (orders == nullptr || lines == nullptr) {
            return false;
        }
        // One pass per copy, with the screen held to one. A copy count of 3 gives three passes,
        // and a count of 0 still gives one.
        passes = screen ? 1
                        : std::max<int>(1,
                            int(RoundToInteger(
                                TextToFloat(GetInvoiceCopyCount(company, CurrentCompanyNumber)))));
        levyText = GetSystemSetting(settings, 1);
        // The text is kept for PV11 and the factor for the sums: "2.5" prints as it stands and
        // calculates as 0.025.
        levyFactor = TextToFloat(levyText) / 100.0;
        GetProductVatTariff(settings);
        QStringList packaging;
        GetPackagingVatTariffs(settings, packaging);
        // value() gives an empty text when the list is shorter than expected, where an index would
        // run past its end.
        oneWayClass = PackagingTariffClass(packaging.value(0));
        depositClass = PackagingTariffClass(packaging.value(1));
        relationVatDefault = GetRelationVatGroupDefault(settings);
        levyClass = LevyTariffClass(GetLevyVatTariff(settings));
        if (Position(company, { CurrentCompanyNumber })) {
            // Field 59 switches the logo on and field 40 names its file below the data directory.
            // If either is blank or the file does not exist, the image stays null and StartPass
            // places no picture.
            if (company->GetFieldText(59).trimmed() == QLatin1String("J")) {
                const QString file = company->GetFieldText(40).trimmed();
                const QString path
                    = file.isEmpty() ? QString() : plonix::os::ResolvePath(DataDirectory, file);
                if (!path.isEmpty() && QFileInfo::exists(path)) {
                    logo.load(path);
                }
            }
            logoWidth = company->GetFieldNumber(41);
            logoHeight = company->GetFieldNumber(42);
        }
        return true;
    }

    // The start of a pass: copies from the second pass on use layout "KPI".
    bool StartPass(int pass, const QString &formCode)
    {
        lastPass = pass == passes;
        // The reload happens once, at the second pass; a third or later pass goes on with the same
        // copy layout. A false result makes the caller abort the run.
        if (pass == 2 && !printer->ReloadLayout(formCode, u"KPI"_s, tables)) {
            return false;
        }
        Values().Put(15, QString::number(pass));
        // Placed after the possible reload and again in each pass, so the copies carry the logo
        // too.
        if (!logo.isNull()) {
            printer->Pictures().Put(1, QVariant(logo));
            printer->SetPictureFrame(1, 0, 0, logoWidth, logoHeight);
        }
        return true;
    }

    // Clears what belongs to one invoice and leaves settings, logo and chosen date alone.
    // TFactDruk calls it per order; TVerzFact calls it once per pass, because there the sums must
    // run on over the orders of the selection. A new per-invoice field has to be cleared here, or
    // a second pass would count it double.
    void ResetInvoice()
    {
        buckets.Clear();
        levyBase = 0;
        discountTotal = 0;
        discountTexts.clear();
        discountSums.clear();
        fLines.clear();
        printedLine = false;
    }

    // Positions the buyer's tables for the layout and sets PV9.
    void PositionBuyer(QObject *owner)
    {
        // The visit contact goes first, and the contact on the order itself serves when there is
        // none. The orders table must already stand on the order being printed.
        const QString buyer = orders->GetFieldPadded(of::kBuyer);
        QString contact = GetVisitContact(owner, Table(TableIdRLCONT), buyer);
        if (IsBlank(contact)) {
            contact = orders->GetFieldPadded(of::kContact);
        }
        Position(Table(TableIdRELATIE), { buyer });
        Position(Table(TableIdAFLOC), { buyer, orders->GetFieldPadded(of::kDeliveryLocation) });
        Position(Table(TableIdMEDE), { orders->GetFieldPadded(of::kEmployee) });
        Position(Table(TableIdVALUTA), { orders->GetFieldPadded(of::kCurrency) });
        TDbfTb *contacts = Table(TableIdRLCONT);
        // A failed Position leaves the contacts on their first record, so the name is read only
        // when the contact was found; otherwise the invoice would be addressed to somebody else.
        const bool found = Position(contacts, { buyer, contact });
        const QString name = found ? contacts->GetFieldText(3).trimmed() : QString();
        Values().Put(9, name.isEmpty() ? QString() : u"T.a.v.: "_s + name);
    }

    // The VAT percentages of the current order: the stored three when all
    // are filled (and reuse is allowed), else the buyer's group's, stored.
    std::array<double, 3> Percentages(bool reuseStored)
    {
        // The order high, low, zero is also the class index 0, 1, 2 with which PrintVatAndTotals
        // reads the result.
        const std::array<int, 3> fields { of::kVatHigh, of::kVatLow, of::kVatZero };
        std::array<double, 3> result {};
        bool allStored = true;
        // One blank field is enough to drop the stored set; the three are then replaced together,
        // so that old and new percentages do not mix.
        for (int field : fields) {
            allStored = allStored && !IsBlank(orders->GetFieldText(field));
        }
        if (reuseStored && allStored) {
            for (int k = 0; k < 3; ++k) {
                result[size_t(k)] = orders->GetFieldNumber(fields[size_t(k)]);
            }
            return result;
        }
        QString group
            = GetRelationVatGroup(Table(TableIdRELATIE), orders->GetFieldPadded(of::kBuyer));
        // A buyer without a VAT group of its own falls back to the default that ReadSettings took
        // from the settings.
        if (IsBlank(group)) {
            group = relationVatDefault;
        }
        std::vector<double> loaded;
        LoadVatGroupPercentages(group, loaded);
        // Fills a short or empty list up with 0, so the loop below can index three entries
        // whatever the group holds.
        loaded.resize(3, 0.0);
        std::vector<std::pair<int, QString>> stored;
        for (int k = 0; k < 3; ++k) {
            result[size_t(k)] = loaded[size_t(k)];
            stored.emplace_back(fields[size_t(k)],
                FormatFixed(loaded[size_t(k)], orders->FieldWidth(fields[size_t(k)]), 0));
        }
        // Written to the order on a screen run as well. From then on a call that may reuse stored
        // values returns these and no longer looks at the buyer's group.
        StoreFields(*orders, stored);
        return result;
    }

    // The lines of an order into the buckets and onto the page. F-lines are
    // kept for later; pricedOnly leaves PV3 and PV13 empty on unpriced lines.
    void PrintLines(const QString &orderKey, const QString &discountText, bool pricedOnly)
    {
        // The discount is a percentage text: "2" becomes 0.02, applied line by line below.
        const double discountFactor = TextToFloat(discountText) / 100.0;
        TDbfTb *products = Table(TableIdPROD);
        TDbfTb *packagingTable = Table(TableIdFUST);
        double orderDiscount = 0;
        lines->SetIndexNr(2);
        // This only puts the table at the start of the key, so the loop compares the order key on
        // each record and stops at the first line of another order.
        lines->GoToFirstWithLeadingKey(orderKey);
        for (; !lines->Eof() && lines->GetFieldPadded(lf::kOrderKey) == orderKey && !Aborted();
             lines->Next()) {
            const QString kind = lines->GetFieldText(lf::kKind).trimmed().toUpper();
            const bool productFound = PositionOnProduct(products, lines->GetFieldPadded(lf::kProduct));
            // Without a match the product table stands on its first record, whose account would
            // send the amount to a wrong slot; a blank account is used instead.
            const QString account = productFound ? products->GetFieldText(54) : QString();
            const double amount = lines->GetFieldNumber(lf::kAmount);
            const int vatClass = VatClassOfCode(lines->GetFieldText(lf::kVatCode));
            // F-lines leave the loop here, so they get no levy, packaging charge or order
            // discount.
            if (kind == QLatin1String("F")) {
                fLines.push_back(
                    { lines->GetFieldText(lf::kDescription), amount, vatClass, account });
                continue;
            }
            // Kinds other than P, T and F are neither printed nor counted.
            if (kind != QLatin1String("P") && kind != QLatin1String("T")) {
                continue;
            }
            const bool levied
                = lines->GetFieldText(lf::kLevy).trimmed().toUpper() == QLatin1String("J");
            if (levied) {
                // The levy is taken over the amount after discount. With amount 100.00, a discount
                // of 2 and a levy of 1 percent, net is 98.00, the levy 0.98, and levyBase grows by
                // 98.00.
                const double net = Cents(amount) - Cents(amount * discountFactor);
                buckets.Add(levyClass, TInvoiceBuckets::kLevySlot, Cents(net * levyFactor));
                levyBase += net;
            }
            const QString packagingCode = lines->GetFieldPadded(lf::kPackaging);
            const bool hasPackaging = !IsBlank(packagingCode);
            if (hasPackaging) {
                const double packages = lines->GetFieldNumber(lf::kPackages);
                const bool found = Position(packagingTable, { packagingCode });
                double charge = 0;
                // Type "E" is charged at field 4 and goes to the one-way slot, other types at
                // field 5 to the deposit slot: 12 packages at 0.25 make 3.00. The order discount
                // is not taken off packaging.
                if (found
                    && packagingTable->GetFieldText(3).trimmed().toUpper() == QLatin1String("E")) {
                    charge = Cents(packagingTable->GetFieldNumber(4) * packages);
                    buckets.Add(oneWayClass, TInvoiceBuckets::kOneWaySlot, charge);
                } else {
                    // An unknown code must give 0 here, since the table then stands on its first
                    // record and field 5 would be the price of other packaging.
                    charge = found ? Cents(packagingTable->GetFieldNumber(5) * packages) : 0;
                    buckets.Add(depositClass, TInvoiceBuckets::kDepositSlot, charge);
                }
                // PV20 keeps its value on lines without packaging; that does no harm because
                // section 10, below, is printed under the same condition.
                Values().Put(20, Amount(charge, 9));
            }
            // The discount is rounded per line before it is subtracted, the same sum as for the
            // levy base. So the discount total that is printed and the net amounts in the buckets
            // add up to the gross amounts.
            const double lineDiscount = Cents(amount * discountFactor);
            buckets.Add(vatClass, buckets.SlotOfAccount(account), Cents(amount) - lineDiscount);
            orderDiscount += lineDiscount;
            // An unpriced line only loses its printed VAT code and levy mark. Its amount, levy and
            // packaging have already been added above.
            const bool priced = !pricedOnly || !IsBlank(lines->GetFieldText(lf::kUnitPrice));
            Values().Put(3, priced ? lines->GetFieldText(lf::kVatCode) : QString());
            Values().Put(13, priced ? (levied ? u"J"_s : u"N"_s) : QString());
            // The sections of one line come out in the order note, line, packaging, and the
            // program values are filled before them because the layout reads them while printing.
            if (!IsBlank(lines->GetFieldText(lf::kBuyerRemark))) {
                printer->PrintDetail(6);
            }
            printer->PrintDetail(kind == QLatin1String("T") ? 15 : 2);
            if (hasPackaging) {
                printer->PrintDetail(10);
            }
            printedLine = true;
        }
        discountTotal += orderDiscount;
        // Discounts are grouped by their text, so "2" and "2.00" count as different. Three orders
        // with "2.00", "3.00" and "2.00" and discounts of 1.00, 4.00 and 0.50 give two entries,
        // 1.50 and 4.00, and a total of 5.50.
        int index = int(discountTexts.indexOf(discountText));
        if (index < 0) {
            discountTexts << discountText;
            discountSums.push_back(0);
            index = int(discountTexts.size()) - 1;
        }
        discountSums[size_t(index)] += orderDiscount;
    }

    // Fills the levy values without printing a section; the caller prints section 12 itself when
    // the levy is not zero. Both figures are complete only after the last PrintLines call.
    void PrintLevyValues()
    {
        Values().Put(10, Amount(levyBase, 10));
        Values().Put(11, levyText);
        Values().Put(12, Amount(buckets.LevyTotal(), 10));
    }

    // Prints the kept F-lines and adds them to the buckets, so it has to run before
    // PrintVatAndTotals or their amounts would be left out of net, VAT and total. PV6 is the
    // line's amount here and is used again for the VAT of a class afterwards.
    void PrintFLines()
    {
        for (const TFLine &line : fLines) {
            Values().Put(22, line.description);
            Values().Put(6, Amount(Cents(line.amount), 10));
            printer->PrintDetail(16);
            buckets.Add(line.vatClass, buckets.SlotOfAccount(line.account), Cents(line.amount));
        }
    }

    // The three VAT classes and the totals, then the closing; the total.
    double PrintVatAndTotals(const std::array<double, 3> &percentages)
    {
        double totalVat = 0;
        // The VAT is worked out per class over the summed net amount, not per line, and section 9
        // is printed three times, also for a class with nothing in it.
        for (int k = 0; k < 3; ++k) {
            const double vat = buckets.Vat(k, percentages[size_t(k)]);
            totalVat += vat;
            Values().Put(4, FormatFixed(percentages[size_t(k)], 6, 2));
            Values().Put(5, Amount(buckets.Net(k), 10));
            Values().Put(6, Amount(vat, 10));
            printer->PrintDetail(9);
        }
        // The total comes from the buckets themselves. From here on PV7 holds this new total in
        // place of the amount stored on the order.
        const double total = buckets.Total(percentages);
        Values().Put(7, Amount(total, 10));
        Values().Put(8, Amount(totalVat, 10));
        printer->PrintDetail(11);
        printer->FinishDocument(5, true, Aborted());
        return total;
    }

    // Writes the EDI file of one order if Init accepts the company's send directory, and otherwise
    // does nothing. A file error is caught and logged here, because in DoeAfdruk it would abort
    // the whole print run; other exceptions do go up to it.
    void WriteDecorum(QObject *owner, const QString &company, const QString &orderNumber)
    {
        TEdiDecorum decorum;
        if (decorum.Init(owner, GetCompanyEdiSendDir(Table(TableIdBEDRF), company))) {
            try {
                decorum.WriteOrder(company, orderNumber, false);
            } catch (const EDecorumFileError &error) {
                LogOrderMessage(QString::fromLocal8Bit(error.what()));
            }
        }
    }
};

// Covers the tables that TInvoiceRun and ArchiveInvoice ask for by id. A table newly used in
// TInvoiceRun has to be added here and in TVerzFact, as both classes run that code.
void TFactDruk::DeclareTables()
{
    SetTables({ { TableIdORDER, 0 }, { TableIdORDREG, 0 }, { TableIdRELATIE, 0 },
        { TableIdVALUTA, 0 }, { TableIdFUST, 0 }, { TableIdPROD, 0 }, { TableIdINSTEL, 0 },
        { TableIdBEDRF, 0 }, { TableIdRLCONT, 0 }, { TableIdBTWGRP, 0 }, { TableIdBTWCODE, 0 },
        { TableIdAFLOC, 0 }, { TableIdMEDE, 0 }, { TableIdARCFAK, 0 } });
}

// The archive texts are members and outlive a run, so those of the previous print are emptied
// before the base class prepares the new one.
void TFactDruk::Prepare()
{
    m_archiveCompany.clear();
    m_archiveDate.clear();
    m_archiveOrder.clear();
    m_archiveInvoice.clear();
    m_archiveBuyer.clear();
    m_archiveReference.clear();
    TDrukAlgemeenMetSelectie::Prepare();
}

// Chooses the layout of the first pass; from the second pass on StartPass puts "KPI" in its place
// for either kind.
QString TFactDruk::GetLayoutCode() const { return OutputKind() == 3 ? u"PDF"_s : u"ALG"_s; }

void TFactDruk::DoeAfdruk(int outputKind)
{
    // The loop below lets window events through, so a second print command can arrive during a
    // run; it is turned away here.
    if (State() == Printing) {
        return;
    }
    StartPrint(outputKind);
    m_doneText = QString(8, QLatin1Char(' '));
    ShowText(ProgressTexts().value(outputKind - 1) + u" "_s + DocumentName());
    TInvoiceRun run;
    run.tables = &Tables();
    run.printer = FormPrinter();
    run.abort = AbortFlag();
    auto *selection = m_selection.get();
    try {
        // The tests stop at the first failure, so the output file and the layout are not touched
        // when a table is absent. A failure sets the abort flag instead of returning, which lets
        // FinishPrint close the run in each case.
        if (selection == nullptr || !run.ReadSettings(outputKind) || !PrepareOutputFile(outputKind)
            || !FormPrinter()->OpenLayoutWhenFree(
                FormCode(), LayoutCode(), AbortFlag(), &Tables(), outputKind)) {
            SetAbortRequested(true);
        }
        if (!AbortRequested()) {
            FormPrinter()->KeepScriptCopy();
            FormPrinter()->BeginDocument();
            // The passes are the outer loop: orders A and B with two passes come out as A, B, A,
            // B, with the copies behind the complete first set.
            for (int pass = 1; pass <= run.passes && !AbortRequested(); ++pass) {
                if (!run.StartPass(pass, FormCode())) {
                    SetAbortRequested(true);
                    break;
                }
                selection->SetIndexNr(2);
                for (selection->First(); !selection->Eof() && !AbortRequested();
                     selection->Next()) {
                    const QString companyNumber = selection->GetFieldPadded(1);
                    const QString orderNumber = selection->GetFieldPadded(2);
                    // Rows with neither company nor order number hold no order and are passed
                    // over.
                    if (IsBlank(companyNumber) && IsBlank(orderNumber)) {
                        continue;
                    }
                    PrintOrder(run, companyNumber, orderNumber, pass);
                    TurnMill(1);
                    // Lets the window work between two orders, so an abort given there is seen by
                    // the loop conditions.
                    QCoreApplication::processEvents();
                }
            }
            // Also reached after an abort, so that the document begun above is ended.
            FormPrinter()->EndDocument();
            if (run.screen) {
                bool failed = false;
                ShowPreview(-1, -1, failed);
            }
            selection->SetIndexNr(1);
        }
    } catch (const std::exception &error) {
        LogOrderMessage(u"Facturen: "_s + QString::fromLocal8Bit(error.what()));
        ShowMessageWindow(
            u"Facturen afdrukken is mislukt: "_s + QString::fromLocal8Bit(error.what()), 0);
        SetAbortRequested(true);
    }
    FinishPrint();
}

// Prints one order as one invoice in one pass. The first pass also stores the results on the order
// and the last one archives them; with a single pass both happen in the same call. An order that
// cannot be found is skipped without aborting the run.
void TFactDruk::PrintOrder(
    TInvoiceRun &run, const QString &company, const QString &orderNumber, int pass)
{
    TDbfTb &orders = *run.orders;
    TLayoDrkr &printer = *FormPrinter();
    TPrgWrds &pv = printer.ProgramValues();
    orders.SetIndexNr(1);
    const QString key[2] = { company, orderNumber };
    if (!orders.FindKeyFields(key, TKeyFields { 2, 1, 2 })) {
        return;
    }
    run.ResetInvoice();
    const QString discountText = orders.GetFieldText(of::kInvoiceDiscountPercentage);
    QString invoiceNumber = orders.GetFieldPadded(of::kInvoiceNumber);
    QString invoiceDate = orders.GetFieldPadded(of::kInvoiceDate);
    run.PositionBuyer(Venster.data());
    pv.Put(7, orders.GetFieldText(of::kInvoiceAmount));

    // Numbering and the invoice date: never on a screen run.
    if (!run.screen) {
        // A number already on the order is kept, so a reprint does not use up a new one. The
        // second pass finds the number stored by the first and does not take another either.
        if (IsUnnumberedInvoice(invoiceNumber)) {
            invoiceNumber = TakeInvoiceNumber(Venster.data(), CurrentCompanyNumber);
            if (invoiceNumber.isEmpty()) {
                // No number to be had: this invoice cannot go out.
                SetAbortRequested(true);
                return;
            }
            // Stored at once, before anything is printed: if the run stops later, the number taken
            // is already on its order.
            StoreFields(orders, { { of::kInvoiceNumber, invoiceNumber } });
        }
        if (pass == 1) {
            run.chosenDate = ChooseInvoiceDate(Venster.data(), StartUpDate, ProgramToday());
            run.dateChosen = true;
        }
        invoiceDate = run.chosenDate.toString(u"dd-MM-yy"_s);
    }
    m_doneText = invoiceNumber;
    // Noted while the orders table stands on this order; ArchiveInvoice reads these members at the
    // end of the last pass.
    m_archiveCompany = company;
    m_archiveOrder = orderNumber;
    m_archiveBuyer = orders.GetFieldPadded(of::kBuyer);
    m_archiveInvoice = invoiceNumber;
    m_archiveDate = invoiceDate;
    m_archiveReference = orders.GetFieldText(of::kReference);

    // Percentages already on the order are reused, so printing an older invoice again keeps its
    // VAT even if the buyer's group has changed.
    const std::array<double, 3> percentages = run.Percentages(true);
    // An order that already has a number shows its own number and date on the screen; the dots are
    // for an unnumbered one.
    const bool noNumberOnScreen = run.screen && IsUnnumberedInvoice(invoiceNumber);
    pv.Put(1, noNumberOnScreen ? u".............."_s : LongDateText(invoiceDate));
    pv.Put(2, noNumberOnScreen ? u".........."_s : invoiceNumber);
    printer.PrintDetail(14);
    run.PrintLines(OrderKey(company, orderNumber), discountText, true);
    if (run.printedLine) {
        printer.PrintDetail(7);
        run.PrintLevyValues();
        if (TextToFloat(discountText) > 0) {
            pv.Put(14, discountText);
            pv.Put(21, Amount(run.discountTotal, 10));
            printer.PrintDetail(13);
        }
        // The levy is a sum of floating-point amounts, so it is compared with a tolerance and not
        // with an exact zero.
        if (!SameValue4(run.buckets.LevyTotal(), 0)) {
            printer.PrintDetail(12);
        }
    }
    run.PrintFLines();
    const double total = run.PrintVatAndTotals(percentages);

    // Copies repeat the same figures, so the order is written in the first pass only. A screen run
    // stores just the amount; a printed one adds number, dates and discount and empties the
    // payment date.
    if (pass == 1 && !AbortRequested()) {
        std::vector<std::pair<int, QString>> fields { { of::kInvoiceAmount,
            Amount(Cents(total), 10) } };
        if (!run.screen) {
            fields.push_back({ of::kInvoiceNumber, invoiceNumber });
            fields.push_back({ of::kInvoiceDate, run.chosenDate.toString(u"dd-MM-yy"_s) });
            fields.push_back({ of::kInvoiceDateYmd, run.chosenDate.toString(u"yyyyMMdd"_s) });
            fields.push_back({ of::kPaymentDate, QString() });
            fields.push_back({ of::kInvoiceDiscountAmount, Amount(run.discountTotal, 8) });
        }
        orders.SetIndexNr(1);
        // Found again by its key, so the fields land on this order whatever record the table was
        // left on.
        if (orders.FindKeyFields(key, TKeyFields { 2, 1, 2 })) {
            StoreFields(orders, fields);
        }
        if (!run.screen) {
            // Comes after the store because the writer is given only the company and the order
            // number, and by now the order carries its number and date.
            run.WriteDecorum(Venster.data(), company, orderNumber);
        }
    }
    // With three passes the invoice goes into the archive once, from the third. The other passes,
    // a screen run and an aborted run only mark the script position.
    if (run.lastPass && !run.screen && !AbortRequested()) {
        ArchiveInvoice(run);
    } else {
        printer.MarkScriptPosition();
    }
}

// Files the invoice PrintOrder has just finished, using the members that call filled; it must run
// before the next order overwrites them.
void TFactDruk::ArchiveInvoice(TInvoiceRun &run)
{
    TDbfTb *archive = Tables().GetTable(TableIdARCFAK);
    const QStringList pages = FormPrinter()->GetScriptPages(true);
    if (archive == nullptr) {
        return;
    }
    TInvoiceArchiveTexts texts;
    texts.company = m_archiveCompany;
    texts.invoiceDate = m_archiveDate;
    // The date is filed in two forms: 5 March 2024 is "05-03-24" in invoiceDate and "20240305"
    // here, which sorts by date as plain text.
    texts.invoiceDateYmd = run.chosenDate.toString(u"yyyyMMdd"_s);
    texts.orderNumber = m_archiveOrder;
    texts.invoiceNumber = m_archiveInvoice;
    texts.buyer = m_archiveBuyer;
    texts.reference = m_archiveReference;
    WriteInvoiceArchive(*archive, Tables().GetTable(TableIdRELATIE), texts, pages);
}

// The same tables as TFactDruk, since the work is done by the same TInvoiceRun.
void TVerzFact::DeclareTables()
{
    SetTables({ { TableIdORDER, 0 }, { TableIdORDREG, 0 }, { TableIdRELATIE, 0 },
        { TableIdVALUTA, 0 }, { TableIdFUST, 0 }, { TableIdPROD, 0 }, { TableIdINSTEL, 0 },
        { TableIdBEDRF, 0 }, { TableIdRLCONT, 0 }, { TableIdBTWGRP, 0 }, { TableIdBTWCODE, 0 },
        { TableIdAFLOC, 0 }, { TableIdMEDE, 0 }, { TableIdARCFAK, 0 } });
}

// Emptying matters more here than in TFactDruk: the reference is filled only while it is blank,
// and an empty company tells DoeAfdruk that no order was printed. A value left from an earlier run
// would spoil both.
void TVerzFact::Prepare()
{
    m_archiveCompany.clear();
    m_archiveDate.clear();
    m_archiveOrder.clear();
    m_archiveInvoice.clear();
    m_archiveBuyer.clear();
    m_archiveReference.clear();
    TDrukAlgemeenMetSelectie::Prepare();
}

QString TVerzFact::GetLayoutCode() const { return OutputKind() == 3 ? u"PDF"_s : u"ALG"_s; }

// Copies the keys out of the selection, so the caller can walk them once per pass without
// depending on the table's cursor. True gives them through index 2, false through index 1, which
// is also the index left set. Blank rows are dropped, and without a selection the list is empty.
QList<QStringList> TVerzFact::SelectedOrders(bool selectionOrder) const
{
    QList<QStringList> keys;
    TDbfTb *selection = m_selection.get();
    if (selection == nullptr) {
        return keys;
    }
    selection->SetIndexNr(selectionOrder ? 2 : 1);
    for (selection->First(); !selection->Eof(); selection->Next()) {
        const QString company = selection->GetFieldPadded(1);
        const QString order = selection->GetFieldPadded(2);
        if (!IsBlank(company) || !IsBlank(order)) {
            keys.append({ company, order });
        }
    }
    selection->SetIndexNr(1);
    return keys;
}

// Walks the orders that now carry the number being reprinted, notes whether one of them was paid
// or exported, and frees those no longer selected. If the invoice held orders A, B and C and the
// selection is A, C and D, B loses the number here and D receives it at the end of DoeAfdruk.
// Without store, as on a screen run, it only reads.
void TVerzFact::TakeOffReprintedOrders(TInvoiceRun &run, const QString &number,
    const QList<QStringList> &selected, bool store, bool &anyPaid, bool &anyExported,
    QString &dateText)
{
    TDbfTb &orders = *run.orders;
    // The index key is company followed by number, so a short company is filled with spaces to put
    // the number at its place in the key.
    const QString company = CurrentCompanyNumber.leftJustified(of::kCompanyWidth, QLatin1Char(' '));
    QList<QStringList> removed;
    bool first = true;
    orders.SetIndexNr(order_indexes::kByInvoiceNumber);
    orders.GoToFirstWithLeadingKey(company + number);
    for (; !orders.Eof() && orders.GetFieldPadded(of::kCompany) == company
         && orders.GetFieldPadded(of::kInvoiceNumber) == number;
         orders.Next()) {
        // The old date is what a screen run shows; a printed run replaces it with the newly chosen
        // date.
        if (first) {
            dateText = orders.GetFieldPadded(of::kInvoiceDate);
            first = false;
        }
        anyPaid
            = anyPaid || orders.GetFieldText(of::kPaymentStatus).trimmed() == QLatin1String("B");
        anyExported
            = anyExported || orders.GetFieldText(of::kExported).trimmed() == QLatin1String("J");
        const QStringList key { orders.GetFieldPadded(of::kCompany),
            orders.GetFieldPadded(of::kOrderNumber) };
        if (!selected.contains(key)) {
            removed.append(key);
        }
    }
    orders.SetIndexNr(1);
    if (!store) {
        return;
    }
    // Changed through the key index: the invoice-number index moves under them.
    for (const QStringList &key : removed) {
        const QString values[2] = { key[0], key[1] };
        if (orders.FindKeyFields(values, TKeyFields { 2, 1, 2 })) {
            // A freed order gets the number 0 and loses its paid and exported marks, which
            // belonged to the invoice it has left.
            StoreFields(orders,
                { { of::kInvoiceNumber, FormatFixed(0, orders.FieldWidth(of::kInvoiceNumber), 0) },
                    { of::kInvoiceDate, QString() }, { of::kPaymentStatus, u"N"_s },
                    { of::kExported, u"N"_s } });
        }
    }
}

// Prints the selection as one invoice: heading and lines per order, then discount, levy, F-lines,
// VAT and totals once. The passes repeat the whole invoice. Number, date and marks are stored on
// the orders after printing, when nothing was aborted.
void TVerzFact::DoeAfdruk(int outputKind)
{
    if (State() == Printing) {
        return;
    }
    StartPrint(outputKind);
    m_doneText = QString(8, QLatin1Char(' '));
    ShowText(ProgressTexts().value(outputKind - 1) + u" "_s + DocumentName());
    TInvoiceRun run;
    run.tables = &Tables();
    run.printer = FormPrinter();
    run.abort = AbortFlag();
    try {
        if (!m_selection || !run.ReadSettings(outputKind) || !PrepareOutputFile(outputKind)
            || !FormPrinter()->OpenLayoutWhenFree(
                FormCode(), LayoutCode(), AbortFlag(), &Tables(), outputKind)) {
            SetAbortRequested(true);
        }
        if (!AbortRequested()) {
            TDbfTb &orders = *run.orders;
            TLayoDrkr &printer = *FormPrinter();
            TPrgWrds &pv = printer.ProgramValues();
            // Answer 42 "S" prints the orders through the selection's index 2, any other answer
            // through index 1.
            const QList<QStringList> keys
                = SelectedOrders(Answers().value(42).trimmed().toUpper() == QLatin1String("S"));
            bool anyPaid = false;
            bool anyExported = false;
            QString dateText;
            const QString reprint = Answers().value(85);
            if (!IsUnnumberedInvoice(reprint)) {
                // Filled up with zeros to eight characters, "123" becoming "00000123", because the
                // number is compared with the stored field as text.
                m_doneText = PadLeft(reprint.trimmed(), 8, QLatin1Char('0'));
                TakeOffReprintedOrders(
                    run, m_doneText, keys, !run.screen, anyPaid, anyExported, dateText);
            }
            printer.KeepScriptCopy();
            printer.BeginDocument();
            QStringList pages;
            for (int pass = 1; pass <= run.passes && !AbortRequested(); ++pass) {
                if (!run.StartPass(pass, FormCode())) {
                    SetAbortRequested(true);
                    break;
                }
                // Once per pass and not per order: the sums have to run over the whole selection,
                // but must start again from zero for a copy.
                run.ResetInvoice();
                std::array<double, 3> percentages {};
                QStringList lastKey;
                for (const QStringList &key : keys) {
                    if (AbortRequested()) {
                        break;
                    }
                    orders.SetIndexNr(1);
                    const QString values[2] = { key[0], key[1] };
                    // An order that no longer exists is skipped. lastKey stays empty until one is
                    // found, so the first order that does exist supplies the buyer.
                    if (!orders.FindKeyFields(values, TKeyFields { 2, 1, 2 })) {
                        continue;
                    }
                    if (lastKey.isEmpty()) {
                        // The buyer, the number and the date come from the first order.
                        run.PositionBuyer(Venster.data());
                        if (pass == 1) {
                            if (!run.screen) {
                                // On a reprint m_doneText already holds the old number, so no new
                                // one is taken.
                                if (IsUnnumberedInvoice(m_doneText)) {
                                    m_doneText
                                        = TakeInvoiceNumber(Venster.data(), CurrentCompanyNumber);
                                    if (m_doneText.isEmpty()) {
                                        // Back to blanks, as at the start of the run. The break
                                        // leaves lastKey empty, which ends the pass loop below
                                        // before any totals are printed.
                                        m_doneText = QString(8, QLatin1Char(' '));
                                        SetAbortRequested(true);
                                        break;
                                    }
                                }
                                run.chosenDate = ChooseInvoiceDate(
                                    Venster.data(), StartUpDate, ProgramToday());
                                run.dateChosen = true;
                                dateText = run.chosenDate.toString(u"dd-MM-yy"_s);
                            }
                            m_archiveCompany = key[0];
                            m_archiveOrder = key[1];
                            m_archiveBuyer = orders.GetFieldPadded(of::kBuyer);
                            m_archiveInvoice = m_doneText;
                            m_archiveDate = dateText;
                        }
                    }
                    // Takes the first reference that is not blank, which may come from a later
                    // order than the buyer and the number.
                    if (pass == 1 && IsBlank(m_archiveReference)) {
                        m_archiveReference = orders.GetFieldText(of::kReference);
                    }
                    // Stored percentages are not reused here: each order gets those of its buyer's
                    // group. The last order's set remains after the loop and is used for the VAT
                    // of the whole invoice.
                    percentages = run.Percentages(false);
                    const bool noNumberOnScreen = run.screen && IsUnnumberedInvoice(m_doneText);
                    pv.Put(1, noNumberOnScreen ? u".............."_s : LongDateText(dateText));
                    pv.Put(2, noNumberOnScreen ? u".........."_s : m_doneText);
                    printer.PrintDetail(14);
                    run.PrintLines(OrderKey(key[0], key[1]),
                        orders.GetFieldText(of::kInvoiceDiscountPercentage), false);
                    if (pass == 1 && !run.screen && !AbortRequested()) {
                        run.WriteDecorum(Venster.data(), key[0], key[1]);
                    }
                    lastKey = key;
                    TurnMill(1);
                    QCoreApplication::processEvents();
                }
                // No order was printed, because the selection was empty, its orders were gone or
                // no number could be had; there is nothing to total.
                if (lastKey.isEmpty()) {
                    break;
                }
                if (run.printedLine) {
                    printer.PrintDetail(7);
                }
                run.PrintLevyValues();
                if (run.discountTotal > 0 && !SameValue4(run.discountTotal, 0)) {
                    // Section 13 comes once per different discount text. With "2.00" and "3.00" in
                    // the selection it is printed twice, and section 17 then gives their sum; with
                    // one text there is no section 17.
                    for (int i = 0; i < int(run.discountTexts.size()); ++i) {
                        pv.Put(14, run.discountTexts[i]);
                        pv.Put(21, Amount(run.discountSums[size_t(i)], 10));
                        printer.PrintDetail(13);
                    }
                    if (run.discountTexts.size() > 1) {
                        pv.Put(21, Amount(run.discountTotal, 10));
                        printer.PrintDetail(17);
                    }
                }
                if (!SameValue4(run.buckets.LevyTotal(), 0)) {
                    printer.PrintDetail(12);
                }
                run.PrintFLines();
                const double total = run.PrintVatAndTotals(percentages);
                if (!AbortRequested()) {
                    orders.SetIndexNr(1);
                    // The total of the whole invoice is stored on the last order printed, found
                    // again by key because the loop may have moved the table.
                    const QString values[2] = { lastKey[0], lastKey[1] };
                    if (orders.FindKeyFields(values, TKeyFields { 2, 1, 2 })) {
                        StoreFields(orders, { { of::kInvoiceAmount, Amount(Cents(total), 10) } });
                    }
                }
                if (run.lastPass) {
                    // Kept outside the loop because the archive is written after EndDocument; the
                    // pages come from the last pass alone.
                    pages = printer.GetScriptPages(true);
                } else {
                    printer.MarkScriptPosition();
                }
            }
            printer.EndDocument();
            if (run.screen) {
                bool failed = false;
                // The archive company is filled by the first order found, so an empty one means
                // that nothing was printed and nothing may be filed or stored.
                ShowPreview(-1, -1, failed);
            } else if (!AbortRequested() && !m_archiveCompany.isEmpty()) {
                if (TDbfTb *archive = Tables().GetTable(TableIdARCFAK)) {
                    // Filled by position with seven texts of the same type: a changed order would
                    // still compile and file values under the wrong field.
                    TInvoiceArchiveTexts texts { m_archiveCompany, m_archiveDate,
                        run.chosenDate.toString(u"yyyyMMdd"_s), m_archiveOrder, m_archiveInvoice,
                        m_archiveBuyer, m_archiveReference };
                    WriteInvoiceArchive(*archive, Tables().GetTable(TableIdRELATIE), texts, pages);
                }
                // The number goes onto the orders only now, so an aborted print leaves the
                // selected ones without it.
                for (const QStringList &key : SelectedOrders(false)) {
                    orders.SetIndexNr(1);
                    const QString values[2] = { key[0], key[1] };
                    if (!orders.FindKeyFields(values, TKeyFields { 2, 1, 2 })) {
                        continue;
                    }
                    // The marks hold for the invoice as a whole: if one order of the old invoice
                    // was paid, each order on the reprint gets "B", and the exported mark works
                    // the same way.
                    StoreFields(orders,
                        { { of::kInvoiceNumber, m_doneText }, { of::kInvoiceDate, dateText },
                            { of::kInvoiceDateYmd, run.chosenDate.toString(u"yyyyMMdd"_s) },
                            { of::kPaymentStatus, anyPaid ? u"B"_s : u"N"_s },
                            { of::kExported, anyExported ? u"J"_s : u"N"_s },
                            { of::kPaymentDate, QString() },
                            { of::kInvoiceDiscountAmount, Amount(run.discountTotal, 8) } });
                }
            }
        }
    } catch (const std::exception &error) {
        LogOrderMessage(u"Verzamelfacturen: "_s + QString::fromLocal8Bit(error.what()));
        ShowMessageWindow(
            u"Verzamelfacturen afdrukken is mislukt: "_s + QString::fromLocal8Bit(error.what()), 0);
        SetAbortRequested(true);
    }
    FinishPrint();
}

void TArchiefFactuurDruk::DeclareTables()
{
    SetTables(
        { { TableIdORDER, 0 }, { TableIdBEDRF, 0 }, { TableIdRELATIE, 0 }, { TableIdARCFAK, 0 } });
}

// Prints an archived invoice from its stored script. Nothing is calculated, numbered or written to
// the orders; the company and the relation are positioned for the layout.
void TArchiefFactuurDruk::DoeAfdruk(int outputKind)
{
    if (State() == Printing) {
        return;
    }
    StartPrint(outputKind);
    ShowText(ProgressTexts().value(outputKind - 1) + u" "_s + DocumentName());
    try {
        if (!PrepareOutputFile(outputKind)
            || !FormPrinter()->OpenLayoutWhenFree(
                FormCode(), LayoutCode(), AbortFlag(), &Tables(), outputKind)) {
            SetAbortRequested(true);
        } else {
            const QString company = Answers().value(1);
            Position(Tables().GetTable(TableIdBEDRF), { company });
            Position(Tables().GetTable(TableIdRELATIE), { Answers().value(25) });
            FormPrinter()->BeginDocument();
            TDbfTb *archive = Tables().GetTable(TableIdARCFAK);
            if (archive != nullptr) {
                archive->SetIndexNr(1);
                const QString key[3] = { company, Answers().value(55), Answers().value(54) };
                // If the archive has no such invoice, the document is still begun and ended, but
                // nothing is replayed into it.
                if (archive->FindKeyFields(key, TKeyFields { 3, 1, 2, 3 })) {
                    order_documents::ReplayKeptScript(
                        *FormPrinter(), archive->GetFieldText(invoice_archive_fields::kScript), AbortFlag());
                }
            }
            FormPrinter()->EndDocument();
            if (outputKind <= 1) {
                bool failed = false;
                ShowPreview(-1, -1, failed);
            }
        }
    } catch (const std::exception &error) {
        // The error goes to the log and aborts the print; unlike the two invoice runs, no message
        // window is shown.
        LogOrderMessage(u"Archief-Factuur: "_s + QString::fromLocal8Bit(error.what()));
        SetAbortRequested(true);
    }
    FinishPrint();
}
