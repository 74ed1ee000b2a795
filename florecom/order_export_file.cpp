#include "florecom/order_export_file.h"

#include "core/general/file_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_logger.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "edi/fixed_width_file.h"
#include "edi/message_processor.h"
#include "masters/company.h"
#include "masters/package_switches.h"
#include "masters/relation.h"
#include "platform/os/paths.h"
#include "products/product.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <stdexcept>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// FEORD, FEORDR, FEORDS and FEORDRC fields the export reads.
namespace export_order_f {
constexpr int kCompany = 1, kIdentification = 2, kDate = 9, kBuyer = 17, kRelation = 23, kExported = 38;
}
namespace export_line_f {
constexpr int kKey = 1, kNumber = 2, kVbn = 6, kQuantity = 9, kPrice = 11, kPackaging = 17,
              kPiecesPerPackage = 18, kCartType = 20, kPiecesPerCart = 21, kLayers = 22, kCarts = 25,
              kOuterMarking = 38, kBuyerOrder = 46, kAgentOrder = 63, kTime = 79, kAuction = 82, kDate = 91;
}
constexpr int kSellerSlot = 2;  // FEORDRC slot of the seller ("SE")
constexpr int kExportSwitch = 62;

const char kOpenFailed[] =
    "Bij het Exporteren van Florecom orders is een fout opgetreden tijdens het openen van de tabellen.";

// Cut to the width and filled with blanks on the right.
QString Left(const QString &text, int width)
{
    return PadRight(text.left(width), std::uint16_t(width), QLatin1Char(' '));
}
// Right-aligned; a number that does not fit its field is written as 0.
QString Right(double value, int width, int decimals = 0, double limit = -1)
{
    if (limit >= 0 && value > limit)
        value = 0;
    return FormatFixed(value, width, decimals).right(width);
}
QString Spaces(int width)
{
    return QString(width, QLatin1Char(' '));
}
double Number(const QString &text)
{
    return TextToFloat(text.trimmed());
}
// Halves to the even number.
double RoundEven(double value)
{
    return std::nearbyint(value);
}

// The three written files back into the export folder, all of them or none:
// another program must never read the records of orders that stay unmarked
// and go out again with the next pass. First every name must be free or a
// file (something else there, such as a folder of that name, keeps the move
// from taking place); then the files go back one by one, and when one still
// cannot, those already back are taken back to what they held before and
// the others are put back as they were. `existed` and `openSizes`: whether
// each file was there before the run and how long it was.
bool PutBackAllOrNone(TFileVVLen *const (&files)[3], const QString (&names)[3], const bool (&existed)[3],
                      const qint64 (&openSizes)[3])
{
    const auto target = [&](int i) -> QString {
        return plonix::os::ResolvePath(IncludeTrailingPathDelimiter(files[i]->Directory())) + QLatin1Char('/') + names[i];
    };
    const auto restoreFrom = [&](int first) {
        for (int i = first; i < 3; ++i)
            files[i]->CloseAndRestore();
    };
    for (int i = 0; i < 3; ++i) {
        const QFileInfo info(target(i));
        if (info.exists() && !info.isFile()) {
            if (TheMessageLogger)
                TheMessageLogger->AddMessage(
                    u"%1 kan niet teruggezet worden: in de exportmap staat iets anders met die naam."_s.arg(names[i]));
            restoreFrom(0);
            return false;
        }
    }
    qint64 written[3];
    for (int i = 0; i < 3; ++i)
        written[i] = QFileInfo(files[i]->TempPath()).size();
    for (int i = 0; i < 3; ++i) {
        if (files[i]->Close())
            continue;
        // This one stays out: the others go back to what they held.
        restoreFrom(i);
        for (int j = 0; j < i; ++j) {
            const QFileInfo info(target(j));
            bool undone = false;
            if (info.isFile() && info.size() == written[j])
                undone = existed[j] ? QFile::resize(target(j), openSizes[j]) : QFile::remove(target(j));
            if (!undone && TheMessageLogger)
                TheMessageLogger->AddMessage(
                    u"%1 bevat records van orders die niet als geexporteerd gemarkeerd zijn."_s.arg(target(j)));
        }
        return false;
    }
    return true;
}

}  // namespace

