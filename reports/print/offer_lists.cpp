/*
 * Prints offers on a form layout, one part per relation, to the screen, printer, fax or mail, or
 * sends them as FlorEcom messages. DoeAfdruk prepares the run; a subclass's WalkParts then stands
 * AANB on an offer, calls StartConditions and hands relations to PrintPart. Because the layout
 * reads the tables' current records, Position puts a looked-up table on its record or on an
 * unposted blank one, and Released drops that blank before the table goes to another function. The
 * abort flag is the shared stop signal: a relation that is left out lets the walk go on, an abort
 * ends it.
 */
#include "reports/print/offer_lists.h"

#include "core/app_functions.h"
#include "core/fax/fax_sender.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/settings_file.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_registry.h"
#include "core/trade_rules.h"
#include "logistics/currencies.h"
#include "masters/company.h"
#include "masters/relation.h"
#include "masters/relation_contacts.h"
#include "masters/system_settings.h"
#include "offers/offer_quotes_message.h"
#include "offers/offer_tables.h"
#include "platform/os/paths.h"
#include "printing/engine/mail_printer.h"
#include "products/photos.h"
#include "products/product.h"
#include "products/sort_characteristics.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

namespace hf = offer_header_f;
namespace lf = offer_line_f;
namespace sf = offer_sort_f;
namespace pf = offer_price_f;

// BEDRF fields.
constexpr int kCompanyMail = 8;
constexpr int kLogoFile = 40;
constexpr int kLogoWidth = 41;
constexpr int kLogoHeight = 42;
// The company's standard condition code; it opens the list of conditions printed under an offer.
constexpr int kStandardCondition = 52;
// The logo is loaded only when this field holds "J".
constexpr int kLogoOnOffers = 62;
// RELATIE fields.
constexpr int kRelationName = 3;
constexpr int kRelationFax = 10;
constexpr int kRelationMail = 12;
// RELMCD fields.
constexpr int kMailCodeRelation = 1;
// Compared with answer 24 to choose the relations that receive an offer.
constexpr int kOfferListsMailCode = 2;
// MEDE: the employee's number (field 4) is what the offer holds.
constexpr int kEmployeeByNumber = 2;
// SRTKM: the characteristic's description.
constexpr int kCharacteristicDescription = 2;

constexpr int kOfferListsFigureWidth = 8;
// Width and height of the product photo's frame, so the frame is square whatever the shape of the
// image.
constexpr double kPhotoSize = 30.0;

// First key value of KEUZE, which holds several lists in one table. Both list names are eight
// characters long, here by a trailing blank; Position cuts or pads them to the field width in any
// case.
const QString kUnitList = u"MEASURE "_s;
const QString kConditionList = u"PRYSCOND"_s;

// Without a message logger the text is dropped, so callers need no check of their own.
void Log(const QString &text)
{
    if (TheMessageLogger) {
        TheMessageLogger->AddMessage(text);
    }
}

} // namespace

TAnbdDruk::TAnbdDruk(TAlgChldVen *owner, QWidget *maker, int top, const QString &title, const QStringList &answers,
    quint16 kind, std::unique_ptr<TDbfTb> selection)
    : TDrukAlgemeenMetSelectie(owner, maker, top, title, answers, kind, std::move(selection))
{
    UseMailFaxMenu();
}

// Every table that Table or Released is asked for during the run has to be declared here or added
// by a subclass through ExtraTables. Position returns false for a table it does not get.
void TAnbdDruk::DeclareTables()
{
    std::vector<TArrayOfTableIDs> tables
        = { { TableIdBEDRF, 0 }, { TableIdAANB, 0 }, { TableIdAANBR, 0 }, { TableIdAANBRS, 0 }, { TableIdAANBRPR, 0 },
              { TableIdRELATIE, 0 }, { TableIdINSTEL, 0 }, { TableIdKEUZE, 0 }, { TableIdKOERS, 0 }, { TableIdMEDE, 0 },
              { TableIdSRTKM, 0 }, { TableIdVALUTA, 0 }, { TableIdPROD, 0 }, { TableIdFOTO, 0 } };
    ExtraTables(tables);
    SetTables(tables);
}

// The same printer type serves all output kinds; SendMail casts back to it to reach the mail
// functions.
std::unique_ptr<TFrmlDrkr> TAnbdDruk::MakeLayoutPrinter() { return std::make_unique<TMtmlDrkr>(Venster.data()); }

