/*
 * Brings one assembled letter onto paper or the screen: the document is opened or continued, the
 * number and the copy count are settled, and then each copy is filled and printed batch by batch.
 * The run object is the memory between letters; it knows which document is open and carries the
 * Cancelled flag, which also ends the copy loop. The letter is changed too: it receives its number
 * before its values are filled, and the commit lines made afterwards rely on that number.
 */
#include "logistics/delivery_note_print.h"

#include "core/globals.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "logistics/delivery_note.h"
#include "logistics/delivery_note_qr.h"
#include "masters/auctions.h"
#include "masters/company.h"
#include "masters/letter_type_numbers.h"
#include "masters/package_switches.h"
#include "orders/order.h"
#include "platform/os/paths.h"
#include "printing/engine/layout_printer.h"

#include <QFileInfo>
#include <QImage>

using namespace Qt::StringLiterals;

namespace {

// Codes are compared with their padding, so "FH" without its four blanks is not recognised.
bool IsFamilyAuction(const QString &auction)
{
    return auction == QLatin1String("FH    ") || auction == QLatin1String("VRM   ")
        || auction == QLatin1String("VBA   ") || auction == QLatin1String("VON   ");
}

bool IsScreen(const TDeliveryNotePrintRun &run) { return run.OutputKind < 2; }

TDbfTb *JobTable(const TDeliveryNotePrintRun &run, int tableId)
{
    return run.JobTables != nullptr ? run.JobTables->GetTable(tableId) : nullptr;
}

// Three ways lead to an open document: the same form, layout and printer go on as they are, an
// open screen document reloads its layout, and otherwise the old document is ended and a new one
// begun. Failure sets Cancelled, so the run stops instead of trying the next letter.
bool OpenDocument(TDeliveryNotePrintRun &run, const QString &formCode, const QString &layoutCode,
    const QString &printerNumber)
{
    if (run.DocumentOpen && run.FormCode == formCode && run.LayoutCode == layoutCode
        && run.PrinterNumber == printerNumber) {
        return true;
    }
    TLayoDrkr &printer = *run.Printer;
    // The screen document stays open across the reload, so BeginDocument below is skipped and the
    // letters stay together in one preview.
    if (run.DocumentOpen && IsScreen(run)) {
        if (!printer.ReloadLayout(formCode, layoutCode, run.JobTables)) {
            run.Cancelled = true;
            return false;
        }
    } else {
        // The flag must drop with EndDocument: the new document is begun further down only when it
        // is false, and the job's destructor ends a document while it is true.
        if (run.DocumentOpen) {
            printer.EndDocument();
            run.DocumentOpen = false;
        }
        if (!printer.OpenLayoutWhenFree(
                formCode, layoutCode, &run.Cancelled, run.JobTables, run.OutputKind)) {
            run.Cancelled = true;
            return false;
        }
        // A blank printer number leaves the printer that the opened layout came with.
        if (!printerNumber.trimmed().isEmpty()) {
            SelectLayoutPrinterByCode(printer, run.OutputKind, printerNumber);
        }
    }
    run.FormCode = formCode;
    run.LayoutCode = layoutCode;
    run.PrinterNumber = printerNumber;
    if (!run.DocumentOpen) {
        if (!printer.BeginDocument()) {
            run.Cancelled = true;
            return false;
        }
        run.DocumentOpen = true;
    }
    return true;
}

void ShowNoNumberMessage()
{
    ShowGlyphMessage(3, u"Het afdrukken wordt nu afgebroken"_s,
        QStringList { u"Er is een probleem met het briefnummer of de briefnummers zijn op"_s,
            QString(), u"Het volgende briefnummer is ongeldig of de aanvoerbriefnummers zijn op."_s,
            u"Werk de instellingen en het papier bij zodat verder kan worden gegaan met "
              "afdrukken."_s },
        0);
}

// The number of copies the company prints for the auction and the sale.
int ConfiguredCopies(
    const TAanvoerbrief &letter, const TDeliveryNotePrintRun &run, const QString &auction)
{
    int box = 0, mediation = 0, other = 0;
    GetDeliveryNoteCopyCounts(
        run.Sources.Companies, run.Sources.CompanyNumber, auction, box, mediation, other);
    // Box is tested before mediation because an order can carry both flags (see ReadOrderHeader);
    // such a letter takes the box count.
    const int copies = letter.IsBox ? box : letter.IsMediation ? mediation : other;
    // A count of 0 in the settings still prints one letter.
    return std::max(1, copies);
}

// A number the series issued: not blank and not the "******" of a series
// that has run out (masks allow letters, so any other text is a number).
bool IsIssuedNumber(const QString &number)
{
    return !number.trimmed().isEmpty() && !number.contains(QLatin1Char('*'));
}

void Step(const TDeliveryNotePrintRun &run)
{
    if (!run.CartFilter && run.Progress) {
        run.Progress(0.5);
    }
}

} // namespace