// The three files of one run; each puts its work copy back when it goes.
struct TFEOrderExportToFile::TFiles {
    TFileVVLen orders{nullptr, kFileVVLenExport};
    TFileVVLen lines{nullptr, kFileVVLenExport};
    TFileVVLen characteristics{nullptr, kFileVVLenExport};
    // The records of the run, written once every order is made.
    QStringList orderRecords;
    QStringList lineRecords;
    QStringList characteristicRecords;
    ~TFiles()
    {
        orders.Close();
        lines.Close();
        characteristics.Close();
    }
};

struct TFEOrderExportToFile::TRecord {
    int number = 0;
    QString seller;    // relation number
    QString cartType;  // of the record's last line
    QString auction;   // FEORDR 82
    QString date;      // FEORDR 91
    QString time;      // FEORDR 79
};

TFEOrderExportToFile::TFEOrderExportToFile(QObject *owner, bool *stopFlag, int kind, const QString &caption)
    : TInvisibleBzg(caption, kind, stopFlag), m_owner(owner), m_stopFlag(stopFlag)
{
    std::vector<TTableSpec> specs;
    for (const char *name : {"BEDRF", "FEORD", "FEORDR", "FEORDS", "FEORDRC", "RELATIE", "PROD"})
        specs.emplace_back(QString::fromLatin1(name));
    if (!OpenDbfTbls(owner, specs, false, m_tables))
        throw std::runtime_error(kOpenFailed);
    for (int id : {TableIdBEDRF, TableIdFEORD, TableIdFEORDR, TableIdFEORDS, TableIdFEORDRC, TableIdRELATIE,
                   TableIdPROD}) {
        if (!Table(id))
            throw std::runtime_error(kOpenFailed);
    }
}

TFEOrderExportToFile::~TFEOrderExportToFile()
{
    m_tables.CloseAll();
}

TDbfTb *TFEOrderExportToFile::Table(int id) const
{
    return m_tables.GetTable(id);
}

QString TFEOrderExportToFile::MapAuctionIdentity(const QString &identity)
{
    const QString code = identity.trimmed();
    if (code == QLatin1String("BVH"))
        return u"FH    N"_s;
    if (code == QLatin1String("FLA"))
        return u"FH    R"_s;
    if (code == QLatin1String("VBA"))
        return u"VBA   A"_s;
    if (code == QLatin1String("VON") || code == QLatin1String("PLE"))
        return u"VON   O"_s;
    return Spaces(7);
}

// The index on company, exported flag and date; found by its fields, so the
// number it has in an installation's dictionary does not matter.
int TFEOrderExportToFile::FindExportIndex()
{
    TDbfTb &orders = *Table(TableIdFEORD);
    const int previous = orders.SetIndexNr(1);
    int found = 0;
    for (int n = 1; n <= orders.IndexCount() && found == 0; ++n) {
        orders.SetIndexNr(n);
        const TKeyFields &key = orders.KeyMap();
        if (key.size() >= 4 && key[0] == 3 && key[1] == export_order_f::kCompany && key[2] == export_order_f::kExported &&
            key[3] == export_order_f::kDate)
            found = n;
    }
    orders.SetIndexNr(previous);
    return found;
}

