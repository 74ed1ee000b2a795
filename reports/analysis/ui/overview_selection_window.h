#pragma once

// TOvzkMut: the overview selection editor "Selectievenster" over OVERZK, one
// saved selection of the revenue overview at a time: the period and its
// date kind, the lists of sales methods, auction centres, relations,
// products and crops (kept in OVERZS, chosen with "Selecteer"), the ranges
// of four sorting characteristics, single filters, the layout, the sort
// order, the line counts and what is merged.
//
// The save button is "Verder": it stores the selection (a new one takes its
// number from the counter "OVERZK" then, never earlier) and starts the
// revenue overview of it in a child window of the main window
// (StartRevenueOverview); while that window lives a further save brings it
// to the front. The selection stays shown, so the user can change the
// period and go again.
//
// A locked selection (field 45 "J") changes only its number and its dates;
// its lists cannot be chosen again.
//
// The rules of the fields that need no window and the OVERZS lines are in
// reports/analysis/overview_selection.h. Window thread only; the worker is
// owned by its window.

#include "windows/ui/record_edit.h"

#include <QPointer>
#include <QStringList>

#include <array>
#include <memory>

class TRcSlTb;

class TOvzkMut : public TAlgMut {
    Q_OBJECT
public:
    TOvzkMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
             const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    ~TOvzkMut() override;

    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    void Cancel() override;
    void Save() override;
    void BeforeDelete(std::span<const QString> keyValues, const TKeyFields &keyFields) override;
    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    void LoadRecord(TDbfTb &table) override;
    bool WriteRecord() override;
    void ClearFields(int first, int last) override;

    void ArrangeRows();
    void ApplyLock(bool editable);
    bool ResetSelections();

    // The selection table of a count field (5, 6, 7, 8 or 39); none for
    // another field.
    TRcSlTb *Selection(int countField) const;
    // The revenue overview the last save started, while it lives.
    QWidget *OverviewWindow() const { return m_overview.data(); }

private:
    bool Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
               const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    int SelectionIndex(int countField) const;
    bool Locked();
    void Message(const char *text);
    // The first mandatory field lying blank before the position, or the
    // position itself.
    int Onward(int position, int mode, bool valid, int field);
    bool LookupCode(int field, int tableId, const QStringList &key, int descriptionField);
    QString LayoutCode();
    void StartOverview(const QString &number);

    std::array<std::unique_ptr<TRcSlTb>, 5> m_selections;
    TStrList m_remembered;
    QPointer<QWidget> m_overview;
    TOnChosen m_onChosen;
};

// Binds "TOvzkMut" in the edit-class registry.
void BindOverviewSelectionWindowClass();
