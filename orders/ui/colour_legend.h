#pragma once

// The legend line of coloured squares below a list: per entry a square of
// 14 pixels in the entry's colour with its text 4 pixels to its right, the
// next square 10 pixels after a text (or `lastGap` before the last entry),
// and after them an optional extra label that the list shows and hides
// itself. The line sits below the grid of a browse, which grows by its
// height (AddLegendBelowGrid).
//
// Window thread only; the widget belongs to its parent.

#include "core/colour.h"

#include <QString>
#include <QWidget>

#include <vector>

class QLabel;
class TAlgTbl;

struct TLegendEntry {
    TColor colour = 0; // 0x00BBGGRR
    QString text;
};

class TColourLegend : public QWidget {
    Q_OBJECT
public:
    TColourLegend(QWidget *parent, const std::vector<TLegendEntry> &entries, int lastGap = 10,
                  bool extraLabel = false);

    int EntryCount() const { return int(m_texts.size()); }
    QString EntryText(int i) const;
    TColor EntryColour(int i) const { return m_entries.at(std::size_t(i)).colour; }
    QWidget *Square(int i) const { return m_squares.at(std::size_t(i)); }
    QLabel *Text(int i) const { return m_texts.at(std::size_t(i)); }
    // The extra label after the entries; none when not asked for. Hidden
    // until the list shows it.
    QLabel *ExtraLabel() const { return m_extra; }
    void ShowExtra(const QString &text, TColor colour);
    void HideExtra();

    static constexpr int kSquare = 14;
    static constexpr int kTextGap = 4;
    static constexpr int kEntryGap = 10;

private:
    std::vector<TLegendEntry> m_entries;
    std::vector<QWidget *> m_squares;
    std::vector<QLabel *> m_texts;
    QLabel *m_extra = nullptr;
};

// A legend line under the footer row of the browse's grid; the browse's
// window grows by its height (within the work area). None before the
// browse's window is shown.
TColourLegend *AddLegendBelowGrid(TAlgTbl &browse, const std::vector<TLegendEntry> &entries, int lastGap = 10,
                                  bool extraLabel = false);
