/*
 * Turns delivered lines into product records and, on a separate path, makes one product from a VBN
 * code. The import picks a file, cuts each line into columns and checks them before it touches the
 * product; a refused line goes to the progress log and the error file, and the loop goes on. An
 * accepted line first clears the product's sort overrides and composition rows, then saves its
 * load and last the product itself. Both paths store numbers right-aligned in their field, the
 * form in which the tables are searched.
 */
#include "products/product_import.h"

#include "core/app_functions.h"
#include "core/general/file_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/invisible_busy_task.h"
#include "core/tables/dbf_table.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "edi/auction_message_records.h"
#include "masters/company.h"
#include "masters/relation_import.h"
#include "masters/system_settings.h"
#include "platform/os/paths.h"
#include "products/product.h"
#include "products/product_load.h"
#include "products/product_sortings.h"
#include "products/sort_characteristics.h"
#include "products/table_use_p.h"
#include "products/vbn_products.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

using namespace products_internal;
namespace pf = product_fields;

namespace {

// Padded to 13 characters, so that the date behind it starts in the same column on each line of
// the error file.
const QString kProductImportTag = QStringLiteral("PRODUCTEN    ");

// Fields of an existing product that the file does not carry and that are
// kept: the stock figures, prices, photos and web-shop switches.
constexpr std::array<int, 22> kProductImportKeptFields = {12, 23, 26, 27, 28, 29, 38, 40, 71, 72, 73,
                                             74, 75, 76, 87, 88, 123, 124, 125, 21, 22, 24};

void ProductImportReport(TBusyWorkerLog *progress, const QString &text) { ReportMessage(2, text, progress); }

// Columns count from 1. A column that a short line lacks comes back empty, so it fails the checks
// or stays blank instead of reading past the list.
QString Col(const QStringList &columns, int n) { return n >= 1 && n <= columns.size() ? columns[n - 1] : QString(); }

// "0001234" becomes "1234" and "0000" becomes empty, which the callers take as no number. The
// outer trim removes blanks that stood behind the zeros.
QString WithoutLeadingZeros(const QString &text)
{
    return TrimBoth(TrimLeadingText(TrimBoth(text), QStringLiteral("0")));
}

// Collects the refused lines of a run. Open must have succeeded before Write is called; the file
// closes when the object goes.
class TErrorFile {
public:
    bool Open(const QString &folder)
    {
        if (IsBlank(folder) || !QFileInfo(folder).isDir()) {
            return false;
        }
        m_file.setFileName(plonix::os::ResolvePath(folder, QStringLiteral("IMPORTFOUTEN.TXT")));
        // Appending keeps the lines that earlier runs left in the file.
        return m_file.open(QIODevice::WriteOnly | QIODevice::Append);
    }
    void Write(const QString &reason, const QString &rawLine)
    {
        const QString line = kProductImportTag + TodayText(3) + NowTimeText(2) + PadRight(reason, 30, QLatin1Char(' ')) +
                             rawLine + QStringLiteral("\r\n");
        // The same code page as the import file is read with, so an accented letter in a copied
        // line is written as one byte again.
        QStringEncoder encoder("windows-1252");
        m_file.write(encoder(line));
        // Hands each line over at once, so it does not wait in the buffer while the rest of the
        // import runs.
        m_file.flush();
    }

private:
    QFile m_file;
};

// Gives 29 columns however long the line is: the first takes positions 0 to 6, the second 7 to 13,
// the third 14 to 48. Beyond the end of the line columns are empty, and text after position 126 is
// ignored.
QStringList SplitFixed(const QString &line)
{
    QStringList columns;
    int position = 0;
    for (int width : kProductImportWidths) {
        columns.append(line.mid(position, width));
        position += width;
    }
    return columns;
}

// Only the first character after leading blanks counts, so "203" gives "K". An empty group or any
// other first character gives "O".
QString ProductKindOfGroup(const QString &group)
{
    const QString g = TrimLeftSpaces(group);
    if (g.startsWith(QLatin1Char('1'))) {
        return QStringLiteral("S");
    }
    if (g.startsWith(QLatin1Char('2'))) {
        return QStringLiteral("K");
    }
    if (g.startsWith(QLatin1Char('3'))) {
        return QStringLiteral("T");
    }
    return QStringLiteral("O");
}

} // namespace

