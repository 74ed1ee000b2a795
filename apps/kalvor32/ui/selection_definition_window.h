#pragma once

// TSelDefMut: the selection definition window over the headers ("D") of
// SELDEF, the hub from which a definition's lines, criteria, sort keys,
// layout text and label dimensions are edited and from which it is run.
//
// Edit kinds (1 to 3; 2 and 3 delete): the rows code, description, output
// type, label dimensions, printer, scanned table, definition lines,
// criteria, sort keys, characters and lines per inch and layout. Typing the
// code of a definition loads it, a new code is announced as
// "(nieuwe selectie)". The scanned table must be a table of the dictionary
// (chosen from "Bestanden"), the printer a printer of DRKGEG. The five
// "Wijzigen" rows open the lines browses, the layout editor (TSelLayoMmo,
// over this window's LayoutText) and, for labels, the "Etiket Afmetingen"
// window. Saving writes fields 1 to 17 and the layout memo (23) of the
// header; fields 18 to 22 of the table are never written. Deleting removes
// the definition's "X", "S", "K" and "M" records and then the header.
//
// Run mode (kind 5, "Uitvoeren Selectie"): only the code is asked, an
// unknown code is not accepted, the description shows beside it, and Ok
// starts the run (StartSelectionRun), through the questions window when
// the criteria ask values. The window stays open for further runs; Ok
// while its run window, or the questions window of the same code, is open
// brings that window to the front. Nothing is ever written in this mode.
//
// The run window opens under this window's bottom bar. Closing the window
// takes a changed layout text and changed label dimensions over first (so
// the close question covers them) and then closes every window opened from
// it.
//
// TSldfSubMut: the "Etiket Afmetingen" window (kind 4) over the label
// geometry (fields 10 to 14) of the definition window's field list; Ok
// copies them back and the definition window shows them as changed.
//
// Window thread only; the child window owns the worker.

#include "apps/kalvor32/ui/selection_lines_browse.h"
#include "core/lists.h"
#include "windows/ui/record_edit.h"

#include <QPoint>
#include <QPointer>
#include <QStringList>

#include <functional>

class TAlgChldVen;

class TSelDefMut : public TAlgMut {
    Q_OBJECT
public:
    TSelDefMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
        const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    ~TSelDefMut() override;

    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
        const QString &fieldText) override;
    void LoadRecord(TDbfTb &table) override;
    bool WriteRecord() override;
    void ClearFields(int first, int last) override;
    // The definition's lines, criteria, sort keys and reserved records go
    // before the framework blanks the header.
    void BeforeDelete(std::span<const QString> keyValues, const TKeyFields &keyFields) override;
    void Save() override;
    void Cancel() override;
    // The print step: runs the selection of the code shown.
    void Print(const QString &caption, int kind) override;
    bool FormCloseQuery() override;
    void FormClose(TCloseAction &action) override;

    // The run window started last; none when it was closed.
    TAlgChldVen *RunWindow() const { return m_runWindow.data(); }
    TAlgChldVen *QuestionsWindow() const { return m_questionsWindow.data(); }
    TAlgChldVen *LayoutWindow() const { return m_layoutWindow.data(); }
    TAlgChldVen *LinesBrowse() const { return m_linesBrowse.data(); }
    TAlgChldVen *LabelWindow() const { return m_labelWindow.data(); }
    // The run-time answers of the last run started from this window.
    const QStringList &Answers() const { return m_answers; }

    // The label window's Ok: fields 10 to 14 of Fields shown in the rows;
    // the window counts as changed.
    void TakeLabelDimensions();

    // Used in the layout editor's caption.
    const QString TitleWord;
    // The dictionary's tables: the name padded to the name width, " - " and
    // the description (the edit kinds).
    QStringList TableList;
    // The marker definitions of the "M" lines, for the layout editor.
    QStringList DefinitionLines;
    // The layout text (memo field 23) while the window is open.
    QStringList LayoutText;
    // The rows collected (item i = field i) for the windows opened from
    // this one.
    TStrList Fields;

    // Opens a lines browse; the browse's own opener unless a test sets
    // another.
    std::function<TAlgChldVen *(QWidget *owner, QWidget *maker, const QStringList &fields, int kind,
        const QString &caption, QPoint topLeft)>
        OpenLinesBrowse = OpenSelectionLinesBrowse;

protected:
    // For the label window, which builds itself.
    explicit TSelDefMut(TAlgChldVen *owner);
    bool Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
        const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    bool EditKind() const { return KindWord() >= 1 && KindWord() <= 3; }
    bool RunKind() const { return KindWord() == 5; }
    // Formats fields 8 to 14 as stored; false for a field not accepted.
    bool CheckNumberField(int field);

private:
    bool CheckCode();
    bool CheckRunCode();
    bool CheckScannedTable();
    bool CheckPrinter();
    void ShowButtonMarks();
    void StartRun();
    // The run window's top: just under this window's bottom bar, in the
    // owner's coordinates.
    int RunWindowTop() const;
    bool OpenLayoutEditor(QPoint at);
    void RefreshLayoutEditor();
    QString LayoutCaption();
    bool TakeOverLayoutText();
    void TakeOverLabelWindow();
    QPoint BelowRow(int field) const;
    QPoint BesideButton(int field) const;

    QStringList m_answers;
    QPointer<TAlgChldVen> m_runWindow;
    QPointer<TAlgChldVen> m_questionsWindow;
    QPointer<TAlgChldVen> m_layoutWindow;
    QPointer<TAlgChldVen> m_linesBrowse;
    QPointer<TAlgChldVen> m_labelWindow;
    bool m_saving = false;
};

class TSldfSubMut : public TSelDefMut {
    Q_OBJECT
public:
    // caller: the definition window whose Fields it edits.
    TSldfSubMut(TAlgChldVen *owner, QWidget *maker, int top, int left, TSelDefMut *caller);

    int FieldExit(int field, int mode) override;
    // Ok: the rows checked, copied back, the window closed.
    void Save() override;
    bool WriteRecord() override;
    // Fields 10 to 14 formatted and copied into CallerFields; the caller is
    // told.
    void CopyBack();

    // The definition window's field list (not owned).
    TStrList *CallerFields = nullptr;

private:
    QPointer<TSelDefMut> m_caller;
};
