/*
 * Changes the stock and on-order figures of products and imports received stock from a text file.
 * A mutation runs from MutateProductStock through BookProductStock to AdjustProductStock, or to a
 * replaceable service when a cultivation is given, under a workstation lock. BookProductStock
 * takes the quantity to be removed, AdjustProductStock a signed change, so the sign turns between
 * them. The import moves its file to a work folder, books it line by line, then files it as
 * processed or puts the unread rest back. Composing products and booking cultivations work only
 * after SetProductStockServices has supplied those services.
 */
#include "products/product_stock.h"

#include "core/general/file_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_registry.h"
#include "edi/file_moves.h"
#include "platform/dbase/dbase_error.h"
#include "platform/os/paths.h"
#include "products/product.h"
#include "products/table_use_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <stdexcept>

#include <unistd.h>

using namespace products_internal;
namespace pf = product_fields;

namespace {

// The one shared set of service hooks, made on first use. A hook may be unset, so BookProductStock
// tests it before calling.
TProductStockServices &Services()
{
    static TProductStockServices services;
    return services;
}

// The names under which workstations exclude each other: kStockLock guards MutateProductStock and
// MergeProductStockFields, kProductLock the on-order change in AdjustProductStockLocked.
const QString kStockLock = QStringLiteral("VOORRAAD");
const QString kProductLock = QStringLiteral("PROD");
const QString kImportTitle = QStringLiteral("IMPORTEREN VOORRAAD");

// Logs the text and shows it: red without a display time, green with one.
void LogAndShow(const QString &text, double seconds, const QStringList &details = QStringList())
{
    if (TheMessageLogger != nullptr) {
        TheMessageLogger->AddMessage(text, details, true, seconds);
    } else {
        ShowGlyphMessage(seconds > 0 ? 1 : 3, text, details, seconds);
    }
}

// The last line becomes the headline and the ones before it the details, so the list must hold at
// least one line.
void ShowError(const QStringList &lines, double seconds)
{
    const QStringList details = lines.mid(0, lines.size() - 1);
    ShowGlyphMessage(3, lines.last(), details, seconds);
}

// On success the table stands on the product's record, which the callers then read and edit as the
// current one. A number that yields no key counts as not found.
bool LocateProduct(TDbfTb &t, const QString &product)
{
    const QString key = KeyValueFor(t, pf::kNumber, product);
    return !key.isEmpty() && t.FindKeyValues(std::array{key});
}

// Holds a workstation lock item for the length of a scope.
class TLockItem {
public:
    // Window id 0 asks for a new id, for callers without a lock window of their own. The
    // constructor does not throw on a refused lock; callers must test Held() before they change
    // anything.
    TLockItem(int windowId, const QString &item, bool showBlocked)
        : m_windowId(windowId == 0 ? NewLockWindowId() : windowId), m_item(item)
    {
        m_held = LockTableItem(m_windowId, m_item, kLockAcquire, showBlocked);
    }
    ~TLockItem()
    {
        // Released only when this object acquired it, so a refused attempt cannot free a lock that
        // is held elsewhere.
        if (m_held) {
            LockTableItem(m_windowId, m_item, kLockRelease, false);
        }
    }
    // A copy would release the same item a second time, while the other object still counts on it.
    TLockItem(const TLockItem &) = delete;
    TLockItem &operator=(const TLockItem &) = delete;
    bool Held() const { return m_held; }

private:
    int m_windowId;
    QString m_item;
    bool m_held = false;
};

} // namespace

// Hands back the former set through the swap, so a caller can put it back later.
TProductStockServices SetProductStockServices(TProductStockServices services)
{
    std::swap(Services(), services);
    return services;
}

