#pragma once

// TVltMut: the currency window (VALUTA) with, on its tab "Koers", the
// exchange rates of the currency (TkoersTbl over KOERS, one line per date).
// The rates of a currency are guarded by the lock item "VAL-KOERS:" + the
// currency while it is shown; a currency whose rates another workstation
// holds is not loaded. A currency that other tables still use cannot be
// deleted; deleting one deletes its rates. The work is in
// logistics/currencies.h. Window thread only; the workers are owned by
// their window.

#include "logistics/currencies.h"
#include "windows/ui/embedded_browse.h"
#include "windows/ui/record_edit.h"

#include <QStringList>

#include <memory>

class TkoersTbl : public TTblCtrl {
    Q_OBJECT
public:
    TkoersTbl(const TTblCtrlArgs &args, int &rightEdge);
    ~TkoersTbl() override;

    bool DefineColumns() override;
    // The rates of the owner's currency (field 1), newest first; false when
    // the rates' lock item is held elsewhere.
    bool LoadRows() override;
    void SetSaveQuestion() override;
    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    bool SaveAll() override;
    void DeleteAll() override;

    bool LoadFailed() const { return m_loadFailed; }
    QString Currency() const;

    static constexpr int kDateColumn = 0;
    static constexpr int kRateColumn = 1;
    static constexpr int kRate2Column = 2;

private:
    std::unique_ptr<TCurrencyRates> m_rates;
    bool m_loadFailed = false;
};

class TVltMut : public TAlgMut {
    Q_OBJECT
public:
    TVltMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
            const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    void LoadRecord(TDbfTb &table) override;
    bool MayDelete() override;
    void BeforeDelete(std::span<const QString> keyValues, const TKeyFields &keyFields) override;

    TkoersTbl *Rates() const;
    // "NAW naar Klembord": the lines the clipboard gets; empty when field 3
    // is blank.
    QStringList AddressLines();
    // The clipboard menu adds "NAW naar Klembord" (command 4).
    void InitMenu() override;
    bool ClipboardCommand(int command, bool execute) override;

private:
    bool Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
               const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
};
