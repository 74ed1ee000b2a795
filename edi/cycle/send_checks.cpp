/*
 * Looks after the send and receive folders and the stored FlorEcom orders, and moves delivery
 * notes on from one status letter to the next. The three status checks open their own tables and
 * give WalkOrders a start date, an order letter and a handler for one line; a handler that returns
 * true has changed a status, and the walk then finds its place again. CheckSentMessages turns K
 * into V or G when the sent file is found and into F when not, CheckAperakTimeout turns V into F,
 * and CheckAperakErrors turns * into X. The two deletions take their number of days from the
 * company record and do nothing at zero or less.
 */
#include "edi/cycle/send_checks.h"

#include "core/app_services.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/invisible_busy_task.h"
#include "core/tables/processing_log.h"
#include "core/tables/send_status.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "edi/cycle/cycle_support.h"
#include "edi/file_moves.h"
#include "edi/message_processor.h"
#include "masters/company.h"
#include "masters/package_switches.h"

#include <QDir>
#include <QFileInfo>

#include <array>

namespace {

constexpr qint64 kPendingAgeMs = 10LL * 60 * 1000;
constexpr int kSendMinutes = 30;

QString Trimmed(const TDbfTb &table, int field)
{
    return TrimRightSpaces(table.GetFieldText(field));
}

QString DaysBack(int days)
{
    // Year, month and day in fixed width sort as text in date order, so the result can be compared
    // directly with stored dates and used as an index key.
    return EdiNow().date().addDays(-days).toString(QStringLiteral("yyyyMMdd"));
}

// The queue time (yyyymmddhhnn) before which a note has waited more than
// 30 minutes.
QString SendCutOff()
{
    // At 14:05 the cut-off ends in 1335. Working on the full date and time keeps it right just
    // after midnight, when it falls on the day before.
    return EdiNow().addSecs(-kSendMinutes * 60).toString(QStringLiteral("yyyyMMddHHmm"));
}

// Only the first 12 characters of field 32, down to the minute, are compared, as text. A note
// queued in the cut-off minute itself is not late yet, and one without a queue time never counts
// as late.
bool QueuedBefore(const TDbfTb &lines, const QString &cutOff)
{
    const QString queued = Trimmed(lines, 32).left(12);
    return !queued.isEmpty() && queued < cutOff;
}

// The step's own tables; none when the dictionary does not define them or
// they cannot be opened.
bool OpenCheckTables(TDbList &list, bool withCentres)
{
    // The centres table is added only on request, so a check that does not need it still runs when
    // the dictionary lacks it.
    QStringList names{QStringLiteral("ORDER"), QStringLiteral("ORDREG"), QStringLiteral("KARBEL")};
    if (withCentres) {
        names << QStringLiteral("LOCATIE");
    }
    if (!DictionaryDefines(names)) {
        return false;
    }
    std::vector<TTableSpec> specs;
    for (const QString &name : names) {
        specs.emplace_back(name);
    }
    return OpenDbfTbls(nullptr, specs, false, list);
}

// The result is dereferenced without a test, so ask only for tables that OpenCheckTables put in
// this list; "LOCATIE" is there only when it was opened with centres.
TDbfTb &Table(TDbList &list, const char *name)
{
    return *list.GetTable(TableIdOf(QString::fromLatin1(name)));
}

// Where the walk over the orders stands, so that it can come back after the
// status routine has moved the cursor.
struct TOrderMark {
    QString date;
    QString company;
    QString number;
    std::uint32_t recNo = 0;
};

// Index 6 is set again because the status routine may have left another one active. The key of
// date, company and number can belong to more than one record, so the loop steps on to the
// remembered record number and gives up when company or number changes.
void ReturnToOrder(TDbfTb &orders, const TOrderMark &mark)
{
    orders.SetIndexNr(6);
    orders.FindKeyFields(std::array<QString, 3>{mark.date, mark.company, mark.number}, TKeyFields{3, 21, 1, 2});
    while (!orders.Eof() && orders.RecNo() != mark.recNo && orders.GetFieldPadded(1) == mark.company &&
           orders.GetFieldPadded(2) == mark.number) {
        orders.Next();
    }
}

// What a check does with one line of an order with its status letter; it
// may change the note's status (the frame then finds the line again).
using TLineHandler = std::function<bool(TDbfTb &orders, TDbfTb &lines, QString &lastNote)>;

// The common walk: the orders from the cut-off date on index 6, those with
// the status letter, their lines on index 1.
void WalkOrders(TDbList &list, const QString &cutOffDate, const QString &orderLetter, const TLineHandler &handle)
{
    // These are the same table objects that SetStatus hands to the status routine, which is why a
    // handler can move the cursors under this walk.
    TDbfTb &orders = Table(list, "ORDER");
    TDbfTb &lines = Table(list, "ORDREG");
    orders.SetIndexNr(6);
    // Company and number are left empty so that the search aims at the start of the cut-off date,
    // whatever company comes first on it.
    orders.FindKeyFields(std::array<QString, 3>{cutOffDate, QString(), QString()}, TKeyFields{3, 21, 1, 2});
    QString previousCompany;
    QString previousNumber;
    bool first = true;
    while (!orders.Eof() && orders.GetFieldPadded(21).left(8) >= cutOffDate) {
        // Taken before any handler runs, while the cursor is still on the order; afterwards the
        // fields could come from another record.
        const TOrderMark mark{orders.GetFieldPadded(21), orders.GetFieldPadded(1), orders.GetFieldPadded(2),
                              orders.RecNo()};
        // Compares with the order just before only, so it catches doubles that follow each other
        // on the index. The second one is logged and its lines are not handled again. The first
        // flag keeps the empty start values from matching a blank order.
        if (!first && mark.company == previousCompany && mark.number == previousNumber) {
            AppendProcessingLog(QStringLiteral("FOUT: Order voor bedrijf %1 met nummer %2 is dubbel aangetroffen!")
                                    .arg(TrimRightSpaces(mark.company), TrimLeftSpaces(TrimRightSpaces(mark.number))));
            orders.Next();
            continue;
        }
        first = false;
        previousCompany = mark.company;
        previousNumber = mark.number;
        // The letter is tested once per order. When a handler changes the status of one note, the
        // remaining lines of the order are still handled.
        if (Trimmed(orders, 40) == orderLetter) {
            // Built from the padded fields, since field 1 of a line holds company and order number
            // together in full width.
            const QString orderKey = mark.company + mark.number;
            const TKeyFields lineKey{2, 1, 3};
            lines.SetIndexNr(1);
            lines.FindKeyFields(std::array<QString, 2>{orderKey, QString()}, lineKey);
            // Starts again for each order, so a note with the same number in the order before does
            // not count as already handled.
            QString lastNote = QStringLiteral("******");
            while (!lines.Eof() && lines.GetFieldPadded(1) == orderKey) {
                // Kept before the handler runs, as the way back to this line on index 1.
                const QString lineNumber = lines.GetFieldPadded(3);
                if (handle(orders, lines, lastNote)) {
                    // The status routine moved both cursors.
                    ReturnToOrder(orders, mark);
                    lines.SetIndexNr(1);
                    lines.FindKeyFields(std::array<QString, 2>{orderKey, lineNumber}, lineKey);
                    if (lines.Eof()) {
                        break;
                    }
                }
                lines.Next();
            }
            // Needed before the step to the next order, which must start from this order and not
            // from where the last handler left the cursor.
            ReturnToOrder(orders, mark);
        }
        orders.Next();
    }
}

// Passes on the file name (field 31) and queue time (field 32) of the line the walk stands on, so
// call it before the lines cursor moves.
void SetStatus(TDbList &list, TDbfTb &orders, const TDbfTb &lines, const QString &note, const QString &letter)
{
    SetDeliveryNoteStatus(orders, Table(list, "ORDREG"), Table(list, "KARBEL"), note, letter, lines.GetFieldText(31),
                          lines.GetFieldText(32), QString());
}

QString NoteLabel(const TDbfTb &orders)
{
    return TrimRightSpaces(orders.GetFieldPadded(1)) + orders.GetFieldPadded(2);
}

// The mail program may have stored the file under its own name or with the
// extension it sends under.
bool SentFileFound(const QString &sentFolder, const QString &fileName)
{
    // Only a bare file name can be matched against the folder list. An empty name counts as not
    // found.
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\'))) {
        return false;
    }
    // For "A1.MSG" the candidates are A1.MSG, A1.TXT, A1.ATT and A1.EDI. completeBaseName cuts
    // only the last extension, so "A1.B.MSG" gives A1.B.TXT and so on.
    QStringList candidates{fileName};
    const QFileInfo info(fileName);
    const QString base = info.completeBaseName();
    for (const char *extension : {".TXT", ".ATT", ".EDI"}) {
        candidates << base + QString::fromLatin1(extension);
    }
    // The names are listed and compared without regard to case, so the result does not depend on
    // how the file system treats capitals.
    const QStringList present = QDir(sentFolder).entryList(QDir::Files);
    for (const QString &candidate : candidates) {
        for (const QString &name : present) {
            if (name.compare(candidate, Qt::CaseInsensitive) == 0) {
                return true;
            }
        }
    }
    return false;
}