// Adds a signed change to the stock. True also when there was nothing to do: no table, a change
// below the tolerance, an unknown product or one that keeps no stock. Callers therefore cannot
// read from it that a record was written.
bool AdjustProductStock(TDbfTb *table, const QString &product, double change)
{
    TTableUse use(nullptr, table, TableIdPROD);
    if (!use || std::abs(change) < kValueTolerance) {
        return true;
    }
    TDbfTb &t = *use.Table();
    if (!LocateProduct(t, product) || !PaddedField(t, pf::kKeepsStock).startsWith(QLatin1Char('J'))) {
        return true;
    }
    // Editing starts before the stock is read, so that the sum is made from the record as it is
    // held for this change.
    t.EditWithRetry(3000);
    const double stock = TextToFloat(PaddedField(t, pf::kStock)) + change;
    t.SetFieldText(pf::kStock, WholeNumberFor(t, pf::kStock, stock));
    t.Post();
    const double minimum = TextToFloat(PaddedField(t, pf::kMinimumStock));
    const bool composed = TextToFloat(PaddedField(t, pf::kComponentLines)) > 0.0;
    // Warns on a decrease only, and not for composed products, which can be made from their
    // components. Reaching the minimum is enough: with a minimum of 10, going from 12 to 10 warns,
    // while going from 8 to 9 does not.
    if (double(RoundToInteger(stock)) <= minimum && !composed && change < 0) {
        LogAndShow(QStringLiteral("Minimale voorraad van Product ") + TrimBoth(product) + QStringLiteral(" - ") +
                       PaddedField(t, pf::kDescription) + QStringLiteral(" is of wordt bereikt!"),
                   0);
    }
    return true;
}

// Unlike AdjustProductStock this does not look at whether the product keeps stock, and it writes
// the figure with one decimal. The change is signed; an unknown product is passed over.
void AdjustProductOnOrder(TDbfTb *table, const QString &product, double change)
{
    TTableUse use(nullptr, table, TableIdPROD);
    if (!use || !LocateProduct(*use.Table(), product)) {
        return;
    }
    TDbfTb &t = *use.Table();
    t.EditWithRetry(3000);
    const double onOrder = TextToFloat(PaddedField(t, pf::kOnOrder)) + change;
    t.SetFieldText(pf::kOnOrder, DecimalsFor(t, pf::kOnOrder, onOrder, 1));
    t.Post();
}

// Takes `quantity` out of stock; a negative quantity gives it back. A blank product or one without
// stock keeping counts as booked, so callers need not sort these out first. False means that
// nothing was taken.
bool BookProductStock(QObject *owner, const TStockTables &tables, bool force, const QString &product,
                      const QString &cultivation, double quantity)
{
    if (IsBlank(product) || !ProductKeepsStock(tables.products, product)) {
        return true;
    }
    const double stock = GetProductStockValue(tables.products, product);
    // Turns the quantity taken into a signed change: 4 becomes -4 on the stock, and -4 becomes +4.
    // With a cultivation the service does the booking, and without that service the result is
    // false.
    auto book = [&](double q) {
        if (IsBlank(cultivation)) {
            return AdjustProductStock(tables.products, product, -q);
        }
        return Services().bookCultivationStock && Services().bookCultivationStock(tables, cultivation, -q);
    };
    // Giving back needs no stock check, which lets MutateProductStock undo a positive booking
    // without a question to the user. `force` skips the check as well, so the stock may then go
    // below zero.
    if (force || quantity < 0 || quantity <= stock) {
        return book(quantity);
    }
    if (!IsComposedProduct(tables.products, product) || !Services().composableQuantity ||
        !Services().composeProduct) {
        return false;
    }
    // Asks only when stock and composable quantity together cover the request; otherwise the
    // question could not lead to a booking.
    if (stock + Services().composableQuantity(tables, product) < quantity) {
        return false;
    }
    const int answer = ShowChoiceWindow(
        owner, 1, QStringLiteral("Onvoldoende voorraad beschikbaar!"),
        QStringLiteral("Wilt u het product nu samenstellen, en de voorraden bijwerken?"), QStringLiteral("Nee"),
        QStringLiteral("Ja"), 0,
        {QStringLiteral("Product ") + TrimBoth(product) + QStringLiteral(" is een samengesteld product")});
    if (answer != kChoiceSecond) {
        return false;
    }
    // Only the shortage is composed. With a stock of 3 and a request for 10, composeProduct gets
    // 7, and the line below takes the 3 that were there off the stock; the 7 are not booked here.
    if (!Services().composeProduct(tables, product, quantity - stock)) {
        return false;
    }
    AdjustProductStock(tables.products, product, -stock);
    return true;
}

