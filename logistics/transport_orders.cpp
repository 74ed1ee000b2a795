/*
 * Keeps transport orders in their tables and sends them to the carrier. Sending runs one way: the
 * stored order is loaded into plain data, turned into text records, written to a file beside the
 * sender program, and only after that program has run does the status move on. The editing
 * functions load lines or crate orders together with the numbers or codes found, and saving uses
 * that memory to remove what is gone. A line's number is its position in the list and part of its
 * crate orders' key, so saving lines also moves crate orders.
 */
#include "logistics/transport_orders.h"

#include "logistics/central_mailbox.h"
#include "logistics/delivery_note_photos.h"

#include "core/lists.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "core/general/date_functions.h"
#include "core/globals.h"
#include "masters/company.h"
#include "orders/delivery_note_lookups.h"
#include "orders/order_neighbours.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace {

QString TrimLeft(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace()) {
        ++i;
    }
    return text.mid(i);
}

QString TransportOrdersTrimRight(const QString &text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1).isSpace()) {
        --n;
    }
    return text.left(n);
}

// Rounded half away from zero.
QString TransportOrdersWhole(double value)
{
    // Gives 3 for 2.5 and -2 for -1.5. Going through an integer also keeps large values out of
    // exponent notation.
    return QString::number(static_cast<qlonglong>(std::llround(value)));
}

// Makes 7 of 007. A text of zeros alone becomes empty.
QString WithoutLeadingZeros(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char('0')) {
        ++i;
    }
    return text.mid(i);
}

QString Joined(const QStringList &fields)
{
    return fields.join(kTransportOrderSeparator);
}

// The first empty value of the list gives its message; empty when all set.
struct TRequired {
    QString value;
    QString message;
};

// The order of the list decides which message the user sees when several values are missing. A
// value of white space alone counts as missing.
QString FirstMissing(std::initializer_list<TRequired> required)
{
    for (const TRequired &r : required) {
        if (TransportOrdersTrimRight(r.value).isEmpty()) {
            return r.message;
        }
    }
    return {};
}

// Gives the message for the first party or location without an EAN, or an empty text when the line
// can be sent. A location is reported with its owner's number as well, since its own number means
// nothing alone: location 5 of buyer 20.
QString LineError(const TTransportOrderFileLine &line)
{
    const auto relation = [](const QString &role, const QString &number) {
        return QStringLiteral("Bij de '%1'-relatie %2 staat geen EAN-nummer ingesteld.")
            .arg(role, number.trimmed());
    };
    const QString companyMessage
        = QStringLiteral("Bij de 'GLN Leverancier'-bedrijf %1 staat geen EAN-nummer ingesteld.")
              .arg(line.company.trimmed());
    // Both numbers go into one arg call, so a percent sign in the first is not taken for a place
    // marker of the second.
    const QString locationMessage
        = QStringLiteral("Bij de 'GLN Leverancier'-bedrijf %1 met 'GLN Laadlocatie'-bedrijfslocatie "
                         "%2 staat geen EAN-nummer ingesteld.")
              .arg(line.company.trimmed(), line.companyLocation.trimmed());
    const QString deliveryMessage
        = QStringLiteral("Bij de 'GLN Afnemer'-relatie %1 met 'GLN Loslocatie'-afleverlocatie %2 "
                         "staat geen EAN-nummer ingesteld.")
              .arg(line.buyer.trimmed(), line.deliveryLocation.trimmed());
    return FirstMissing({
        { line.principalEan, relation(QStringLiteral("GLN Opdrachtgever"), line.principal) },
        { line.companyEan, companyMessage },
        { line.buyerEan, relation(QStringLiteral("GLN Afnemer"), line.buyer) },
        { line.carrierEan, relation(QStringLiteral("GLN Transporteur"), line.carrier) },
        { line.payerEan, relation(QStringLiteral("GLN Betaler"), line.payer) },
        { line.companyLocationEan, locationMessage },
        { line.deliveryLocationEan, deliveryMessage },
    });
}

// Builds the DTLI record of 19 fields. The empty strings hold positions that are not filled, and
// leaving one out would shift everything behind it. The EANs have been checked by LineError before
// this is called.
QString LineRecord(const TTransportOrderFileLine &line)
{
    QStringList fields {
        QStringLiteral("DTLI"),
        TransportOrdersTrimRight(line.principalEan),
        TransportOrdersTrimRight(line.companyEan),
        TransportOrdersTrimRight(line.buyerEan),
        QString(),
        TransportOrdersTrimRight(line.carrierEan),
        QString(),
        QString(),
        TransportOrdersTrimRight(line.payerEan),
        TransportOrdersTrimRight(line.companyLocationEan),
        TransportOrdersTrimRight(line.deliveryLocationEan),
        QString(),
        WithoutLeadingZeros(line.cartType),
        TransportOrdersWhole(line.carts),
        TransportOrdersWhole(line.extra),
    };
    // Adds the last four fields, each a date and a time with one space between them. A moment that
    // is not filled in still gives its field, holding just that space.
    for (int i = 0; i < 4; ++i) {
        fields << line.dates[i] + QLatin1Char(' ') + line.times[i];
    }
    return Joined(fields);
}

} // namespace

