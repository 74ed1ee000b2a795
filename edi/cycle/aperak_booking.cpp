/*
 * Stores the lines of incoming acknowledgements in APERAKR and, when a message ends, carries their
 * outcome over to the offer lines or the delivery notes. The reader calls IsReady first, which
 * opens the tables and fixes the field count that HandleLine needs for saving. HandleLine writes
 * records with field 14 at "N"; HandleMessageEnd lets a booking method walk the "N" records of one
 * kind and then has MarkProcessed turn them to "J". That flag in the table is the only link
 * between the steps, so booking has to come before marking.
 */
#include "edi/cycle/aperak_booking.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/message_logger.h"
#include "core/tables/dbf_table.h"
#include "core/tables/processing_log.h"
#include "core/tables/send_status.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/trade_rules.h"

#include <QStringList>

#include <array>
#include <set>
#include <vector>

namespace {

// EDIDEF supplies the code texts, AANBR, AANBRS and AANBRPR are changed by the offer booking, and
// ORDER, ORDREG and KARBEL go to the status routine of the delivery notes.
const char *const kAperakTables[] = {"APERAKR", "AANB",  "AANBR", "AANBRS", "AANBRPR", "BEDRF",
                               "EDIDEF",  "KARBEL", "ORDER", "ORDREG", "MEDE"};

// The leading 5 is the number of key fields; the field numbers follow. The line number in field 4
// is not part of the key.
const TKeyFields kAperakKey{5, 1, 2, 3, 5, 6};
// Index 5: kind, processed flag, date and time.
const TKeyFields kKindProcessed{2, 5, 14};

QString Trimmed(const QString &text)
{
    return text.trimmed();
}

// The description of a code: the two texts joined by one blank.
QString CodeText(TDbfTb *edidef, int element, const QString &code)
{
    // Both texts start empty, so a lookup that sets neither gives a single blank, not an empty
    // string.
    QString text1;
    QString text2;
    LookupEdiCodeText(edidef, element, code, text1, text2);
    return text1 + QLatin1Char(' ') + text2;
}

// Replaces each blank, not just the leading ones: "  47" becomes "0047". BookOfferLines needs this
// to compare stored blank-padded keys with zero-padded references.
QString ZeroFilled(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char(' '), QLatin1Char('0'));
    return out;
}

// Positions on the first record of the kind whose processed flag is "N".
bool FirstUnprocessed(TDbfTb &table, const QString &kind)
{
    // The outcome of the search is not used: the fields are compared again, so landing on another
    // record or at the end counts as none found. The table is left on index 5, which the callers'
    // loops with Next rely on.
    table.SetIndexNr(5);
    table.FindKeyFields(std::array<QString, 2>{kind, QStringLiteral("N")}, kKindProcessed);
    return !table.Eof() && table.GetFieldText(5).trimmed() == kind && table.GetFieldText(14).trimmed() == QLatin1String("N");
}

}  // namespace

TPlonixKwekerAperak::TPlonixKwekerAperak(QObject *owner, TBusyWorkerLog *window, int busyKind,
                                         const QString &caption, const QString &options, bool *cancelFlag, bool &ok)
    : TEdiAperak(owner, window, busyKind, caption, options, cancelFlag, ok)
{
}

// Gives null for an unknown table name or when there is no table list; callers test the pointer
// before use.
TDbfTb *TPlonixKwekerAperak::Table(const char *name) const
{
    const int id = TableIdOf(QString::fromLatin1(name));
    return id >= 0 && Tables() ? Tables()->GetTable(id) : nullptr;
}

bool TPlonixKwekerAperak::IsReady()
{
    // A second call returns at once. The flag is set only after the last step, so a failed attempt
    // is tried again in full.
    if (m_ready)
        return true;
    std::vector<TTableSpec> wanted;
    for (const char *name : kAperakTables)
        wanted.emplace_back(QString::fromLatin1(name));
    if (!Tables() || !OpenDbfTbls(m_owner, wanted, false, *Tables()))
        return false;
    TDbfTb *aperak = Table("APERAKR");
    if (!aperak)
        return false;
    aperak->SetIndexNr(1);
    m_fieldCount = aperak->FieldCount();
    m_ready = true;
    return true;
}

