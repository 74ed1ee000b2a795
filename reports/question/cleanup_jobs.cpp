/*
 * Deletes old acknowledgements and day statements, cleans up the sales archives and merges
 * duplicate relations, all from answers typed in the question window. Each job reads its answers
 * as text, puts them in a question that has "Nee" preselected, and starts work only after "Ja".
 * The acknowledgements are removed by a loop here; the other jobs call routines elsewhere and turn
 * their results into messages. Failures are shown rather than passed on to the window, and work
 * done before a failure is not undone.
 */
#include "reports/question/cleanup_jobs.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "masters/relation_cleanup.h"
#include "offers/day_statement_exports.h"
#include "reports/analysis/sales_archive.h"
#include "reports/question/question_host.h"

#include <exception>

using namespace Qt::StringLiterals;

namespace {

// The answer as the window shows it, trailing blanks removed.
QString Answer(const TQuestionHost &host, int field) { return TrimRightSpaces(host.FieldText(field)); }

// "Nee" is the first choice and "Ja" the second. Only the second counts as consent, so any other
// result of the window is taken as a refusal.
bool AskNeeJa(const QString &question, bool preselectYes, const QString &caption = QString())
{
    return ShowChoiceWindow(
               nullptr, 1, caption, question, u"Nee"_s, u"Ja"_s, preselectYes ? kChoiceSecond : kChoiceFirst)
        == kChoiceSecond;
}

// The logger is a global pointer that may be null; the text is then dropped.
void LogLine(const QString &text)
{
    if (TheMessageLogger) {
        TheMessageLogger->AddMessage(text);
    }
}

} // namespace

bool DeleteOldAcknowledgements(TQuestionHost &host)
{
    const QString date = Answer(host, 36).trimmed();
    if (!AskNeeJa(u"Beginnen met Verwijderen Oude Bevestigingen/Foutmeldingen tot en met "_s + date + u"?"_s, false)) {
        return false;
    }
    // A text that is no date would stand for a limit beyond every record.
    const TDateTime day = TextToDate(date);
    // The answer is true although nothing was deleted, as it is for tables that do not open: false
    // is kept for a declined question.
    if (IsNoDate(day)) {
        ShowGlyphMessage(3, u"Geen geldige datum opgegeven: "_s + date, QStringList(), 0);
        return true;
    }
    // The stamps are compared as text, and the added "9999" lies above every time of the day. For
    // 31-12-2026 the limit is "202612319999": a stamp of "202612312359" is deleted, one starting
    // with "20270101" stays.
    const QString limit = DateToYmd(day) + u"9999"_s;
    TDbList tables;
    if (!OpenDbfTbls(nullptr, { TTableSpec(TableIdAPERAKR) }, false, tables)) {
        return true; // the table layer has said why; nothing changed
    }
    TDbfTb &received = *tables.GetTable(TableIdAPERAKR);
    const TKeyFields key { 1, 1 };
    try {
        // The progress display lives inside the try block, so it is gone before the failure
        // message below appears.
        TProgressScope progress(u"Verwijderen oude bevestigingen/foutmeldingen"_s);
        received.SetIndexNr(1);
        // The loop relies on index 1 giving the oldest stamp first: it may stop at the first one
        // past the limit because all later ones are past it too.
        received.GoToFirstUsed(key);
        qint64 removed = 0;
        while (!received.Eof()) {
            const QString stamp = received.GetFieldPadded(1);
            if (IsBlank(stamp) || stamp >= limit) {
                break;
            }
            // Blanking also empties the key on which the walk stands. The next record is therefore
            // found by going to the first used one again, not by stepping on from here.
            received.BlankRecord(received.FieldCount());
            progress.Step(++removed, 0);
            received.GoToFirstUsed(key);
        }
    } catch (const std::exception &failure) {
        ShowGlyphMessage(3, u"Verwijderen oude bevestigingen afgebroken"_s,
            QStringList { QString::fromUtf8(failure.what()), u"Wat al verwijderd was, blijft verwijderd."_s }, 0);
    }
    return true;
}

bool DeleteDayStatements(TQuestionHost &host)
{
    const QString date = Answer(host, 56);
    if (AskNeeJa(u"Weet u zeker dat u Dagafschriften TOT EN MET: "_s + date + u" wilt verwijderen?"_s, false,
            u"Verwijderen?"_s)) {
        TProgressScope progress(u"Verwijderen Dagafschriften tot en met "_s + date);
        // A failure is in the message log with its reason; what was removed
        // before it stays removed.
        if (DeleteDayStatementsUpToDate(date) < 0) {
            // Only a negative result is a failure. Zero or more passes without a message.
            ShowGlyphMessage(3, u"Verwijderen dagafschriften is mislukt, zie het berichtenlog."_s, QStringList(), 0);
        }
    }
    return true;
}