// Gives the whole file as records or nothing at all: first the header, then for each line its DTLI
// record followed directly by its crate or product records. An empty list means failure, because a
// successful result holds at least the header.
QStringList TransportOrderRecords(const TTransportOrderFileData &data, QString *error)
{
    const auto fail = [error](const QString &message) {
        if (error) {
            *error = message;
        }
        return QStringList();
    };
    const QString carrier = data.carrier.relation.trimmed();
    const QString headerError = FirstMissing({
        { data.carrier.userName,
            QStringLiteral("De gebruikersnaam van de webservice staat niet ingesteld bij de "
                           "transporteur met relatienummer: %1")
                .arg(carrier) },
        { data.carrier.password,
            QStringLiteral("Het wachtwoord van de webservice staat niet ingesteld bij de "
                           "transporteur met relatienummer: %1")
                .arg(carrier) },
        { data.carrier.address,
            QStringLiteral("De URL van de webservice staat niet ingesteld bij de transporteur met "
                           "relatienummer: %1")
                .arg(carrier) },
        { data.carrier.mailAddress,
            QStringLiteral("Het emailadres t.b.v. de transportopdracht staat niet ingesteld bij de "
                           "transporteur met relatienummer: %1")
                .arg(carrier) },
    });
    if (!headerError.isEmpty()) {
        return fail(headerError);
    }
    QStringList records;
    // The number loses its leading spaces, so a right-aligned 42 is written as 42.
    records << Joined({ TransportOrdersTrimRight(data.carrier.userName), TransportOrdersTrimRight(data.carrier.password),
        TrimLeft(data.number), TransportOrdersTrimRight(data.carrier.address),
        TransportOrdersTrimRight(data.carrier.mailAddress) });
    // Filled with zeros to three positions for the product records: company 1 with sales order 77
    // gives 00177.
    const QString company = data.companyNumber.trimmed().rightJustified(3, QLatin1Char('0'));
    for (const TTransportOrderFileLine &line : data.lines) {
        const QString lineError = LineError(line);
        if (!lineError.isEmpty()) {
            return fail(lineError);
        }
        records << LineRecord(line);
        // The kind is compared exactly, padding included. Any other kind sends its line records
        // alone.
        if (data.kind == kTransportKindCrates) {
            for (const TTransportCrateOrder &crate : line.crates) {
                records << Joined({ QStringLiteral("GDS"), crate.packaging.trimmed(),
                    TrimLeft(crate.quantity) });
            }
        } else if (data.kind == kTransportKindProducts && !line.orderNumber.trimmed().isEmpty()) {
            for (const TTransportProduct &product : line.products) {
                records << Joined({ QStringLiteral("GDSP"), company + line.orderNumber.trimmed(),
                    product.description, TransportOrdersWhole(product.pieces) });
            }
        }
    }
    // Clears a message left from an earlier call, so an empty error goes with a filled list.
    if (error) {
        error->clear();
    }
    return records;
}

// Writes the records so that the target holds either its old content or the complete new one. The
// text is encoded first, then written to a temporary file in the same folder, and that file takes
// the target's name last.
bool WriteTransportOrderFile(const QString &folder, const QStringList &records, QString *error)
{
    const QString cannotOpen
        = QStringLiteral("Het koppelbestand kan niet worden geopend om te schrijven.");
    const auto fail = [error](const QString &message) {
        if (error) {
            *error = message;
        }
        return false;
    };
    QString text;
    for (const QString &record : records) {
        text += record + QStringLiteral("\r\n");
    }
    // A character outside the code page makes the whole file fail instead of being replaced
    // silently. This is known before the disk is touched, so an older file stays as it was.
    QStringEncoder encoder("windows-1252");
    const QByteArray bytes = encoder(text);
    if (encoder.hasError()) {
        return fail(QStringLiteral("Het koppelbestand bevat tekens die niet in de Windows-tekenset "
                                   "passen."));
    }
    const QString target = QDir(folder).filePath(kTransportOrderFileName);
    // A temporary file is created readable by the user only; the rename keeps
    // that mode and replaces an older file whole.
    QTemporaryFile temp(QDir(folder).filePath(QStringLiteral("to2-XXXXXX.tmp")));
    if (!temp.open()) {
        return fail(cannotOpen);
    }
    // The flush belongs to the check: written bytes may still be in Qt's buffer, and a full disk
    // can show only here. The rename may not be reached with half a file.
    if (temp.write(bytes) != bytes.size() || !temp.flush()) {
        return fail(QStringLiteral("Fout bij het schrijven van ") + target + QStringLiteral(": ")
            + temp.errorString());
    }
    temp.close();
    // The temporary file lies in the target's folder, so the rename stays within one file system.
    // std::rename replaces an existing target on POSIX systems, where QFile::rename would refuse.
    if (std::rename(QFile::encodeName(temp.fileName()).constData(),
            QFile::encodeName(target).constData())
        != 0) {
        return fail(cannotOpen);
    }
    // The file now belongs under its final name. On the earlier returns automatic removal is still
    // on and deletes the temporary file.
    temp.setAutoRemove(false);
    return true;
}

