/*
 * Books the buyer blocks of a PRODAT message into RELATIE, one block at a time. IsReady has to
 * open the three tables first, because HandleLine passes a block by while one of them is absent.
 * HandleLine gathers the block in the shared m_record, uses VSTLOC to turn each reference's
 * location code into an auction and location, and then looks for a relation by EAN or auction
 * number. What it finds is updated field by field; otherwise NewRelationNumber supplies the key
 * for a new record.
 */
#include "edi/cycle/prodat_booking.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "masters/fixed_locations.h"
#include "masters/relation.h"

#include <array>
#include <vector>

namespace {

// The relation fields a block may overwrite.
constexpr int kUpdatedFields[] = {3, 4, 5, 6, 7, 20, 21, 22, 37, 48};

}  // namespace

TPlonixKwekerProdat::TPlonixKwekerProdat(QObject *owner, TBusyWorkerLog *window, int busyKind,
                                         const QString &caption, const QString &options, bool *cancelFlag, bool &ok)
    : TEdiProdat(owner, window, busyKind, caption, options, cancelFlag, ok)
{
}

// Null for an unknown name as well as for a missing table list, so callers test the result.
TDbfTb *TPlonixKwekerProdat::Table(const char *name) const
{
    const int id = TableIdOf(QString::fromLatin1(name));
    return id >= 0 && Tables() ? Tables()->GetTable(id) : nullptr;
}

bool TPlonixKwekerProdat::IsReady()
{
    if (m_ready)
        return true;
    const std::vector<TTableSpec> specs{QStringLiteral("LOCATIE"), QStringLiteral("VSTLOC"), QStringLiteral("RELATIE")};
    if (!Tables() || !OpenDbfTbls(m_owner, specs, false, *Tables()))
        return false;
    // Set only once all three tables are there; after a failure the next call tries again.
    m_ready = Table("LOCATIE") && Table("VSTLOC") && Table("RELATIE");
    return m_ready;
}

// Each try takes another number from the counter: if it hands out 119, 120 and 121 and the first
// two exist, 121 is returned. Empty when the counter gives nothing or 1000 numbers in a row are
// taken.
QString TPlonixKwekerProdat::NewRelationNumber(TDbfTb &relations)
{
    const int width = relations.FieldWidth(1);
    for (int tries = 0; tries < 1000; ++tries) {
        const QString taken = NextSequenceNumber(m_owner, QStringLiteral("RELATIE"), QString(width, QLatin1Char(' ')), 2);
        if (taken.trimmed().isEmpty())
            return QString();
        const QString number = PadLeft(taken.trimmed(), std::uint16_t(width), QLatin1Char(' '));
        if (!RelationExists(&relations, number))
            return number;
    }
    return QString();
}

bool TPlonixKwekerProdat::HandleLine(TPrdtMsgHdr &, TPrdtMsgLin &line)
{
    TDbfTb *relations = Table("RELATIE");
    TDbfTb *centres = Table("LOCATIE");
    TDbfTb *fixed = Table("VSTLOC");
    if (!relations || !centres || !fixed || line.PartyQualifier != QLatin1String("BY"))
        return true;

    TStrList &record = m_record;
    // The record is reused between blocks; without this a buyer could inherit the auction numbers
    // of the previous one.
    record.Clear();
    record.Put(2, line.Name.toUpper());
    record.Put(3, line.Name);
    record.Put(4, line.Street);
    record.Put(5, line.Postcode);
    record.Put(6, line.City);
    record.Put(7, line.Country);
    const QString ean = line.PartyId.trimmed();
    // An absent EAN stays empty: padded, it would become a row of zeros, which is not blank and
    // would overwrite a stored code below.
    record.Put(22, ean.isEmpty() ? QString() : PadLeft(ean, std::uint16_t(relations->FieldWidth(22)), QLatin1Char('0')));

    const int auctionWidth = centres->FieldWidth(1);
    const int locationWidth = centres->FieldWidth(2);
    const int numberWidth = relations->FieldWidth(20);
    for (int i = 0; i < line.References.Count(); ++i) {
        TPrdtNawRef &set = line.References.Items(i);
        const QString centre = GetFixedLocationAuctionCentre(fixed, set.Awo);
        // Written back into the line because the search by number further down reads these codes
        // again. With widths 6 and 1, "VBA   V" gives "VBA   " and "V".
        set.AuctionCode = centre.left(auctionWidth);
        set.Location = centre.right(locationWidth);
        if (IsBlank(set.It))
            continue;
        const QString number = PadLeft(set.It.trimmed(), std::uint16_t(numberWidth), QLatin1Char(' '));
        // Padded because the literals below carry their trailing spaces. When two references lead
        // to the same field, the later one stays.
        const QString auction = PadRight(set.AuctionCode, std::uint16_t(auctionWidth), QLatin1Char(' '));
        if (auction == QLatin1String("FH    ")) {
            record.Put(20, number);
        } else if (auction == QLatin1String("VBA   ")) {
            record.Put(set.Location.trimmed() == QLatin1String("V") ? 37 : 21, number);
        } else if (auction == QLatin1String("VON   ")) {
            record.Put(48, number);
        }
    }

    QString relation = FindRelationByEan(relations, record.Get(22));
    // Runs only without an EAN match; the first reference that yields a relation decides.
    for (int i = 0; relation.isEmpty() && i < line.References.Count(); ++i) {
        const TPrdtNawRef &set = line.References.At(i);
        if (IsBlank(set.AuctionCode) || IsBlank(set.It))
            continue;
        relation = FindRelationByAdminNumber(relations, PadLeft(set.It.trimmed(), std::uint16_t(numberWidth), QLatin1Char(' ')),
                                             PadRight(set.AuctionCode, std::uint16_t(auctionWidth), QLatin1Char(' ')),
                                             QString());
    }

    if (relation.trimmed().isEmpty()) {
        const QString number = NewRelationNumber(*relations);
        if (number.isEmpty()) {
            Report(1, QStringLiteral("Geen nieuw relatienummer voor koper %1 (volgnummers niet beschikbaar).")
                          .arg(line.Name.trimmed()));
            return true;
        }
        record.Put(1, number);
        relations->SaveListByKey(record, relations->FieldCount(), TKeyFields{1, 1});
    } else {
        TIndexScope scope(*relations, 1);
        // The number is compared again after the search, so only a record with exactly this key is
        // edited.
        if (relations->FindKeyFields(std::array<QString, 1>{relation}, TKeyFields{1, 1}) &&
            relations->GetFieldPadded(1) == relation) {
            relations->EditWithRetry(10000);
            for (int field : kUpdatedFields) {
                if (!IsBlank(record.Get(field)))
                    relations->SetFieldText(field, record.Get(field));
            }
            relations->Post();
        }
    }
    if (ShowBusy() && m_stepBusy)
        m_stepBusy();
    return true;
}

// The lambda captures nothing, so it can be called repeatedly; each call hands the caller
// ownership of a new reader.
TEdiReaderFactory<TEdiProdat> PlonixKwekerProdatFactory()
{
    return [](QObject *owner, TBusyWorkerLog *window, int busyKind, const QString &caption, const QString &options,
              bool *cancelFlag, bool &ok) -> std::unique_ptr<TEdiProdat> {
        return std::make_unique<TPlonixKwekerProdat>(owner, window, busyKind, caption, options, cancelFlag, ok);
    };
}