void CleanUpArchives(TQuestionHost &host)
{
    using TCleanUp = bool (*)(QObject *, QObject *, TDbfTb *, bool *, const QString &);
    // The order of the rows is the order of the questions, and the first clean-up that succeeds
    // ends the series. After "Nee" to the first and a successful second, the delivery notes are
    // not asked about.
    const struct {
        const char *what;
        int field;
        TCleanUp run;
    } steps[] = {
        { "archief", 31, &CleanUpSalesArchive },
        { "Factuurhistorie", 97, &CleanUpInvoiceHistory },
        { "Bonnenhistorie", 98, &CleanUpDeliveryNoteHistory },
    };
    for (const auto &step : steps) {
        const QString date = Answer(host, step.field);
        if (!AskNeeJa(
                u"Beginnen met het opschonen van het "_s + QString::fromUtf8(step.what) + u" t/m: "_s + date + u" ?"_s,
                false)) {
            continue;
        }
        bool abort = false;
        // Stays false when the clean-up throws, so after the failure message the next question
        // still follows.
        bool cleaned = false;
        try {
            cleaned = step.run(nullptr, nullptr, nullptr, &abort, date);
        } catch (const std::exception &failure) {
            ShowGlyphMessage(3, u"Opschonen afgebroken"_s,
                QStringList { QString::fromUtf8(failure.what()), u"Wat al verwijderd was, blijft verwijderd."_s }, 0);
        }
        if (cleaned) {
            host.CloseWindow();
            return;
        }
        // A clean-up that could not run lets the next question be asked.
    }
}

bool StartReplaceDuplicateRelations(TQuestionHost &host)
{
    const QString merged = Answer(host, 34).trimmed();
    const QString survivor = Answer(host, 35).trimmed();
    if (merged.isEmpty() || survivor.isEmpty()) {
        ShowGlyphMessage(2, u"Geef de relatie op die vervalt en de relatie die blijft."_s, QStringList(), 0);
        return true;
    }
    if (!AskNeeJa(u"Relatie "_s + merged + u" samenvoegen met relatie "_s + survivor + u"?"_s, false,
            u"Dubbele Relaties Samenvoegen"_s)) {
        return true;
    }
    // The merge hands over its report lines while it works. They are collected here and go to the
    // log once it has returned.
    QStringList reports;
    TRelationCleanupHooks hooks;
    hooks.report = [&](const QString &text) { reports.append(text); };
    TRelationMergeOutcome outcome = TRelationMergeOutcome::NotOpened;
    try {
        TProgressScope progress(u"Vervangen Dubbele Relaties"_s);
        // This hook refers to the progress display, which ends with the try block. It may only be
        // called during the merge itself.
        hooks.phase = [&](const QString &text) { progress.Step(0, 0, text); };
        outcome = MergeRelationInto(nullptr, merged, survivor, hooks);
    } catch (const std::exception &failure) {
        // A record held elsewhere past the retries: the references changed
        // so far point to the survivor already, the merged relation stays.
        const QString reason = QString::fromUtf8(failure.what());
        LogLine(u"Vervangen dubbele relaties afgebroken: "_s + reason);
        ShowGlyphMessage(3, u"Vervangen dubbele relaties afgebroken"_s,
            QStringList { reason, u"Relatie "_s + merged + u" is niet verwijderd; start opnieuw om af te maken."_s },
            0);
        return true;
    }
    for (const QString &line : std::as_const(reports)) {
        LogLine(line);
    }
    // Only Merged means that the relations were joined. The other outcomes tell the user why not.
    switch (outcome) {
    case TRelationMergeOutcome::Merged:
        ShowGlyphMessage(1, u"Relatie "_s + merged + u" is samengevoegd met relatie "_s + survivor, QStringList(), 0);
        break;
    case TRelationMergeOutcome::HasDependents:
        ShowGlyphMessage(2,
            u"Relatie "_s + merged
                + u" is niet samengevoegd: er zijn notities, mailcodes, contactpersonen, prijzen "
                  "of afleverlocaties van deze relatie aanwezig."_s,
            QStringList { u"Er is niets gewijzigd."_s }, 0);
        break;
    case TRelationMergeOutcome::Missing:
        ShowGlyphMessage(2, u"Relatie "_s + merged + u" of relatie "_s + survivor + u" bestaat niet."_s,
            QStringList { u"Er is niets gewijzigd."_s }, 0);
        break;
    case TRelationMergeOutcome::Same:
        ShowGlyphMessage(2, u"Een relatie kan niet met zichzelf worden samengevoegd."_s, QStringList(), 0);
        break;
    case TRelationMergeOutcome::NotOpened:
        ShowGlyphMessage(3, u"Vervangen dubbele relaties niet gestart"_s,
            QStringList { u"Niet alle tabellen konden geopend worden, er is niets gewijzigd."_s }, 0);
        break;
    }
    return true;
}
