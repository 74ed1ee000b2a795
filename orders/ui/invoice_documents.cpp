#include "orders/ui/invoice_documents.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "orders/order_neighbours.h"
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
#include "platform/os/paths.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>

#include <array>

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

QString S(const char *text) { return QString::fromUtf8(text); }

bool Position(TDbfTb *table, std::initializer_list<QString> keys)
{
    if (table == nullptr) {
        return false;
    }
    std::vector<QString> values(keys);
    TKeyFields fields{std::uint16_t(values.size())};
    for (size_t i = 0; i < values.size(); ++i) {
        fields.push_back(std::uint16_t(i + 1));
    }
    table->SetIndexNr(1);
    if (table->FindKeyFields(values, fields)) {
        return true;
    }
    // Not found: the layout's fields show the first record, and no blank
    // record is prepared in a master table.
    table->First();
    return false;
}

QString Amount(double value, int width) { return FormatFixed(value, width, 2); }

void StoreFields(TDbfTb &orders, const std::vector<std::pair<int, QString>> &fields)
{
    orders.EditWithRetry(3000);
    for (const auto &[field, text] : fields) {
        orders.SetFieldText(field, text);
    }
    orders.Post();
}

}  // namespace

struct TFactDruk::TRun {
    int kind = 1;
    bool screen = true;
    int passes = 1;
    double levyFactor = 0;
    QString levyText;
    int levyClass = 2;
    int oneWayClass = 0;
    int depositClass = 0;
    QString relationVatDefault;
    QString logo;
    double logoWidth = 0;
    double logoHeight = 0;
    QDate chosenDate;
    bool dateChosen = false;
    bool lastPass = false;
    // Per order.
    TInvoiceBuckets buckets;
    double levyBase = 0;
    double discountTotal = 0;
    TDbfTb *orders = nullptr;
    TDbfTb *lines = nullptr;
};

void TFactDruk::DeclareTables()
{
    SetTables({{TableIdORDER, 0},
               {TableIdORDREG, 0},
               {TableIdRELATIE, 0},
               {TableIdVALUTA, 0},
               {TableIdFUST, 0},
               {TableIdPROD, 0},
               {TableIdINSTEL, 0},
               {TableIdBEDRF, 0},
               {TableIdRLCONT, 0},
               {TableIdBTWGRP, 0},
               {TableIdBTWCODE, 0},
               {TableIdAFLOC, 0},
               {TableIdMEDE, 0},
               {TableIdARCFAK, 0}});
}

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

QString TFactDruk::GetLayoutCode() const
{
    return OutputKind() == 3 ? S("PDF") : S("ALG");
}