// An early return leaves the file where it is, so a later pass tries it again; the one exception
// is the switched-off import, which deletes it. Once the line loop has run, the file is moved away
// whatever number of lines was refused.
void ImportProductsFile(TBusyWorkerLog *progress)
{
    TDbList tables;
    if (!OpenDbfTbls(nullptr,
                     {TableIdBEDRF, TableIdPROD, TableIdPRODBEL, TableIdVBNPROD, TableIdPRDSRT, TableIdPRDSS,
                      TableIdSRTKM, TableIdSRTKMGW},
                     false, tables)) {
        return;
    }
    TDbfTb *prod = tables.GetTable(TableIdPROD);
    TDbfTb *loads = tables.GetTable(TableIdPRODBEL);
    TDbfTb *vbn = tables.GetTable(TableIdVBNPROD);
    TDbfTb *extra = tables.GetTable(TableIdPRDSRT);
    TDbfTb *compositions = tables.GetTable(TableIdPRDSS);
    TDbfTb *codes = tables.GetTable(TableIdSRTKM);
    TDbfTb *values = tables.GetTable(TableIdSRTKMGW);

    const QString folder = GetCompanyImportDir(tables.GetTable(TableIdBEDRF), CurrentCompanyNumber);
    if (IsBlank(folder)) {
        return;
    }
    const QString txt = plonix::os::ResolvePath(folder, QStringLiteral("PRODUCTEN.TXT"));
    const QString csvPath = plonix::os::ResolvePath(folder, QStringLiteral("PRODUCTEN.CSV"));
    // A CSV file next to a TXT file waits for a later pass, when the TXT file has been moved.
    const bool csv = !QFile::exists(txt);
    const QString path = csv ? csvPath : txt;
    if (!QFile::exists(path)) {
        return;
    }
    // With the import switched off the delivery is removed unread, so it is not imported after all
    // when the setting is turned on later.
    if (!IsProductRelationImportOn(nullptr)) {
        QFile::remove(path);
        return;
    }
    ProductImportReport(progress, QStringLiteral("---> Plonix Kweker Import --- Begin Importeren Producten"));
    // Opened before the import file is read: when refusals cannot be recorded, no line is handled.
    TErrorFile errors;
    if (!errors.Open(GetCompanyImportExportDir(tables.GetTable(TableIdBEDRF), CurrentCompanyNumber))) {
        return;
    }
    QStringList lines;
    {
        // The surrounding block closes the file before it is moved at the end; Windows does not
        // normally move a file that is still open.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return;
        }
        QStringDecoder decoder("windows-1252");
        QString text = decoder(file.readAll());
        // A carriage return ends a line. "a\r\nb\r\n" gives "a", "b" and an empty rest, and empty
        // lines are dropped before counting, so the line numbers in the messages count filled
        // lines only.
        text.remove(QLatin1Char('\n'));
        for (const QString &line : text.split(QLatin1Char('\r'))) {
            if (!line.isEmpty()) {
                lines.append(line);
            }
        }
    }

    int n = 0;
    int imported = 0;
    for (const QString &line : lines) {
        ++n;
        const QStringList columns = csv ? SplitRelationCsvLine(line) : SplitFixed(line);
        // A CSV line is not copied to the error file; only the reason appears there.
        const QString raw = csv ? QString() : line;
        const QString number = QString::number(n);
        // Reports and records, but does not skip the line: the caller has to continue itself. The
        // new sort value below relies on this, as its line is still imported.
        auto refuse = [&](const QString &message, const QString &reason) {
            ProductImportReport(progress, message);
            errors.Write(reason, raw);
        };
        if (IsBlank(Col(columns, 1)) || IsBlank(Col(columns, 2)) || IsBlank(Col(columns, 3))) {
            refuse(QStringLiteral("Niet alle verplichte velden zijn ingevuld op regel ") + number,
                   QStringLiteral("Niet alle verplichte velden   "));
            continue;
        }
        // An empty result stands for a code that is blank, zeros only or too wide for the field,
        // and is refused together with an unknown one.
        const QString vbnCode = RightAlignedFor(*prod, pf::kVbnCode, WithoutLeadingZeros(Col(columns, 2)));
        if (vbnCode.isEmpty() || !VbnProductExists(vbn, vbnCode)) {
            refuse(QStringLiteral("VBN product ") + Col(columns, 2) + QStringLiteral(" is ongeldig, aangetroffen op regel ") +
                       number,
                   QStringLiteral("VBN product ongeldig          "));
            continue;
        }
        const QString vat = Col(columns, 12);
        if (vat != QStringLiteral("0") && vat != QStringLiteral("L") && vat != QStringLiteral("H")) {
            refuse(QStringLiteral("BTW tarief ") + vat + QStringLiteral(" is ongeldig, aangetroffen op regel ") + number,
                   QStringLiteral("BTW tarief ongeldig           "));
            continue;
        }
        const QString productNumber = RightAlignedFor(*prod, pf::kNumber, WithoutLeadingZeros(Col(columns, 1)));
        if (productNumber.isEmpty()) {
            // A number of zeros only, or one too wide for the field, names no product.
            refuse(QStringLiteral("Niet alle verplichte velden zijn ingevuld op regel ") + number,
                   QStringLiteral("Niet alle verplichte velden   "));
            continue;
        }
        // Carries the refusal out of the inner loop, where a continue would only move on to the
        // next sort code.
        bool badCode = false;
        // Code and value stand four columns apart: for p = 1 the code is in column 5 and its value
        // in column 9.
        for (int p = 0; p < 4 && !badCode; ++p) {
            const QString code = Col(columns, 4 + p);
            if (IsBlank(code)) {
                continue;
            }
            if (!SortCharacteristicExists(codes, code)) {
                refuse(QStringLiteral("Sorteringscode ") + code + QStringLiteral(" is ongeldig, aangetroffen op regel ") +
                           number,
                       QStringLiteral("Sorteringscode ongeldig       "));
                badCode = true;
                break;
            }
            const QString value = Col(columns, 8 + p);
            if (!SortValueExists(values, code, value)) {
                // An unknown value, unlike an unknown code, is added and the line goes on. Such a
                // line appears in the error file and still counts as imported.
                AddSortValue(values, code, value);
                refuse(QStringLiteral("Sorteringswaarde ") + value + QStringLiteral(" voor sorteringskenmerk ") + code +
                           QStringLiteral(" is nieuw aangemaakt, aangetroffen op regel ") + number,
                       QStringLiteral("Sorteingswaarde ongeldig      "));
            }
        }
        if (badCode) {
            continue;
        }

        TStrList record;
        record.Put(pf::kFieldCount, QString());
        record.Put(pf::kNumber, productNumber);
        record.Put(pf::kVbnCode, vbnCode);
        record.Put(pf::kDescription, Col(columns, 3));
        // A value whose code is blank is dropped, so no value is stored without the code it
        // belongs to.
        for (int p = 0; p < 4; ++p) {
            const QString code = Col(columns, 4 + p);
            record.Put(pf::kCode1 + p, code);
            record.Put(pf::kValue1 + p, IsBlank(code) ? QString() : Col(columns, 8 + p));
        }
        record.Put(pf::kVatCode, vat);
        // Columns 13 to 16 are each copied to several product fields: a "012" in column 13 lands
        // in 55, 56, 57 and 59 alike.
        for (int f : {55, 56, 57, 59}) {
            record.Put(f, Col(columns, 13));
        }
        for (int f : {63, 64, 65, 67}) {
            record.Put(f, Col(columns, 14));
        }
        for (int f : {61, 62}) {
            record.Put(f, Col(columns, 15));
        }
        for (int f : {69, 70}) {
            record.Put(f, Col(columns, 16));
        }
        QString searchCode = Col(columns, 17);
        if (IsBlank(searchCode)) {
            searchCode = Col(columns, 3).left(prod->FieldSize(pf::kSearchCode)).toUpper();
        }
        record.Put(pf::kSearchCode, searchCode);
        record.Put(pf::kQuality, Col(columns, 18));
        for (int i = 0; i < 3; ++i) {
            record.Put(pf::kP01 + i, Col(columns, 25 + i));
        }
        record.Put(pf::kK01, Col(columns, 28));
        record.Put(pf::kK01 + 1, Col(columns, 29));
        // The kind comes from the VBN group and not from the file; the check above has made sure
        // that the code exists.
        record.Put(pf::kKind, ProductKindOfGroup(GetVbnProductGroup(vbn, vbnCode)));
        record.Put(pf::kDecorum, QStringLiteral("N"));
        record.Put(pf::kActive, QStringLiteral("J"));
        // The plain number is unique and required: the window and the order
        // lines find products by it.
        record.Put(pf::kPlainNumber, TrimBoth(productNumber));

        // An exception costs this line only: it is reported as a refusal, is not counted as
        // imported, and the next line is handled.
        try {
            // The component count in field 36 is not among the kept fields, so the composition
            // rows go too; otherwise they would stay behind for a product that no longer counts as
            // composed.
            DeleteProductSortOverrides(extra, productNumber);
            {
                TIndexScope scope(*compositions, 1);
                compositions->BlankRecordsWithKey(std::array{productNumber}, compositions->KeyMap());
            }
            // Packaging codes are stored as the packaging import and the
            // order lines store them: without leading zeros, right-aligned
            // in the width of the field. A code of zeros only names no
            // packaging, so no load is written for it.
            const QString packaging = RightAlignedFor(*loads, 2, WithoutLeadingZeros(Col(columns, 19)));
            if (!packaging.isEmpty()) {
                // The sort values, fields 3 and 4, are not filled, so this load serves as the one
                // for the packaging alone. "J" in fields 5 and 11 makes it the default for cart
                // types "001" and "002".
                TStrList load;
                load.Put(1, productNumber);
                load.Put(2, packaging);
                load.Put(5, QStringLiteral("J"));
                for (int i = 0; i < 5; ++i) {
                    load.Put(6 + i, PadLeft(TrimLeftSpaces(Col(columns, 20 + i)), std::uint16_t(loads->FieldSize(6 + i)),
                                            QLatin1Char(' ')));
                }
                load.Put(11, QStringLiteral("J"));
                loads->SetIndexNr(1);
                loads->SaveListByKey(load, product_load_fields::kFieldCount, loads->KeyMap());
            }
            prod->SetIndexNr(1);
            // The temporary vector lives until the end of this statement, so the span is valid
            // during the call but not after it.
            prod->SaveListByKeyKeeping(record, pf::kFieldCount,
                                       std::span<const std::uint16_t>(
                                           std::vector<std::uint16_t>(kProductImportKeptFields.begin(), kProductImportKeptFields.end())),
                                       prod->KeyMap());
            ++imported;
        } catch (const std::exception &) {
            refuse(QStringLiteral("Product ") + TrimBoth(productNumber) +
                       QStringLiteral(" kon niet worden opgeslagen, aangetroffen op regel ") + number,
                   QStringLiteral("Niet alle verplichte velden   "));
        }
    }
    // Moving the file keeps the next pass from importing it again; refused lines remain only in
    // the error file.
    const QFileInfo info(path);
    const QString processed = plonix::os::ResolvePath(info.absolutePath(), QStringLiteral("Verwerkt"));
    QDir().mkpath(processed);
    MoveFileWithMessage(QString(), path, QString(), processed + QLatin1Char('/') + info.fileName());
    ProductImportReport(progress, QStringLiteral("Aantal regels gevonden in importbestand: ") + QString::number(n));
    // A file without filled lines gets neither message, as both counts are 0.
    if (imported < n) {
        ProductImportReport(progress, QStringLiteral("Aantal regels met fouten: ") + QString::number(n - imported));
    } else if (n > 0) {
        ProductImportReport(progress, QStringLiteral("Alle regels zijn goedgekeurd en geimporteerd"));
    }
    ProductImportReport(progress, QStringLiteral("---> Plonix Kweker Import --- Eind Importeren Producten"));
}