// Starts the program directly, without a shell, so spaces and semicolons in its path have no
// special meaning. The call blocks without a time limit until the program ends. True means that it
// was started and waited for, whatever its exit code; false means that it could not be started.
bool RunTransportOrderSender(const QString &program, QString *error)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments({ kTransportOrderFileName });
    // The program's output goes to the output of this process, so nothing has to read it while
    // waiting.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted(-1)) {
        if (error) {
            *error = QStringLiteral("Het programma %1 kan niet worden gestart: %2")
                         .arg(program, process.errorString());
        }
        return false;
    }
    process.waitForFinished(-1);
    return true;
}

// The two steps follow each other on purpose: NW becomes VS and in the same call OV. A stored VS
// also becomes OV, and any other status comes back unchanged. The codes are compared with their
// trailing space, as the three-position field holds them.
QString SentTransportOrderStatus(const QString &status)
{
    QString result = status;
    if (result == QStringLiteral("NW ")) {
        result = QStringLiteral("VS ");
    }
    if (result == QStringLiteral("VS ")) {
        result = QStringLiteral("OV ");
    }
    return result;
}

// Makes the checks that need no writing first, then writes the file, then calls run. Every path
// logs exactly one text through log, with the number of seconds to go with it. The status is only
// returned here; storing it is left to the caller.
TTransportSendResult SendTransportOrder(const QString &senderProgram,
    const TTransportOrderFileData &data, const QString &status,
    const std::function<void(const QString &text, int seconds)> &log,
    const std::function<bool(const QString &program, QString *error)> &run)
{
    // Every early return hands back this value, so a failed send keeps the status it came with.
    TTransportSendResult result { false, status };
    if (data.carrier.relation.trimmed().isEmpty() || data.number.trimmed().isEmpty()) {
        log(QStringLiteral("Kies eerst een transportopdracht met een ingevulde transporteur"), 10);
        return result;
    }
    if (senderProgram.trimmed().isEmpty() || !QFileInfo(senderProgram).isFile()) {
        log(QStringLiteral("Het programma om de transportopdracht te versturen "
                           "(systeeminstellingen) is niet aangetroffen of is niet ingevuld."),
            10);
        return result;
    }
    const QString failure = QStringLiteral("De volgende fout is opgetreden: ");
    QString error;
    const QStringList records = TransportOrderRecords(data, &error);
    if (records.isEmpty()) {
        log(failure + error, 10);
        return result;
    }
    // The file goes into the folder of the sender program, not into the current folder. A file
    // left there by an earlier send is replaced.
    if (!WriteTransportOrderFile(QFileInfo(senderProgram).absolutePath(), records, &error)) {
        // The message about opening the file is a full sentence and is shown as it is; the others
        // get the general text in front. The test is on the first words, so changing that message
        // means changing them here too.
        log(error.startsWith(QStringLiteral("Het koppelbestand kan niet"))
                ? error
                : failure + error,
            10);
        return result;
    }
    if (!run(senderProgram, &error)) {
        log(failure + error, 10);
        return result;
    }
    result.sent = true;
    result.status = SentTransportOrderStatus(status);
    log(QStringLiteral("De transportopdracht is verzonden naar de transporteur."), 5);
    return result;
}

namespace {

// Fields of a transport-order line (TROPR).
namespace tl {
// Company and transport order number in one text, the same for every line of the order. Together
// with the line number it identifies a line.
constexpr int kKey = 1;
constexpr int kLineNumber = 2;
constexpr int kOrderNumber = 3;
constexpr int kCompany = 5;
constexpr int kBuyer = 6;
constexpr int kPrincipal = 7;
constexpr int kPayer = 8;
constexpr int kCompanyLocation = 9;
constexpr int kDeliveryLocation = 10;
constexpr int kCarrier = 11;
constexpr int kCartType = 12;
// Gets the same value as kCartType when a line is added; the send reads only kCartType. The two
// cart counts below are treated the same way.
constexpr int kCartType2 = 13;
constexpr int kCarts = 14;
constexpr int kCarts2 = 15;
// Both the number of fields to write and the number of the last field, which the send reads as the
// extra count. Fields 16 to 23 between the carts and this one hold four pairs of a date and a
// time.
constexpr int kFieldCount = 24;
} // namespace tl

// Brings a number into stored form, so that 5 in a field of three positions gets two spaces in
// front. A value wider than the field keeps only its first positions.
QString TransportOrdersRight(const TDbfTb &t, int field, const QString &value)
{
    return value.trimmed().rightJustified(t.FieldSize(field), QLatin1Char(' '), true);
}

} // namespace