void TFEOrderExportToFile::Run()
{
    m_company = CurrentCompanyNumber;
    const QString folder = TrimRightSpaces(GetCompanyImportExportDir(Table(TableIdBEDRF), m_company));
    if (folder.trimmed().isEmpty() || !QFileInfo(folder).isDir()) {
        if (TheMessageLogger)
            TheMessageLogger->AddMessage(u"Export mislukt. Exportmap bestaat niet."_s, QStringList(), true, 5);
        return;
    }
    const int index = FindExportIndex();
    if (index == 0)
        throw std::runtime_error(kOpenFailed);
    TDbfTb &orders = *Table(TableIdFEORD);
    const QString company = PadRight(m_company, std::uint16_t(orders.FieldWidth(export_order_f::kCompany)), QLatin1Char(' '));
    const std::array<QString, 3> start{company, u"N"_s, u" "_s};
    const TKeyFields startKey{3, export_order_f::kCompany, export_order_f::kExported, export_order_f::kDate};
    auto unexported = [&] {
        return !orders.Eof() && orders.GetFieldPadded(export_order_f::kCompany) == company &&
               orders.GetFieldPadded(export_order_f::kExported).trimmed() == QLatin1String("N");
    };
    orders.SetIndexNr(index);
    orders.FindKeyFields(start, startKey);
    if (!unexported())
        return;

    // The records of every order are made first and written in one go at
    // the end, and an order is marked exported only once its records are on
    // the disk in the export folder: a full disk or a pass that is killed
    // leaves the files as they were and the orders to the next pass. Until
    // the marks are written the orders keep their place in the index.
    TFiles files;
    std::vector<std::array<QString, 3>> written;
    for (; unexported(); orders.Next()) {
        if (m_stopFlag && *m_stopFlag)
            break;
        ExportOrder(files);
        written.push_back({orders.GetFieldPadded(export_order_f::kCompany), orders.GetFieldPadded(export_order_f::kIdentification),
                           orders.GetFieldPadded(export_order_f::kBuyer)});
    }
    if (written.empty())
        return;

    // Whether each file was there before, to take a file that went back in
    // place out again when another one cannot.
    TFileVVLen *const all[3] = {&files.characteristics, &files.lines, &files.orders};
    const QString names[3] = {u"SORTEERKENMERKEN.TXT"_s, u"ORDERREGELS.TXT"_s, u"VERKOOPORDERS.TXT"_s};
    bool existed[3];
    for (int i = 0; i < 3; ++i)
        existed[i] = QFileInfo::exists(plonix::os::ResolvePath(IncludeTrailingPathDelimiter(folder) + names[i]));
    if (!files.orders.Open(folder, u"VERKOOPORDERS.TXT"_s) || !files.lines.Open(folder, u"ORDERREGELS.TXT"_s) ||
        !files.characteristics.Open(folder, u"SORTEERKENMERKEN.TXT"_s)) {
        files.orders.CloseAndRestore();
        files.lines.CloseAndRestore();
        files.characteristics.CloseAndRestore();
        if (TheMessageLogger)
            TheMessageLogger->AddMessage(u"Export mislukt. Exportbestanden konden niet worden gemaakt of geopend."_s,
                                         QStringList(), true, 5);
        return;
    }
    qint64 openSizes[3];
    for (int i = 0; i < 3; ++i)
        openSizes[i] = QFileInfo(all[i]->TempPath()).size();
    bool complete = true;
    try {
        for (const QString &text : std::as_const(files.characteristicRecords))
            files.characteristics.WriteLine(text);
        for (const QString &text : std::as_const(files.lineRecords))
            files.lines.WriteLine(text);
        for (const QString &text : std::as_const(files.orderRecords))
            files.orders.WriteLine(text);
        // Each flush runs, so that no file keeps text in a buffer.
        const bool charactersFlushed = files.characteristics.Flush();
        const bool linesFlushed = files.lines.Flush();
        const bool ordersFlushed = files.orders.Flush();
        complete = charactersFlushed && linesFlushed && ordersFlushed;
    } catch (const EFileAccessError &) {
        complete = false;
    }
    if (!complete) {
        // All three go back as they were, or another program would read
        // records of orders that are exported again by the next pass.
        files.characteristics.CloseAndRestore();
        files.lines.CloseAndRestore();
        files.orders.CloseAndRestore();
        if (TheMessageLogger)
            TheMessageLogger->AddMessage(u"Export mislukt. Exportbestanden konden niet worden geschreven."_s,
                                         QStringList(), true, 5);
        return;
    }
    if (!PutBackAllOrNone(all, names, existed, openSizes)) {
        // The orders stay unmarked and go out with the next pass; a file
        // that could not be put back as it was is where the message log says.
        if (TheMessageLogger)
            TheMessageLogger->AddMessage(u"Export mislukt. Exportbestanden konden niet worden teruggezet."_s,
                                         QStringList(), true, 5);
        return;
    }
    TIndexScope keyIndex(orders, 1);
    for (const auto &key : written) {
        if (orders.FindKeyFields(key, TKeyFields{3, export_order_f::kCompany, export_order_f::kIdentification, export_order_f::kBuyer}) &&
            orders.GetFieldPadded(export_order_f::kCompany) == key[0] &&
            orders.GetFieldPadded(export_order_f::kIdentification) == key[1] && orders.GetFieldPadded(export_order_f::kBuyer) == key[2])
            orders.SetFieldAndPost(export_order_f::kExported, u"J"_s);
    }
}