// Replaces an old booking by a new one, for the product and its packaging together. Either both
// end up booked, or a refused step makes the earlier ones be reversed and false is returned.
bool MutateProductStock(QObject *owner, int lockWindowId, const TStockTables &tables, bool force,
                        const QString &cultivation, const TStockMutation &m)
{
    TLockItem lock(lockWindowId, kStockLock, false);
    if (!lock.Held()) {
        return false;
    }
    try {
        auto bookOn = [&](const QString &product, double quantity) {
            return BookProductStock(owner, tables, force, product, cultivation, quantity);
        };
        const bool sameProduct = m.productNew == m.productOld;
        // With an unchanged product only the difference is booked: from 10 to 12 takes 2 more,
        // from 10 to 7 gives 3 back. With another product the new one is taken in full and the old
        // one given back in full.
        const double quantityNew = sameProduct ? m.quantityNew - m.quantityOld : m.quantityNew;
        if (!bookOn(m.productNew, quantityNew)) {
            return false;
        }
        // The old product is given back after the new one is booked, because taking is the step
        // that can fail for lack of stock; a refusal there leaves the old booking as it was.
        const bool oldApplies = !IsBlank(m.productOld) && !sameProduct;
        if (oldApplies && !bookOn(m.productOld, -m.quantityOld)) {
            bookOn(m.productNew, -quantityNew);
            return false;
        }
        // The packaging follows the same scheme as the product: a difference when it is unchanged,
        // otherwise take the new and give back the old.
        const bool samePackaging = m.packagingNew == m.packagingOld;
        const double packagingNew =
            samePackaging ? m.packagingQuantityNew - m.packagingQuantityOld : m.packagingQuantityNew;
        bool packagingBooked = bookOn(m.packagingNew, packagingNew);
        if (packagingBooked && !IsBlank(m.packagingOld) && !samePackaging &&
            !bookOn(m.packagingOld, -m.packagingQuantityOld)) {
            bookOn(m.packagingNew, -packagingNew);
            packagingBooked = false;
        }
        // The product part was already booked, so it is reversed here: the new quantity goes back
        // and the old one is taken again. For an unchanged product the first call alone undoes the
        // difference.
        if (!packagingBooked) {
            bookOn(m.productNew, -quantityNew);
            if (oldApplies) {
                bookOn(m.productOld, m.quantityOld);
            }
        }
        return packagingBooked;
    } catch (const std::exception &) {
        LogAndShow(QStringLiteral("Fout bij het Bijwerken van de Voorraad"), 0);
        return false;
    }
}

// Moves the on-order figure, not the stock, from the old product and quantity to the new. From 5
// to 8 on one product adds 3; with another product, 8 is added to the new and 5 taken off the old.
// False tells that the lock was not obtained and nothing was changed.
bool AdjustProductStockLocked(QObject *, int lockWindowId, TDbfTb *table, const QString &productNew,
                              const QString &productOld, double quantityNew, double quantityOld)
{
    TLockItem lock(lockWindowId, kProductLock, false);
    if (!lock.Held()) {
        return false;
    }
    try {
        if (productNew == productOld) {
            AdjustProductOnOrder(table, productNew, quantityNew - quantityOld);
        } else {
            AdjustProductOnOrder(table, productNew, quantityNew);
            if (!IsBlank(productOld)) {
                AdjustProductOnOrder(table, productOld, -quantityOld);
            }
        }
    } catch (const std::exception &) {
        LogAndShow(QStringLiteral("Fout bij het Bijwerken van de Voorraad"), 0);
    }
    return true;
}