// Adds a sales order to a transport order as a new last line. An order that is already on it gives
// true without a write, so repeating the call makes no second line.
bool AddTransportOrderLine(TDbfTb *table, const TTransportOrderLine &line)
{
    using table_use::PaddedField;
    table_use::TTableUse use(nullptr, table, TableIdTROPR);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    TIndexScope index(t, 1);
    // The header's key: company and number as TROP stores them.
    const QString key
        = QString(line.company.leftJustified(3, QLatin1Char(' '), true)
              + line.transportOrder.trimmed().rightJustified(8, QLatin1Char(' '), true))
              .leftJustified(t.FieldSize(tl::kKey), QLatin1Char(' '), true);
    // In stored form, because the walk below compares it with the padded field.
    const QString order = TransportOrdersRight(t, tl::kOrderNumber, line.orderNumber);
    const TKeyFields byKey { 1, tl::kKey };
    const QString keyValue[1] = { key };
    // The result is not needed: the loop compares the key itself, and when the order has no lines
    // yet, last stays 0 and the new line gets number 1.
    t.FindKeyFields(keyValue, byKey);
    // After the highest stored number, not after the count: a saved lines
    // table can leave gaps, and the count would repeat a stored number.
    int last = 0;
    while (!t.Eof() && PaddedField(t, tl::kKey) == key) {
        if (PaddedField(t, tl::kOrderNumber) == order) {
            return true;
        }
        last = std::max(last, PaddedField(t, tl::kLineNumber).trimmed().toInt());
        t.Next();
    }
    const QString carts = QString::number(static_cast<qlonglong>(std::llround(line.carts)));
    TStrList fields;
    fields.Put(tl::kKey, key);
    fields.Put(tl::kLineNumber, TransportOrdersRight(t, tl::kLineNumber, QString::number(last + 1)));
    fields.Put(tl::kOrderNumber, order);
    fields.Put(tl::kCompany, line.company);
    fields.Put(tl::kBuyer, TransportOrdersRight(t, tl::kBuyer, line.buyer));
    fields.Put(tl::kPrincipal, TransportOrdersRight(t, tl::kPrincipal, line.principal));
    fields.Put(tl::kPayer, TransportOrdersRight(t, tl::kPayer, line.payer));
    fields.Put(tl::kCompanyLocation, line.companyLocation);
    fields.Put(tl::kDeliveryLocation, TransportOrdersRight(t, tl::kDeliveryLocation, line.deliveryLocation));
    fields.Put(tl::kCarrier, TransportOrdersRight(t, tl::kCarrier, line.transporter));
    fields.Put(tl::kCartType, line.cartType);
    fields.Put(tl::kCartType2, line.cartType);
    fields.Put(tl::kCarts, TransportOrdersRight(t, tl::kCarts, carts));
    fields.Put(tl::kCarts2, TransportOrdersRight(t, tl::kCarts2, carts));
    fields.Put(tl::kFieldCount, QString());
    t.WriteListToFreeRecord(fields, tl::kFieldCount, TKeyFields { 2, tl::kKey, tl::kLineNumber });
    return true;
}

// Puts AddTransportOrderLine behind the order services, so order code reaches it through a
// function object. It passes no table, which makes each call get TROPR by itself. The mailbox and
// photo services are installed along with it.
void InstallTransportOrderServices()
{
    OrderNeighbourServices().addTransportOrderLine
        = [](const TTransportOrderLine &line) { return AddTransportOrderLine(nullptr, line); };
    InstallCentralMailboxServices();
    InstallDeliveryNotePhotoService();
}

namespace {

// A key value in its field's stored form: numbers right-aligned, texts
// left-aligned.
QString StoredKey(const TDbfTb &t, int field, const QString &value, bool numeric)
{
    const int width = t.FieldSize(field);
    // Only numbers are trimmed. A leading space in a text key counts and stays, and a value that
    // is too long is cut to the field width in both cases.
    return numeric ? value.trimmed().rightJustified(width, QLatin1Char(' '), true)
                   : value.leftJustified(width, QLatin1Char(' '), true);
}

// One field of a search key. The flag numeric chooses the alignment, and a wrong choice makes the
// search miss a record that exists.
struct TKeyPart {
    int field;
    QString value;
    bool numeric;
};

// Positions on the record whose key fields hold exactly the values.
bool FindExact(TDbfTb &t, std::initializer_list<TKeyPart> parts)
{
    std::vector<QString> values;
    // The list starts with the number of key fields, followed by the field numbers: a search on
    // fields 1 and 2 gives 2, 1, 2.
    TKeyFields fields { static_cast<std::uint16_t>(parts.size()) };
    for (const TKeyPart &part : parts) {
        values.push_back(StoredKey(t, part.field, part.value, part.numeric));
        fields.push_back(static_cast<std::uint16_t>(part.field));
    }
    if (!t.FindKeyFields(values, fields)) {
        return false;
    }
    int i = 0;
    for (const TKeyPart &part : parts) {
        // Compares every key field with its stored form, so a record that agrees only in part is
        // not accepted.
        if (table_use::PaddedField(t, part.field) != values[i++]) {
            return false;
        }
    }
    return true;
}

// One field of the record found by its key; empty when there is none.
QString FieldOfRecord(
    int tableId, int index, std::initializer_list<TKeyPart> key, int field)
{
    table_use::TTableUse use(nullptr, nullptr, tableId);
    if (!use) {
        return {};
    }
    TDbfTb &t = *use.Table();
    TIndexScope scope(t, index);
    return FindExact(t, key) ? table_use::PaddedField(t, field) : QString();
}

// A blank relation gives an empty text without a search, so a blank number cannot match a record.
QString RelationField(const QString &relation, int field)
{
    if (relation.trimmed().isEmpty()) {
        return {};
    }
    return FieldOfRecord(TableIdRELATIE, 1, { { 1, relation, true } }, field);
}

} // namespace

