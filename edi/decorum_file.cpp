/*
 * Builds and sends the Decorum report of one order. Init fixes the send folder and opens the
 * tables; WriteOrder needs both. WriteOrder finds the order, checks that its relation takes part,
 * then walks the order lines and turns each one that qualifies into a record, using the helpers
 * for VBN codes, sort values and dates. Only then does it add the address record, draw a file
 * number and write the outbox file. Marking the lines comes last, from the record numbers gathered
 * during the walk.
 */
#include "edi/decorum_file.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/message_logger.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "edi/code_page.h"
#include "edi/outbox_file.h"
#include "masters/company.h"
#include "masters/relation.h"
#include "platform/os/paths.h"

#include <QDir>
#include <QFileInfo>

#include <array>
#include <cmath>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

using table_use::PaddedField;
using table_use::TrimBoth;

namespace {

// Field numbers of the tables read here.
namespace order_f {
constexpr int kCompany = 1;
constexpr int kNumber = 2;
constexpr int kRelation = 4;     // ORLKPR
constexpr int kDeliveryDate = 19; // OLDTM
constexpr int kCartType = 35;    // OKAR
} // namespace order_f
namespace line_f {
constexpr int kOrderKey = 1;     // ORBDOR
constexpr int kLineNumber = 3;   // ORVNR
constexpr int kProduct = 6;      // ORPRD
constexpr int kReference = 8;    // ORKPROPM
constexpr int kDescription = 9;  // ORPROMS
constexpr int kPackaging = 10;   // ORFUST
constexpr int kPieces = 11;      // ORSTF
constexpr int kPackages = 12;    // ORTFU
constexpr int kPrice = 15;       // ORPPS
constexpr int kDelivered = 41;   // ORLEVEREN
constexpr int kDecorum = 53;     // ORDEC
// Blank means not yet reported. WriteOrder tests only for blank or filled, and writes "V" itself.
constexpr int kDecorumStatus = 54; // ORSTDEC
} // namespace line_f
constexpr int kProductVbn = 2;     // PROD PRVCODE
// Order key, line number and sort code together form the key that SortValue looks up.
constexpr int kSortOrderKey = 1;   // ORDSORT ORBDOR
constexpr int kSortLine = 3;       // OSVNR
constexpr int kSortCode = 4;       // OSSORT
constexpr int kSortValue = 5;      // OSWRD
constexpr int kVbnNumber = 1;      // VBNSCD VSVBNNR
constexpr int kVbnCode = 2;        // VSKENM
constexpr int kVbnPosition = 4;    // VSPOSITIE

// The codes of positions 1 to 4 of the VBN product.
std::array<QString, 4> VbnSortCodes(TDbfTb &codes, const QString &vbn)
{
    // Entry p - 1 holds the code of position p. Positions without a code stay empty, and
    // WriteOrder skips them.
    std::array<QString, 4> result;
    if (IsBlank(vbn))
        return result;
    codes.SetIndexNr(1);
    const QString key[1] = {vbn};
    // The result of the search is not needed: the loop tests the VBN number of the record it
    // stands on, so a miss ends it at once with four empty codes.
    codes.FindKeyFields(key, TKeyFields{1, kVbnNumber});
    for (; !codes.Eof() && PaddedField(codes, kVbnNumber) == vbn; codes.Next()) {
        const double position = TextToFloat(PaddedField(codes, kVbnPosition));
        for (int p = 1; p <= 4; ++p) {
            // The position is read as a floating-point number, hence the tolerance instead of an
            // equality test. Position 2 fills result[1]; a second record for the same position is
            // ignored because the first non-empty code stays.
            if (std::abs(position - p) < 1e-6 && result[size_t(p - 1)].isEmpty())
                result[size_t(p - 1)] = TrimBoth(PaddedField(codes, kVbnCode));
        }
    }
    return result;
}

// Looks up what one order line holds for one sort code. An empty key value or a missing record
// both give an empty string, which the caller treats as "no pair for this code".
QString SortValue(TDbfTb &sorts, const QString &orderKey, const QString &line, const QString &code)
{
    sorts.SetIndexNr(1);
    const QString key[3] = {orderKey, line, table_use::KeyValueFor(sorts, kSortCode, code)};
    if (key[2].isEmpty() || !sorts.FindKeyFields(key, TKeyFields{3, kSortOrderKey, kSortLine, kSortCode}))
        return QString();
    return TrimBoth(PaddedField(sorts, kSortValue));
}

// Day and month get two digits, so 5 March 2024 becomes "05/03/2024". A blank or invalid stored
// date gives an empty string, which leaves the date field of the record empty.
QString DecorumDate(const QString &stored)
{
    const QDate date = DateTimeToQDate(TextToDate(stored));
    return IsBlank(stored) || !date.isValid() ? QString() : date.toString(u"dd/MM/yyyy"_s);
}

} // namespace

