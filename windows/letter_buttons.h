#pragma once

// What a row of letter buttons chooses, apart from the buttons themselves:
// the record windows show a field whose picture starts with "R" as a row of
// radio buttons (TCheckButtons, windows/ui/edit_controls.h) and the user picks
// one with the mouse, the arrow keys or a letter.
//
// The definition is a list of items in pairs (caption, letters). Button i
// shows caption 2i; its letters (item 2i + 1, taken in upper case) select it
// from the keyboard, the first is the value the field stores and the last is
// named in the hint. A button without letters stores a space. The default
// and the current button start at default number - 1.

#include <QChar>
#include <QString>
#include <QStringList>

#include <vector>

class TLetterButtonModel {
public:
    struct Button {
        QString caption;
        QChar value = QLatin1Char(' ');
        QChar hintLetter; // null when the button has no letters
    };

    TLetterButtonModel() = default;
    TLetterButtonModel(int fieldNumber, const QStringList &items, int defaultNumber);

    // Rebuilds the buttons from items: the default button is checked, the
    // current one stays as it was.
    void Build(const QStringList &items);

    // An index within the buttons becomes current and checked and gives its
    // value: true. Otherwise false with the current button's value; with
    // only one button a negative index removes its check.
    bool SelectIndex(int index, QChar &value);
    // "RIGHT" the next button, "LEFT" the previous one (false at either end,
    // nothing changed); an empty text the default button with the empty
    // value (a null character); a text whose first character is one of the
    // letters that letter's button; a blank text the default button with a
    // space. Anything else: false, nothing changed.
    bool SelectByText(const QString &text, QChar &value);
    // The current button's value; a space when there is none.
    QChar CurrentValue() const;

    // "Typ een  'J'  of een  'N'"; empty without hint letters.
    QString Hint() const;

    int ButtonCount() const { return int(m_buttons.size()); }
    const Button &ButtonAt(int index) const { return m_buttons.at(std::size_t(index)); }
    const QString &Letters() const { return m_letters; }
    // The button a letter of the letters text selects; -1 for none.
    int ButtonOfLetter(QChar letter) const;
    int FieldNumber() const { return m_fieldNumber; }
    int DefaultIndex() const { return m_defaultIndex; }
    int CurrentIndex() const { return m_currentIndex; }
    void SetCurrentIndex(int index) { m_currentIndex = index; }
    // The button whose radio button is checked; -1 for none.
    int CheckedIndex() const { return m_checkedIndex; }

private:
    bool ValidIndex(int index) const { return index >= 0 && index < ButtonCount(); }

    std::vector<Button> m_buttons;
    QString m_letters;
    std::vector<int> m_letterMap; // position in m_letters -> button index
    int m_fieldNumber = 0;
    int m_defaultIndex = -1;
    int m_currentIndex = -1;
    int m_checkedIndex = -1;
};
