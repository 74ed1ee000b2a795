/*
 * Prints one purchase order by filling a layout from the records its tables stand on, then shows,
 * prints, faxes or mails the result. DoeAfdruk drives the run: it positions the tables, prints the
 * lines in a loop and finishes the output, while a failing step raises the abort request that
 * later steps test. Position leaves a blank, unposted record where a code is missing, so the
 * tables have to be released at the end of the run, after a failure as well. WriteSendStatus then
 * marks the order if the run was not aborted.
 */
#include "logistics/ui/purchase_order_print.h"

#include "core/app_functions.h"
#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_registry.h"
#include "logistics/purchase_orders.h"
#include "masters/company.h"
#include "masters/system_settings.h"
#include "core/fax/fax_sender.h"
#include "core/mail/simple_mapi.h"
#include "platform/os/paths.h"
#include "printing/engine/mail_printer.h"
#include "printing/engine/script_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

namespace h = purchase_order_fields;

// DoeAfdruk takes these numbers as its output kind. Kind 1 is the preview, and PDF kinds are
// recognised through IsPdfKind.
constexpr int kPrinterKind = 2;
constexpr int kFaxKind = 3;
constexpr int kMailKind = 4;

// The line key of BSTRGL: the order key in the width of field 1.
QString LinesKey(TDbfTb *lines, const QString &company, const QString &number)
{
    // The line loop compares whole padded fields, so the key needs the full width of field 1: in a
    // field of 12 characters a key of 10 gets two blanks behind it. Without them the comparison
    // would fail and the order would print without lines.
    return PadRight(PurchaseOrderKey(company, number).left(80), std::uint16_t(lines->FieldSize(1)), QLatin1Char(' '));
}

} // namespace

TBestDruk::TBestDruk(TAlgChldVen *owner, QWidget *maker, int top, const QString &title, const QStringList &answers,
                     quint16 kind, const QString &printerCode)
    : TDrukAlgemeen(owner, maker, top, title, answers, kind, nullptr, {}, printerCode)
{
    UseMailFaxMenu();
}

// Position looks its tables up by id in the job, so an id passed to it needs an entry here; for a
// table it cannot get it returns false at once.
void TBestDruk::DeclareTables()
{
    SetTables({ { TableIdBEDRF, 0 }, { TableIdRELATIE, 0 }, { TableIdPROD, 0 }, { TableIdMEDE, 0 },
                { TableIdLEVWYZ, 0 }, { TableIdBETWIJZE, 0 }, { TableIdBESTEL, 0 }, { TableIdBSTRGL, 0 } });
}

std::unique_ptr<TFrmlDrkr> TBestDruk::MakeLayoutPrinter()
{
    return std::make_unique<TMtmlDrkr>(Venster.data());
}

// Tries the key in two forms: first padded on the right, then pushed to the right edge. In a field
// of 6, "123" is sought as "123   " and then as "   123". After each search the key fields are
// compared too, so a record merely near the key does not count. On false the table stands in an
// appended blank record, unless the table itself is missing.
bool TBestDruk::Position(int tableId, const QStringList &keys, int indexNr)
{
    TDbfTb *table = Tables().GetTable(tableId);
    if (table == nullptr) {
        return false;
    }
    // Drops the blank record an earlier call may have left before the index changes.
    table->Cancel();
    table->SetIndexNr(indexNr);
    std::vector<QString> values;
    // The first entry holds the number of fields and the field numbers follow, which is why the
    // comparison reads fields[i + 1].
    TKeyFields fields { std::uint16_t(keys.size()) };
    bool blank = true;
    for (int i = 0; i < keys.size(); ++i) {
        // The index's own fields are read from entry 1 on; where the map is too short, the key
        // values stand for fields 1, 2 and so on.
        const int field = table->KeyMap().size() > std::size_t(i + 1) ? table->KeyMap()[std::size_t(i + 1)] : i + 1;
        const int width = table->FieldSize(field);
        // Numbered keys stand right-aligned, codes left-aligned; the value
        // as the window hands it over keeps its own alignment.
        values.push_back(keys[i].size() >= width ? keys[i].left(width) : keys[i].leftJustified(width));
        fields.push_back(std::uint16_t(field));
        blank = blank && IsBlank(keys[i]);
    }
    auto matches = [&] {
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (table->GetFieldPadded(fields[i + 1]) != values[i]) {
                return false;
            }
        }
        return true;
    };
    if (!blank && table->FindKeyFields(values, fields) && !table->Eof() && matches()) {
        return true;
    }
    // Numbers typed without their leading blanks.
    bool retried = false;
    // A value that already fills its field does not change here. When none changes, the second
    // search is skipped, since it would repeat the first.
    for (std::size_t i = 0; i < values.size(); ++i) {
        const QString right = values[i].trimmed().rightJustified(values[i].size());
        if (right != values[i]) {
            values[i] = right;
            retried = true;
        }
    }
    if (!blank && retried && table->FindKeyFields(values, fields) && !table->Eof() && matches()) {
        return true;
    }
    // Not there: blanks under the markers. The blank record lives only in
    // the buffer; it is never posted.
    table->Append();
    return false;
}

