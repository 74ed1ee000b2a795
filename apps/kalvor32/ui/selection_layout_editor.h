#pragma once

// TSelLayoMmo: the text window of a selection definition's layout (the
// memo field 23 of its header). Every marker reference is shown followed by
// "~" up to the print width of its marker, measured from the definition's
// "M" lines (line n defines marker n, gaps as "leeg=()"); storing turns
// only that padding back into blanks (layout_tildes.h), and saving writes
// the header's layout at once. Tab offers the defined markers
// ("Gedefiniëerde Velden"); the chosen one goes in at the caret as its
// reference, padded to the marker's width.
//
// The definition window opens it over its own layout text list, with its
// marker definitions and its record write as the store callback; the
// window refreshes it when it loads another definition.
//
// OpenSelectionLayoutEditor opens it on its own for a code: it reads the
// definition and the window writes the header's layout itself.
// "Selectie-Definitie <code> Niet Gevonden" when there is no header.
// Window thread only.

#include "apps/kalvor32/ui/layout_text_editors.h"

#include <QString>
#include <QStringList>

class QWidget;

class TSelLayoMmo : public TMarkerRglMmo {
    Q_OBJECT
public:
    TSelLayoMmo(TAlgChldVen *owner, QWidget *maker, const QString &selectionCode, const QStringList &definitionLines,
        const QStringList &layoutLines, const QString &caption);
    // Over the owner's layout text list; onSaved stores it. left and top in
    // the owner's client area (-1: the framework's place).
    TSelLayoMmo(TAlgChldVen *owner, QWidget *maker, QObject *listOwner, QStringList *layoutLines,
        const QStringList &definitionLines, TLinesSaved onSaved, const QString &caption, int left = -1, int top = -1);

    // The owner loaded another definition: measured and shown again from
    // the list, unchanged.
    void RefreshLayoutText(const QStringList &definitionLines, const QString &caption);

    const QStringList &DefinitionLines() const { return m_definitionLines; }
    const QStringList &LayoutLines() const;

private:
    void Measure();
    void WriteHeader();

    QString m_code;
    QStringList m_definitionLines;
    QStringList m_layoutLines;
};

void OpenSelectionLayoutEditor(QWidget *owner, const QString &selectionCode);