QString TPlonixKwekerAperak::AuctionCodeOfSender(const QString &senderId)
{
    const QString sender = senderId.trimmed();
    // The width is never below the sender's own length, so padding only helps a one-character
    // sender: "8" becomes "08" and gives VBA. An empty sender becomes "00" and matches no auction.
    const QString prefix = PadLeft(sender, std::uint16_t(std::max<qsizetype>(2, sender.size())), QLatin1Char('0')).left(2);
    static const QStringList fh{QStringLiteral("02"), QStringLiteral("03"), QStringLiteral("04"), QStringLiteral("05"),
                                QStringLiteral("07"), QStringLiteral("09"), QStringLiteral("10")};
    if (prefix == QLatin1String("01") || prefix == QLatin1String("08"))
        return QStringLiteral("VBA   ");
    if (fh.contains(prefix))
        return QStringLiteral("FH    ");
    if (prefix == QLatin1String("06"))
        return QStringLiteral("VON   ");
    if (prefix == QLatin1String("24"))
        return QStringLiteral("VRM   ");
    // This sender is recognised by its whole text, in either case; its first two characters "PL"
    // match none of the prefixes above.
    if (sender.toUpper() == QLatin1String("PLE"))
        return QStringLiteral("VON   ");
    return QString();
}

// The group's own qualifier wins and the header's is used only when the group's is blank. "18" is
// looked at for the group alone. The comparisons are exact, so a qualifier with padding around it
// ends up as "999".
QString TPlonixKwekerAperak::DocumentKindOf(const QString &groupQualifier, const QString &headerQualifier)
{
    if (groupQualifier == QLatin1String("18"))
        return QStringLiteral("001");
    const QString qualifier = IsBlank(groupQualifier) ? headerQualifier : groupQualifier;
    if (qualifier == QLatin1String("AAG"))
        return QStringLiteral("002");
    if (qualifier == QLatin1String("POR"))
        return QStringLiteral("003");
    if (qualifier == QLatin1String("CO"))
        return QStringLiteral("004");
    if (qualifier == QLatin1String("AAK"))
        return QStringLiteral("005");
    if (qualifier == QLatin1String("IV"))
        return QStringLiteral("006");
    if (qualifier == QLatin1String("ACL"))
        return QStringLiteral("001");
    return QStringLiteral("999");
}

