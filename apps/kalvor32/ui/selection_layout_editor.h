#pragma once

// TSelLayoMmo: the text window of a selection definition's layout (the
// memo field 23 of its header). Every marker reference is shown followed by
// "~" up to the print width of its marker, measured from the definition's
// "M" lines (line n defines marker n, gaps as "leeg=()"); storing turns
// only that padding back into blanks (layout_tildes.h), and saving writes
// the header's layout at once.
//
// OpenSelectionLayoutEditor is what the selection windows call: it reads
// the definition of the code and opens the window as a child of owner.
// "Selectie-Definitie <code> Niet Gevonden" when there is no header.
// Window thread only.

#include "apps/kalvor32/layout_tildes.h"
#include "windows/ui/line_list_memo.h"

#include <QString>
#include <QStringList>

class QWidget;

class TSelLayoMmo : public TRglMmo {
    Q_OBJECT
public:
    TSelLayoMmo(TAlgChldVen *owner, QWidget *maker, const QString &selectionCode, const QStringList &definitionLines,
        const QStringList &layoutLines, const QString &caption);

    const QStringList &DefinitionLines() const { return m_definitionLines; }
    const QStringList &MarkerLines() const { return m_markerLines; }
    const TMarkerWidths &MarkerWidths() const { return m_widths; }
    const QStringList &LayoutLines() const { return m_layoutLines; }

protected:
    QStringList ShownLines(const QStringList &lines) override { return m_tildes.Show(lines, m_widths); }
    QStringList StoredLines(const QStringList &shown) override { return m_tildes.Store(shown); }

private:
    void Measure();
    void WriteHeader();

    QString m_code;
    QStringList m_definitionLines;
    QStringList m_layoutLines;
    QStringList m_markerLines;
    TMarkerWidths m_widths;
    TLayoutTildeText m_tildes;
};

void OpenSelectionLayoutEditor(QWidget *owner, const QString &selectionCode);