void TFactDruk::DoeAfdruk(int outputKind)
{
    if (State() == Printing) {
        return;
    }
    StartPrint(outputKind);
    m_doneText = QString(8, QLatin1Char(' '));
    ShowText(ProgressTexts().value(outputKind - 1) + S(" ") + DocumentName());
    TRun run;
    run.kind = outputKind;
    run.screen = outputKind <= 1;
    run.orders = Tables().GetTable(TableIdORDER);
    run.lines = Tables().GetTable(TableIdORDREG);
    TDbfTb *company = Tables().GetTable(TableIdBEDRF);
    TDbfTb *settings = Tables().GetTable(TableIdINSTEL);
    auto *selection = m_selection.get();
    try {
        if (run.orders == nullptr || run.lines == nullptr || selection == nullptr) {
            SetAbortRequested(true);
        } else {
            run.passes = run.screen ? 1
                                    : std::max<int>(1, int(RoundToInteger(TextToFloat(
                                                           GetInvoiceCopyCount(company, CurrentCompanyNumber)))));
            run.levyText = GetSystemSetting(settings, 1);
            run.levyFactor = TextToFloat(run.levyText) / 100.0;
            GetProductVatTariff(settings);
            QStringList packaging;
            GetPackagingVatTariffs(settings, packaging);
            run.oneWayClass = PackagingTariffClass(packaging.value(0));
            run.depositClass = PackagingTariffClass(packaging.value(1));
            run.relationVatDefault = GetRelationVatGroupDefault(settings);
            run.levyClass = LevyTariffClass(GetLevyVatTariff(settings));
            if (Position(company, {CurrentCompanyNumber})) {
                if (company->GetFieldText(59).trimmed() == QLatin1String("J")) {
                    run.logo = company->GetFieldText(40).trimmed();
                }
                run.logoWidth = company->GetFieldNumber(41);
                run.logoHeight = company->GetFieldNumber(42);
            }
            if (!PrepareOutputFile(outputKind) ||
                !FormPrinter()->OpenLayoutWhenFree(FormCode(), LayoutCode(), AbortFlag(), &Tables(), outputKind)) {
                SetAbortRequested(true);
            }
        }
        if (!AbortRequested()) {
            FormPrinter()->KeepScriptCopy();
            QImage logo;
            const QString logoPath =
                run.logo.isEmpty() ? QString() : plonix::os::ResolvePath(DataDirectory, run.logo);
            const bool hasLogo = !logoPath.isEmpty() && QFileInfo::exists(logoPath) && logo.load(logoPath);
            FormPrinter()->BeginDocument();
            for (int pass = 1; pass <= run.passes && !AbortRequested(); ++pass) {
                run.lastPass = pass == run.passes;
                if (pass == 2 && !FormPrinter()->ReloadLayout(FormCode(), S("KPI"), &Tables())) {
                    SetAbortRequested(true);
                    break;
                }
                FormPrinter()->ProgramValues().Put(15, QString::number(pass));
                if (hasLogo) {
                    FormPrinter()->Pictures().Put(1, QVariant(logo));
                    FormPrinter()->SetPictureFrame(1, 0, 0, run.logoWidth, run.logoHeight);
                }
                selection->SetIndexNr(2);
                for (selection->First(); !selection->Eof() && !AbortRequested(); selection->Next()) {
                    const QString companyNumber = selection->GetFieldPadded(1);
                    const QString orderNumber = selection->GetFieldPadded(2);
                    if (IsBlank(companyNumber) && IsBlank(orderNumber)) {
                        continue;
                    }
                    PrintOrder(run, companyNumber, orderNumber, pass);
                    TurnMill(1);
                    QCoreApplication::processEvents();
                }
            }
            FormPrinter()->EndDocument();
            if (run.screen) {
                bool failed = false;
                ShowPreview(-1, -1, failed);
            }
            selection->SetIndexNr(1);
        }
    } catch (const std::exception &error) {
        LogOrderMessage(S("Facturen: ") + QString::fromLocal8Bit(error.what()));
        ShowMessageWindow(S("Facturen afdrukken is mislukt: ") + QString::fromLocal8Bit(error.what()), 0);
        SetAbortRequested(true);
    }
    FinishPrint();
}