// Entries and progress texts run parallel, in the order of the output kinds: DoeAfdruk takes the
// text at kind minus one, so kind 1 shows "Samenstellen". An entry added or moved in one list must
// be added or moved in the other.
TSmnPan *TAnbdDruk::BuildOutputMenu(const QString &name, QStringList &progressTexts)
{
    QStringList entries = { u"Overzicht op Scherm"_s,
        name.isEmpty() ? u"Afdrukken Overzicht"_s : u"Afdrukken "_s + name, u"Faxen "_s + name, u"E-mailen "_s + name };
    progressTexts
        = { u"Samenstellen "_s, u"Afdrukken "_s, u"Samenstellen Fax(en) van "_s, u"Samenstellen E-mail(s) van "_s };
    if (HasFlorEcomEntry()) {
        entries << u"Via FlorEcom Verzenden "_s + name;
        progressTexts << u"Samenstellen FlorEcom bericht(en) van "_s;
    }
    const int frame = Venster ? Venster->frameGeometry().width() - Venster->width() : 0;
    return new TSmnPan(Venster.data(), WorkPanel(), frame, frame, entries);
}

// Joins the pieces into rows of at most kSortRowWidth characters, breaking between pieces where it
// can. If the width were 10, pieces of 6, 5 and 23 characters would give rows of 6, 5, 10, 10 and
// 3: the second piece no longer fits behind the first, and the third is longer than a row and is
// cut. No pieces give no rows.
QStringList TAnbdDruk::SortRows(const QStringList &pieces)
{
    // A row is printed before the piece that would carry it past the width,
    // so a row never runs on whatever length the pieces have.
    QStringList rows;
    QString text;
    for (const QString &piece : pieces) {
        if (!text.isEmpty() && text.size() + piece.size() > kSortRowWidth) {
            rows << text;
            text.clear();
        }
        text += piece;
        while (text.size() > kSortRowWidth) {
            rows << text.left(kSortRowWidth);
            text = text.mid(kSortRowWidth);
        }
    }
    if (!text.isEmpty()) {
        rows << text;
    }
    return rows;
}

// Stands a table on the record with these key values and returns true, or leaves it on a blank
// record and returns false, so that layout fields print empty instead of showing the previous
// record. Values that are all blank go straight to the blank record without a search.
bool TAnbdDruk::Position(int tableId, int index, const QStringList &values)
{
    TDbfTb *table = Table(tableId);
    if (table == nullptr) {
        return false;
    }
    // Drops the blank record that an earlier failed lookup may have left in the buffer, before the
    // index is changed and searched.
    table->Cancel();
    table->SetIndexNr(index);
    std::vector<QString> padded;
    TKeyFields fields { std::uint16_t(values.size()) };
    bool blank = true;
    for (int i = 0; i < values.size(); ++i) {
        // The key map's first entry is not a field, so key value i is found at i + 1. Where the
        // map is too short, the field with that number is taken.
        const int field = table->KeyMap().size() > std::size_t(i + 1) ? table->KeyMap()[std::size_t(i + 1)] : i + 1;
        const int width = table->FieldSize(field);
        // Brings each value to exactly the field width, because matches compares it with the
        // padded field text.
        padded.push_back(values[i].size() >= width ? values[i].left(width) : values[i].leftJustified(width));
        fields.push_back(std::uint16_t(field));
        blank = blank && IsBlank(values[i]);
    }
    // Compares the found record field by field, so a search that ends on a neighbouring record
    // does not pass as a hit.
    auto matches = [&] {
        for (std::size_t i = 0; i < padded.size(); ++i) {
            if (table->GetFieldPadded(fields[i + 1]) != padded[i]) {
                return false;
            }
        }
        return true;
    };
    if (!blank && table->FindKeyFields(padded, fields) && !table->Eof() && matches()) {
        return true;
    }
    // Numbers typed without their leading blanks.
    bool retried = false;
    for (std::size_t i = 0; i < padded.size(); ++i) {
        // Second attempt with the blanks moved to the front: in a field of six, "123" is first
        // sought as "123   " and then as "   123". When no value changes by this, the second
        // search is skipped.
        const QString right = padded[i].trimmed().rightJustified(padded[i].size());
        if (right != padded[i]) {
            padded[i] = right;
            retried = true;
        }
    }
    if (!blank && retried && table->FindKeyFields(padded, fields) && !table->Eof() && matches()) {
        return true;
    }
    // The blank record lives in the buffer only; it is never posted.
    table->Append();
    return false;
}