bool TPlonixKwekerAperak::HandleLine(TAlgIchHdr &, TAprkMsgHdr &header, TAprkMsgLin &line)
{
    TDbfTb *aperak = Table("APERAKR");
    TDbfTb *edidef = Table("EDIDEF");
    if (!aperak)
        return true;
    // One buffer serves the whole group: the fields set before the loop are shared by its records,
    // while the loop sets the others again for each error text.
    TStrList &record = RecordBuffer();
    record.Clear();
    const QString time = header.DocumentTime;
    QString stamp = DateTextToYmd(header.DocumentDate);
    // Takes hours and minutes around a one-character separator: "14:05" adds "1405" to the date.
    // Without a time the stamp is the date alone.
    if (!time.isEmpty())
        stamp += time.left(2) + time.mid(3, 2);
    record.Put(1, stamp);
    record.Put(12, header.DocumentDate + QLatin1Char(' ') + time);
    record.Put(5, DocumentKindOf(line.LineReferenceQualifier, header.ReferenceQualifier));
    // Whole references: an offer-line reference is 13 characters, and a
    // reference cut to six would match no offer line.
    const QString reference = Trimmed(IsBlank(line.LineReference) ? header.ReferenceNumber : line.LineReference);
    // An empty reference is stored as "000000".
    record.Put(2, reference.size() < 6 ? PadLeft(reference, 6, QLatin1Char('0')) : reference);
    record.Put(4, line.LineNumber);
    record.Put(15, AuctionCodeOfSender(header.InterchangeSender));

    const int errorDetails = line.ErrorDetails.Count();
    // Without error texts, only a delivery-note acknowledgement gets a record, in the else branch;
    // for other messages the loop runs zero times and nothing is saved.
    if (errorDetails > 0 || !header.DeliveryNoteAcknowledgement) {
        for (int i = 0; i < errorDetails; ++i) {
            const TVeilErrSpc &detail = line.ErrorDetails.At(i);
            record.Put(3, PadLeft(QString::number(line.ReferenceCount), 2, QLatin1Char(' ')));
            // An error text without a function code counts as success and is stored as "0". The
            // bookings read this field later to tell good from bad.
            const bool noFunction = IsBlank(detail.TextReference);
            record.Put(6, noFunction ? QStringLiteral("0") : detail.TextReference);
            record.Put(7, noFunction ? QStringLiteral("Goed verwerkt") : CodeText(edidef, 4453, detail.TextReference));
            record.Put(8, detail.ErrorCode);
            QString codeText;
            if (header.DocumentAcknowledgement) {
                // Going through a number drops leading zeros before the lookup, so "012" is
                // searched as "12". The delivery-note branch looks its code up as received.
                codeText = CodeText(edidef, 9321, FormatFixed(TextToFloat(detail.ErrorCode), 12, 0).trimmed());
            } else if (header.DeliveryNoteAcknowledgement) {
                codeText = CodeText(edidef, 4441, detail.ErrorCode);
            }
            // Put even when empty, because the buffer could still hold the text of the previous
            // error.
            record.Put(9, codeText);
            record.Put(10, detail.ErrorText);
            record.Put(11, detail.ErrorText2);
            // Field 13 selects records for the export file and the mails, field 14 for the
            // booking. Saving over an existing record sets both back to "N", so a message read
            // again is also booked and mailed again.
            record.Put(13, QStringLiteral("N"));
            record.Put(14, QStringLiteral("N"));
            aperak->SaveListByKey(record, m_fieldCount, kAperakKey);
            if (detail.TextReference == QLatin1String("3") && TheMessageLogger) {
                const QString what = QString(record.Get(2) + record.Get(4)).trimmed();
                TheMessageLogger->AddMessage(QStringLiteral("Bericht: ") + what +
                                                 QStringLiteral(" is foutief ontvangen, omdat: ") + record.Get(10),
                                             {}, true, 10);
            }
        }
    } else {
        // The count is written as " 1", in the two-character form the loop gives a count of 1, so
        // the key has the same layout either way.
        record.Put(3, QStringLiteral(" 1"));
        record.Put(6, QStringLiteral("0"));
        record.Put(7, QStringLiteral("Goed verwerkt"));
        record.Put(10, QStringLiteral("Goed verzonden"));
        record.Put(13, QStringLiteral("N"));
        record.Put(14, QStringLiteral("N"));
        aperak->SaveListByKey(record, m_fieldCount, kAperakKey);
    }
    if (ShowBusy() && m_stepBusy)
        m_stepBusy();
    return true;
}

bool TPlonixKwekerAperak::HandleMessageEnd(TAprkMsgHdr &header, TAprkMsgLin &)
{
    // When both flags are set the offer booking wins; when neither is, the records keep "N" in
    // field 14. The booking takes all unprocessed records of its kind, including any left by an
    // earlier run, not just those of this message.
    if (header.DocumentAcknowledgement) {
        BookOfferLines();
        MarkProcessed(QStringLiteral("002"));
    } else if (header.DeliveryNoteAcknowledgement) {
        BookDeliveryNotes();
        MarkProcessed(QStringLiteral("001"));
    }
    return true;
}