void TFactDruk::PrintOrder(TRun &run, const QString &company, const QString &orderNumber, int pass)
{
    TDbfTb &orders = *run.orders;
    TDbfTb &lines = *run.lines;
    TLayoDrkr &printer = *FormPrinter();
    TPrgWrds &pv = printer.ProgramValues();
    orders.SetIndexNr(1);
    const QString key[2] = {company, orderNumber};
    if (!orders.FindKeyFields(key, TKeyFields{2, 1, 2})) {
        return;
    }
    run.buckets.Clear();
    run.levyBase = 0;
    run.discountTotal = 0;

    const QString buyer = orders.GetFieldPadded(of::kBuyer);
    const QString discountText = orders.GetFieldText(of::kInvoiceDiscountPercentage);
    const double discountFactor = TextToFloat(discountText) / 100.0;
    QString invoiceNumber = orders.GetFieldPadded(of::kInvoiceNumber);
    QString invoiceDate = orders.GetFieldPadded(of::kInvoiceDate);
    QString contact = GetVisitContact(Venster.data(), Tables().GetTable(TableIdRLCONT), buyer);
    if (IsBlank(contact)) {
        contact = orders.GetFieldPadded(of::kContact);
    }
    TDbfTb *relations = Tables().GetTable(TableIdRELATIE);
    Position(relations, {buyer});
    Position(Tables().GetTable(TableIdAFLOC), {buyer, orders.GetFieldPadded(of::kDeliveryLocation)});
    Position(Tables().GetTable(TableIdMEDE), {orders.GetFieldPadded(of::kEmployee)});
    Position(Tables().GetTable(TableIdVALUTA), {orders.GetFieldPadded(of::kCurrency)});
    TDbfTb *contacts = Tables().GetTable(TableIdRLCONT);
    const bool contactFound = Position(contacts, {buyer, contact});
    const QString contactName = contactFound ? contacts->GetFieldText(3).trimmed() : QString();
    pv.Put(9, contactName.isEmpty() ? QString() : S("T.a.v.: ") + contactName);
    pv.Put(7, orders.GetFieldText(of::kInvoiceAmount));

    // Numbering and the invoice date: never on a screen run.
    if (!run.screen) {
        if (IsUnnumberedInvoice(invoiceNumber)) {
            invoiceNumber = TakeInvoiceNumber(Venster.data(), CurrentCompanyNumber);
            if (invoiceNumber.isEmpty()) {
                // No number to be had: this invoice cannot go out.
                SetAbortRequested(true);
                return;
            }
            StoreFields(orders, {{of::kInvoiceNumber, invoiceNumber}});
        }
        if (pass == 1) {
            run.chosenDate = ChooseInvoiceDate(Venster.data(), StartUpDate, ProgramToday());
            run.dateChosen = true;
        }
        invoiceDate = run.chosenDate.toString(S("dd-MM-yy"));
    }
    m_doneText = invoiceNumber;
    m_archiveCompany = company;
    m_archiveOrder = orderNumber;
    m_archiveBuyer = buyer;
    m_archiveInvoice = invoiceNumber;
    m_archiveDate = invoiceDate;
    m_archiveReference = orders.GetFieldText(of::kReference);

    // The VAT percentages: kept when all three are stored, else the group's.
    std::array<double, 3> percentages{};
    const std::array<int, 3> vatFields{of::kVatHigh, of::kVatLow, of::kVatZero};
    bool allStored = true;
    for (int k = 0; k < 3; ++k) {
        allStored = allStored && !IsBlank(orders.GetFieldText(vatFields[size_t(k)]));
    }
    if (allStored) {
        for (int k = 0; k < 3; ++k) {
            percentages[size_t(k)] = orders.GetFieldNumber(vatFields[size_t(k)]);
        }
    } else {
        QString group = GetRelationVatGroup(relations, buyer);
        if (IsBlank(group)) {
            group = run.relationVatDefault;
        }
        std::vector<double> loaded;
        LoadVatGroupPercentages(group, loaded);
        loaded.resize(3, 0.0);
        std::vector<std::pair<int, QString>> stored;
        for (int k = 0; k < 3; ++k) {
            percentages[size_t(k)] = loaded[size_t(k)];
            stored.emplace_back(vatFields[size_t(k)],
                                FormatFixed(loaded[size_t(k)], orders.FieldWidth(vatFields[size_t(k)]), 0));
        }
        StoreFields(orders, stored);
    }

    // The heading.
    const bool noNumberOnScreen = run.screen && IsUnnumberedInvoice(invoiceNumber);
    pv.Put(1, noNumberOnScreen ? S("..............") : LongDateText(invoiceDate));
    pv.Put(2, noNumberOnScreen ? S("..........") : invoiceNumber);
    printer.PrintDetail(14);

    struct TFLine {
        QString description;
        double amount;
        int vatClass;
        QString account;
    };
    std::vector<TFLine> fLines;
    TDbfTb *products = Tables().GetTable(TableIdPROD);
    TDbfTb *packagingTable = Tables().GetTable(TableIdFUST);
    const QString orderKey = OrderKey(company, orderNumber);
    bool printedLine = false;
    lines.SetIndexNr(2);
    lines.GoToFirstWithLeadingKey(orderKey);
    for (; !lines.Eof() && lines.GetFieldPadded(lf::kOrderKey) == orderKey && !AbortRequested(); lines.Next()) {
        const QString kind = lines.GetFieldText(lf::kKind).trimmed().toUpper();
        const bool productFound = Position(products, {lines.GetFieldPadded(lf::kProduct)});
        const QString account = productFound ? products->GetFieldText(54) : QString();
        const double amount = lines.GetFieldNumber(lf::kAmount);
        const int vatClass = VatClassOfCode(lines.GetFieldText(lf::kVatCode));
        if (kind == QLatin1String("F")) {
            fLines.push_back({lines.GetFieldText(lf::kDescription), amount, vatClass, account});
            continue;
        }
        if (kind != QLatin1String("P") && kind != QLatin1String("T")) {
            continue;
        }
        const bool levied = lines.GetFieldText(lf::kLevy).trimmed().toUpper() == QLatin1String("J");
        if (levied) {
            const double net = Cents(amount) - Cents(amount * discountFactor);
            run.buckets.Add(run.levyClass, TInvoiceBuckets::kLevySlot, Cents(net * run.levyFactor));
            run.levyBase += net;
        }
        const QString packagingCode = lines.GetFieldPadded(lf::kPackaging);
        const bool hasPackaging = !IsBlank(packagingCode);
        if (hasPackaging) {
            const double packages = lines.GetFieldNumber(lf::kPackages);
            double charge = 0;
            if (Position(packagingTable, {packagingCode}) &&
                packagingTable->GetFieldText(3).trimmed().toUpper() == QLatin1String("E")) {
                charge = Cents(packagingTable->GetFieldNumber(4) * packages);
                run.buckets.Add(run.oneWayClass, TInvoiceBuckets::kOneWaySlot, charge);
            } else {
                charge = Cents(packagingTable->GetFieldNumber(5) * packages);
                run.buckets.Add(run.depositClass, TInvoiceBuckets::kDepositSlot, charge);
            }
            pv.Put(20, Amount(charge, 9));
        }
        const double lineDiscount = Cents(amount * discountFactor);
        run.buckets.Add(vatClass, run.buckets.SlotOfAccount(account), Cents(amount) - lineDiscount);
        run.discountTotal += lineDiscount;
        const bool priced = !IsBlank(lines.GetFieldText(lf::kUnitPrice));
        pv.Put(3, priced ? lines.GetFieldText(lf::kVatCode) : QString());
        pv.Put(13, priced ? (levied ? S("J") : S("N")) : QString());
        if (!IsBlank(lines.GetFieldText(lf::kBuyerRemark))) {
            printer.PrintDetail(6);
        }
        printer.PrintDetail(kind == QLatin1String("T") ? 15 : 2);
        if (hasPackaging) {
            printer.PrintDetail(10);
        }
        printedLine = true;
    }

    if (printedLine) {
        printer.PrintDetail(7);
        const double levyTotal = run.buckets.LevyTotal();
        pv.Put(10, Amount(run.levyBase, 10));
        pv.Put(11, run.levyText);
        pv.Put(12, Amount(levyTotal, 10));
        if (TextToFloat(discountText) > 0) {
            pv.Put(14, discountText);
            pv.Put(21, Amount(run.discountTotal, 10));
            printer.PrintDetail(13);
        }
        if (!SameValue4(levyTotal, 0)) {
            printer.PrintDetail(12);
        }
    }
    for (const TFLine &line : fLines) {
        pv.Put(22, line.description);
        pv.Put(6, Amount(Cents(line.amount), 10));
        printer.PrintDetail(16);
        run.buckets.Add(line.vatClass, run.buckets.SlotOfAccount(line.account), Cents(line.amount));
    }

    double totalVat = 0;
    for (int k = 0; k < 3; ++k) {
        const double vat = run.buckets.Vat(k, percentages[size_t(k)]);
        totalVat += vat;
        pv.Put(4, FormatFixed(percentages[size_t(k)], 6, 2));
        pv.Put(5, Amount(run.buckets.Net(k), 10));
        pv.Put(6, Amount(vat, 10));
        printer.PrintDetail(9);
    }
    const double total = run.buckets.Total(percentages);
    pv.Put(7, Amount(total, 10));
    pv.Put(8, Amount(totalVat, 10));
    printer.PrintDetail(11);
    printer.FinishDocument(5, true, AbortRequested());

    if (pass == 1 && !AbortRequested()) {
        StoreInvoice(run, total, run.discountTotal);
        if (!run.screen) {
            TEdiDecorum decorum;
            if (decorum.Init(Venster.data(), GetCompanyEdiSendDir(Tables().GetTable(TableIdBEDRF), company))) {
                try {
                    decorum.WriteOrder(company, orderNumber, false);
                } catch (const EDecorumFileError &error) {
                    LogOrderMessage(QString::fromLocal8Bit(error.what()));
                }
            }
        }
    }
    if (run.lastPass && !run.screen && !AbortRequested()) {
        ArchiveInvoice(run);
    } else {
        printer.MarkScriptPosition();
    }
}