bool IsVonSequencedLetter(const QString &auctionCode, int sequence)
{
    return auctionCode == QLatin1String("VON   ") && sequence >= 7 && sequence <= 26;
}

bool PrintLetter(TDeliveryNotePrintRun &run, TAanvoerbrief &letter, const QString &auctionCode,
    bool copyRun, const QString &printerNumber, const QString &layoutCode, const QString &formCode,
    const QString &letterTypeCode)
{
    if (run.Printer == nullptr || !OpenDocument(run, formCode, layoutCode, printerNumber)) {
        run.Cancelled = true;
        return false;
    }
    TLayoDrkr &printer = *run.Printer;
    TPrgWrds &values = printer.ProgramValues();
    // The program values live in the printer and outlast a letter; without clearing, a value this
    // letter does not fill would show the previous letter's text.
    if (IsFamilyAuction(auctionCode)) {
        ClearLetterValues(values);
    }
    letter.Bradopbr
        = GetLetterTypeField8(JobTable(run, TableIdBRFTYPE), auctionCode, letterTypeCode).trimmed()
        == QLatin1String("J");

    int copies = 1;
    if (!IsScreen(run)) {
        copies = ConfiguredCopies(letter, run, auctionCode);
        if (!copyRun) {
            QString number;
            bool taken = false;
            // A blank previous number sends even such a letter to the series for a number of its
            // own.
            if (IsVonSequencedLetter(auctionCode, letter.Batch(1).Sequence)
                && !letter.PreviousLetterNumber.trimmed().isEmpty()) {
                number = letter.PreviousLetterNumber;
                taken = true;
            } else {
                taken = TakeNextDeliveryNoteNumber(nullptr, JobTable(run, TableIdBRFTYPE),
                            auctionCode, letterTypeCode, number)
                    && IsIssuedNumber(number);
            }
            if (!taken) {
                ShowNoNumberMessage();
                run.Cancelled = true;
                return false;
            }
            // Numbers are stored at six positions, so "123" becomes "000123". The commit lines cut
            // the number out again by that width.
            letter.LetterNumber = number.trimmed().rightJustified(6, QLatin1Char('0'));
            letter.PreviousLetterNumber = letter.LetterNumber;
        }
    }
    const bool noMainLetter = letter.MainLetterNumber.trimmed().isEmpty();
    if (auctionCode == QLatin1String("FH    ") && letter.IsDirect
        && letter.CartType != QLatin1String("001") && noMainLetter) {
        // Doubles the configured count, so 2 copies become 4. It needs a blank main letter number
        // while the rule below needs a filled one, so the two cannot both apply.
        copies *= 2;
    }
    if (run.Mode == 10 && IsPackageSwitchOn(run.Sources.PackageSettings, 48)
        && (letter.GroupBatch || letter.GroupBatchPlus) && !noMainLetter) {
        copies = 1;
    }

    table_use::TTableUse lines(nullptr, JobTable(run, TableIdORDREG), TableIdORDREG);
    for (int copy = 1; copy <= copies && !run.Cancelled; ++copy) {
        // A logo that is missing or does not load is passed over and the letter prints without it
        // being put. VBA layouts take it from picture 2, the others from picture 1.
        const QString logo = GetAuctionLogoFile(auctionCode);
        if (!logo.isEmpty()) {
            const QString path = plonix::os::ResolvePath(DataDirectory, logo);
            QImage image;
            if (QFileInfo::exists(path) && image.load(path)) {
                printer.Pictures().Put(
                    auctionCode == QLatin1String("VBA   ") ? 2 : 1, QVariant(image));
            }
        }
        // The first copy puts a blank and later ones "KOPIE": value 5 for VBA, value 41 for FH and
        // VRM. VON gets no mark here.
        const QString copyMark = copy == 1 ? u" "_s : u"KOPIE"_s;
        if (auctionCode == QLatin1String("VBA   ")) {
            values.Put(5, copyMark);
        } else if (auctionCode == QLatin1String("FH    ")
            || auctionCode == QLatin1String("VRM   ")) {
            values.Put(41, copyMark);
        }
        if (letter.IsClock || letter.IsDirect) {
            TQrSources qrSources;
            qrSources.AdminNumber = run.Sources.AdminNumber;
            qrSources.Products = run.Sources.Products;
            qrSources.OrderSorts = run.Sources.OrderSorts;
            qrSources.Companies = run.Sources.Companies;
            PutDeliveryNoteQrCode(letter, qrSources, lines.Table(), printer.Pictures());
        }
        for (int batch = 1; batch <= TAanvoerbrief::kBatchCount && lines; ++batch) {
            const TAanvoerbriefBatch &b = letter.Batch(batch);
            if (!b.InUse()) {
                continue;
            }
            TDbfTb &line = *lines.Table();
            // The line number is keyed right-aligned at three positions: "7" is looked up as "
            // 7".
            const QString key[2]
                = { b.OrderKey, b.LineNumber.trimmed().rightJustified(3, QLatin1Char(' ')) };
            // The record found is compared with the key once more, so a search that stops on a
            // neighbouring record drops the batch instead of printing another line's values.
            if (!line.FindKeyFields(key,
                    TKeyFields { 2, order_line_fields::kOrderKey, order_line_fields::kLineNumber })
                || table_use::PaddedField(line, order_line_fields::kOrderKey) != key[0]
                || table_use::PaddedField(line, order_line_fields::kLineNumber) != key[1]) {
                continue;
            }
            int section = 2;
            if (auctionCode == QLatin1String("FH    ") || auctionCode == QLatin1String("VRM   ")) {
                // The header values come with batch 1 and its order line, so they depend on that
                // batch being in use and found.
                if (batch == 1) {
                    FillHeaderValuesFH(values, letter, line, run.Sources);
                }
                section = FillLineValuesFH(values, letter, batch, line, run.Sources);
            } else if (auctionCode == QLatin1String("VBA   ")) {
                if (batch == 1) {
                    FillHeaderValuesVBA(values, letter, line, run.Sources);
                }
                section = FillLineValuesVBA(values, letter, batch, line, run.Sources);
            } else if (auctionCode == QLatin1String("VON   ")) {
                if (batch == 1) {
                    FillHeaderValuesVON(values, letter, run.Sources);
                }
                section = FillLineValuesVON(values, letter, batch, line, run.Sources);
            }
            printer.PrintDetail(section);
            Step(run);
        }
        // A total of zero prints as an empty field, not as "0".
        values.Put(
            30, letter.TotalPackages == 0 ? QString() : QString::number(letter.TotalPackages));
        // Ends this copy with its closing section. The document itself stays open for the next
        // letter until EndDocument.
        printer.FinishDocument(5, true, run.Cancelled);
        Step(run);
    }
    return !run.Cancelled;
}
