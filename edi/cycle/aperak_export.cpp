/*
 * Passes the stored acknowledgements on: as lines of a fixed-width APERAK.TXT, as confirmation
 * mails to employees, and as a single record looked up by reference. Export and mails both select
 * APERAKR records by field 13, but only the mail step sets it to "J". The export therefore has to
 * run first, or it finds nothing left to write. Each of the three functions opens its own table
 * list, so none depends on tables left open by another.
 */
#include "edi/cycle/aperak_export.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/message_logger.h"
#include "core/tables/dbf_table.h"
#include "core/tables/processing_log.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/trade_rules.h"
#include "edi/fixed_width_file.h"
#include "masters/company.h"
#include "core/mail/simple_mapi.h"

#include <array>
#include <exception>
#include <vector>

namespace {

// One key field, number 13.
const TKeyFields kMailedKey{1, 13};

TDbfTb *Get(TDbList &list, const char *name)
{
    const int id = TableIdOf(QString::fromLatin1(name));
    return id >= 0 ? list.GetTable(id) : nullptr;
}

// The names are given per call, so each function opens just the tables it needs; false means that
// opening them failed.
bool OpenTables(TDbList &list, std::initializer_list<const char *> names)
{
    std::vector<TTableSpec> specs;
    for (const char *name : names)
        specs.emplace_back(QString::fromLatin1(name));
    return OpenDbfTbls(nullptr, specs, false, list);
}

// Positions on the first record not yet mailed.
bool FirstNotMailed(TDbfTb &aperak)
{
    aperak.SetIndexNr(4);
    aperak.FindKeyFields(std::array<QString, 1>{QStringLiteral("N")}, kMailedKey);
    return !aperak.Eof() && aperak.GetFieldText(13).trimmed() == QLatin1String("N");
}

// Looser than FirstNotMailed: a walk starts on an "N", but then goes on for any flag other than
// "J", a blank one included.
bool NotMailed(const TDbfTb &aperak)
{
    return !aperak.Eof() && aperak.GetFieldText(13).trimmed() != QLatin1String("J");
}

// Fills the columns of a record that was not found, so that the fields after it keep their
// position in the line.
QString Blanks(const TDbfTb &table, int field)
{
    return QString(table.FieldWidth(field), QLatin1Char(' '));
}

QString KindText(TDbfTb *choices, const QString &kind)
{
    return TrimRightSpaces(GetChoiceText(choices, QStringLiteral("BEVTYPE "), kind));
}

}  // namespace

// Blank and "0" are good; "12" and "E01" are errors. The file and the mails both decide through
// this function, so a record cannot be good in one and wrong in the other.
bool IsPositiveAperakCode(const QString &errorCode)
{
    // A code such as "E01" reads as the number 0; only a blank code or one
    // that is a zero number is no error.
    return IsBlank(errorCode) || (StartsLikeNumber(errorCode) && SameValue4(TextToFloat(errorCode), 0));
}

