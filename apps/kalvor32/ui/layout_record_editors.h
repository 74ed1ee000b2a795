#pragma once

// TLayoMut and its two editors: the record windows of the form layouts
// (TFrmlMut on FORMLR) and the label layouts (TEtikMut on ETIKS). The two
// memo fields (field definitions, layout lines) are shown as "*" and edited
// in their own text windows, which the record window owns, reloads with
// every record and closes with itself. Which fields a table has depends on
// its age: the structure version is taken from its field count.
// Window thread only; the worker is owned by its window.

#include "windows/ui/record_edit.h"

#include <QPointer>
#include <QStringList>

#include <vector>

// The names of the printer columns: the descriptions of DEFDRUK's field
// records in the open dictionary, without a leading "PRINTER VOOR ".
QStringList LayoutGroupNames();

// The structure version of a layout table with `fieldCount` fields and the
// fields the record window shows, in order.
int FormLayoutVersion(int fieldCount);
int LabelLayoutVersion(int fieldCount);
std::vector<int> FormLayoutFields(int version);
std::vector<int> LabelLayoutFields(int version);

class TLayoMut : public TAlgMut {
    Q_OBJECT
public:
    enum class TText { Definitions, Lines };

    QString MakeTextCaption(TText text);
    // A text window saved: the whole record is written.
    void SaveFromText();
    int Version() const { return m_version; }
    TAlgChldVen *DefinitionsWindow() const { return m_definitionsWindow; }
    TAlgChldVen *LinesWindow() const { return m_linesWindow; }
    const QStringList &DefinitionLines() const { return m_definitionLines; }
    const QStringList &LayoutLines() const { return m_layoutLines; }

    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
        const QString &fieldText) override;
    void LoadRecord(TDbfTb &table) override;
    bool WriteRecord() override;
    void CloseHelper() override;
    bool FormCloseQuery() override;
    void FormClose(TCloseAction &action) override;

protected:
    TLayoMut(TAlgChldVen *owner, bool label);
    bool Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
        const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);

private:
    int DefinitionsField() const { return m_label ? 11 : 6; }
    int LinesField() const { return m_label ? 12 : 7; }
    int LastPlainField() const { return m_label ? 10 : 5; }
    // The typed value of a numeric field as stored (empty: left as typed).
    QString FormattedNumber(int field, const QString &text) const;
    void RefreshTexts();
    // Pending changes of the open text windows taken into the lists.
    bool TakeOverTexts();
    void ShowMemoMarks();

    bool m_label = false;
    int m_version = 1;
    int m_tableId = 0;
    QString m_kindWord;
    QStringList m_groupNames;
    QStringList m_definitionLines;
    QStringList m_layoutLines;
    QPointer<TAlgChldVen> m_definitionsWindow;
    QPointer<TAlgChldVen> m_linesWindow;
};

class TFrmlMut : public TLayoMut {
    Q_OBJECT
public:
    TFrmlMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
        const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
};

class TEtikMut : public TLayoMut {
    Q_OBJECT
public:
    TEtikMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
        const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
};