// Works in four steps: collect the offers and line keys acknowledged, find the stored lines of
// those offers, strike out those with an error, then update or blank the rest. A line that no
// record names is therefore booked along with its offer. Changes come after the scan, so they
// cannot disturb the walk through AANBR.
void TPlonixKwekerAperak::BookOfferLines()
{
    TDbfTb *aperak = Table("APERAKR");
    TDbfTb *lines = Table("AANBR");
    TDbfTb *sorts = Table("AANBRS");
    TDbfTb *prices = Table("AANBRPR");
    if (!aperak || !lines)
        return;
    const int keyWidth = lines->FieldWidth(1);
    const int lineWidth = lines->FieldWidth(2);
    // K: offer keys, L: offer-line keys, S: the text functions.
    QStringList offers;
    QStringList lineKeys;
    QList<double> functions;
    {
        TIndexScope scope(*aperak, 5);
        for (bool more = FirstUnprocessed(*aperak, QStringLiteral("002")); more; aperak->Next()) {
            if (aperak->Eof() || aperak->GetFieldText(5).trimmed() != QLatin1String("002") ||
                aperak->GetFieldText(14).trimmed() != QLatin1String("N"))
                break;
            const QString reference = aperak->GetFieldPadded(2);
            offers << reference.left(keyWidth);
            // The reference is the offer key followed by four digits: with a key width of 9, a
            // 13-character reference splits into 9 and 4.
            lineKeys << reference.left(keyWidth + 4);
            const QString function = aperak->GetFieldText(6).trimmed();
            functions << TextToFloat(function.isEmpty() ? QStringLiteral("0") : function);
        }
    }
    if (offers.isEmpty())
        return;
    const std::set<QString> offerSet(offers.begin(), offers.end());

    // X: the line keys of the offers' lines, Y: the same lines as stored.
    QStringList x;
    QStringList y;
    {
        TIndexScope scope(*lines, 1);
        for (lines->First(); !lines->Eof(); lines->Next()) {
            if (IsBlank(lines->GetFieldText(1)))
                continue;
            // Only the comparison key is zero-filled; the stored form is kept in y because the
            // later search needs the blanks.
            const QString key = ZeroFilled(lines->GetFieldPadded(1));
            if (offerSet.count(key) == 0)
                continue;
            // The last four characters of the line number: the four digits
            // an offer-line reference carries after the offer key.
            const QString number = PadLeft(lines->GetFieldPadded(2), std::uint16_t(std::max(4, lineWidth)), QLatin1Char(' '));
            // A line number stored as "  7" becomes "0007". x and y grow together, so one position
            // means the same line in both.
            x << key + ZeroFilled(number.right(4));
            y << lines->GetFieldPadded(1) + lines->GetFieldPadded(2);
        }
    }
    // An error above "1" blocks the line's confirmation.
    for (int i = 0; i < lineKeys.size(); ++i) {
        if (functions.value(i) > 1) {
            // Clearing the entries instead of removing them keeps x and y aligned. A second error
            // for the same line finds nothing and does no harm.
            const qsizetype at = x.indexOf(lineKeys[i]);
            if (at >= 0) {
                x[at].clear();
                y[at].clear();
            }
        }
    }
    TIndexScope scope(*lines, 1);
    for (const QString &stored : y) {
        if (stored.isEmpty())
            continue;
        // Both parts were added at full field width, so the offer key and line number can be cut
        // apart by position.
        const QString offerKey = stored.left(keyWidth);
        const QString lineNumber = stored.mid(keyWidth, lineWidth);
        if (!lines->FindKeyFields(std::array<QString, 2>{offerKey, lineNumber}, TKeyFields{2, 1, 2}))
            continue;
        // Field 19 at "J" marks a deletion, handled in the else branch. Otherwise fields 17 and 18
        // move from "1" and blank to "1" and "1", or from "3" to "1" and "3"; other combinations
        // stay as they are.
        if (lines->GetFieldText(19).trimmed() != QLatin1String("J")) {
            const QString status1 = lines->GetFieldText(17).trimmed();
            const QString status2 = lines->GetFieldText(18).trimmed();
            if (status1 == QLatin1String("1") && status2.isEmpty()) {
                lines->SetFieldAndPost(18, QStringLiteral("1"));
            } else if (status1 == QLatin1String("3")) {
                lines->EditWithRetry(4000);
                lines->SetFieldText(17, QStringLiteral("1"));
                lines->SetFieldText(18, QStringLiteral("3"));
                lines->Post();
            }
        } else {
            if (sorts)
                sorts->BlankRecordsWithKey(std::array<QString, 2>{offerKey, lineNumber}, TKeyFields{2, 1, 2});
            if (prices)
                prices->BlankRecordsWithKey(std::array<QString, 1>{offerKey + lineNumber}, TKeyFields{1, 1});
            // The line goes last, after its dependent records, whose keys are built from the same
            // offer key and line number.
            lines->BlankRecord();
        }
    }
}

