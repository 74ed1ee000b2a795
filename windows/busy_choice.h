#pragma once

// The keyboard of the pop-up choice panel (TSmnPan) with which print jobs
// let the user pick a variant: a highlighted line that Up and Down move,
// Enter choosing it, and an accelerator letter per item (the upper-cased
// first non-blank character) that chooses the first item it begins.
//
// Lines are counted from 0 for the highlight and from 1 for the choice, as
// the choice handler receives them. Plain data; window thread only.

#include <QChar>
#include <QString>
#include <QStringList>

#include <optional>

class TChoicePanelKeys {
public:
    explicit TChoicePanelKeys(const QStringList &items);

    int Count() const { return int(m_letters.size()); }
    // The accelerator letters in item order (a blank for an empty item).
    const QString &Letters() const { return m_letters; }

    int Highlighted() const { return m_highlighted; }
    // Highlights line n; a line outside the items highlights line 0.
    void SelectItem(int n);

    enum class TKey { Enter, Up, Down, Character };
    // The line chosen (counted from 1) when the key chooses one; Up and Down
    // only move the highlight, not above the first or past the last line; an
    // unknown letter changes nothing.
    std::optional<int> KeyPressed(TKey key, QChar character = QChar());

private:
    QString m_letters;
    int m_highlighted = 0;
};