void TFactDruk::StoreInvoice(TRun &run, double total, double discount)
{
    TDbfTb &orders = *run.orders;
    std::vector<std::pair<int, QString>> fields{{of::kInvoiceAmount, Amount(Cents(total), 10)}};
    if (!run.screen) {
        const QDate date = run.chosenDate;
        fields.push_back({of::kInvoiceNumber, m_archiveInvoice});
        fields.push_back({of::kInvoiceDate, date.toString(S("dd-MM-yy"))});
        fields.push_back({of::kInvoiceDateYmd, date.toString(S("yyyyMMdd"))});
        fields.push_back({of::kPaymentDate, QString()});
        fields.push_back({of::kInvoiceDiscountAmount, Amount(discount, 8)});
    }
    StoreFields(orders, fields);
}

void TFactDruk::ArchiveInvoice(TRun &run)
{
    TDbfTb *archive = Tables().GetTable(TableIdARCFAK);
    const QStringList pages = FormPrinter()->GetScriptPages(true);
    if (archive == nullptr) {
        return;
    }
    TInvoiceArchiveTexts texts;
    texts.company = m_archiveCompany;
    texts.invoiceDate = m_archiveDate;
    texts.invoiceDateYmd = run.chosenDate.toString(S("yyyyMMdd"));
    texts.orderNumber = m_archiveOrder;
    texts.invoiceNumber = m_archiveInvoice;
    texts.buyer = m_archiveBuyer;
    texts.reference = m_archiveReference;
    WriteInvoiceArchive(*archive, Tables().GetTable(TableIdRELATIE), texts, pages);
}

