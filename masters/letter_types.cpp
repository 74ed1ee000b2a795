/*
 * Looks up a letter-type code in LOCBDRBR by up to three searches, each with a wider key than the
 * last: company, centre, auction. Search values are cut and padded to the widths of the table's
 * fields, so they can be compared directly with padded field text. After the two wider searches
 * the record the table stands on is tested, not the search result. CentreName serves only the log
 * message.
 */
#include "masters/letter_types.h"

#include "core/general/text_functions.h"
#include "core/message_logger.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "masters/table_use_p.h"

using masters_internal::PaddedField;
using masters_internal::TTableUse;

namespace {

// The first number counts the key fields, the field numbers follow: three fields, 1, 2 and 3.
const TKeyFields kLetterTypesKey { 3, 1, 2, 3 };
const TKeyFields kLetterTypesCentreKey { 2, 1, 2 };

QString LetterTypesFit(const QString &text, int width)
{
    return PadRight(TrimRightSpaces(text), std::uint16_t(width), QLatin1Char(' ')).left(width);
}

QString CentreName(const QString &auction, const QString &location)
{
    TTableUse use(nullptr, nullptr, TableIdLOCATIE);
    if (!use) {
        return QString();
    }
    const QString key[2] = { LetterTypesFit(auction, use->FieldSize(1)), LetterTypesFit(location, use->FieldSize(2)) };
    return use->FindKeyFields(key, kLetterTypesCentreKey) ? TrimRightSpaces(PaddedField(*use.Table(), 3)) : QString();
}

} // namespace

QString GetLetterTypeCode(QObject *owner, TDbfTb *table, bool log, const QString &auctionCode,
    const QString &location, const QString &companyNumber)
{
    QString code;
    {
        TTableUse use(owner, table, TableIdLOCBDRBR);
        if (use) {
            TDbfTb &t = *use.Table();
            const QString auction = LetterTypesFit(auctionCode, t.FieldSize(1));
            const QString loc = LetterTypesFit(location, t.FieldSize(2));
            const QString own[3] = { auction, loc, LetterTypesFit(companyNumber, t.FieldSize(3)) };
            if (!companyNumber.trimmed().isEmpty() && t.FindKeyFields(own, kLetterTypesKey)) {
                code = t.GetFieldPadded(4);
            } else {
                // A blank company number sorts before filled ones, so the search stops at the
                // centre's default or, without one, at its next record; hence the check on auction
                // and location.
                const QString centre[3] = { auction, loc, QString() };
                t.FindKeyFields(centre, kLetterTypesKey);
                if (!t.Eof() && t.GetFieldPadded(1) == auction && t.GetFieldPadded(2) == loc) {
                    code = t.GetFieldPadded(4);
                } else {
                    const QString first[2] = { auction, QString() };
                    t.FindKeyFields(first, kLetterTypesCentreKey);
                    if (!t.Eof() && t.GetFieldPadded(1) == auction) {
                        code = t.GetFieldPadded(4);
                    }
                }
            }
        }
    }
    // A record found with a blank code ends up here too: no wider search follows it.
    if (code.trimmed().isEmpty()) {
        code.clear();
        if (log && !auctionCode.trimmed().isEmpty() && TheMessageLogger) {
            TheMessageLogger->AddMessage(
                QStringLiteral("Er staat geen brieftype code opgegeven bij veilcentrum ") + CentreName(auctionCode, location),
                {}, true, 5);
        }
    }
    return code;
}
