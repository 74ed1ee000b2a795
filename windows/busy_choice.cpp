/*
 * Turns key presses into a move of the highlight or a final choice, using one stored letter per
 * item. The constructor fixes the letters, so their number serves as the item count and a letter's
 * position is its item's position.
 */
#include "windows/busy_choice.h"

TChoicePanelKeys::TChoicePanelKeys(const QStringList &items)
{
    for (const QString &item : items) {
        QChar letter = QLatin1Char(' ');
        for (const QChar c : item) {
            if (!c.isSpace()) {
                letter = c.toUpper();
                break;
            }
        }
        m_letters.append(letter);
    }
}

void TChoicePanelKeys::SelectItem(int n)
{
    m_highlighted = n >= 0 && n < Count() ? n : 0;
}

std::optional<int> TChoicePanelKeys::KeyPressed(TKey key, QChar character)
{
    switch (key) {
    case TKey::Enter:
        if (Count() == 0)
            return std::nullopt;
        return m_highlighted + 1;
    case TKey::Up:
        if (m_highlighted > 0)
            --m_highlighted;
        return std::nullopt;
    case TKey::Down:
        if (m_highlighted < Count() - 1)
            ++m_highlighted;
        return std::nullopt;
    case TKey::Character: {
        // A blank must not reach the search: items without visible text are stored as a blank, and
        // the first of them would be chosen.
        if (character.isSpace() || character.isNull())
            return std::nullopt;
        const qsizetype p = m_letters.indexOf(character.toUpper());
        if (p < 0)
            return std::nullopt;
        m_highlighted = int(p);
        return int(p) + 1;
    }
    }
    return std::nullopt;
}
