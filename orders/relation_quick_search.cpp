#include "orders/relation_quick_search.h"

#include "core/tables/dbf_table.h"
#include "masters/relation.h"

#include <cstdlib>

namespace quick_search {

const std::array<TSearchKey, 6> &SearchKeys()
{
    // Plantion: the text goes into RLADMVON, so its own index (RELATIE17)
    // is the one whose order follows what is typed.
    static const std::array<TSearchKey, 6> keys { {
        { "Naam", 31, 3, false },
        { "Zoekcode", 2, 2, false },
        { "Adm.nr. FloraHolland / Rhein Maas", 5, 20, true },
        { "Adm.nr. Plantion", 17, 48, true },
        { "EAN-nummer", 10, 22, true },
        { "Relatienummer", 1, 1, true },
    } };
    return keys;
}

QString TypeFilterText(int kind)
{
    if (kind == 1) {
        return QStringLiteral("RLTYPE='KP ' OR RLTYPE='ZKP'");
    }
    if (kind == 2) {
        return QStringLiteral("RLTYPE='ZAV'");
    }
    return QString();
}

bool PassesTypeFilter(int kind, const QString &relationType)
{
    const QString type = relationType.leftJustified(3, QLatin1Char(' ')).left(3);
    if (kind == 1) {
        return type == QLatin1String("KP ") || type == QLatin1String("ZKP");
    }
    if (kind == 2) {
        return type == QLatin1String("ZAV");
    }
    return true;
}

QString PrepareSearchText(int item, const QString &text, int fieldWidth)
{
    if (item < 0 || item >= int(SearchKeys().size())) {
        return QString();
    }
    const QString upper = text.toUpper();
    if (!SearchKeys()[std::size_t(item)].padLeft) {
        return upper;
    }
    const QString trimmed = upper.trimmed();
    return trimmed.size() >= fieldWidth ? trimmed.left(fieldWidth) : trimmed.rightJustified(fieldWidth, QLatin1Char(' '));
}

} // namespace quick_search

using quick_search::PassesTypeFilter;
using quick_search::PrepareSearchText;
using quick_search::SearchKeys;
using quick_search::TSearchKey;

TRelationQuickSearch::TRelationQuickSearch(TDbfTb &relations)
    : m_relations(relations)
{
}

bool TRelationQuickSearch::SelectSearchKey(int item)
{
    if (item < 0 || item >= int(SearchKeys().size()) || !SelectRelationIndex(m_relations, SearchKeys()[std::size_t(item)].indexTag)) {
        return false;
    }
    m_item = item;
    return true;
}

bool TRelationQuickSearch::Passes() const
{
    return m_relations.RecNo() != 0 && !m_relations.GetFieldPadded(1).trimmed().isEmpty()
        && PassesTypeFilter(m_kind, m_relations.GetFieldPadded(relation_fields::kType));
}

bool TRelationQuickSearch::HasCurrent() const
{
    return m_relations.Active() && !m_relations.IsEmpty() && Passes();
}

bool TRelationQuickSearch::StepNext()
{
    m_relations.Next();
    return !m_relations.Eof();
}

bool TRelationQuickSearch::StepPrior()
{
    m_relations.Prior();
    return !m_relations.Bof();
}

// The table stays on its last (first) record when a move runs past the end,
// so a failed Next or Prior is the end.
bool TRelationQuickSearch::SkipForward()
{
    while (!Passes()) {
        if (!StepNext()) {
            return false;
        }
    }
    return true;
}

bool TRelationQuickSearch::SkipBackward()
{
    while (!Passes()) {
        if (!StepPrior()) {
            return false;
        }
    }
    return true;
}

bool TRelationQuickSearch::First()
{
    if (!m_relations.Active() || m_relations.IsEmpty()) {
        return false;
    }
    m_relations.First();
    return SkipForward();
}

bool TRelationQuickSearch::Last()
{
    if (!m_relations.Active() || m_relations.IsEmpty()) {
        return false;
    }
    m_relations.Last();
    return SkipBackward();
}

bool TRelationQuickSearch::SeekNearest(const QString &value)
{
    const TSearchKey &key = SearchKeys()[std::size_t(m_item)];
    const QString values[1] = { value };
    m_relations.FindKeyFields(values, TKeyFields { 1, std::uint16_t(key.field) });
    return !m_relations.Eof() && SkipForward();
}

bool TRelationQuickSearch::Search(const QString &text)
{
    if (text.isEmpty() || !m_relations.Active() || m_relations.IsEmpty()) {
        return HasCurrent();
    }
    const TSearchKey &key = SearchKeys()[std::size_t(m_item)];
    const QString value = PrepareSearchText(m_item, text, m_relations.FieldSize(key.field));
    if (!key.padLeft) {
        // Names are stored as typed and their index orders them by their
        // characters, capitals before small letters: the upper-case text
        // alone would land on "JBX" for "jan" while "Jansen" is meant. The
        // usual spellings are tried first, and the first that lands on a
        // name beginning with the text wins.
        const QString upper = value;
        const QString lower = text.toLower();
        const QString capital = lower.left(1).toUpper() + lower.mid(1);
        for (const QString &candidate : { upper, text, capital, lower }) {
            if (SeekNearest(candidate) && CurrentKeyText().toUpper().startsWith(upper)) {
                return true;
            }
        }
    }
    if (SeekNearest(value)) {
        return true;
    }
    // Nothing at or after the text: the last relation.
    return Last();
}

bool TRelationQuickSearch::Move(int count)
{
    if (!HasCurrent() && !SkipForward() && !Last()) {
        return false;
    }
    for (int step = 0; step < std::abs(count); ++step) {
        bool moved = true;
        do {
            moved = count > 0 ? StepNext() : StepPrior();
        } while (moved && !Passes());
        if (!moved) {
            // Past the end: the nearest relation at that end is the one the
            // cursor stood on.
            return count > 0 ? Last() : First();
        }
    }
    return HasCurrent();
}

QString TRelationQuickSearch::CurrentNumber() const
{
    return HasCurrent() ? m_relations.GetFieldPadded(1) : QString();
}

QString TRelationQuickSearch::CurrentKeyText() const
{
    if (!HasCurrent()) {
        return QString();
    }
    const TSearchKey &key = SearchKeys()[std::size_t(m_item)];
    const QString value = m_relations.GetFieldPadded(key.field);
    if (key.padLeft) {
        return value.trimmed();
    }
    QString text = value;
    while (text.endsWith(QLatin1Char(' '))) {
        text.chop(1);
    }
    return text;
}