// Only shows the message, books nothing. The number is stored right-aligned, so its leading spaces
// are cut before it is quoted.
void ReportInsufficientStock(QObject *, const QString &product, bool packaging, double totalAvailable)
{
    const QString subject = packaging ? QStringLiteral("het fust met fust-product ") : QStringLiteral("product ");
    const QStringList details{
        QStringLiteral("Van ") + subject + QStringLiteral("'") + TrimLeftSpaces(product) + QStringLiteral("'") +
            QStringLiteral(" is de voorraad momenteel totaal "),
        QString::number(RoundToInteger(totalAvailable)) + QStringLiteral(" stuks"),
        QStringLiteral("(incl. evt. te maken voorraad uit de productsamenstelling)."), QString(), QString()};
    ShowGlyphMessage(2, QStringLiteral("Deze voorraad is ontoereikend voor de benodigde extra voorraad."), details,
                     30);
}

// Applies what the user changed to what is stored now, instead of overwriting it. Remembered 100,
// typed 120 and meanwhile stored 95 gives 95 - 100 + 120 = 115, so both the other booking and the
// typed 20 count.
TStockMergeResult MergeProductStockFields(int lockWindowId, TDbfTb *table, const QString &product,
                                          TStockMergeValues &values)
{
    // Another workstation's stock booking must not run between our read and
    // our write; when the lock is held the user is told, so that the typed
    // change is not lost without a word.
    TLockItem lock(lockWindowId, kStockLock, true);
    if (!lock.Held()) {
        return TStockMergeResult::Locked;
    }
    try {
        TTableUse use(nullptr, table, TableIdPROD);
        if (!use || !LocateProduct(*use.Table(), product)) {
            // Leads to the catch below, so a missing table or product is reported and returned as
            // Failed like a write error.
            throw std::runtime_error("product");
        }
        TDbfTb &t = *use.Table();
        t.EditWithRetry(5000);
        const int fields[3] = {pf::kStock, pf::kOnOrder, pf::kToCome};
        double stored[3];
        for (int i = 0; i < 3; ++i) {
            stored[i] = TextToFloat(PaddedField(t, fields[i])) - values.remembered[i] + values.typed[i];
        }
        for (int i = 0; i < 3; ++i) {
            t.SetFieldText(fields[i], WholeNumberFor(t, fields[i], stored[i]));
        }
        t.SetFieldText(pf::kRegistrationCode, values.registrationCode);
        t.Post();
        // Runs after Post, so a failed write leaves the typed values for another try. Afterwards
        // remembered and typed are equal, and a second save without typing adds nothing.
        for (int i = 0; i < 3; ++i) {
            values.remembered[i] = double(RoundToInteger(stored[i]));
            values.typed[i] = values.remembered[i];
        }
        return TStockMergeResult::Merged;
    } catch (const std::exception &) {
        LogAndShow(QStringLiteral("Fout bij het Bijwerken van de Voorraad-Velden?"), 0);
        return TStockMergeResult::Failed;
    }
}

// ---- the stock import ----

namespace {

// The columns of a stock line: ";" separates, "'" quotes a column.
QStringList SplitStockLine(const QString &line)
{
    // A doubled quote inside a quoted column stands for one quote, so 'O''K;1';5 gives the columns
    // O'K;1 and 5. A line ending in ";" yields an empty last column, while an empty line yields no
    // columns at all; ImportStockWorkFile relies on that difference.
    QStringList columns;
    if (line.isEmpty()) {
        return columns;
    }
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == QLatin1Char('\'')) {
            if (quoted && i + 1 < line.size() && line[i + 1] == QLatin1Char('\'')) {
                current += c;
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == QLatin1Char(';') && !quoted) {
            columns.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    columns.append(current);
    return columns;
}

// Writes the lines, each ended by CR, into a new file in `folder`: its path,
// on the disk before it is returned; empty when it could not be written.
QString WriteLinesToWorkFile(const QString &folder, const QStringList &lines)
{
    QString text;
    for (const QString &line : lines) {
        text += line + QLatin1Char('\r');
    }
    // The same encoding and CR line ends that ImportStockWorkFile reads, so a remainder can be
    // imported like an original file.
    QStringEncoder encoder("windows-1252");
    const QByteArray bytes = encoder(text);
    const QString path = UniqueWorkPath(folder, QStringLiteral("VRD"));
    if (path.isEmpty()) {
        return QString();
    }
    QFile file(path);
    // NewOnly refuses to overwrite an existing file. The fsync matters because the caller moves
    // the original away once this path is returned; after any failure the partial file is removed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size() ||
        !file.flush() || ::fsync(file.handle()) != 0) {
        file.close();
        QFile::remove(path);
        return QString();
    }
    file.close();
    return path;
}

// The name a stock file waits under in the workstation's work folder beside
// it while it is read (ReaderWorkFolder); the folder is not made.
QString StockWorkPath(const QString &path)
{
    const QFileInfo info(path);
    return ReaderWorkFolderPath(info.absolutePath()) + info.fileName();
}

// Puts a file that was not read to its end back under the stock file's
// name, or, when a newer stock file came in meanwhile, leaves it in the work
// folder under that name, where the next import reads it first.
void PutBack(const QString &workPath, const QString &path)
{
    // An existing stock file is not replaced: it is newer, and its lines would be lost.
    if (QFileInfo::exists(path) || !MoveToFreeName(workPath, path)) {
        WriteMessageToLogFile(QStringLiteral("Voorraad importbestand %1 blijft in %2 en wordt bij de volgende import "
                                             "als eerste ingelezen.")
                                  .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(workPath)));
    }
}