// Replaces one character by one character, so the length stays the same: "Rosa 'Red', 60cm"
// becomes "Rosa -Red-- 60cm". It must run on each value separately; run on a joined record it
// would destroy the separators.
QString TEdiDecorum::CleanText(const QString &text)
{
    QString clean = text;
    for (QChar &c : clean) {
        if (c == QLatin1Char(';') || c == QLatin1Char(',') || c == QLatin1Char('\''))
            c = QLatin1Char('-');
    }
    return clean;
}

bool TEdiDecorum::Init(QObject *owner, const QString &folder)
{
    m_owner = owner;
    m_folder = folder;
    // WriteOrder appends the file name directly to the folder, so the folder has to end in a
    // slash.
    if (!m_folder.isEmpty() && !m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
    // The folder is tested before the tables are opened, so a wrong folder returns without opening
    // them. The resolved path is used for the test only; m_folder keeps the path as configured.
    if (IsBlank(folder) || !QFileInfo(plonix::os::ResolvePath(m_folder)).isDir()) {
        if (TheMessageLogger)
            TheMessageLogger->AddMessage(u"De bestandslocatie voor Decorum berichten is ongeldig."_s, {}, true, 10);
        return false;
    }
    return OpenDbfTbls(owner,
                       {TableIdBEDRF, TableIdRELATIE, TableIdORDER, TableIdORDREG, TableIdORDSORT, TableIdPROD,
                        TableIdLOCATIE, TableIdVBNSCD},
                       true, m_tables);
}

void TEdiDecorum::WriteOrder(const QString &companyNumber, const QString &orderNumber, bool asDeletion)
{
    // Cleared before the first possible return, so after a call that writes nothing LastFileName
    // is empty and does not name the file of an earlier order.
    m_lastFileName.clear();
    TDbfTb *orders = m_tables.GetTable(TableIdORDER);
    TDbfTb *lines = m_tables.GetTable(TableIdORDREG);
    TDbfTb *products = m_tables.GetTable(TableIdPROD);
    TDbfTb *sorts = m_tables.GetTable(TableIdORDSORT);
    TDbfTb *vbnCodes = m_tables.GetTable(TableIdVBNSCD);
    TDbfTb *relations = m_tables.GetTable(TableIdRELATIE);
    TDbfTb *companies = m_tables.GetTable(TableIdBEDRF);
    if (!orders || !lines || !products || !sorts || !vbnCodes || !relations || !companies)
        return;
    const int sign = asDeletion ? -1 : 1;
    orders->SetIndexNr(1);
    // The order number is right-aligned in 6 to match the key: "123" is searched as three spaces
    // followed by "123".
    const QString orderKeyParts[2] = {table_use::KeyValueFor(*orders, order_f::kCompany, companyNumber),
                                      PadLeft(orderNumber.trimmed(), 6, QLatin1Char(' '))};
    if (orderKeyParts[0].isEmpty()
        || !orders->FindKeyFields(orderKeyParts, TKeyFields{2, order_f::kCompany, order_f::kNumber}))
        return;
    const QString relation = PaddedField(*orders, order_f::kRelation);
    if (!IsDecorumRelation(relations, relation))
        return;
    // Put together from the stored fields, not from the arguments, so it has the padding of the
    // table. The same key selects the order lines, finds the sort values and checks the lines
    // again before they are marked.
    const QString orderKey = PaddedField(*orders, order_f::kCompany) + PaddedField(*orders, order_f::kNumber);
    const QString deliveryDate = DecorumDate(PaddedField(*orders, order_f::kDeliveryDate));
    const QString cartType = CleanText(TrimBoth(PaddedField(*orders, order_f::kCartType)));
    const QString licence = CleanText(TrimBoth(GetCompanyDecorumLicence(companies, companyNumber)));
    const QString buyerEan = CleanText(TrimBoth(GetRelationDecorumEan(relations, relation)));

    QByteArray payload;
    std::vector<std::uint32_t> reported;
    lines->SetIndexNr(1);
    const QString lineKey[1] = {orderKey};
    lines->FindKeyFields(lineKey, TKeyFields{1, line_f::kOrderKey});
    // Index 1 has to keep the lines of an order together, because the walk stops at the first line
    // with another order key.
    for (; !lines->Eof() && PaddedField(*lines, line_f::kOrderKey) == orderKey; lines->Next()) {
        const QString decorum = PaddedField(*lines, line_f::kDecorum);
        if (PaddedField(*lines, line_f::kDelivered) != QLatin1String("L")
            || (decorum != QLatin1String("D") && decorum != QLatin1String("J")))
            continue;
        const bool alreadyReported = !IsBlank(PaddedField(*lines, line_f::kDecorumStatus));
        // A normal run takes the lines with a blank status, a deletion those with a filled one. A
        // line that was never reported is therefore not withdrawn either.
        if (alreadyReported != asDeletion)
            continue;
        // Stays empty when the product number is blank or unknown. The line is still reported,
        // with an empty VBN field and four empty pairs.
        QString vbn;
        products->SetIndexNr(1);
        // The line holds the product number wider than the product table.
        const QString productKey[1] = {PadLeft(TrimBoth(PaddedField(*lines, line_f::kProduct)),
                                               std::uint16_t(products->FieldSize(1)), QLatin1Char(' '))};
        if (!IsBlank(productKey[0]) && products->FindKeyFields(productKey, TKeyFields{1, 1}))
            vbn = PaddedField(*products, kProductVbn);
        const std::array<QString, 4> codes = VbnSortCodes(*vbnCodes, vbn);
        const QString lineNumber = PaddedField(*lines, line_f::kLineNumber);
        QStringList fields{u"1001"_s, licence, buyerEan,
                           CleanText(TrimBoth(PaddedField(*lines, line_f::kReference))),
                           CleanText(TrimBoth(vbn))};
        int pairs = 0;
        for (const QString &code : codes) {
            if (IsBlank(code))
                continue;
            // A code without a value is dropped and later pairs move up: with values for positions
            // 1 and 3 only, these become the first and second pair of the record.
            const QString value = SortValue(*sorts, orderKey, lineNumber, code);
            if (IsBlank(value))
                continue;
            fields << CleanText(code) << CleanText(value);
            ++pairs;
        }
        // The fields are recognised by their place, so the missing pairs are filled with empty
        // fields. With two pairs found, four empty fields follow and the description keeps its
        // column.
        for (; pairs < 4; ++pairs)
            fields << QString() << QString();
        const QString packages = TrimBoth(PaddedField(*lines, line_f::kPackages));
        // Packages times pieces per package: 3 packages of 40 give 120, or -120 for a deletion.
        // llround rounds halves away from zero, so both signs round to the same amount. The
        // packages field itself keeps its sign.
        const double pieces = TextToFloat(packages) * TextToFloat(PaddedField(*lines, line_f::kPieces)) * sign;
        const qint64 total = std::llround(pieces);
        fields << CleanText(TrimBoth(PaddedField(*lines, line_f::kDescription)))
               << (total == 0 ? QString() : QString::number(total)) << CleanText(packages)
               << CleanText(TrimBoth(PaddedField(*lines, line_f::kPackaging)))
               << CleanText(TrimBoth(PaddedField(*lines, line_f::kPrice))) << deliveryDate << u"00"_s << QString()
               << cartType;
        payload += TextToAnsi(fields.join(QLatin1Char(',')) + QLatin1Char(';')) + "\r\n";
        // Only the record number is kept here; the status is changed after the file has been
        // written.
        reported.push_back(lines->RecNo());
    }
    if (reported.empty())
        return;

    // The file header and the address record of the Decorum relation.
    // Relation numbers are keys right-aligned in 6; the company field may
    // hold the number as typed.
    const QString decorumRelation =
        PadLeft(TrimBoth(GetCompanyDecorumRelation(companies, companyNumber)), 6, QLatin1Char(' '));
    TRelationAddressRecord address;
    GetRelationAddressRecord(relations, decorumRelation, address);
    const QString recipient = TrimBoth(GetRelationEmail(relations, decorumRelation));
    const QByteArray addressRecord = TextToAnsi(u"1,"_s + CleanText(address.name) + QLatin1Char(',')
                                                + CleanText(address.address) + QLatin1Char(',')
                                                + CleanText(address.postcode) + QLatin1Char(',')
                                                + CleanText(address.city) + u",,;"_s)
        + "\r\n";
    // The address record goes in front afterwards, so the relation's address is read only when
    // there is something to report.
    payload = addressRecord + payload + "2;\r\n";

    const QString number = NextSequenceNumber(m_owner, u"DECORUM"_s, u"      "_s, 2).trimmed();
    bool ok = false;
    const qint64 fileNumber = number.toLongLong(&ok);
    // Without a usable number there is no file name. Throwing here leaves the lines unmarked.
    if (!ok)
        throw EDecorumFileError("Geen volgnummer voor het Decorum bestand te verkrijgen");
    const QString path = m_folder + DecorumOutboxName(fileNumber);
    QString reason;
    if (!WriteOutboxFile(path, DecorumOutboxHeader(recipient), payload, &reason))
        throw EDecorumFileError(QString(u"Decorum bestand "_s + path + u" niet aangemaakt: "_s + reason)
                                    .toStdString());
    // Set only after a successful write, so a non-empty name stands for a file that was written,
    // even if marking the lines fails later.
    m_lastFileName = path;

    if (!asDeletion) {
        lines->SetIndexNr(0);
        for (const std::uint32_t record : reported) {
            // The lines are fetched again by record number, so the order key is compared once
            // more; a record that cannot be reached or now belongs to another order is passed
            // over.
            if (!lines->Engine().GoTo(record) || PaddedField(*lines, line_f::kOrderKey) != orderKey)
                continue;
            lines->EditWithRetry(2000);
            lines->SetFieldText(line_f::kDecorumStatus, u"V"_s);
            lines->Post();
        }
        // Puts back the index that the walk over the order lines uses.
        lines->SetIndexNr(1);
    }
}