// Gives the table out without a pending blank record. Use it instead of Table when a function
// outside this class is going to search or move the table; afterwards the table may stand
// elsewhere, so Position must be called again before the layout prints from it.
TDbfTb *TAnbdDruk::Released(int tableId)
{
    TDbfTb *table = Table(tableId);
    if (table != nullptr) {
        table->Cancel();
    }
    return table;
}

// Runs over all declared tables at the end of a run, since a lookup in any of them may have left a
// blank record in the buffer.
void TAnbdDruk::ReleaseBlankRecords()
{
    for (const TArrayOfTableIDs &entry : JobTables()) {
        if (TDbfTb *table = Table(entry.tableId)) {
            table->Cancel();
        }
    }
}

bool TAnbdDruk::PositionOffer(const QString &company, const QString &number)
{
    return Position(TableIdAANB, 1, { company, number });
}

// Begins a new list for each offer, before its first part. The first entry may be an empty text
// when the company has no standard condition; PrintConditions passes over it.
void TAnbdDruk::StartConditions()
{
    m_conditions.clear();
    TDbfTb *company = Table(TableIdBEDRF);
    // Trimmed like the codes PrintLines adds, so a standard condition that also occurs in a price
    // row is not listed twice.
    m_conditions << (company != nullptr ? company->GetFieldText(kStandardCondition).trimmed() : QString());
}

void TAnbdDruk::PlaceLogo()
{
    if (!m_logo.isNull()) {
        FormPrinter()->Pictures().Put(1, m_logo);
        FormPrinter()->SetPictureFrame(1, 0, 0, m_logoWidth, m_logoHeight);
    }
}

// Returns the factor that the offer's prices are multiplied by. The currency is the offer's own,
// else the relation's, else the company's home currency, and the rates are those for the offer's
// date. With rate 2 and rate2 4 the factor is 0.5, so a price of 12.50 prints as 6.25. Without a
// currency, or with rate2 practically zero, prices stay as they are.
double TAnbdDruk::ExchangeFactor(const QString &relation)
{
    TDbfTb *offers = Table(TableIdAANB);
    QString currency = offers->GetFieldText(hf::kCurrency).trimmed();
    if (currency.isEmpty()) {
        currency = GetRelationCurrency(Released(TableIdRELATIE), relation).trimmed();
        // GetRelationCurrency may have moved the table: the layout shows the
        // relation of the part.
        Position(TableIdRELATIE, 1, { relation });
    }
    if (currency.isEmpty()) {
        currency = GetCompanyHomeCurrency(Released(TableIdBEDRF), CurrentCompanyNumber).trimmed();
        Position(TableIdBEDRF, 1, { CurrentCompanyNumber });
    }
    double factor = 1.0;
    if (!currency.isEmpty()) {
        double rate = 1.0;
        double rate2 = 1.0;
        GetExchangeRate(Released(TableIdKOERS), rate, rate2, offers->GetFieldPadded(hf::kDateYmd), currency);
        factor = qAbs(rate2) < 1e-12 ? 1.0 : rate / rate2;
    }
    // Done last and also for an empty currency, which puts the table on its blank record, so no
    // currency of an earlier part remains in the layout.
    Position(TableIdVALUTA, 1, { currency });
    return factor;
}

// Starts the fax of one relation and opens its document. Each failure in here sets the abort flag
// and so ends the whole run, unlike a bad fax number, for which PrepareRelation leaves out just
// that relation.
bool TAnbdDruk::OpenFaxDocument(const QString &number, const QString &name)
{
    std::unique_ptr<TWinFaxSender> sender;
    const QString today = ProgramToday().toString(u"dd-MM-yyyy"_s);
    if (!StartWinFaxSend(
            number, name, QString(), u"Aanbieding"_s, today, QString(), QString(), false, m_resolution, sender)
        || !sender) {
        // The number was checked: a sender that cannot be had stops the run
        // (the fax layer said why).
        SetAbortRequested(true);
        return false;
    }
    m_fax = std::move(sender);
    TLayoDrkr &printer = *FormPrinter();
    // The fax goes out on the printer of the fax layout; a fax layout that
    // is not there stops the run.
    if (!PrepareOutputFile(kFaxKind)
        || !printer.OpenLayoutWhenFree(FormCode(), LayoutCode(), AbortFlag(), &Tables(), kFaxKind)
        || !printer.SelectPrinterOfLayout(u"AANB_FX"_s, LayoutCode(), kFaxKind) || !printer.BeginDocument()) {
        // Nothing rendered: freeing the sender sends nothing.
        QFile::remove(m_fax->DocumentPath());
        m_fax.reset();
        SetAbortRequested(true);
        return false;
    }
    return true;
}