void TArchiefFactuurDruk::DeclareTables()
{
    SetTables({{TableIdORDER, 0}, {TableIdBEDRF, 0}, {TableIdRELATIE, 0}, {TableIdARCFAK, 0}});
}

void TArchiefFactuurDruk::DoeAfdruk(int outputKind)
{
    if (State() == Printing) {
        return;
    }
    StartPrint(outputKind);
    ShowText(ProgressTexts().value(outputKind - 1) + S(" ") + DocumentName());
    try {
        if (!PrepareOutputFile(outputKind) ||
            !FormPrinter()->OpenLayoutWhenFree(FormCode(), LayoutCode(), AbortFlag(), &Tables(), outputKind)) {
            SetAbortRequested(true);
        } else {
            const QString company = Answers().value(1);
            Position(Tables().GetTable(TableIdBEDRF), {company});
            Position(Tables().GetTable(TableIdRELATIE), {Answers().value(25)});
            FormPrinter()->BeginDocument();
            TDbfTb *archive = Tables().GetTable(TableIdARCFAK);
            if (archive != nullptr) {
                archive->SetIndexNr(1);
                const QString key[3] = {company, Answers().value(55), Answers().value(54)};
                if (archive->FindKeyFields(key, TKeyFields{3, 1, 2, 3})) {
                    const QStringList script =
                        archive->GetFieldText(invoice_archive_fields::kScript).split(S("\r\n"), Qt::SkipEmptyParts);
                    for (const QString &line : script) {
                        if (AbortRequested()) {
                            break;
                        }
                        FormPrinter()->ReplayScriptLine(line);
                    }
                }
            }
            FormPrinter()->EndDocument();
            if (outputKind <= 1) {
                bool failed = false;
                ShowPreview(-1, -1, failed);
            }
        }
    } catch (const std::exception &error) {
        LogOrderMessage(S("Archief-Factuur: ") + QString::fromLocal8Bit(error.what()));
        SetAbortRequested(true);
    }
    FinishPrint();
}