// Reads one stock file that lies in the work folder (`workPath`) and books
// it; `path` is where it came from, `processed` its "Verwerkt" folder.
bool ImportStockWorkFile(const QString &workPath, const QString &path, const QString &processed)
{
    const QString name = QFileInfo(path).fileName();
    QStringList lines;
    bool opened = false;
    {
        QFile file(workPath);
        if (file.open(QIODevice::ReadOnly)) {
            opened = true;
            QStringDecoder decoder("windows-1252");
            QString text = decoder(file.readAll());
            // Dropping LF first makes CR and CRLF files split alike. A closing CR leaves one empty
            // piece at the end, which is taken off so that it does not count as a line.
            text.remove(QLatin1Char('\n'));
            lines = text.split(QLatin1Char('\r'));
            if (!lines.isEmpty() && lines.last().isEmpty()) {
                lines.removeLast();
            }
        }
    }
    TDbList list;
    TDbfTb *prod = nullptr;
    if (opened && OpenDbfTbls(nullptr, {TableIdPROD}, false, list)) {
        prod = list.GetTable(TableIdPROD);
        prod->SetIndexNr(1);
    }
    // Covers both an unreadable file and a table that would not open. Nothing is booked yet, so
    // the file goes back whole.
    if (prod == nullptr) {
        LogAndShow(QStringLiteral("IMPORTEREN VOORRAAD - Fout opgetreden bij het initialiseren"), 10);
        PutBack(workPath, path);
        return false;
    }

    TProgressScope progress(QStringLiteral("Importeren Voorraad"), lines.size());
    int read = 0;
    int invalidLines = 0;
    QStringList codeLines;
    QString codeLine;
    bool cancelled = false;
    const int numberWidth = prod->FieldSize(pf::kNumber);
    try {
        for (const QString &line : lines) {
            // Tested before the line is counted, so on a cancel `read` is the number of lines
            // finished and also the position of the first one left.
            if (progress.Cancelled()) {
                cancelled = true;
                break;
            }
            ++read;
            const QStringList columns = SplitStockLine(line);
            // A line with one column is counted as invalid, an empty one is skipped in silence.
            // Below, a quantity of zero or less is passed over without a report.
            if (columns.size() < 2) {
                invalidLines += columns.size() == 1 ? 1 : 0;
            } else if (const double quantity = TextToFloat(columns[1]); quantity > 0) {
                const QString code = TrimBoth(columns[0]);
                // A code wider than the number field cannot be a product number. It is collected
                // for the report, several to a line until that line passes 80 characters, and the
                // import goes on.
                if (code.size() > numberWidth) {
                    codeLine += (codeLine.isEmpty() ? QString() : QStringLiteral("   ")) + code;
                    if (codeLine.size() > 80) {
                        codeLines.append(codeLine);
                        codeLine.clear();
                    }
                } else {
                    // Right-aligned in the field width, the form in which product numbers are
                    // stored and indexed.
                    const QString number = PadLeft(code, std::uint16_t(numberWidth), QLatin1Char(' '));
                    if (prod->FindKeyValues(std::array{number})) {
                        // What arrives moves from "to come" into stock: stock 20 and to come 50
                        // with a quantity of 30 become 50 and 20.
                        prod->EditWithRetry(5000);
                        prod->SetFieldText(pf::kStock,
                                           WholeNumberFor(*prod, pf::kStock,
                                                          TextToFloat(PaddedField(*prod, pf::kStock)) + quantity));
                        prod->SetFieldText(pf::kToCome,
                                           WholeNumberFor(*prod, pf::kToCome,
                                                          TextToFloat(PaddedField(*prod, pf::kToCome)) - quantity));
                        prod->Post();
                    } else {
                        // An unknown code still gets its quantity booked, on a new product with a
                        // placeholder description and search code that make it recognisable for
                        // later completion.
                        TStrList record;
                        record.Put(pf::kNumber, number);
                        record.Put(pf::kDescription, QStringLiteral("Onbekend - geïmporteerd - product"));
                        record.Put(pf::kSearchCode, RepeatChar(QLatin1Char('?'), prod->FieldSize(pf::kSearchCode)));
                        record.Put(pf::kStock, WholeNumberFor(*prod, pf::kStock, quantity));
                        record.Put(pf::kToCome, PadLeft(QStringLiteral("0"), std::uint16_t(prod->FieldSize(pf::kToCome)),
                                                        QLatin1Char(' ')));
                        // The plain number is unique and required; the
                        // product must be found by it like any other.
                        record.Put(pf::kPlainNumber, code);
                        prod->WriteListToFreeRecord(record, pf::kFieldCount, prod->KeyMap());
                    }
                }
            }
            progress.Step(read, lines.size());
        }
    } catch (const std::exception &) {
        // A record that stays locked: what was booked stays booked, the rest
        // goes back like after a cancel.
        cancelled = true;
        --read;
    }
    // The codes gathered since the last full line would otherwise be missing from the report.
    if (!codeLine.isEmpty()) {
        codeLines.append(codeLine);
    }
    if (cancelled) {
        ShowError({QStringLiteral("IMPORTEREN VOORRAAD - Handmatig afgebroken"),
                   QStringLiteral("Let op: ") + QString::number(read) + QStringLiteral(" regels van het importbestand"),
                   QStringLiteral("zijn al in de voorraad gezet!")},
                  30);
        // Only the lines not yet booked go back, so that the next import
        // does not book the others a second time; the whole file as it came
        // is kept in the processed folder. The rest takes the file's name
        // before the whole file leaves the work folder: a stop in between
        // leaves lines to be booked twice, never lines that are not booked.
        const QString rest = WriteLinesToWorkFile(QFileInfo(workPath).absolutePath(), lines.mid(read));
        if (rest.isEmpty()) {
            // No remainder could be written, so the whole file goes back, including the lines
            // already booked, rather than losing the others.
            PutBack(workPath, path);
        } else if (!QFileInfo::exists(path) && RenameToFreeName(rest, path)) {
            // The remainder now has the stock file's name, so the complete original can leave the
            // work folder.
            MoveFileIntoFolder(workPath, processed, name);
        } else if (!MoveFileIntoFolder(workPath, processed, name) || !RenameToFreeName(rest, workPath)) {
            // Reached when a newer stock file holds the name and the remainder could not take the
            // original's place in the work folder either. That place would have made the next
            // import read it first; now the log tells where the lines are.
            WriteMessageToLogFile(QStringLiteral("De niet ingelezen regels van voorraad importbestand %1 staan in %2.")
                                      .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(rest)));
        }
        return false;
    }
    // Invalid lines and codes are reported but do not fail the import: the other lines are booked,
    // so the file still goes to the processed folder.
    if (invalidLines > 0) {
        ShowGlyphMessage(3, QStringLiteral("IMPORTEREN VOORRAAD - ") + QString::number(invalidLines) +
                                QStringLiteral(" ongeldige regel(s) aangetroffen in importbestand"),
                         QStringList(), 20);
    }
    if (!codeLines.isEmpty()) {
        ShowGlyphMessage(3,
                         QStringLiteral("IMPORTEREN VOORRAAD - Bovenstaande productcodes in het importbestand zijn ongeldig"),
                         codeLines, 20);
    }
    // Into "Verwerkt", beside a file of its name there, never over it.
    const QString target = processed + QLatin1Char('/') + name;
    QString movedTo;
    // A failed move is shown, yet the result stays true because the lines have been booked.
    if (!MoveFileIntoFolder(workPath, processed, name, nullptr, &movedTo)) {
        ShowError({kImportTitle, QStringLiteral("Bestand ") + workPath + QStringLiteral(" kon niet verplaatst worden naar ") +
                                     target + QStringLiteral(".")},
                  20);
    }
    return true;
}

} // namespace