// Determines who receives the part and, for a fax, opens its document. On screen and printer it
// returns true with no recipients. False means either that this relation is left out or that the
// run was aborted; PrintPart tells the two apart by the abort flag.
bool TAnbdDruk::PrepareRelation(const QString &name, QStringList &recipients)
{
    TDbfTb *relations = Table(TableIdRELATIE);
    const QString relation = relations->GetFieldPadded(1);
    const QString shown = relation.trimmed() + u" "_s + name;
    TLayoDrkr &printer = *FormPrinter();
    // Values 5 and 6 carry the fax codes. They are emptied first, so the codes of the previous
    // relation cannot appear in this document.
    printer.ProgramValues().Put(5, QString());
    printer.ProgramValues().Put(6, QString());
    if (m_mailRun) {
        // Contact addresses come first and the relation's own address last; either alone is
        // enough.
        recipients = ContactAddresses(relation);
        const QString own = TrimRightSpaces(relations->GetFieldText(kRelationMail)).trimmed();
        if (ValidEmailAddress(own)) {
            recipients << own;
        }
        // Never a mail without a recipient: the relation is left out and
        // named, the others still get theirs.
        if (recipients.isEmpty()) {
            Log(u"Geen geldig e-mail adres bij relatie "_s + shown + u": de aanbieding is niet gemaild."_s);
            return false;
        }
    }
    if (m_faxRun) {
        const QString number = TrimRightSpaces(relations->GetFieldText(kRelationFax)).trimmed();
        // Emptiness is tested separately, so an empty number is refused whatever IsFaxNumber makes
        // of it.
        if (!IsFaxNumber(number) || number.isEmpty()) {
            Log(u"Geen geldig faxnummer bij relatie "_s + shown + u": de aanbieding is niet gefaxt."_s);
            return false;
        }
        if (!OpenFaxDocument(number, name)) {
            return false;
        }
        recipients = QStringList { number };
        // Only a fax method other than "WFX" gets the number and address as codes in the printed
        // page.
        if (m_faxDriver) {
            printer.ProgramValues().Put(5, FaxNumberCode(number, QString()));
            printer.ProgramValues().Put(6, FaxAddressCode(name, FaxDriverSubject(), m_resolution));
        }
    }
    return true;
}

// Prints the current offer for one relation and delivers it. Returns true also when the relation
// is left out, so the caller's walk continues; false means that the run was aborted. Only a
// completed part raises m_parts, and the walks rely on that to see whether a part was really
// printed.
bool TAnbdDruk::PrintPart(const TPart &part)
{
    if (!Position(TableIdRELATIE, 1, { part.relation })) {
        // A relation that is gone gets nothing.
        Table(TableIdRELATIE)->Cancel();
        return !AbortRequested();
    }
    TDbfTb *relations = Table(TableIdRELATIE);
    TDbfTb *offers = Table(TableIdAANB);
    // Read back from the record rather than taken from the part, since Position may have found it
    // with the blanks on the other side. The offer key below is built from the record for the same
    // reason.
    const QString relation = relations->GetFieldPadded(1);
    const QString name = TrimRightSpaces(relations->GetFieldText(kRelationName)).trimmed();
    QStringList recipients;
    if (!PrepareRelation(name, recipients)) {
        return !AbortRequested();
    }
    TLayoDrkr &printer = *FormPrinter();
    PlaceLogo();
    const QString offerKey = offers->GetFieldPadded(hf::kCompany) + offers->GetFieldPadded(hf::kNumber);
    Position(TableIdMEDE, kEmployeeByNumber, { offers->GetFieldPadded(hf::kEmployee) });
    const double factor = ExchangeFactor(relation);
    PrintLines(offerKey, factor, part.collectConditions);
    if (!AbortRequested()) {
        PrintConditions();
    }
    // Closes the pages after an abort as well; the last argument tells the printer which ending it
    // is.
    printer.FinishDocument(5, true, AbortRequested());
    // A fax ends its document here, per relation. For the other outputs the document stays open
    // until DoeAfdruk ends it after the last part.
    if (m_faxRun) {
        printer.EndDocument();
        if (AbortRequested()) {
            // A fax broken off is not sent half.
            QFile::remove(m_fax->DocumentPath());
            m_fax.reset();
        } else {
            FinishFax();
            m_faxed << recipients;
        }
    } else if (m_mailRun && !AbortRequested()) {
        SendMail(name, recipients);
    }
    if (!AbortRequested()) {
        ++m_parts;
    }
    TurnMill(1);
    QCoreApplication::processEvents();
    return !AbortRequested();
}