// Collects all that the file needs in three passes: the header with the carrier's settings, the
// lines, and then per line the EANs and the crates or products. Missing settings and EANs come
// back empty and are reported later by TransportOrderRecords. False means that the header was not
// found or a table could not be opened; data may then be partly filled.
bool LoadTransportOrderFileData(
    const QString &company, const QString &number, TTransportOrderFileData &data, QString *status)
{
    using table_use::PaddedField;
    data = {};
    {
        // The block ends the use of TROP before other tables are searched; the values needed later
        // are copied out.
        table_use::TTableUse use(nullptr, nullptr, TableIdTROP);
        if (!use) {
            return false;
        }
        TDbfTb &t = *use.Table();
        TIndexScope scope(t, 1);
        if (!FindExact(t, { { 1, company, false }, { 2, number, true } })) {
            return false;
        }
        data.companyNumber = PaddedField(t, 1);
        data.number = PaddedField(t, 2);
        data.kind = PaddedField(t, 8);
        data.carrier.relation = PaddedField(t, 5).trimmed();
        if (status) {
            *status = PaddedField(t, 6);
        }
    }
    if (!data.carrier.relation.isEmpty()) {
        data.carrier.userName = RelationField(data.carrier.relation, 80);
        data.carrier.password = RelationField(data.carrier.relation, 81);
        data.carrier.address = RelationField(data.carrier.relation, 82);
        data.carrier.mailAddress = RelationField(data.carrier.relation, 83);
    }
    // Both parts keep their padding, since the lines are stored under exactly this text. Trimming
    // either one would give a key that no line has.
    const QString key = data.companyNumber + data.number;
    std::vector<QString> lineNumbers;
    {
        table_use::TTableUse use(nullptr, nullptr, TableIdTROPR);
        if (!use) {
            return false;
        }
        TDbfTb &t = *use.Table();
        TIndexScope scope(t, 1);
        const QString padded = StoredKey(t, tl::kKey, key, false);
        const QString keyValue[1] = { padded };
        t.FindKeyFields(keyValue, TKeyFields { 1, tl::kKey });
        for (; !t.Eof() && PaddedField(t, tl::kKey) == padded; t.Next()) {
            TTransportOrderFileLine line;
            line.orderNumber = PaddedField(t, tl::kOrderNumber);
            line.company = PaddedField(t, tl::kCompany);
            line.buyer = PaddedField(t, tl::kBuyer);
            line.principal = PaddedField(t, tl::kPrincipal);
            line.payer = PaddedField(t, tl::kPayer);
            line.companyLocation = PaddedField(t, tl::kCompanyLocation);
            line.deliveryLocation = PaddedField(t, tl::kDeliveryLocation);
            line.carrier = PaddedField(t, tl::kCarrier);
            line.cartType = PaddedField(t, tl::kCartType).trimmed();
            line.carts = PaddedField(t, tl::kCarts).trimmed().toDouble();
            line.extra = PaddedField(t, tl::kFieldCount).trimmed().toDouble();
            for (int i = 0; i < 4; ++i) {
                // Fields 16 and 17 hold the first date and time, 22 and 23 the fourth.
                line.dates[i] = PaddedField(t, 16 + 2 * i).trimmed();
                line.times[i] = PaddedField(t, 17 + 2 * i).trimmed();
            }
            // Keeps the crate-order key of the line at the same index as the line in data.lines;
            // the next pass relies on the two lists running in step.
            lineNumbers.push_back(padded + PaddedField(t, tl::kLineNumber));
            data.lines.push_back(line);
        }
    }
    // Runs after the walk over TROPR has ended, so the searches in other tables cannot disturb its
    // position.
    for (std::size_t i = 0; i < data.lines.size(); ++i) {
        TTransportOrderFileLine &line = data.lines[i];
        line.principalEan = RelationField(line.principal, 22);
        line.companyEan = line.company.trimmed().isEmpty()
            ? QString()
            : FieldOfRecord(TableIdBEDRF, 1, { { 1, line.company, false } }, 30);
        line.buyerEan = RelationField(line.buyer, 22);
        line.carrierEan = RelationField(line.carrier, 22);
        line.payerEan = RelationField(line.payer, 22);
        line.companyLocationEan = FieldOfRecord(TableIdBEDRFLOC, 1,
            { { 1, line.company, false }, { 2, line.companyLocation, true } }, 18);
        // A delivery location is numbered per buyer, so the buyer is the first part of its key.
        // The loading location above is found through the company in the same way.
        line.deliveryLocationEan = FieldOfRecord(TableIdAFLOC, 1,
            { { 1, line.buyer, true }, { 2, line.deliveryLocation, true } }, 5);
        if (data.kind == kTransportKindCrates) {
            table_use::TTableUse use(nullptr, nullptr, TableIdTROPRF);
            if (!use) {
                return false;
            }
            TDbfTb &t = *use.Table();
            TIndexScope scope(t, 1);
            const QString lineKey = StoredKey(t, 1, lineNumbers[i], false);
            const QString keyValue[1] = { lineKey };
            t.FindKeyFields(keyValue, TKeyFields { 1, 1 });
            for (; !t.Eof() && PaddedField(t, 1) == lineKey; t.Next()) {
                line.crates.push_back({ PaddedField(t, 2), PaddedField(t, 3) });
            }
        } else if (data.kind == kTransportKindProducts && !line.orderNumber.trimmed().isEmpty()) {
            TStrNumList pieces;
            // Products are not stored with the transport order. Their pieces are summed from the
            // sales order at the moment of sending, so later changes to that order are included.
            SumOrderPiecesPerProduct(nullptr, nullptr, data.companyNumber, pieces, line.orderNumber);
            for (int p = 0; p < pieces.Count(); ++p) {
                line.products.push_back({ pieces.Get(p), pieces.GetNumber(p) });
            }
        }
    }
    return true;
}