// The VBN code is checked before the counter is asked, so a wrong code uses up no number. False
// means that no product was written.
bool CreateProductFromVbn(QObject *owner, TDbfTb *prodTable, TDbfTb *vbnTable, QString &product,
                          const QString &vbnCode, const TVeilPrdKnmList *characteristics, bool newNumber)
{
    TTableUse prod(owner, prodTable, TableIdPROD);
    TTableUse vbn(owner, vbnTable, TableIdVBNPROD);
    if (!prod || !vbn) {
        return false;
    }
    TDbfTb &t = *prod.Table();
    const int width = t.FieldSize(pf::kNumber);
    auto exists = [&t](const QString &number) { return t.FindKeyValues(std::array{number}); };
    if (!newNumber) {
        const QString number = PadLeft(TrimBoth(product), std::uint16_t(width), QLatin1Char(' '));
        if (IsBlank(number) || exists(number)) {
            return false;
        }
        product = number;
    }
    // The record found here stays current: description, application and VAT code are read from it
    // further down, so nothing in between may move the cursor of this table.
    const QString vbnKey = PadLeft(TrimBoth(vbnCode), std::uint16_t(vbn->FieldSize(1)), QLatin1Char(' '));
    if (IsBlank(vbnCode) || !vbn->FindKeyValues(std::array{vbnKey})) {
        return false;
    }
    if (newNumber) {
        // A product the stock import or the window made with a number of its
        // own may stand ahead of the counter: such numbers are passed over
        // instead of overwritten.
        QString number;
        // Ends after 1000 numbers in use, or at once when the counter gives none; the check behind
        // the loop then refuses, because the last number is blank or taken.
        for (int tries = 0; tries < 1000; ++tries) {
            number = NextSequenceNumber(owner, QStringLiteral("PROD"), RepeatChar(QLatin1Char(' '), width), 2);
            if (IsBlank(number) || !exists(number)) {
                break;
            }
        }
        if (IsBlank(number) || exists(number)) {
            return false;
        }
        product = number;
    }
    TStrList record;
    record.Put(pf::kFieldCount, QString());
    record.Put(pf::kNumber, product);
    record.Put(pf::kVbnCode, PadLeft(TrimBoth(vbnCode), std::uint16_t(t.FieldSize(pf::kVbnCode)), QLatin1Char(' ')));
    record.Put(pf::kDescription, PaddedField(*vbn.Table(), 3).left(t.FieldSize(pf::kDescription)));
    // Compared as a whole value, and any other value leaves the kind unset, whereas the file
    // import falls back to "O".
    const QString application = TrimBoth(PaddedField(*vbn.Table(), 8));
    if (application == QStringLiteral("1")) {
        record.Put(pf::kKind, QStringLiteral("S"));
    } else if (application == QStringLiteral("2")) {
        record.Put(pf::kKind, QStringLiteral("K"));
    } else if (application == QStringLiteral("3")) {
        record.Put(pf::kKind, QStringLiteral("T"));
    }
    record.Put(pf::kVatCode, PaddedField(*vbn.Table(), 11));
    record.Put(pf::kSearchCode, TrimBoth(vbnCode));
    record.Put(pf::kActive, QStringLiteral("J"));
    record.Put(pf::kPlainNumber, TrimBoth(product));
    // At most four are taken, and one without code or value uses up no place. The first fills
    // fields 8, 16 and 50, the fourth 11, 19 and 53.
    if (characteristics != nullptr) {
        int taken = 0;
        for (int i = 0; i < characteristics->Count() && taken < 4; ++i) {
            const TVeilPrdKnm &item = characteristics->At(i);
            if (IsBlank(item.Code) || IsBlank(item.Value)) {
                continue;
            }
            ++taken;
            record.Put(7 + taken, item.Value);
            record.Put(15 + taken, item.Code);
            record.Put(49 + taken, QStringLiteral("J"));
        }
    }
    // This adds a record without looking for an existing one; the number checks above are what
    // prevent a duplicate.
    t.WriteListToFreeRecord(record, pf::kFieldCount, t.KeyMap());
    return true;
}