// An auction centre acknowledges delivery notes unless its field 12 is "N".
bool CentreAcknowledges(TDbfTb &centres, const QString &centreKey)
{
    centres.SetIndexNr(1);
    // The centre key holds 6 characters for field 1 and 1 for field 2 of the index.
    const std::array<QString, 2> key{centreKey.left(6), centreKey.mid(6, 1)};
    if (!centres.FindKeyFields(key, TKeyFields{2, 1, 2})) {
        // A centre that is not in the table counts as one that acknowledges, so its notes get V
        // and stay under the timeout check.
        return true;
    }
    return Trimmed(centres, 12) != QLatin1String("N");
}

}  // namespace

void MovePendingMessages(TEdiPassContext &context)
{
    if (!IsPackageSwitchOn(PassTable(context, QStringLiteral("PAKKET")), 61)) {
        return;
    }
    PassStatus(context, QStringLiteral("Verplaatsen uitgestelde berichten"));
    const QString sendFolder = EdiSendFolder(context);
    if (sendFolder.isEmpty()) {
        return;
    }
    const QDateTime now = EdiNow();
    const QFileInfoList files = QDir(sendFolder + QStringLiteral("Pending/")).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo &file : files) {
        // A file of exactly 10 minutes, or one with a time in the future, stays for a later pass.
        // The age counts from the last change, so a file still being written keeps starting anew.
        if (file.lastModified().msecsTo(now) <= kPendingAgeMs) {
            continue;
        }
        const QString source = file.absoluteFilePath();
        const QString target = sendFolder + file.fileName();
        // The name is what the mail program sends and what the check of the
        // sent messages looks for in "Verwerkt": a file of that name still
        // waiting in the send folder is kept, and this one stays held back
        // until a later pass finds the name free.
        bool moved = !QFileInfo::exists(target) && RenameToFreeName(source, target);
        // The second attempt is made only when the first one failed and the name is still free. A
        // target that exists skips both attempts and leads to the message below.
        if (!moved && !QFileInfo::exists(target)) {
            moved = MoveToFreeName(source, target);
        }
        if (!moved) {
            ReportMessage(1, QStringLiteral("Bestand %1 kon niet verplaatst worden naar %2.")
                                 .arg(QDir::toNativeSeparators(file.absoluteFilePath()), QDir::toNativeSeparators(target)),
                          context.worker);
        }
    }
}