// Writes field 6 of the header and nothing else. False means that the table could not be opened or
// the order does not exist.
bool StoreTransportOrderStatus(const QString &company, const QString &number, const QString &status)
{
    table_use::TTableUse use(nullptr, nullptr, TableIdTROP);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    TIndexScope scope(t, 1);
    if (!FindExact(t, { { 1, company, false }, { 2, number, true } })) {
        return false;
    }
    t.SetFieldAndPost(6, status);
    return true;
}

// Joins loading, sending and storing the status for one order. A blank number, an unknown order
// and a table that cannot be opened all give the same request to choose an order, with an empty
// status when no header was read.
TTransportSendResult SendStoredTransportOrder(const QString &company, const QString &number,
    const QString &senderProgram, const std::function<void(const QString &text, int seconds)> &log,
    const std::function<bool(const QString &program, QString *error)> &run)
{
    TTransportOrderFileData data;
    QString status;
    if (number.trimmed().isEmpty() || !LoadTransportOrderFileData(company, number, data, &status)) {
        log(QStringLiteral("Kies eerst een transportopdracht met een ingevulde transporteur"), 10);
        return { false, status };
    }
    TTransportSendResult result = SendTransportOrder(senderProgram, data, status, log, run);
    // Writes only when the status really changed, so sending an order again with OV leaves the
    // record alone. If storing fails, the result still says sent, because the program has run by
    // then; the second log text tells the user.
    if (result.sent && result.status != status
        && !StoreTransportOrderStatus(company, number, result.status)) {
        log(QStringLiteral("De volgende fout is opgetreden: de status van transportopdracht ")
                + number.trimmed() + QStringLiteral(" kon niet worden bewaard"),
            10);
    }
    return result;
}

namespace {

// The key of the lines: the header's company and number as TROP stores them.
QString HeaderKey(const QString &company, const QString &number)
{
    // Company 001 and number 42 give 001, six spaces and 42, eleven positions in all. Callers pad
    // it further to the width of the key field.
    return company.leftJustified(3, QLatin1Char(' '), true)
        + number.trimmed().rightJustified(8, QLatin1Char(' '), true);
}

const TKeyFields kTransportOrdersLineKey { 2, tl::kKey, tl::kLineNumber };
const TKeyFields kCrateKey { 2, 1, 2 };

// The crate orders of a line as whole records (TROPRF fields 1..3); none
// when the table cannot be opened.
std::optional<std::vector<TStrList>> ReadCrateOrders(const QString &lineKey)
{
    using table_use::PaddedField;
    table_use::TTableUse use(nullptr, nullptr, TableIdTROPRF);
    if (!use) {
        return std::nullopt;
    }
    std::vector<TStrList> rows;
    TDbfTb &t = *use.Table();
    TIndexScope scope(t, 1);
    const QString key = StoredKey(t, 1, lineKey, false);
    const QString keyValue[1] = { key };
    t.FindKeyFields(keyValue, TKeyFields { 1, 1 });
    for (; !t.Eof() && PaddedField(t, 1) == key; t.Next()) {
        TStrList row;
        for (int field = 1; field <= 3; ++field) {
            row.Put(field, PaddedField(t, field));
        }
        rows.push_back(row);
    }
    return rows;
}

// Stores rows read earlier under a possibly different line. Field 1 of each row is replaced by the
// new key, while packaging and quantity go along unchanged.
void WriteCrateOrders(const QString &lineKey, std::vector<TStrList> rows)
{
    table_use::TTableUse use(nullptr, nullptr, TableIdTROPRF);
    if (!use) {
        return;
    }
    TDbfTb &t = *use.Table();
    TIndexScope scope(t, 1);
    const QString key = StoredKey(t, 1, lineKey, false);
    for (TStrList &row : rows) {
        row.Put(1, key);
        t.SaveListByKey(row, 3, kCrateKey);
    }
}

void RemoveCrateOrders(const QString &lineKey)
{
    table_use::TTableUse use(nullptr, nullptr, TableIdTROPRF);
    if (!use) {
        return;
    }
    TDbfTb &t = *use.Table();
    TIndexScope scope(t, 1);
    const QString key[1] = { StoredKey(t, 1, lineKey, false) };
    t.BlankRecordsWithKey(key, TKeyFields { 1, 1 });
}

} // namespace