void TFEOrderExportToFile::ExportOrder(TFiles &files)
{
    TDbfTb &orders = *Table(TableIdFEORD);
    TDbfTb &lines = *Table(TableIdFEORDR);
    TDbfTb &sorts = *Table(TableIdFEORDS);
    TDbfTb &parties = *Table(TableIdFEORDRC);
    TDbfTb *relations = Table(TableIdRELATIE);
    const QString orderKey = PadRight(orders.GetFieldPadded(export_order_f::kCompany) +
                                          orders.GetFieldPadded(export_order_f::kIdentification) +
                                          orders.GetFieldPadded(export_order_f::kBuyer),
                                      std::uint16_t(lines.FieldWidth(export_line_f::kKey)), QLatin1Char(' '));
    const QString counterWidth = Spaces(Table(TableIdBEDRF)->FieldWidth(127));
    auto takeNumber = [&] {
        const QString number = NextCompanySequenceNumber(m_owner, m_company, counterWidth, 2, u"FXO"_s).trimmed();
        if (number.isEmpty())
            throw std::runtime_error("Geen volgnummer voor de export van FlorEcom-orders (FXO)");
        return int(Number(number));
    };

    TRecord record;
    bool open = false;
    int lineNumber = 1;
    TIndexScope index(lines, 1);
    const std::array<QString, 2> start{orderKey, QString()};
    lines.FindKeyFields(start, TKeyFields{2, export_line_f::kKey, export_line_f::kNumber});
    for (; !lines.Eof() && lines.GetFieldPadded(export_line_f::kKey) == orderKey; lines.Next()) {
        const QString auction = lines.GetFieldPadded(export_line_f::kAuction);
        const QString date = lines.GetFieldPadded(export_line_f::kDate);
        const QString time = lines.GetFieldPadded(export_line_f::kTime);
        if (!open || auction != record.auction || date != record.date || time != record.time) {
            if (open)
                WriteSalesOrderRecord(files, record);
            record = TRecord();
            record.number = takeNumber();
            record.auction = auction;
            record.date = date;
            record.time = time;
            lineNumber = 1;
            open = true;
        }
        const QString lineKey = orderKey + lines.GetFieldPadded(export_line_f::kNumber);
        QString seller;
        {
            const QString key = PadRight(lineKey, std::uint16_t(parties.FieldWidth(1)), QLatin1Char(' '));
            const std::array<QString, 2> slot{key, FormatFixed(kSellerSlot, parties.FieldWidth(2), 0)};
            if (parties.FindKeyFields(slot, TKeyFields{2, 1, 2}) && parties.GetFieldPadded(1) == key &&
                !IsBlank(parties.GetFieldPadded(3)))
                seller = FindOrCreateRelationByEan(m_owner, relations, parties.GetFieldPadded(3).trimmed());
        }
        if (seller.isEmpty())
            seller = record.seller;
        if (record.seller.isEmpty())
            record.seller = seller;
        if (seller != record.seller) {
            WriteSalesOrderRecord(files, record);
            record.number = takeNumber();
            record.seller = seller;
            lineNumber = 1;
        }

        QStringList codes;
        QStringList values;
        {
            const QString key = PadRight(lineKey, std::uint16_t(sorts.FieldWidth(1)), QLatin1Char(' '));
            TIndexScope sortIndex(sorts, 1);
            const std::array<QString, 2> first{key, QString()};
            sorts.FindKeyFields(first, TKeyFields{2, 1, 2});
            for (; !sorts.Eof() && sorts.GetFieldPadded(1) == key; sorts.Next()) {
                codes << sorts.GetFieldPadded(3);
                values << sorts.GetFieldPadded(4);
                WriteCharacteristicRecord(files, record, lineNumber);
            }
        }
        WriteOrderLineRecord(files, record, lineNumber, codes, values);
        record.cartType = lines.GetFieldPadded(export_line_f::kCartType);
        ++lineNumber;
    }
    if (open)
        WriteSalesOrderRecord(files, record);
}

