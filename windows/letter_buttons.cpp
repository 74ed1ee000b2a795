/*
 * Keeps the state of a row of letter buttons and turns an index or a typed text into a selection.
 * Build joins the letters of the buttons into one string with a parallel map back to the button,
 * which ButtonOfLetter searches. SelectByText reduces arrows, letters and blanks to an index and
 * leaves the change to SelectIndex, which moves the current and the checked button together.
 */
#include "windows/letter_buttons.h"

TLetterButtonModel::TLetterButtonModel(int fieldNumber, const QStringList &items, int defaultNumber)
    : m_fieldNumber(fieldNumber), m_defaultIndex(defaultNumber - 1), m_currentIndex(defaultNumber - 1)
{
    Build(items);
}

void TLetterButtonModel::Build(const QStringList &items)
{
    m_buttons.clear();
    m_letters.clear();
    m_letterMap.clear();
    // A definition without items has no buttons (not one without a caption).
    const int count = items.isEmpty() ? 0 : 1 + (int(items.size()) - 1) / 2;
    // Five items give 1 + 4 / 2 = 3 buttons, the last with a caption and no letters, so the
    // caption index 2 * i stays in range.
    for (int i = 0; i < count; ++i) {
        Button button;
        button.caption = items.at(2 * i);
        if (2 * i + 1 < items.size() && !items.at(2 * i + 1).isEmpty()) {
            const QString letters = items.at(2 * i + 1).toUpper();
            // The letters are counted after the conversion to upper case, which can lengthen a
            // text, so m_letterMap keeps one entry for each character of m_letters.
            m_letters += letters;
            for (qsizetype k = 0; k < letters.size(); ++k)
                m_letterMap.push_back(i);
            button.value = letters.front();
            button.hintLetter = letters.back();
        }
        m_buttons.push_back(button);
    }
    m_checkedIndex = ValidIndex(m_defaultIndex) ? m_defaultIndex : -1;
}

bool TLetterButtonModel::SelectIndex(int index, QChar &value)
{
    if (ValidIndex(index)) {
        m_currentIndex = index;
        m_checkedIndex = index;
        value = m_buttons[std::size_t(index)].value;
        return true;
    }
    value = CurrentValue();
    // Only the check goes; the current index stays, so CurrentValue still answers for that button.
    if (ButtonCount() == 1 && index < 0)
        m_checkedIndex = -1;
    return false;
}

bool TLetterButtonModel::SelectByText(const QString &text, QChar &value)
{
    const QString upper = text.toUpper();
    if (upper == QLatin1String("RIGHT")) {
        if (m_currentIndex + 1 >= ButtonCount()) {
            value = CurrentValue();
            return false;
        }
        return SelectIndex(m_currentIndex + 1, value);
    }
    if (upper == QLatin1String("LEFT")) {
        if (m_currentIndex <= 0) {
            value = CurrentValue();
            return false;
        }
        return SelectIndex(m_currentIndex - 1, value);
    }
    if (upper.isEmpty()) {
        const bool selected = SelectIndex(m_defaultIndex, value);
        value = QChar();
        return selected;
    }
    // Letters come before the blank test, so a space listed among a button's letters selects that
    // button.
    const int button = ButtonOfLetter(upper.front());
    if (button >= 0)
        return SelectIndex(button, value);
    if (upper.trimmed().isEmpty()) {
        const bool selected = SelectIndex(m_defaultIndex, value);
        value = QLatin1Char(' ');
        return selected;
    }
    return false;
}

QChar TLetterButtonModel::CurrentValue() const
{
    return ValidIndex(m_currentIndex) ? m_buttons[std::size_t(m_currentIndex)].value : QLatin1Char(' ');
}

QString TLetterButtonModel::Hint() const
{
    QString hint;
    for (const Button &button : m_buttons) {
        if (button.hintLetter.isNull())
            continue;
        hint += hint.isEmpty() ? QStringLiteral("Typ een  '") : QStringLiteral("'  of een  '");
        hint += button.hintLetter;
    }
    if (!hint.isEmpty())
        hint += QLatin1Char('\'');
    return hint;
}

int TLetterButtonModel::ButtonOfLetter(QChar letter) const
{
    const qsizetype position = m_letters.indexOf(letter);
    return position < 0 ? -1 : m_letterMap[std::size_t(position)];
}