void DeleteOldEdiMessages(TEdiPassContext &context)
{
    TDbfTb *company = PassTable(context, QStringLiteral("BEDRF"));
    // The fraction is cut off: 7.5 days becomes 7, and 0.5 becomes 0, which turns the deletion
    // off.
    const int days = int(TextToFloat(GetEdiFileRetentionDays(company, CurrentCompanyNumber)));
    if (days <= 0) {
        return;
    }
    const QString receive = EdiReceiveFolder(context);
    if (!receive.isEmpty()) {
        QDir folder;
        // Both folders must exist or be created before either is emptied. Only "Verwerkt" and
        // "Ongeldig" are touched; files still waiting in the receive folder itself or in
        // "Checking" stay.
        if (folder.mkpath(receive + QStringLiteral("Verwerkt")) && folder.mkpath(receive + QStringLiteral("Ongeldig"))) {
            DeleteFilesOlderThan(receive + QStringLiteral("Verwerkt/"), days);
            DeleteFilesOlderThan(receive + QStringLiteral("Ongeldig/"), days);
        }
    }
    const QString send = EdiSendFolder(context);
    if (!send.isEmpty() && QDir().mkpath(send + QStringLiteral("Verwerkt"))) {
        DeleteFilesOlderThan(send + QStringLiteral("Verwerkt/"), days);
    }
}