// True also covers having nothing to do: no folder set, or no record waiting. False means that the
// tables or the file could not be opened, or that an exception was logged. Field 13 is not
// changed, so until the mail step runs a repeated export selects the same records.
bool ExportAperakFile()
{
    try {
        TDbList tables;
        if (!OpenTables(tables, {"BEDRF", "APERAKR", "ORDER", "ORDREG"}))
            return false;
        TDbfTb *aperak = Get(tables, "APERAKR");
        TDbfTb *orders = Get(tables, "ORDER");
        TDbfTb *lines = Get(tables, "ORDREG");
        const QString folder = GetCompanyImportExportDir(Get(tables, "BEDRF"), CurrentCompanyNumber).trimmed();
        if (folder.isEmpty() || !aperak || !orders || !lines)
            return true;
        // Tested before the file is opened, so an existing APERAK.TXT is not touched when there is
        // nothing to write.
        if (!FirstNotMailed(*aperak))
            return true;
        TFileVVLen file(nullptr, kFileVVLenExport);
        bool open = false;
        // Up to three attempts with a second before the second and third, which gives another
        // program time to let go of the file.
        for (int attempt = 0; attempt < 3 && !open; ++attempt) {
            if (attempt > 0)
                WaitSeconds(1);
            open = file.Open(folder, QStringLiteral("APERAK.TXT"));
        }
        if (!open)
            return false;

        const int numberWidth = lines->FieldWidth(29);
        const int sequenceWidth = lines->FieldWidth(56);
        // The searches in the loop use these indexes: order lines by note number and sequence,
        // orders by company and number.
        lines->SetIndexNr(3);
        orders->SetIndexNr(1);
        const int companyWidth = orders->FieldWidth(1);
        for (; NotMailed(*aperak); aperak->Next()) {
            if (IsBlank(aperak->GetFieldText(1)))
                continue;
            const QString reference = aperak->GetFieldPadded(2);
            const QString number = PadRight(reference.left(numberWidth), std::uint16_t(numberWidth), QLatin1Char(' '));
            // The character after the note number is the sequence: with a number width of 6,
            // "004711B" gives "004711" and "B".
            QString sequence = reference.mid(numberWidth, 1);
            if (IsBlank(sequence)) {
                const QString line = aperak->GetFieldText(4).trimmed();
                // With no sequence in the reference, the first character of field 4 is used, but
                // only when field 6 is "1"; in the other cases it is "A", the first sequence.
                sequence = aperak->GetFieldText(6).trimmed() != QLatin1String("1") || line.isEmpty()
                               ? QStringLiteral("A")
                               : line.left(1);
            }
            if (!StartsLikeNumber(sequence)) {
                // Turns a letter into its place in the alphabet, in either case: "A" becomes 1 and
                // "C" becomes 3. ORDREG is searched by this number.
                const int position = sequence.at(0).toUpper().unicode() - u'A' + 1;
                sequence = FormatFixed(position, sequenceWidth, 0);
            }
            // A digit sequence is written as wide as the letters' one, so
            // every line has the same layout.
            sequence = PadLeft(sequence.trimmed(), std::uint16_t(sequenceWidth), QLatin1Char(' '));

            QString result;
            if (IsPositiveAperakCode(aperak->GetFieldText(8))) {
                result = QStringLiteral("Goed verzonden");
            } else {
                // Code text and error text are cut to 60 characters and padded to 60 below, so
                // that the columns after them stay in place.
                result = QString(TrimRightSpaces(aperak->GetFieldText(9)) + QLatin1Char(' ') +
                                 TrimRightSpaces(aperak->GetFieldText(10)))
                             .left(60);
            }
            result = PadRight(result, 60, QLatin1Char(' '));

            // The fields are compared again after the search, so only an exact match on note
            // number and sequence supplies order data.
            const bool lineFound = lines->FindKeyFields(std::array<QString, 2>{number, sequence}, TKeyFields{2, 29, 56}) &&
                                   lines->GetFieldPadded(29) == number && lines->GetFieldPadded(56) == sequence;
            bool orderFound = false;
            if (lineFound) {
                // Field 1 of the order line holds company and order number joined; it is cut at
                // the width of the company field in ORDER.
                const QString key = lines->GetFieldPadded(1);
                orderFound = orders->FindKeyFields(
                    std::array<QString, 2>{key.left(companyWidth), key.mid(companyWidth)}, TKeyFields{2, 1, 2});
            }
            // An acknowledgement without a matching order line is still written, with its number,
            // sequence and result and blanks for the rest.
            auto lineField = [&](int n) { return lineFound ? lines->GetFieldPadded(n) : Blanks(*lines, n); };
            const QString text = lineField(1) + lineField(4) + number + sequence + lineField(31) + lineField(32) +
                                 result + lineField(57) +
                                 (orderFound ? orders->GetFieldPadded(40) : Blanks(*orders, 40));
            file.WriteLine(text);
        }
        file.Close();
        return true;
    } catch (const std::exception &error) {
        if (TheMessageLogger)
            TheMessageLogger->AddMessage(QStringLiteral("APERAK.TXT kon niet worden geschreven: ") +
                                         QString::fromLocal8Bit(error.what()));
        return false;
    }
}