void TPlonixKwekerAperak::BookDeliveryNotes()
{
    TDbfTb *aperak = Table("APERAKR");
    TDbfTb *orders = Table("ORDER");
    TDbfTb *orderLines = Table("ORDREG");
    TDbfTb *carts = Table("KARBEL");
    if (!aperak || !orders || !orderLines || !carts)
        return;
    // Width of the note number in ORDREG, to which the reference is zero-padded before it is
    // matched.
    const int numberWidth = orderLines->FieldWidth(29);
    TIndexScope scope(*aperak, 5);
    // Field 14 is left alone during this walk: changing it would move the record within the index
    // being read.
    for (bool more = FirstUnprocessed(*aperak, QStringLiteral("001")); more; aperak->Next()) {
        if (aperak->Eof() || aperak->GetFieldText(5).trimmed() != QLatin1String("001") ||
            aperak->GetFieldText(14).trimmed() != QLatin1String("N"))
            break;
        const QString number = PadLeft(TrimRightSpaces(aperak->GetFieldText(2)), std::uint16_t(numberWidth), QLatin1Char('0'));
        const QString sequence = TrimRightSpaces(aperak->GetFieldText(4));
        const QString function = aperak->GetFieldText(6);
        // A blank or zero function gives "B"; any other number, such as "3", gives "*".
        const bool positive = IsBlank(function) || SameValue4(TextToFloat(function), 0);
        const QString auction = aperak->GetFieldPadded(15);
        if (IsBlank(auction)) {
            // No auction to book for: a blank code would give the status to
            // the note of that number at every auction.
            const QString text = QStringLiteral("Bevestiging van aanvoerbrief %1%2 niet geboekt: de afzender is geen "
                                                "bekende veiling.")
                                     .arg(number.trimmed(), sequence.isEmpty() ? QString() : QLatin1Char(' ') + sequence);
            AppendProcessingLog(text);
            if (TheMessageLogger)
                TheMessageLogger->AddMessage(text);
            Report(1, text);
            continue;
        }
        ApplyConfirmationStatus(*orders, *orderLines, *carts, auction,
                                positive ? QStringLiteral("B") : QStringLiteral("*"), sequence, number);
    }
}

void TPlonixKwekerAperak::MarkProcessed(const QString &kind)
{
    TDbfTb *aperak = Table("APERAKR");
    if (!aperak)
        return;
    TIndexScope scope(*aperak, 5);
    // Searches from the start each time, since a record set to "J" leaves the "N" range of the
    // index. The loop ends because each post removes the record it found.
    while (FirstUnprocessed(*aperak, kind))
        aperak->SetFieldAndPost(14, QStringLiteral("J"));
}

// The caller owns the reader it gets; ok is passed on by reference, so the constructor reports
// straight to the caller.
TEdiReaderFactory<TEdiAperak> PlonixKwekerAperakFactory()
{
    return [](QObject *owner, TBusyWorkerLog *window, int busyKind, const QString &caption, const QString &options,
              bool *cancelFlag, bool &ok) -> std::unique_ptr<TEdiAperak> {
        return std::make_unique<TPlonixKwekerAperak>(owner, window, busyKind, caption, options, cancelFlag, ok);
    };
}