bool StockFileWaiting(const QString &givenPath)
{
    // A blank path means that no stock file is set up. A file left in the work folder by a stopped
    // import also counts as waiting, even when no new one has arrived.
    const QString path = givenPath.trimmed().isEmpty() ? QString() : plonix::os::ResolvePath(givenPath);
    return !path.isEmpty() && (QFileInfo(path).isFile() ||
                               !LeftWorkFile(QFileInfo(path).absolutePath(), QFileInfo(path).fileName()).isEmpty());
}

bool ImportStockFile(QObject *, const QString &givenPath)
{
    const QString path = plonix::os::ResolvePath(givenPath);
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    const QString processed = folder + QStringLiteral("/Verwerkt");
    // Done before the file is touched: without a processed folder a booked file would have nowhere
    // to go.
    if (!QDir().mkpath(processed)) {
        ShowError({kImportTitle, QStringLiteral("Verwerkt-directory ") + processed +
                                     QStringLiteral(" bestaat niet of kon niet aangemaakt worden.")},
                  20);
        return false;
    }
    // The file is read in the workstation's work folder beside it, under its
    // own name: a program stopped meanwhile leaves it where the next import
    // finds it, and a restart cannot clear it away as it could in the
    // temporary folder.
    const QString work = ReaderWorkFolder(folder);
    const QString workPath = StockWorkPath(path);
    bool result = true;
    if (!work.isEmpty() && TakeOverLeftWorkFile(folder, info.fileName(), workPath)) {
        // A stopped import left this one: it came before the file in the
        // folder, so it is booked first.
        WriteMessageToLogFile(QStringLiteral("Voorraad importbestand %1 van een afgebroken import wordt nu ingelezen.")
                                  .arg(QDir::toNativeSeparators(workPath)));
        result = ImportStockWorkFile(workPath, path, processed);
        // After a failure the newer file must wait, since the rest of the older one comes first.
        // Without a file in the folder the work is done. The rmdir removes the work folder only if
        // it is empty, so anything put back there stays.
        if (!result || !info.isFile()) {
            QDir().rmdir(work);
            return result;
        }
    }
    QString moved;
    // The file must lie under exactly workPath, its own name, because a later import looks for
    // leftovers by that name. When the move ended at another free name, the file is put back and
    // the import stops.
    if (work.isEmpty() || !MoveToFreeName(path, workPath, &moved) || moved != workPath) {
        if (!moved.isEmpty() && moved != workPath) {
            PutBack(moved, path);
        }
        if (!work.isEmpty()) {
            QDir().rmdir(work);
        }
        ShowError({kImportTitle, QStringLiteral("Voorraad importbestand ") + path +
                                     QStringLiteral(" kan niet verplaatst worden naar ") +
                                     (work.isEmpty() ? folder : work) + QStringLiteral(".")},
                  20);
        return false;
    }
    result = ImportStockWorkFile(workPath, path, processed) && result;
    // Succeeds only on an empty folder, so a remainder kept for the next import is not lost.
    QDir().rmdir(work);
    return result;
}