// Takes the orders of the current company from the oldest on, by index 3 on company and field 9.
// Each round searches the first one anew, because blanking a record changes what the index finds.
void DeleteOldFlorecomOrders(TEdiPassContext &context)
{
    TDbfTb *company = PassTable(context, QStringLiteral("BEDRF"));
    const int days = int(TextToFloat(GetFlorEcomOrderRetentionDays(company, CurrentCompanyNumber)));
    TDbfTb *orders = PassTable(context, QStringLiteral("FEORD"));
    if (days <= 0 || orders == nullptr) {
        return;
    }
    const QString cutOff = DaysBack(days);
    // Padded to the field's width, because it is compared with the padded field below; a shorter
    // number would never be equal and the loop would end at once.
    const QString companyNumber = PadRight(CurrentCompanyNumber, std::uint16_t(orders->FieldWidth(1)), QLatin1Char(' '));
    TIndexScope index(*orders, 3);
    const TKeyFields companyKey{2, 1, 9};
    for (;;) {
        orders->FindKeyFields(std::array<QString, 2>{companyNumber, QString()}, companyKey);
        // The index runs in date order, so the first order after the cut-off ends the work. An
        // order on the cut-off date still goes: with 5 days on the 20th, the 15th is deleted and
        // the 16th stays.
        if (orders->Eof() || orders->GetFieldPadded(1) != companyNumber ||
            TrimRightSpaces(orders->GetFieldText(9)) > cutOff) {
            break;
        }
        // The whole width of company and order identification: trimmed, the
        // key of an order would also be the start of the keys of others
        // ("OUD" of "OUDER").
        const std::array<QString, 1> orderKey{orders->GetFieldPadded(1) + orders->GetFieldPadded(2)};
        // The line parties go with their order too: nothing else ever
        // deletes them.
        for (const char *name : {"FEORDR", "FEORDS", "FEORDL", "FEORDC", "FEORDRC"}) {
            // The detail records go before the order, whose key was read while its record was
            // still filled. A detail table that is not available is passed over.
            if (TDbfTb *detail = PassTable(context, QString::fromLatin1(name))) {
                detail->BlankRecordsWithKey(orderKey, TKeyFields{1, 1});
            }
        }
        const std::uint32_t before = orders->RecNo();
        orders->BlankRecord();
        orders->SetIndexNr(3);
        // A record that could not be blanked would be found again for ever.
        orders->FindKeyFields(std::array<QString, 2>{companyNumber, QString()}, companyKey);
        if (!orders->Eof() && orders->RecNo() == before && orders->GetFieldPadded(1) == companyNumber) {
            break;
        }
    }
}