// Mails the pages made since the last mark to each recipient. The mark must have moved when this
// returns, or the next relation would also receive these pages; the last send does that, or the
// explicit call below when that send failed.
void TAnbdDruk::SendMail(const QString &name, const QStringList &recipients)
{
    auto *printer = dynamic_cast<TMtmlDrkr *>(FormPrinter());
    if (printer == nullptr) {
        return;
    }
    printer->SetSender(m_companyAddress);
    bool lastSent = false;
    for (int i = 0; i < recipients.size(); ++i) {
        // Every recipient gets the same pages; the last send moves the mark.
        const bool last = i == recipients.size() - 1;
        lastSent = printer->SendDocument(name, recipients[i], AbortFlag(), last, QString(), MailSubject());
        if (lastSent) {
            // Holds the addresses that were really sent to; one failed address does not keep the
            // others from being tried.
            m_mailed << recipients[i];
        }
    }
    if (!lastSent) {
        // Not sent (the mail layer said why): these pages must not go with
        // the next relation's mail.
        printer->MarkScriptPosition();
    }
}

// Prints the lines of the offer: the photo (section 11), the line (2), its price rows (7), its
// sort characteristics (8) and a closing section 12. Conditions are gathered along the way when
// asked, in order of first appearance and without duplicates, for PrintConditions afterwards.
void TAnbdDruk::PrintLines(const QString &offerKey, double factor, bool collectConditions)
{
    TLayoDrkr &printer = *FormPrinter();
    TPrgWrds &values = printer.ProgramValues();
    TDbfTb *lines = Table(TableIdAANBR);
    TDbfTb *prices = Table(TableIdAANBRPR);
    const QString key = offerKey.leftJustified(lines->FieldSize(lf::kOfferKey));
    lines->SetIndexNr(1);
    lines->GoToFirstWithLeadingKey(key);
    // The key comparison ends the walk at the first line of another offer. The abort flag is
    // tested for each line, because processEvents below lets the user stop the run.
    for (; !lines->Eof() && lines->GetFieldPadded(lf::kOfferKey) == key && !AbortRequested(); lines->Next()) {
        const QString lineNumber = lines->GetFieldPadded(lf::kLineNumber);
        const QString product = lines->GetFieldPadded(lf::kProduct);
        const QString remark = TrimRightSpaces(lines->GetFieldText(lf::kRemark));
        Position(TableIdKEUZE, 1, { kUnitList, lines->GetFieldPadded(lf::kUnit) });
        values.Put(1, FormatFixed(lines->GetFieldNumber(lf::kPrice) * factor, kOfferListsFigureWidth, 2));
        // The first photo field wins and the second is used when it is empty. Both lookups take
        // the released table, so PROD is put back on the product before section 2 prints.
        QString photo = GetProductField71(Released(TableIdPROD), product);
        if (photo.isEmpty()) {
            photo = GetProductField72(Released(TableIdPROD), product);
        }
        Position(TableIdPROD, 1, { product });
        if (!photo.isEmpty()) {
            const QString path = GetPhotoFilePath(Released(TableIdINSTEL), Released(TableIdFOTO), photo);
            QImage image;
            // A photo that is not there (or not an image) is left out.
            if (QFileInfo(path).isFile() && image.load(path)) {
                printer.Pictures().Put(2, QVariant(image));
                printer.SetPictureFrame(2, 0, 0, kPhotoSize, kPhotoSize);
                printer.PrintDetail(11);
            }
        }
        printer.PrintDetail(2);

        // Price rows hang on offer key and line number joined into one field, padded to that
        // field's width so that the equality test below holds.
        const QString lineKey = QString(key + lineNumber).leftJustified(prices->FieldSize(pf::kLineKey));
        prices->SetIndexNr(1);
        prices->GoToFirstWithLeadingKey(lineKey);
        bool firstRow = true;
        for (; !prices->Eof() && prices->GetFieldPadded(pf::kLineKey) == lineKey && !AbortRequested(); prices->Next()) {
            // Moves KEUZE from the unit of the line to that of the price row, which is why section
            // 2 has to be printed before this loop.
            Position(TableIdKEUZE, 1, { kUnitList, prices->GetFieldPadded(pf::kUnit) });
            // The remark goes with the first price row only; later rows get an empty value, or it
            // would be repeated on each of them.
            values.Put(2, firstRow ? remark : QString());
            const QString condition = prices->GetFieldText(pf::kCondition).trimmed();
            if (collectConditions && !condition.isEmpty() && !m_conditions.contains(condition)) {
                m_conditions << condition;
            }
            values.Put(3, FormatFixed(prices->GetFieldNumber(pf::kPrice) * factor, kOfferListsFigureWidth, 2));
            printer.PrintDetail(7);
            firstRow = false;
        }
        // firstRow is still true when the line had no price row at all, so a remark then gets
        // section 6 instead.
        if (firstRow && !remark.trimmed().isEmpty()) {
            printer.PrintDetail(6);
        }
        PrintSortCharacteristics(key, lineNumber);
        printer.PrintDetail(12);
        QCoreApplication::processEvents();
    }
}