// Field 9 is the address, field 10 at "J" asks for the error mail and field 11 at "J" for the good
// one, so an employee can be on both lists. The lists are cleared first and stay empty when the
// table is missing or closed.
bool CollectConfirmationRecipients(TDbfTb *employees, QStringList &withErrors, QStringList &withoutErrors)
{
    withErrors.clear();
    withoutErrors.clear();
    if (!employees || !employees->Active())
        return false;
    TIndexScope scope(*employees, 0);
    for (employees->First(); !employees->Eof(); employees->Next()) {
        const QString address = employees->GetFieldText(9).trimmed();
        if (address.isEmpty())
            continue;
        if (employees->GetFieldText(10).trimmed() == QLatin1String("J"))
            withErrors << address;
        if (employees->GetFieldText(11).trimmed() == QLatin1String("J"))
            withoutErrors << address;
    }
    return true;
}

// Gathers the waiting records into one good and one error text, mails each to its own list and
// then marks the records. The result is true on every path, so it does not tell whether a mail
// went out.
bool SendAperakConfirmationMails()
{
    try {
        TDbList tables;
        if (!OpenTables(tables, {"BEDRF", "MEDE", "APERAKR", "KEUZE"}))
            return true;
        TDbfTb *aperak = Get(tables, "APERAKR");
        TDbfTb *choices = Get(tables, "KEUZE");
        if (!aperak)
            return true;
        QStringList withErrors;
        QStringList withoutErrors;
        CollectConfirmationRecipients(Get(tables, "MEDE"), withErrors, withoutErrors);

        // The texts of the two mails, and how many records each tells.
        QString positive;
        QString errors;
        int positiveCount = 0;
        int errorCount = 0;
        // Without the first test an unsuccessful search could leave the table on a record that is
        // merely not "J", and the walk would start there.
        for (bool more = FirstNotMailed(*aperak); more && NotMailed(*aperak); aperak->Next()) {
            if (IsBlank(aperak->GetFieldText(1)))
                continue;
            const QString head = KindText(choices, aperak->GetFieldText(5).trimmed()) + QStringLiteral(": ") +
                                 TrimRightSpaces(aperak->GetFieldText(2)) + aperak->GetFieldPadded(3);
            if (IsPositiveAperakCode(aperak->GetFieldText(8))) {
                positive += head + QStringLiteral("- Goed verzonden\r\n");
                ++positiveCount;
            } else {
                errors += head + QLatin1Char('-') + TrimRightSpaces(aperak->GetFieldText(9)) +
                          TrimRightSpaces(aperak->GetFieldText(10)) + QLatin1Char(' ') +
                          TrimRightSpaces(aperak->GetFieldText(11)) + QStringLiteral("\r\n");
                ++errorCount;
            }
        }

        // These stay 0 when there are no recipients or no sender address, and the count of
        // unmailed records below relies on that.
        int positiveSent = 0;
        int errorsSent = 0;
        if (!withErrors.isEmpty() || !withoutErrors.isEmpty()) {
            const QString sender = GetCompanyEmail(Get(tables, "BEDRF"), CurrentCompanyNumber).trimmed();
            // A missing sender stops only the sending; the records are still marked and counted
            // below.
            if (sender.isEmpty()) {
                if (TheMessageLogger)
                    TheMessageLogger->AddMessage(QStringLiteral("Het bedrijfs E-mail adres is niet opgegeven. "
                                                                "Verzenden van EDI bevestigingen afgebroken"),
                                                 {}, true, 10);
            } else {
                // Sends a separate mail to each address and returns how many succeeded; one
                // failure does not stop the others.
                auto send = [&](const QStringList &addresses, const QString &subject, const QString &body) {
                    int sent = 0;
                    for (const QString &address : addresses) {
                        if (SendMapiMail(sender, address, QString(), subject, body, {}, 32))
                            ++sent;
                    }
                    return sent;
                };
                if (!positive.isEmpty())
                    positiveSent = send(withoutErrors, QStringLiteral("EAB Bevestiging GOED verzonden berichten"), positive);
                if (!errors.isEmpty())
                    errorsSent = send(withErrors, QStringLiteral("EAB Bevestiging FOUT verzonden berichten"), errors);
            }
        }

        // Marked in every case: the export selects by the same flag and would
        // otherwise write these lines again. Those that went out in no mail
        // are named in the processing log.
        while (FirstNotMailed(*aperak))
            aperak->SetFieldAndPost(13, QStringLiteral("J"));
        // A group counts as unmailed only if none of its mails went out. With 5 good records
        // mailed to one of three addresses and 2 errors without a recipient, the result is 0 + 2 =
        // 2.
        const int unmailed = (positiveSent == 0 ? positiveCount : 0) + (errorsSent == 0 ? errorCount : 0);
        if (unmailed > 0) {
            AppendProcessingLog(QStringLiteral("%1 bevestiging(en) als gemaild gemarkeerd zonder dat er een "
                                               "bevestigingsmail is verzonden.")
                                    .arg(unmailed));
        }
    } catch (const std::exception &error) {
        // An exception before the marking loop leaves the flags at "N", so the next run takes the
        // same records again.
        if (TheMessageLogger)
            TheMessageLogger->AddMessage(QStringLiteral("Verzenden van EDI bevestigingen afgebroken: ") +
                                         QString::fromLocal8Bit(error.what()));
    }
    return true;
}