// False means that at least one message was not found in the sent folder. A missing send folder or
// tables that cannot be opened give true, since nothing was checked then.
bool CheckSentMessages(TEdiPassContext &context)
{
    const QString sendFolder = EdiSendFolder(context);
    if (sendFolder.isEmpty() || !QFileInfo(sendFolder).isDir()) {
        if (context.interactive) {
            ReportMessage(3, QStringLiteral("Geen of Ongeldige map opgegeven voor te verzenden berichten"),
                          context.worker);
        }
        return true;
    }
    TDbList list;
    if (!OpenCheckTables(list, true)) {
        return true;
    }
    const QString sentFolder = sendFolder + QStringLiteral("Verwerkt/");
    const QString cutOff = SendCutOff();
    bool result = true;
    WalkOrders(list, DaysBack(3), QStringLiteral("K"), [&](TDbfTb &orders, TDbfTb &lines, QString &lastNote) {
        const QString note = lines.GetFieldPadded(29);
        // The note is remembered only after all these tests, so a line that does not qualify does
        // not hide a later line of the same note that does.
        if (IsBlank(note) || Trimmed(lines, 57) != QLatin1String("K") || note == lastNote ||
            !QueuedBefore(lines, cutOff)) {
            return false;
        }
        lastNote = note;
        if (!SentFileFound(sentFolder, Trimmed(lines, 31))) {
            AppendProcessingLog(QStringLiteral("MELDING: Het bericht voor genoemde order is niet in de map voor "
                                               "VERZONDEN berichten aangetroffen. Order/brief: %1/%2")
                                    .arg(NoteLabel(orders), TrimRightSpaces(note)));
            SetStatus(list, orders, lines, note, QStringLiteral("F"));
            result = false;
        } else {
            // A centre that sends acknowledgements puts the note on V, the letter
            // CheckAperakTimeout looks for; the others get G and are not waited for.
            const bool acknowledges = CentreAcknowledges(Table(list, "LOCATIE"), orders.GetFieldPadded(13));
            SetStatus(list, orders, lines, note, acknowledges ? QStringLiteral("V") : QStringLiteral("G"));
        }
        return true;
    });
    return result;
}

void CheckAperakTimeout(TEdiPassContext &)
{
    TDbList list;
    if (!OpenCheckTables(list, false)) {
        return;
    }
    const QString cutOff = SendCutOff();
    WalkOrders(list, DaysBack(3), QStringLiteral("V"), [&](TDbfTb &orders, TDbfTb &lines, QString &lastNote) {
        const QString note = lines.GetFieldPadded(29);
        if (IsBlank(note) || note == lastNote) {
            return false;
        }
        // Remembered before the time test, so the first line of a note decides and its following
        // lines are skipped even when it is not late yet.
        lastNote = note;
        if (!QueuedBefore(lines, cutOff)) {
            return false;
        }
        AppendProcessingLog(QStringLiteral("MELDING: Er is geen bevestiging ontvangen binnen 30 minuten na het "
                                           "verzenden van order/brief: %1 %2/%3")
                                .arg(NoteLabel(orders), TrimRightSpaces(lines.GetFieldText(4)), TrimRightSpaces(note)));
        SetStatus(list, orders, lines, note, QStringLiteral("F"));
        return true;
    });
}

// Looks back 7 days instead of 3 and has no waiting time, because the error has already been
// received. A reported note goes to X, a letter this check does not select.
void CheckAperakErrors(TEdiPassContext &)
{
    TDbList list;
    if (!OpenCheckTables(list, false)) {
        return;
    }
    WalkOrders(list, DaysBack(7), QStringLiteral("*"), [&](TDbfTb &orders, TDbfTb &lines, QString &lastNote) {
        const QString note = lines.GetFieldPadded(29);
        // Lines without the error letter are passed over without being remembered, so a note is
        // still reported when only a later line of it carries the letter.
        if (note == lastNote || Trimmed(lines, 57) != QLatin1String("*")) {
            return false;
        }
        lastNote = note;
        if (IsBlank(note)) {
            return false;
        }
        AppendProcessingLog(QStringLiteral("MELDING: Er is een bevestiging ontvangen waarin een fout wordt gemeld "
                                           "van order/brief: %1 %2/%3")
                                .arg(NoteLabel(orders), TrimRightSpaces(lines.GetFieldText(4)), TrimRightSpaces(note)));
        SetStatus(list, orders, lines, note, QStringLiteral("X"));
        return true;
    });
}
