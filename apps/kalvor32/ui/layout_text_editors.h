#pragma once

// TLayoRglMmo: the text window of a form or label layout's lines, opened by
// the layout record editors on the record's line list. Every marker
// reference is shown followed by "~" up to its marker's print width,
// measured from the (already resolved) definition lines; storing turns only
// that padding back into blanks (layout_tildes.h), so a "~" the layout
// prints survives opening and saving.
//
// Tab opens the list of the defined fields ("Gedefiniëerde Velden"); the
// chosen one is put in as its reference, padded to the marker's width.
//
// TVldnRglMmo: the text window of a layout's field definitions; its help
// menu shows "FORMVELD.HLP" from the program's folder when it is there.
//
// MeasureLayoutMarkers is the measuring both layout text windows share.
// Window thread only.

#include "apps/kalvor32/layout_tildes.h"
#include "windows/ui/line_list_memo.h"

#include <QPointer>

#include <functional>

class QMenu;

// The layout check of the definition lines (one line per marker: number,
// name, width or "????") and the print width per marker; a table a DBVELD
// line names that cannot be opened gives no markers.
TMarkerWidths MeasureLayoutMarkers(const QStringList &definitionLines, QStringList *markerLines = nullptr);

// TMarkerRglMmo: what both layout text windows share, the marker widths
// measured from the definition lines, the "~" padding, and the list of the
// defined fields that Tab opens. fieldListLeft: the list's left position in
// the owner's client area, as each window has it.
// The help of the field definitions, for the windows that edit them: the
// "Veld Definities" item in the help menu (put in once; show opens the help),
// and "FORMVELD.HLP" from helpFolder (empty: the program's folder) in a viewer
// window, nothing when it is not there.
void AddFieldDefinitionHelpItem(QMenu *help, QObject *context, std::function<void()> show);
TAlgChldVen *OpenFieldDefinitionHelp(QWidget *owner, QWidget *maker, const QString &helpFolder);

class TMarkerRglMmo : public TRglMmo {
    Q_OBJECT
public:
    TMarkerRglMmo(TAlgChldVen *owner, QWidget *maker, QObject *listOwner, QStringList *lines, TLinesSaved onSaved,
        const QString &caption, int columns, int lineCount, int left, int top, int fieldListLeft);

    const QStringList &MarkerLines() const { return m_markerLines; }
    const TMarkerWidths &MarkerWidths() const { return m_widths; }
    // The field list at the caret; its choice is put in by InsertDefinedField.
    // Nothing opens without markers.
    bool ChooseDefinedField();
    void InsertDefinedField(int marker);
    TAlgChldVen *FieldList() const { return m_fieldList.data(); }
    bool MemoKeyDown(QKeyEvent *event) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
        const QString &fieldText) override;

protected:
    QStringList ShownLines(const QStringList &lines) override { return m_tildes.Show(lines, m_widths); }
    QStringList StoredLines(const QStringList &shown) override { return m_tildes.Store(shown); }
    // A table a DBVELD line names that cannot be opened gives no markers:
    // the text is then edited without padding.
    void MeasureMarkers(const QStringList &definitionLines);
    void CloseFieldList();

private:
    QStringList m_markerLines;
    TMarkerWidths m_widths;
    TLayoutTildeText m_tildes;
    QPointer<TAlgChldVen> m_fieldList;
    int m_fieldListLeft;
};

class TLayoRglMmo : public TMarkerRglMmo {
    Q_OBJECT
public:
    TLayoRglMmo(TAlgChldVen *owner, QWidget *maker, const QStringList &definitionLines, TLinesSaved onSaved,
        QObject *listOwner, QStringList *lines, const QString &caption, int columns = 88, int lineCount = 20,
        int left = -1, int top = -1);

    // The owner loaded another record: measured and shown again.
    void RefreshLayoutText(const QStringList &definitionLines, const QString &caption);
};

class TVldnRglMmo : public TRglMmo {
    Q_OBJECT
public:
    // helpFolder: where "FORMVELD.HLP" is looked for (empty: the program's
    // folder).
    TVldnRglMmo(TAlgChldVen *owner, QWidget *maker, QObject *listOwner, QStringList *lines, TLinesSaved onSaved,
        const QString &caption, int columns = 80, int lineCount = 20, int left = -1, int top = -1,
        const QString &helpFolder = QString());

    void InitMenu() override;
    // The help file in a viewer window; nothing when it is not there.
    TAlgChldVen *ShowFieldHelp();

private:
    QString m_helpFolder;
};