// Collects all characteristics of the line first and prints them afterwards, since SortRows needs
// the pieces together to fill the rows.
void TAnbdDruk::PrintSortCharacteristics(const QString &offerKey, const QString &line)
{
    TDbfTb *sortings = Table(TableIdAANBRS);
    TDbfTb *characteristics = Table(TableIdSRTKM);
    const QString key = offerKey.leftJustified(sortings->FieldSize(sf::kOfferKey));
    const QString lineNumber = line.leftJustified(sortings->FieldSize(sf::kLineNumber));
    QStringList pieces;
    sortings->SetIndexNr(1);
    sortings->GoToFirstWithLeadingKey(key + lineNumber);
    for (; !sortings->Eof() && sortings->GetFieldPadded(sf::kOfferKey) == key
         && sortings->GetFieldPadded(sf::kLineNumber) == lineNumber;
         sortings->Next()) {
        const QString code = sortings->GetFieldPadded(sf::kCode);
        Position(TableIdSRTKM, 1, { code });
        const QString description = characteristics->GetFieldPadded(kCharacteristicDescription);
        // The trailing blank separates a piece from the next one in the same row.
        pieces << description + u"="_s + sortings->GetFieldPadded(sf::kValue) + u" "_s;
    }
    TLayoDrkr &printer = *FormPrinter();
    for (const QString &row : SortRows(pieces)) {
        printer.ProgramValues().Put(4, row);
        printer.PrintDetail(8);
    }
}

// Section 9 opens the block and section 10 follows per condition, with KEUZE on the condition's
// record. A code missing from KEUZE still gets its section, with a blank record.
void TAnbdDruk::PrintConditions()
{
    if (m_conditions.isEmpty()) {
        return;
    }
    TLayoDrkr &printer = *FormPrinter();
    printer.PrintDetail(9);
    for (const QString &code : std::as_const(m_conditions)) {
        if (!code.isEmpty()) {
            Position(TableIdKEUZE, 1, { kConditionList, code });
            printer.PrintDetail(10);
        }
    }
}