void TBestDruk::ReleaseBlankRecords()
{
    for (const TArrayOfTableIDs &entry : JobTables()) {
        if (TDbfTb *table = Tables().GetTable(entry.tableId)) {
            table->Cancel();
        }
    }
}

// Records and addresses come first, then the output file and layout, then the pages, and the mail
// goes last. A failing step does not return early: it sets the abort request, so control still
// reaches the cleanup at the end.
void TBestDruk::DoeAfdruk(int outputKind)
{
    // The line loop processes window events, so a second request can arrive during a run. It ends
    // here, before it can move the tables under the first.
    if (State() == Printing) {
        return;
    }
    StartPrint(outputKind);
    m_sent = false;
    const bool fax = outputKind == kFaxKind;
    const bool mail = outputKind == kMailKind;
    const QString companyNumber = CurrentCompanyNumber;
    const QString company = Answers().value(h::kCompany);
    const QString number = Answers().value(h::kNumber);
    const QString supplierNumber = Answers().value(h::kSupplier);
    TDbfTb *companies = Tables().GetTable(TableIdBEDRF);
    TDbfTb *suppliers = Tables().GetTable(TableIdRELATIE);
    TDbfTb *orders = Tables().GetTable(TableIdBESTEL);
    TDbfTb *lines = Tables().GetTable(TableIdBSTRGL);
    try {
        const QString faxMethod = GetFaxMethod(nullptr);
        const bool winFax = IsBlank(faxMethod) || faxMethod.trimmed() == QLatin1String("WFX");
        m_formCode = fax && !winFax ? u"BESTELFX"_s : u"BESTEL"_s;
        // Output kinds count from 1 and the texts from 0, so kind 2 takes item 1.
        ShowText(ProgressTexts().value(outputKind - 1) + u" "_s + DocumentName());
        QString companyAddress;
        if (mail) {
            companyAddress = GetCompanyEmail(companies, companyNumber).trimmed();
            if (!ValidEmailAddress(companyAddress)) {
                ShowGlyphMessage(2, u"Geen geldig e-mail adres ingevuld bij bedrijf %1"_s.arg(companyNumber), {}, 0);
                SetAbortRequested(true);
            }
        }
        bool orderFound = false;
        bool supplierFound = false;
        if (!AbortRequested()) {
            // Besides proving that the order is stored, this puts BESTEL on the record that the
            // layout and the remarks test read.
            orderFound = orders != nullptr && lines != nullptr && Position(TableIdBESTEL, { company, number });
            if (!orderFound) {
                ShowGlyphMessage(
                    3, u"Inkoopopdracht %1 is niet aangetroffen. Er wordt niets afgedrukt."_s.arg(number.trimmed()), {},
                    0);
                SetAbortRequested(true);
            }
        }
        if (!AbortRequested()) {
            supplierFound = Position(TableIdRELATIE, { supplierNumber });
            if (!supplierFound && (fax || mail)) {
                ShowGlyphMessage(3,
                                 u"Leverancier %1 is niet aangetroffen. %2"_s
                                     .arg(supplierNumber.trimmed(), fax ? u"Faxen afgebroken"_s : u"Mailen afgebroken"_s),
                                 {}, 0);
                SetAbortRequested(true);
            }
        }
        // Without a match RELATIE stands in a blank record, so no name is taken from it.
        const QString supplierName = supplierFound ? TrimRightSpaces(suppliers->GetFieldText(3)) : QString();
        QString supplierAddress;
        if (!AbortRequested() && mail) {
            supplierAddress = TrimRightSpaces(suppliers->GetFieldText(12)).trimmed();
            if (!ValidEmailAddress(supplierAddress)) {
                supplierAddress.clear();
                ShowGlyphMessage(2, u"Geen geldig e-mail adres ingevuld bij leverancier %1"_s.arg(supplierName), {}, 0);
                SetAbortRequested(true);
            }
        }
        if (!AbortRequested() && fax) {
            const QString faxNumber = TrimRightSpaces(suppliers->GetFieldText(10)).trimmed();
            if (!StartFax(faxNumber, supplierName, QString(), u"Bestelling"_s)) {
                SetAbortRequested(true);
            }
        }
        if (!AbortRequested()) {
            // The layout is opened only when the output file could be prepared.
            if (!PrepareOutputFile(outputKind) ||
                !FormPrinter()->OpenLayoutWhenFree(FormCode(), LayoutCode(), AbortFlag(), &Tables(), outputKind)) {
                SetAbortRequested(true);
            }
        }
        if (!AbortRequested()) {
            TLayoDrkr &printer = *FormPrinter();
            // The company, its logo and the order's codes.
            Position(TableIdBEDRF, { companyNumber });
            QImage logo;
            if (companies->GetFieldText(58).trimmed() == QLatin1String("J")) {
                const QString file = companies->GetFieldText(40).trimmed();
                const QString path = file.isEmpty() ? QString() : plonix::os::ResolvePath(DataDirectory, file);
                if (!path.isEmpty() && QFileInfo::exists(path)) {
                    // The logo stays null when the flag, the name or the file is missing, or when
                    // the image cannot be read; the picture and its frame are then left out.
                    logo.load(path);
                }
            }
            // The mail step reads the pages back after printing, so the copy is requested before
            // the document begins.
            if (mail) {
                printer.KeepScriptCopy();
            }
            printer.ProgramValues().Put(1, LongDateText(Answers().value(h::kOrderDate)));
            printer.ProgramValues().Put(2, QString(QChar(0x20AC)));
            Position(TableIdLEVWYZ, { Answers().value(h::kDeliveryMethod) });
            Position(TableIdBETWIJZE, { Answers().value(h::kPaymentMethod) });
            // The order holds the employee's number (MEDE field 4), as its window
            // looks it up.
            Position(TableIdMEDE, { Answers().value(h::kEmployee) }, 2);
            printer.BeginDocument();
            if (!logo.isNull()) {
                printer.Pictures().Put(1, QVariant(logo));
                printer.SetPictureFrame(1, 0, 0, companies->GetFieldNumber(41), companies->GetFieldNumber(42));
            }
            // The lines in the order's own sequence.
            const QString key = LinesKey(lines, company, number);
            lines->SetIndexNr(5);
            // This only gives a starting point. The comparison on field 1 ends the loop at the
            // first line of another order, or at once when the order has no lines.
            lines->GoToFirstWithLeadingKey(key);
            while (!lines->Eof() && lines->GetFieldPadded(1) == key && !AbortRequested()) {
                printer.PrintDetail(2);
                lines->Next();
                TurnMill(1);
                // Lets the window react between two lines; an abort request made here stops the
                // loop and skips the closing sections.
                QCoreApplication::processEvents();
            }
            if (!AbortRequested()) {
                printer.PrintSection(6);
            }
            if (!AbortRequested() && !IsBlank(orders->GetFieldText(8) + orders->GetFieldText(9))) {
                printer.PrintSection(7);
                TurnMill(1);
            }
            printer.FinishDocument(5, outputKind > 1 && !IsPdfKind(outputKind) && !mail, AbortRequested());
            if (!AbortRequested() && mail) {
                // The pages go as one HTML file from a folder of this run's
                // own; only a mail the mail system took counts as sent.
                const QStringList pages = printer.GetScriptPages(true);
                // The folder and the file in it are removed when this object goes out of scope, so
                // the mail call has to come within this block.
                QTemporaryDir folder;
                const QString fileName = QStringLiteral("AFDmail.htm");
                const QString subject = u"Inkoopopdracht van "_s + LookupCompanyName(companyNumber);
                if (pages.isEmpty() || !folder.isValid() ||
                    !TAfdrukScriptFile::ExportHtml(pages, folder.path(), fileName, subject, AbortFlag())) {
                    ShowGlyphMessage(3, u"HTML-Bestand Niet goed aangemaakt !!!"_s, {}, 0);
                    SetAbortRequested(true);
                } else if (!SendMapiMail(companyAddress, supplierAddress, QString(), subject, QString(),
                                         { QDir(folder.path()).filePath(fileName) }, 32)) {
                    // The mail layer showed why.
                    SetAbortRequested(true);
                } else {
                    m_sent = true;
                }
            }
            printer.EndDocument();
            if (!AbortRequested() && fax) {
                FinishFax();
                m_sent = true;
            }
            if (outputKind == 1) {
                bool failed = false;
                ShowPreview(-1, -1, failed);
            } else if (!AbortRequested()) {
                WriteSendStatus(outputKind);
            }
        }
    } catch (const std::exception &error) {
        if (TheMessageLogger) {
            TheMessageLogger->AddMessage(u"Bestelling: "_s + QString::fromLocal8Bit(error.what()));
        }
        SetAbortRequested(true);
    }
    // These steps run after a normal end, an abort and a caught exception alike.
    m_fax.reset();
    ReleaseBlankRecords();
    FinishPrint();
}

// Replaces one letter of the two-letter mark and keeps the other: two blanks become " F" after a
// fax, and "AF" after a later print.
void TBestDruk::WriteSendStatus(int outputKind)
{
    if (outputKind != kPrinterKind && outputKind != kFaxKind && outputKind != kMailKind) {
        return;
    }
    // Found again by its exact key: the status belongs to this order only.
    if (!Position(TableIdBESTEL, { Answers().value(h::kCompany), Answers().value(h::kNumber) })) {
        // Drops the blank record Position left, so that no status is posted to it.
        Tables().GetTable(TableIdBESTEL)->Cancel();
        return;
    }
    TDbfTb *orders = Tables().GetTable(TableIdBESTEL);
    const QString status = orders->GetFieldPadded(h::kPrintMarks).leftJustified(2, QLatin1Char(' '));
    const QString text = outputKind == kPrinterKind ? u"A"_s + status.mid(1, 1) : status.left(1) + u"F"_s;
    orders->SetFieldAndPost(h::kPrintMarks, text);
}
