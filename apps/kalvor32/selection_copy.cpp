/*
 * Copies the lines of one selection code from a second SELDEF table into the tool's own one.
 * CopySelectionDefinition opens both tables, makes index 1 current in each and runs CopyKind once
 * per kind letter. CopyKind steps through the source with Next but seeks the target anew for each
 * line, so both cursors keep moving and no helper may assume that the other left them in place.
 * One TCopyJournal hears of the target changes as they happen, and its Undo plays them back when a
 * step throws.
 */
#include "apps/kalvor32/selection_copy.h"

#include "apps/kalvor32/selection_definition.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"

#include <QFileInfo>

#include <array>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kEditTimeoutMs = 3000;
// The message window's teal (blue-green-red order of the colour values).
constexpr TColor kMessageTeal = 0x808000;

// What the copy changed in the target, so a failure can put it back.
class TCopyJournal {
public:
    // Holds a reference only, so the target must stay open as long as the journal lives.
    explicit TCopyJournal(TDbfTb &target)
        : m_target(target)
    {
    }

    // Before a record is rewritten or removed: its contents as they are.
    void Before()
    {
        // Reads the current record, so it has to run before EditWithRetry or BlankRecord touches
        // it and before the cursor moves on.
        TEntry entry;
        entry.recno = m_target.RecNo();
        for (int n = 1; n <= m_target.FieldCount(); ++n)
            entry.fields.append(m_target.GetFieldText(n));
        m_entries.push_back(std::move(entry));
    }
    // After a record was appended: it goes again on a failure.
    void Appended()
    {
        // Called after Post, and relies on the cursor still standing on the new record. Only its
        // number is kept, as there are no former contents to put back.
        TEntry entry;
        entry.recno = m_target.RecNo();
        entry.appended = true;
        m_entries.push_back(std::move(entry));
    }

    // Newest first, so a record touched twice ends as it was at the start.
    // A record that cannot be put back does not stop the others.
    void Undo()
    {
        // The failure may have struck in the middle of an edit or an append. That pending record
        // is dropped first, and an exception from doing so must not keep the loop below from
        // running.
        try {
            if (m_target.State() != plonix::dbase::CursorState::Browse)
                m_target.Cancel();
        } catch (const std::exception &) {
        }
        for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
            try {
                // Goes by record number and not by key, because a removed line no longer has the
                // key it was found by.
                if (!m_target.Engine().GoTo(it->recno))
                    continue;
                if (it->appended) {
                    m_target.BlankRecord();
                    continue;
                }
                m_target.EditWithRetry(kEditTimeoutMs);
                for (int n = 1; n <= m_target.FieldCount(); ++n)
                    m_target.SetFieldText(n, it->fields.value(n - 1));
                m_target.Post();
            } catch (const std::exception &) {
                // Cancel can throw as well. Without this inner try the exception would leave the
                // loop and the older entries would not be restored.
                try {
                    m_target.Cancel();
                } catch (const std::exception &) {
                }
            }
        }
    }

private:
    // Field n of the record is in fields at n - 1. The list stays empty for an appended record.
    struct TEntry {
        std::uint32_t recno = 0;
        bool appended = false;
        QStringList fields;
    };
    TDbfTb &m_target;
    std::vector<TEntry> m_entries;
};

QString KindText(const TDbfTb &table, char kind)
{
    return PadRight(QString(QLatin1Char(kind)), std::uint16_t(table.FieldSize(kSelKind)), QLatin1Char(' '));
}

// A blank line key makes the nearest search start at the front of the lines of a kind and code.
QString BlankLineKey(const TDbfTb &table) { return QString(table.FieldSize(kSelLineKey), QLatin1Char(' ')); }

// Nearest search on index 1 over kind, code and line key.
void SeekLine(TDbfTb &table, char kind, const QString &code, const QString &lineKey)
{
    // The answer of the search is ignored on purpose: it may stop on a later line or on another
    // kind or code, so callers check the place with OnLine.
    const std::array<QString, 3> key { KindText(table, kind), code, lineKey };
    table.FindKeyValues(key);
}

bool OnLine(const TDbfTb &table, char kind, const QString &code)
{
    // The code must come in padded to the field size, as SelectionCode returns it, because it is
    // compared with padded field text.
    return !table.Eof() && table.GetFieldPadded(kSelKind) == KindText(table, kind)
        && table.GetFieldPadded(kSelCode) == code;
}