// Reads the lines as whole records and remembers their numbers in loadedNumbers.
// SaveTransportOrderLines needs that list to see which stored lines have disappeared, so the same
// object should go back to it. An order without lines gives true and an empty list.
bool LoadTransportOrderLines(const QString &company, const QString &number, TTransportOrderLines &lines)
{
    using table_use::PaddedField;
    lines = {};
    table_use::TTableUse use(nullptr, nullptr, TableIdTROPR);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    TIndexScope scope(t, 1);
    const QString key = StoredKey(t, tl::kKey, HeaderKey(company, number), false);
    const QString keyValue[1] = { key };
    t.FindKeyFields(keyValue, TKeyFields { 1, tl::kKey });
    for (; !t.Eof() && PaddedField(t, tl::kKey) == key; t.Next()) {
        TStrList row;
        for (int field = 1; field <= tl::kFieldCount; ++field) {
            row.Put(field, PaddedField(t, field));
        }
        lines.loadedNumbers << PaddedField(t, tl::kLineNumber);
        lines.rows.push_back(row);
    }
    return true;
}

// Works in a fixed order: read the crate orders of lines that change number, save the rows, put
// the crate orders under their new numbers, then blank what is no longer there. The rows come back
// with their new keys and numbers, ready for a next save.
bool SaveTransportOrderLines(const QString &company, const QString &number, TTransportOrderLines &lines)
{
    using table_use::PaddedField;
    table_use::TTableUse use(nullptr, nullptr, TableIdTROPR);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    TIndexScope scope(t, 1);
    const QString key = StoredKey(t, tl::kKey, HeaderKey(company, number), false);
    // A line's number is its position, so a row inserted above stored lines
    // renumbers them; their crate orders, keyed by the number, move along.
    // All are read before anything is written: a line's new number may be
    // another line's old one.
    struct TMovedLine {
        QString number;
        std::vector<TStrList> crates;
    };
    std::vector<TMovedLine> moved;
    QStringList claimed;
    for (std::size_t i = 0; i < lines.rows.size(); ++i) {
        const TStrList &row = lines.rows[i];
        // A row without a company is not stored but still takes up a position: if the second of
        // three rows is blank, the others are stored as 1 and 3.
        if (row.Get(tl::kCompany).trimmed().isEmpty()) {
            continue;
        }
        const QString lineNumber = TransportOrdersRight(t, tl::kLineNumber, QString::number(i + 1));
        QString origin;
        // A row that was loaded still carries the order's key and its old number, and that tells
        // where its crate orders are. A new row has neither and keeps an empty origin.
        if (TransportOrdersTrimRight(row.Get(tl::kKey)) == TransportOrdersTrimRight(key) && !row.Get(tl::kLineNumber).trimmed().isEmpty()) {
            origin = TransportOrdersRight(t, tl::kLineNumber, row.Get(tl::kLineNumber));
            if (!lines.loadedNumbers.contains(origin) || claimed.contains(origin)) {
                origin.clear(); // not a line of this order as loaded, or a copy of one
            }
        }
        if (!origin.isEmpty()) {
            // The first row with a number gets its crate orders; a later copy of that row starts
            // without any.
            claimed << origin;
        }
        // With A and B stored as 1 and 2 and a new row X put above them, X takes 1 without crates,
        // A goes from 1 to 2 and B from 2 to 3. X must be in this list too, or it would inherit
        // the crates A left under 1.
        if (origin != lineNumber) {
            std::vector<TStrList> crates;
            if (!origin.isEmpty()) {
                crates = ReadCrateOrders(key + origin).value_or(std::vector<TStrList>());
            }
            moved.push_back({ lineNumber, std::move(crates) });
        }
    }
    QStringList stored;
    for (std::size_t i = 0; i < lines.rows.size(); ++i) {
        TStrList &row = lines.rows[i];
        if (row.Get(tl::kCompany).trimmed().isEmpty()) {
            // Not stored: the row has no line number (any more).
            row.Put(tl::kKey, QString());
            // A row that was emptied also loses its old number, so filling it again later makes it
            // a new line.
            row.Put(tl::kLineNumber, QString());
            continue;
        }
        const QString lineNumber = TransportOrdersRight(t, tl::kLineNumber, QString::number(i + 1));
        row.Put(tl::kKey, key);
        row.Put(tl::kLineNumber, lineNumber);
        row.Put(tl::kFieldCount, row.Get(tl::kFieldCount));
        t.SaveListByKey(row, tl::kFieldCount, kTransportOrdersLineKey);
        stored << lineNumber;
    }
    // Clears each new number before filling it. Clearing 2 for A cannot lose B's crates, because
    // those were read into memory before.
    for (TMovedLine &line : moved) {
        RemoveCrateOrders(key + line.number);
        WriteCrateOrders(key + line.number, std::move(line.crates));
    }
    // Three loaded lines of which two are saved leave number 3 here. Its crate orders go first and
    // then the line itself.
    for (const QString &old : std::as_const(lines.loadedNumbers)) {
        if (stored.contains(old)) {
            continue;
        }
        RemoveCrateOrders(key + old);
        if (FindExact(t, { { tl::kKey, key, false }, { tl::kLineNumber, old, true } })) {
            t.BlankRecord(tl::kFieldCount);
        }
    }
    // The memory now matches the table, so the same object can be saved again without a reload.
    lines.loadedNumbers = stored;
    return true;
}

