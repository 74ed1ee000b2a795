/*
 * Stores an offer header and answers what the send of its lines depends on: the reference, whether
 * a line goes out and whether it is complete. StoreOfferHeader works on the caller's list in a
 * fixed order, as each step builds on what the last one put there: number, derived dates, save,
 * and then the marking of the lines. The functions for single lines look only at the list or texts
 * they are given and open no table.
 */
#include "offers/offer_tables.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "masters/company.h"

#include <array>

using namespace Qt::StringLiterals;

namespace {

QString ZeroFilled(const QString &number, int width)
{
    return PadLeft(number.trimmed(), std::uint16_t(width), QLatin1Char('0'));
}

QString YmdOrBlank(const QString &date)
{
    return IsBlank(date) ? QString() : DateTextToYmd(date.trimmed());
}

bool Filled(const TStrList &list, int field)
{
    return !IsBlank(list.Get(field));
}

// A loaded date that was filled and is now another one; filling a blank date
// changes nothing the buyers were sent.
bool DateChanged(const QString &loaded, const QString &now)
{
    return !IsBlank(loaded) && loaded.trimmed() != now.trimmed();
}

} // namespace

QString OfferReference(const QString &company, const QString &offerNumber, const QString &lineNumber)
{
    // Company "123", offer "   345" and line "   7" give "1230003450007".
    return TrimLeftSpaces(company) + ZeroFilled(offerNumber, 6) + ZeroFilled(lineNumber, 4);
}

bool StoreOfferHeader(TStrList &header, const QString &loadedValidFrom, const QString &loadedValidUntil)
{
    using namespace offer_header_f;
    if (header.Get(kNewNumber).trimmed() == QLatin1String("J")) {
        // The width of the number field: the counter formats in the width
        // of the text it is given.
        const QString typed = PadLeft(header.Get(kNumber).trimmed(), 6, QLatin1Char(' '));
        const QString number = NextCompanySequenceNumber(nullptr, header.Get(kCompany), typed, 2, u"ANB"_s);
        if (IsBlank(number))
            return false;
        // Number and flag change together, before the tables are opened. When that open fails, a
        // second store of the same list keeps this number instead of taking another.
        header.Put(kNumber, number);
        header.Put(kNewNumber, u"N"_s);
    }

    TDbList tables;
    if (!OpenDbfTbls(nullptr, {TTableSpec(TableIdAANB), TTableSpec(TableIdAANBR)}, false, tables))
        return false;
    TDbfTb &offers = *tables.GetTable(TableIdAANB);
    TDbfTb &lines = *tables.GetTable(TableIdAANBR);

    // The search for the lines below compares the number as stored, so "345" must become "   345"
    // first.
    header.Put(kNumber, PadLeft(header.Get(kNumber).trimmed(), std::uint16_t(offers.FieldWidth(kNumber)), QLatin1Char(' ')));
    header.Put(kDateYmd, YmdOrBlank(header.Get(kDate)));
    header.Put(kValidFromYmd, YmdOrBlank(header.Get(kValidFrom)));
    header.Put(kValidUntilYmd, YmdOrBlank(header.Get(kValidUntil)));
    if (Filled(header, kUploadDate))
        header.Put(kChangedSinceUpload, u"J"_s);

    offers.SetIndexNr(1);
    offers.SaveListByKey(header, offers.FieldCount(), TKeyFields{2, kCompany, kNumber});

    if (DateChanged(loadedValidFrom, header.Get(kValidFrom)) || DateChanged(loadedValidUntil, header.Get(kValidUntil))) {
        // The buyers hold the old period for every line, also for lines they
        // never acknowledged.
        const QString key = PadRight(header.Get(kCompany), std::uint16_t(offers.FieldWidth(kCompany)), QLatin1Char(' ')) +
                            header.Get(kNumber);
        // The key covers only the first part of a line's key, so the search lands on the offer's
        // first line. Its result is not needed: the loop tests the key itself and marks nothing
        // for an offer without lines.
        lines.SetIndexNr(1);
        lines.FindKeyFields(std::array<QString, 1>{key}, TKeyFields{1, offer_line_f::kOfferKey});
        for (; !lines.Eof() && lines.GetFieldPadded(offer_line_f::kOfferKey) == key; lines.Next())
            lines.SetFieldAndPost(offer_line_f::kPendingAction, u"3"_s);
    }
    return true;
}

bool IsOfferLineToSend(const TStrList &line)
{
    using namespace offer_line_f;
    // A pending "1" no longer counts once the line is acknowledged. A withdrawal alone counts only
    // after that, because buyers cannot drop a line they never took.
    const QString pending = line.Get(kPendingAction).trimmed();
    const bool acknowledged = Filled(line, kAcknowledgedAction);
    return (pending == QLatin1String("1") && !acknowledged) || pending == QLatin1String("3") ||
           (line.Get(kWithdraw).trimmed() == QLatin1String("J") && acknowledged);
}

bool IsOfferLineComplete(const TStrList &line)
{
    using namespace offer_line_f;
    // Numbers are stored blank when zero, so this also refuses a zero quantity.
    for (const int field : {kUnit, kCartType, kPackaging, kUnitsPerPackage, kPackagesPerLayer, kLayersPerCart}) {
        if (!Filled(line, field))
            return false;
    }
    return line.Get(kUnit).trimmed() != QLatin1String(kUnitPerBunch) || Filled(line, kStemsPerBunch);
}