// VERKOOPORDERS.TXT
//   1 company 3 | 2 record number 6 right | 3 buyer's administration number
//   at the auction 6 | 4 sales method 3 | 5 auction and location 7 | 6 cart
//   type 3, "0" on the left | 7 date 8 | 8 time 5 | 9 date 8 | 10 time 5 |
//   11 FEORD 23 as stored | 12-14 6 blanks each | 15 1 | 16 13 | 17 5 |
//   18 seller's administration number 6 | 19 30 | 20 6 | 21-23 1 each
void TFEOrderExportToFile::WriteSalesOrderRecord(TFiles &files, const TRecord &record)
{
    TDbfTb &orders = *Table(TableIdFEORD);
    TDbfTb *relations = Table(TableIdRELATIE);
    const QString centre = MapAuctionIdentity(record.auction);
    const QString auctionCode = centre.left(6);
    const QString buyer = FindRelationByEan(relations, orders.GetFieldPadded(export_order_f::kBuyer).trimmed());
    QString salesMethod = GetRelationDefaultSalesMethod(relations, buyer).trimmed();
    if (salesMethod.isEmpty())
        salesMethod = auctionCode == QLatin1String("FH    ") ? u"BX1"_s : u"BOX"_s;
    const QString cartType = PadLeft(record.cartType.trimmed().left(3), 3, QLatin1Char('0'));
    QString text = Left(orders.GetFieldPadded(export_order_f::kCompany), 3) + Right(record.number, 6) +
                   Left(GetRelationAdminNumber(relations, buyer, auctionCode, false).trimmed(), 6) +
                   Left(salesMethod, 3) + centre + cartType + Left(record.date, 8) + Left(record.time, 5) +
                   Left(record.date, 8) + Left(record.time, 5) + orders.GetFieldPadded(export_order_f::kRelation) +
                   Spaces(18) + Spaces(1) + Spaces(13) + Spaces(5) +
                   Left(GetRelationAdminNumber(relations, record.seller, auctionCode, false).trimmed(), 6) +
                   Spaces(30) + Spaces(6) + Spaces(3);
    files.orderRecords << text;
}

