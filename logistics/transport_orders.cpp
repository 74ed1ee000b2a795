#include "logistics/transport_orders.h"

#include "core/lists.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "orders/order_neighbours.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryFile>

#include <cmath>
#include <cstdio>

namespace {

QString TrimLeft(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace()) {
        ++i;
    }
    return text.mid(i);
}

QString TrimRight(const QString &text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1).isSpace()) {
        --n;
    }
    return text.left(n);
}

// Rounded half away from zero.
QString Whole(double value)
{
    return QString::number(static_cast<qlonglong>(std::llround(value)));
}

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

QString FirstMissing(std::initializer_list<TRequired> required)
{
    for (const TRequired &r : required) {
        if (TrimRight(r.value).isEmpty()) {
            return r.message;
        }
    }
    return {};
}

QString LineError(const TTransportOrderFileLine &line)
{
    const auto relation = [](const QString &role, const QString &number) {
        return QStringLiteral("Bij de '%1'-relatie %2 staat geen EAN-nummer ingesteld.")
            .arg(role, number.trimmed());
    };
    const QString companyMessage
        = QStringLiteral("Bij de 'GLN Leverancier'-bedrijf %1 staat geen EAN-nummer ingesteld.")
              .arg(line.company.trimmed());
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

QString LineRecord(const TTransportOrderFileLine &line)
{
    QStringList fields {
        QStringLiteral("DTLI"),
        TrimRight(line.principalEan),
        TrimRight(line.companyEan),
        TrimRight(line.buyerEan),
        QString(),
        TrimRight(line.carrierEan),
        QString(),
        QString(),
        TrimRight(line.payerEan),
        TrimRight(line.companyLocationEan),
        TrimRight(line.deliveryLocationEan),
        QString(),
        WithoutLeadingZeros(line.cartType),
        Whole(line.carts),
        Whole(line.extra),
    };
    for (int i = 0; i < 4; ++i) {
        fields << line.dates[i] + QLatin1Char(' ') + line.times[i];
    }
    return Joined(fields);
}

} // namespace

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
    records << Joined({ TrimRight(data.carrier.userName), TrimRight(data.carrier.password),
        TrimLeft(data.number), TrimRight(data.carrier.address),
        TrimRight(data.carrier.mailAddress) });
    const QString company = data.companyNumber.trimmed().rightJustified(3, QLatin1Char('0'));
    for (const TTransportOrderFileLine &line : data.lines) {
        const QString lineError = LineError(line);
        if (!lineError.isEmpty()) {
            return fail(lineError);
        }
        records << LineRecord(line);
        if (data.kind == kTransportKindCrates) {
            for (const TTransportCrateOrder &crate : line.crates) {
                records << Joined({ QStringLiteral("GDS"), crate.packaging.trimmed(),
                    TrimLeft(crate.quantity) });
            }
        } else if (data.kind == kTransportKindProducts && !line.orderNumber.trimmed().isEmpty()) {
            for (const TTransportProduct &product : line.products) {
                records << Joined({ QStringLiteral("GDSP"), company + line.orderNumber.trimmed(),
                    product.description, Whole(product.pieces) });
            }
        }
    }
    if (error) {
        error->clear();
    }
    return records;
}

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
    if (temp.write(bytes) != bytes.size() || !temp.flush()) {
        return fail(QStringLiteral("Fout bij het schrijven van ") + target + QStringLiteral(": ")
            + temp.errorString());
    }
    temp.close();
    if (std::rename(QFile::encodeName(temp.fileName()).constData(),
            QFile::encodeName(target).constData())
        != 0) {
        return fail(cannotOpen);
    }
    temp.setAutoRemove(false);
    return true;
}

bool RunTransportOrderSender(const QString &program, QString *error)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments({ kTransportOrderFileName });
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

TTransportSendResult SendTransportOrder(const QString &senderProgram,
    const TTransportOrderFileData &data, const QString &status,
    const std::function<void(const QString &text, int seconds)> &log,
    const std::function<bool(const QString &program, QString *error)> &run)
{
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
    if (!WriteTransportOrderFile(QFileInfo(senderProgram).absolutePath(), records, &error)) {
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
constexpr int kCartType2 = 13;
constexpr int kCarts = 14;
constexpr int kCarts2 = 15;
constexpr int kFieldCount = 24;
} // namespace tl

QString Right(const TDbfTb &t, int field, const QString &value)
{
    return value.trimmed().rightJustified(t.FieldSize(field), QLatin1Char(' '), true);
}

} // namespace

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
    const QString order = Right(t, tl::kOrderNumber, line.orderNumber);
    const TKeyFields byKey { 1, tl::kKey };
    const QString keyValue[1] = { key };
    t.FindKeyFields(keyValue, byKey);
    int count = 0;
    while (!t.Eof() && PaddedField(t, tl::kKey) == key) {
        if (PaddedField(t, tl::kOrderNumber) == order) {
            return true;
        }
        ++count;
        t.Next();
    }
    const QString carts = QString::number(static_cast<qlonglong>(std::llround(line.carts)));
    TStrList fields;
    fields.Put(tl::kKey, key);
    fields.Put(tl::kLineNumber, Right(t, tl::kLineNumber, QString::number(count + 1)));
    fields.Put(tl::kOrderNumber, order);
    fields.Put(tl::kCompany, line.company);
    fields.Put(tl::kBuyer, Right(t, tl::kBuyer, line.buyer));
    fields.Put(tl::kPrincipal, Right(t, tl::kPrincipal, line.principal));
    fields.Put(tl::kPayer, Right(t, tl::kPayer, line.payer));
    fields.Put(tl::kCompanyLocation, line.companyLocation);
    fields.Put(tl::kDeliveryLocation, Right(t, tl::kDeliveryLocation, line.deliveryLocation));
    fields.Put(tl::kCarrier, Right(t, tl::kCarrier, line.transporter));
    fields.Put(tl::kCartType, line.cartType);
    fields.Put(tl::kCartType2, line.cartType);
    fields.Put(tl::kCarts, Right(t, tl::kCarts, carts));
    fields.Put(tl::kCarts2, Right(t, tl::kCarts2, carts));
    fields.Put(tl::kFieldCount, QString());
    t.WriteListToFreeRecord(fields, tl::kFieldCount, TKeyFields { 2, tl::kKey, tl::kLineNumber });
    return true;
}

void InstallTransportOrderServices()
{
    OrderNeighbourServices().addTransportOrderLine
        = [](const TTransportOrderLine &line) { return AddTransportOrderLine(nullptr, line); };
}