// One kind: the source's lines copied over the target's, the target's
// surplus lines removed.
void CopyKind(TDbfTb &source, TDbfTb &target, char kind, const QString &sourceCode, const QString &targetCode,
    int lastField, int kindWidth, TCopyJournal &journal)
{
    QString lastKey;
    bool copied = false;
    for (SeekLine(source, kind, sourceCode, BlankLineKey(source)); OnLine(source, kind, sourceCode); source.Next()) {
        const QString lineKey = source.GetFieldPadded(kSelLineKey);
        SeekLine(target, kind, targetCode, lineKey);
        // The nearest search may have stopped on a higher line key, so the key itself is compared
        // before the line counts as present.
        if (OnLine(target, kind, targetCode) && target.GetFieldPadded(kSelLineKey) == lineKey) {
            journal.Before();
            target.EditWithRetry(kEditTimeoutMs);
        } else {
            target.Append();
            target.SetFieldText(kSelKind, QString(QLatin1Char(kind)));
            target.SetFieldText(kSelCode, targetCode);
            target.SetFieldText(kSelLineKey, lineKey);
        }
        // Has to be read before Post, which ends the insert state.
        const bool appended = target.State() == plonix::dbase::CursorState::Insert;
        for (int n = kSelName; n <= lastField; ++n)
            target.SetFieldText(n, source.GetFieldText(n));
        // Keeps the letter at the front and replaces the code behind it. With a kind width of 1,
        // "V   12" copied to code "   34" becomes "V   34". It follows the field loop so that the
        // source's code cannot end up here.
        target.SetFieldText(kSelCombinedKey, source.GetFieldPadded(kSelCombinedKey).left(kindWidth) + targetCode);
        target.Post();
        // An append is noted only once Post has succeeded; one that fails earlier is dropped by
        // the Cancel in Undo.
        if (appended)
            journal.Appended();
        lastKey = lineKey;
        copied = true;
    }
    // After a last key "0005" the removal starts at "0006"; with nothing copied it starts at the
    // blank key and takes every line of the kind.
    const QString from = copied ? SelectionKeySuccessor(lastKey) : BlankLineKey(target);
    // Seeks again after each removal instead of calling Next, since the blanked record has lost
    // its place in the index.
    for (SeekLine(target, kind, targetCode, from);
         OnLine(target, kind, targetCode) && target.GetFieldPadded(kSelLineKey) >= from;
         SeekLine(target, kind, targetCode, from)) {
        journal.Before();
        target.BlankRecord();
    }
}

} // namespace

// Works like a carry from right to left: "0009" gives "000A", and "00Zz" gives "00a0", because "z"
// cannot be raised and the "Z" before it moves on to "a".
QString SelectionKeySuccessor(const QString &key)
{
    QString next = key;
    for (qsizetype i = next.size() - 1; i >= 0; --i) {
        const QChar c = next.at(i);
        if (c > QLatin1Char('y'))
            continue;
        QChar raised;
        if (c < QLatin1Char('0'))
            raised = QLatin1Char('0');
        else if (c < QLatin1Char('9'))
            raised = QChar(c.unicode() + 1);
        else if (c < QLatin1Char('A'))
            raised = QLatin1Char('A');
        else if (c < QLatin1Char('Z'))
            raised = QChar(c.unicode() + 1);
        else if (c < QLatin1Char('a'))
            raised = QLatin1Char('a');
        else
            raised = QChar(c.unicode() + 1);
        next[i] = raised;
        for (qsizetype j = i + 1; j < next.size(); ++j)
            next[j] = QLatin1Char('0');
        return next;
    }
    return next;
}

bool CopySelectionDefinition(const QString &sourcePath, const QString &sourceCode, const QString &targetCode)
{
    const QFileInfo file(sourcePath.trimmed());
    // Only the file name is compared, without regard to case; the directory plays no part.
    if (file.fileName().toUpper() != TableNameOf(TableIdSELDEF).toUpper() + u".DBF"_s)
        return true;
    TDbList tables;
    if (!OpenDbfTbls(nullptr, { TTableSpec(TableIdSELDEF) }, false, tables)
        || tables.GetTable(TableIdSELDEF) == nullptr)
        return true;
    TDbfTb &target = *tables.GetTable(TableIdSELDEF);
    bool opened = false;
    const std::unique_ptr<TDbfTb> sourceTable
        = OpenDictionaryTable(nullptr, file.absolutePath(), TableIdSELDEF, opened);
    if (!opened || sourceTable == nullptr)
        return true;
    TDbfTb &source = *sourceTable;
    // SeekLine passes kind, code and line key in the order of index 1, so it must be current in
    // both tables before the first search.
    source.SetIndexNr(1);
    target.SetIndexNr(1);

    // The code is padded for each table separately, by that table's own field size.
    const QString from = SelectionCode(source, sourceCode);
    const QString to = SelectionCode(target, targetCode);
    if (!FindSelectionHeader(source, from)) {
        ShowMessageWindow(u"Selectiedefinitie  "_s + from.trimmed() + u"  Niet Gevonden"_s, 0);
        return false;
    }
    // Any answer but the second button, "Ja", leaves the existing definition alone and still
    // returns true.
    if (FindSelectionHeader(target, to)
        && ShowChoiceWindow(nullptr, 2, QString(), u"Bestaande Selectiedefinitie  "_s + to + u"  Vervangen ?"_s,
               u"Nee"_s, u"Ja"_s, 0)
            != kChoiceSecond)
        return true;

    // The two files may differ in their number of fields; the smaller count keeps the field
    // numbers valid in both.
    const int lastField = std::min(source.FieldCount(), target.FieldCount());
    const int kindWidth = source.FieldSize(kSelKind);
    // One journal serves all five kinds, so a failure in "X" also takes back what was done for
    // "D".
    TCopyJournal journal(target);
    try {
        for (const char kind : { 'D', 'K', 'M', 'S', 'X' })
            CopyKind(source, target, kind, from, to, lastField, kindWidth, journal);
    } catch (const std::exception &) {
        journal.Undo();
        Interaction().ShowOkBox(TOkBoxKind::Information, u"Kopieëren Selectiedefinitie Niet gelukt"_s);
        return true;
    }
    ShowColouredMessageWindow(
        u"Selectiedefinitie  "_s + from.trimmed() + u"  is Gekopieerd naar  "_s + to.trimmed(), kMessageTeal, 0);
    return true;
}