// ORDERREGELS.TXT
//   1 company 3 | 2 record number 6 right | 3 line number 3 right | 4 "P" |
//   5 product 8 | 6 description 35 | 7 buyer's order number 13 | 8 packaging
//   as stored | 9 quantity 7 right | 10 pieces per package 3 right |
//   11 packages per layer 2 | 12 layers 2 | 13 carts 2 | 14 layers of the
//   quantity 4 | 15 6 blanks | 16 1 | 17 2 | 18 price 8 right, 3 decimals |
//   19 agent's order number 10 | 20 auction group 3 | 21 2 blanks |
//   22-25 first four codes 3 each | 26-29 their values 3 each | 30, 31 3
//   blanks each | 32-34 1 each | 35 outer package marking 40 | 36 1 | 37 20 |
//   38 1
void TFEOrderExportToFile::WriteOrderLineRecord(TFiles &files, const TRecord &record, int lineNumber,
                                                const QStringList &codes, const QStringList &values)
{
    TDbfTb &orders = *Table(TableIdFEORD);
    TDbfTb &lines = *Table(TableIdFEORDR);
    TDbfTb *products = Table(TableIdPROD);
    auto field = [&lines](int n) { return lines.GetFieldPadded(n); };
    const QString centre = MapAuctionIdentity(record.auction);
    const QString product = FindProductByVbnAndSortValues(products, field(export_line_f::kVbn).trimmed(), codes, values);
    QString largeLot = u"N"_s;
    QString auctionGroup;
    if (!IsBlank(product))
        DetermineProductLargeLot(products, product, centre.left(6), centre.mid(6, 1), Number(field(export_line_f::kCarts)),
                                 false, false, largeLot, auctionGroup);
    const double quantity = Number(field(export_line_f::kQuantity));
    const double layers = Number(field(export_line_f::kLayers));
    const double perLayer = layers == 0 ? 0 : RoundEven(Number(field(export_line_f::kPiecesPerCart)) / layers);
    const double quantityLayers = perLayer == 0 ? 0 : RoundEven(quantity / perLayer);
    QString text = Left(orders.GetFieldPadded(export_order_f::kCompany), 3) + Right(record.number, 6) +
                   Right(lineNumber, 3) + u"P"_s + Left(product.trimmed(), 8) +
                   Left(IsBlank(product) ? QString() : GetProductDescription(products, product), 35) +
                   Left(field(export_line_f::kBuyerOrder).trimmed(), 13) + field(export_line_f::kPackaging) +
                   Right(quantity, 7, 0, 9999999) + Right(Number(field(export_line_f::kPiecesPerPackage)), 3, 0, 999) +
                   Right(perLayer, 2, 0, 99) + Right(layers, 2, 0, 99) + Right(Number(field(export_line_f::kCarts)), 2, 0, 99) +
                   Right(quantityLayers, 4, 0, 9999) + Spaces(6) + Spaces(1) + Spaces(2) +
                   Right(Number(field(export_line_f::kPrice)), 8, 3) + Left(field(export_line_f::kAgentOrder).trimmed(), 10) +
                   Left(auctionGroup.trimmed(), 3) + Spaces(2);
    for (int i = 0; i < 4; ++i)
        text += Left(codes.value(i).trimmed(), 3);
    for (int i = 0; i < 4; ++i)
        text += Left(values.value(i).trimmed(), 3);
    text += Spaces(6) + Spaces(3) + Left(field(export_line_f::kOuterMarking).trimmed(), 40) + Spaces(1) + Spaces(20) +
            Spaces(1);
    files.lineRecords << text;
}

// SORTEERKENMERKEN.TXT
//   1 company 3 | 2 record number 6 right | 3 line number 3 right | 4 code 3 |
//   5 value 3
void TFEOrderExportToFile::WriteCharacteristicRecord(TFiles &files, const TRecord &record, int lineNumber)
{
    TDbfTb &orders = *Table(TableIdFEORD);
    TDbfTb &sorts = *Table(TableIdFEORDS);
    files.characteristicRecords << Left(orders.GetFieldPadded(export_order_f::kCompany), 3) + Right(record.number, 6) +
                                       Right(lineNumber, 3) + Left(sorts.GetFieldPadded(3).trimmed(), 3) +
                                       Left(sorts.GetFieldPadded(4).trimmed(), 3);
}

void InstallFeOrderFileExport()
{
    TEdiPassSteps &steps = PassSteps();
    steps.exportFlorecomOrdersToFileWanted = [] { return IsPackageSwitchOn(nullptr, kExportSwitch); };
    steps.exportFlorecomOrdersToFile = [](TEdiPassContext &context) {
        bool stop = false;
        try {
            TFEOrderExportToFile job(context.mainWindow, &stop, 1, u"Exporteren Florecom-orders naar bestand."_s);
            job.Run();
        } catch (const std::exception &error) {
            // The pass goes on; the grower reads why in the message log.
            if (TheMessageLogger)
                TheMessageLogger->AddMessage(QString::fromUtf8(error.what()), QStringList(), true, 5);
        }
    };
}