// Prefers the record whose line fits the sequence and falls back on the first one of the
// reference. When it returns false, found is unchanged.
bool FindAperakRecord(const QString &reference, const QString &sequence, TAperak &found)
{
    TDbList tables;
    if (!OpenTables(tables, {"APERAKR"}))
        return false;
    TDbfTb *aperak = Get(tables, "APERAKR");
    if (!aperak)
        return false;
    const QString wanted = reference.trimmed();
    bool ok = false;
    const int number = sequence.trimmed().toInt(&ok);
    // A sequence that is not a number becomes 0, which matches no line, so the first record of the
    // reference is returned.
    const int want = ok ? number : 0;
    static const QString letters = QStringLiteral("ABCDE");
    aperak->SetIndexNr(2);
    // The blank kind sorts before values such as "001", so the search aims at the front of the
    // reference's records. Its result is not used; the comparison in the loop decides.
    aperak->FindKeyFields(std::array<QString, 2>{wanted, QStringLiteral(" ")}, TKeyFields{2, 2, 5});
    bool haveFirst = false;
    for (; !aperak->Eof(); aperak->Next()) {
        if (TrimRightSpaces(aperak->GetFieldText(2)) != wanted)
            break;
        const QString line = aperak->GetFieldText(4).trimmed().toUpper();
        // Lines may be stored as letter or digit: sequence "2" matches both "B" and "2". Only 1 to
        // 5 are allowed, which also keeps the index within the five letters.
        const bool match = want >= 1 && want <= 5 &&
                           (line == QString(letters.at(want - 1)) || line == QString::number(want));
        // The first record is kept as the fallback and is overwritten only by a match, which ends
        // the search.
        if (!haveFirst || match) {
            found = {aperak->GetFieldText(1), aperak->GetFieldText(2), aperak->GetFieldText(3),
                     aperak->GetFieldText(5), aperak->GetFieldText(6)};
            haveFirst = true;
        }
        if (match)
            return true;
    }
    return haveFirst;
}