// Runs one output from start to finish. A call while a run is still printing is ignored, which
// matters because processEvents lets the window react in the middle of a run.
void TAnbdDruk::DoeAfdruk(int outputKind)
{
    if (State() == Printing) {
        return;
    }
    StartPrint(outputKind);
    m_parts = 0;
    m_mailed.clear();
    m_faxed.clear();
    m_faxRun = outputKind == kFaxKind;
    m_mailRun = outputKind == kMailKind;
    ShowText(ProgressTexts().value(outputKind - 1) + u" "_s + DocumentName());
    QCoreApplication::processEvents();
    try {
        // The company record must stand before anything else: the sender address, the logo and the
        // standard condition are read from it.
        Position(TableIdBEDRF, 1, { CurrentCompanyNumber });
        // FlorEcom sends messages instead of pages, so no layout is opened and no document begun.
        if (outputKind == kFlorEcomKind && HasFlorEcomEntry()) {
            RunFlorEcom();
        } else {
            TDbfTb *company = Table(TableIdBEDRF);
            const QString method = GetFaxMethod(Released(TableIdINSTEL)).trimmed();
            m_faxDriver = !method.isEmpty() && method != QLatin1String("WFX");
            m_resolution = GetFaxResolution(Released(TableIdINSTEL)).trimmed();
            m_companyAddress = TrimRightSpaces(company->GetFieldText(kCompanyMail)).trimmed();
            // Emptied first, so a company without a logo, or with a file that cannot be loaded,
            // prints none.
            m_logo = QVariant();
            if (company->GetFieldText(kLogoOnOffers).trimmed() == QLatin1String("J")) {
                const QString file = company->GetFieldText(kLogoFile).trimmed();
                const QString path = file.isEmpty() ? QString() : plonix::os::ResolvePath(DataDirectory, file);
                QImage logo;
                if (!path.isEmpty() && QFileInfo(path).isFile() && logo.load(path)) {
                    m_logo = QVariant(logo);
                    m_logoWidth = company->GetFieldNumber(kLogoWidth);
                    m_logoHeight = company->GetFieldNumber(kLogoHeight);
                }
            }
            TLayoDrkr &printer = *FormPrinter();
            // A temporary sender answers whether faxing is possible before any relation is
            // handled. The layout is not opened here for a fax, as OpenFaxDocument does that for
            // each relation.
            if (m_faxRun && !TWinFaxSender().IsAvailable()) {
                ShowMessageWindow(FaxNotSetUpText(), 10);
                SetAbortRequested(true);
            } else if (!m_faxRun
                && (!PrepareOutputFile(outputKind)
                    || !printer.OpenLayoutWhenFree(FormCode(), LayoutCode(), AbortFlag(), &Tables(), outputKind))) {
                SetAbortRequested(true);
            }
            if (!AbortRequested()) {
                // A fax is a document of its own per relation; every other
                // output is one document of all parts.
                if (m_mailRun) {
                    printer.KeepScriptCopy();
                }
                if (!m_faxRun) {
                    printer.BeginDocument();
                    // Sets the starting point of the first mail; from then on SendMail moves the
                    // mark after each relation.
                    printer.MarkScriptPosition();
                }
                printer.ResetTotals();
                WalkParts();
                // Also reached after an abort, so the document that was begun is ended in either
                // case.
                if (!m_faxRun) {
                    printer.EndDocument();
                }
                if (outputKind == kScreenKind && !AbortRequested()) {
                    bool failed = false;
                    ShowPreview(-1, -1, failed);
                }
            }
        }
    } catch (const std::exception &error) {
        Log(DocumentName() + u": "_s + QString::fromLocal8Bit(error.what()));
        SetAbortRequested(true);
    }
    if (m_faxRun) {
        // Whatever was not handed over stays unsent.
        if (FaxSender() != nullptr) {
            QFile::remove(FaxSender()->DocumentPath());
        }
        m_fax.reset();
    }
    // Conditions, logo and pictures belong to this run; the same job can print again from the menu
    // and must not start with leftovers.
    m_conditions.clear();
    m_logo = QVariant();
    FormPrinter()->Pictures().Put(1, QVariant());
    FormPrinter()->Pictures().Put(2, QVariant());
    ReleaseBlankRecords();
    FinishPrint();
}

// ---- TAnbdMcDruk ----

void TAnbdMcDruk::ExtraTables(std::vector<TArrayOfTableIDs> &tables) const { tables.push_back({ TableIdRELMCD, 0 }); }