// Packaging and quantity keep their padding. The codes in loadedCodes are therefore in stored
// form, as the comparison in SaveTransportCrateOrders expects.
bool LoadTransportCrateOrders(const QString &lineKey, TTransportCrateRows &crates)
{
    crates = {};
    const std::optional<std::vector<TStrList>> rows = ReadCrateOrders(lineKey);
    if (!rows) {
        return false;
    }
    for (const TStrList &row : *rows) {
        crates.rows.push_back({ row.Get(2), row.Get(3) });
        crates.loadedCodes << row.Get(2);
    }
    return true;
}

bool SaveTransportCrateOrders(const QString &lineKey, TTransportCrateRows &crates)
{
    table_use::TTableUse use(nullptr, nullptr, TableIdTROPRF);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    TIndexScope scope(t, 1);
    const QString key = StoredKey(t, 1, lineKey, false);
    QStringList stored;
    for (const TTransportCrateOrder &crate : crates.rows) {
        // A row with only one of the two values is not stored. If its packaging was loaded before,
        // the loop below also blanks the old record, so emptying the quantity removes the crate
        // order.
        if (crate.packaging.trimmed().isEmpty() || crate.quantity.trimmed().isEmpty()) {
            continue;
        }
        const QString code = StoredKey(t, 2, crate.packaging, true);
        TStrList row;
        row.Put(1, key);
        row.Put(2, code);
        row.Put(3, StoredKey(t, 3, crate.quantity, true));
        t.SaveListByKey(row, 3, kCrateKey);
        stored << code;
    }
    for (const QString &old : std::as_const(crates.loadedCodes)) {
        // Both lists hold padded codes, so an unchanged code is recognised. A code changed from
        // 612 to 613 is saved under 613 above, and 612 is blanked here.
        if (!stored.contains(old) && FindExact(t, { { 1, key, false }, { 2, old, true } })) {
            t.BlankRecord(3);
        }
    }
    crates.loadedCodes = stored;
    return true;
}

// Removes the lines first and the header last. When the lines cannot be removed the header stays,
// so the order can still be found and deleted again. An order that does not exist gives true.
bool DeleteTransportOrder(const QString &company, const QString &number)
{
    TTransportOrderLines lines;
    // The load is needed although the rows are thrown away: its loadedNumbers tell the save which
    // lines to remove.
    if (!LoadTransportOrderLines(company, number, lines)) {
        return false;
    }
    // Saving no rows removes every loaded line with its crate orders.
    lines.rows.clear();
    if (!SaveTransportOrderLines(company, number, lines)) {
        return false;
    }
    table_use::TTableUse use(nullptr, nullptr, TableIdTROP);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    TIndexScope scope(t, 1);
    if (FindExact(t, { { 1, company, false }, { 2, number, true } })) {
        t.BlankRecord();
    }
    return true;
}

// Gives a number to show for a new order, without its padding. It is not final: SaveTransportOrder
// asks for a number again and keeps the one it gets then. The width of 8 serves when the table
// cannot be opened.
QString ProposeTransportOrderNumber(QObject *owner, const QString &company)
{
    table_use::TTableUse use(owner, nullptr, TableIdTROP);
    const int width = use ? use->FieldSize(2) : 8;
    return NextCompanySequenceNumber(
        owner, company, QString(width, QLatin1Char(' ')), 1, QStringLiteral("TRO"))
        .trimmed();
}

// Saves the header first and its lines after it. The company, date and number filled in here are
// put into header, so the caller sees what was stored. False can also come from saving the lines,
// when the header has already been written.
bool SaveTransportOrder(QObject *owner, TStrList &header, bool isNew, TTransportOrderLines &lines)
{
    table_use::TTableUse use(owner, nullptr, TableIdTROP);
    if (!use) {
        return false;
    }
    TDbfTb &t = *use.Table();
    TIndexScope scope(t, 1);
    if (header.Get(1).trimmed().isEmpty()) {
        header.Put(1, CurrentCompanyNumber);
    }
    if (header.Get(4).trimmed().isEmpty()) {
        header.Put(4, DateToText(t.FieldSize(4), WorkingDate));
    }
    const int width = t.FieldSize(2);
    QString number = header.Get(2).trimmed();
    // Only a new order gets its number from the sequence; an existing one keeps its own, since its
    // lines are stored under it.
    if (isNew) {
        number = NextCompanySequenceNumber(owner, header.Get(1),
            number.rightJustified(width, QLatin1Char(' '), true), 2, QStringLiteral("TRO"))
                     .trimmed();
    }
    // Without a number there is no key, so nothing is written.
    if (number.isEmpty()) {
        return false;
    }
    header.Put(1, StoredKey(t, 1, header.Get(1), false));
    header.Put(2, StoredKey(t, 2, number, true));
    header.Put(8, header.Get(8));
    t.SaveListByKey(header, 8, TKeyFields { 2, 1, 2 });
    // Uses the number just decided, not the one the caller proposed, so the lines get the same key
    // as the header.
    return SaveTransportOrderLines(header.Get(1), number, lines);
}