// Sends each selected offer to all relations with the mailing code of answer 24. RELMCD is read
// from start to end for every offer and filtered on the code, so no index on the mailing code is
// needed.
void TAnbdMcDruk::WalkParts()
{
    TDbfTb *selection = SelectionDataset();
    TDbfTb *mailCodes = Table(TableIdRELMCD);
    if (selection == nullptr || mailCodes == nullptr) {
        return;
    }
    const QString mailCode = Answers().value(24).trimmed();
    selection->SetIndexNr(1);
    for (selection->First(); !selection->Eof() && !AbortRequested(); selection->Next()) {
        const QString company = selection->GetFieldPadded(1);
        const QString number = selection->GetFieldPadded(2);
        if (IsBlank(company + number)) {
            continue;
        }
        // An offer deleted since it was selected sends nobody an empty one.
        if (!PositionOffer(company, number)) {
            continue;
        }
        StartConditions();
        bool first = true;
        // Every relation with the mailing code, in number order.
        mailCodes->SetIndexNr(1);
        for (mailCodes->First(); !mailCodes->Eof() && !AbortRequested(); mailCodes->Next()) {
            if (mailCodes->GetFieldText(kOfferListsMailCode).trimmed() != mailCode) {
                continue;
            }
            const int partsBefore = FinishedParts();
            // Leaves the inner loop only; the outer loop then ends by its own test of the abort
            // flag.
            if (!PrintPart({ mailCodes->GetFieldPadded(kMailCodeRelation), first })) {
                break;
            }
            // The conditions come from the first part that was printed.
            first = first && FinishedParts() == partsBefore;
        }
        TurnMill(1);
        QCoreApplication::processEvents();
    }
}

// ---- TAnbdRlDruk ----

void TAnbdRlDruk::ExtraTables(std::vector<TArrayOfTableIDs> &tables) const { tables.push_back({ TableIdRLCONT, 0 }); }

// Keeps the contacts whose second switch is "J": "NJ" is chosen, "JN" is not. An address with a
// missing or shorter switch text is left out, because value and mid then give an empty text.
QStringList TAnbdRlDruk::ContactAddresses(const QString &relation)
{
    QStringList addresses;
    QStringList switches;
    CollectContactEmailAddresses(Venster.data(), Released(TableIdRLCONT), relation, addresses, switches);
    QStringList chosen;
    for (int i = 0; i < addresses.size(); ++i) {
        if (switches.value(i).mid(1, 1) == QLatin1String("J")) {
            chosen << addresses[i];
        }
    }
    return chosen;
}

// Sends a single offer, number answer 33 of the current company, to each selected relation. An
// offer that is not found prints nothing.
void TAnbdRlDruk::WalkParts()
{
    TDbfTb *selection = SelectionDataset();
    if (selection == nullptr || !PositionOffer(CurrentCompanyNumber, Answers().value(33))) {
        return;
    }
    StartConditions();
    bool first = true;
    selection->SetIndexNr(1);
    for (selection->First(); !selection->Eof() && !AbortRequested(); selection->Next()) {
        const QString relation = selection->GetFieldPadded(1);
        if (IsBlank(relation)) {
            continue;
        }
        const int partsBefore = FinishedParts();
        if (!PrintPart({ relation, first })) {
            break;
        }
        // Filled once, while the first relation is printed, and kept.
        first = first && FinishedParts() == partsBefore;
        TurnMill(1);
    }
}

// The same offer and selection as WalkParts, but each relation gets a message instead of a printed
// part.
void TAnbdRlDruk::RunFlorEcom()
{
    TDbfTb *selection = SelectionDataset();
    if (selection == nullptr || !PositionOffer(CurrentCompanyNumber, Answers().value(33))) {
        return;
    }
    TDbfTb *offers = Table(TableIdAANB);
    // Copied before the loop, so the key stays the same even if the table is moved while messages
    // are sent.
    const QString company = offers->GetFieldPadded(hf::kCompany);
    const QString number = offers->GetFieldPadded(hf::kNumber);
    selection->SetIndexNr(1);
    for (selection->First(); !selection->Eof() && !AbortRequested(); selection->Next()) {
        const QString relation = selection->GetFieldPadded(1);
        if (!IsBlank(relation)) {
            // The result is not used, so a relation whose message fails does not keep the
            // following ones from their turn.
            SendFlorEcomOffer(company, number, relation);
        }
        TurnMill(1);
        QCoreApplication::processEvents();
    }
}

bool TAnbdRlDruk::SendFlorEcomOffer(const QString &company, const QString &offerNumber, const QString &relation)
{
    // The leading colons are needed: without them the name would resolve to this method itself,
    // which takes no window argument.
    return ::SendFlorEcomOffer(Venster.data(), company, offerNumber, relation);
}
