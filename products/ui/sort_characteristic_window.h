#pragma once

// The window of the sorting characteristics (TSKnmrkMut over SRTKM, a simple
// master window) and the browse of one characteristic's valid values
// (TSKngwTbl over SRTKMGW), which field 3 ("Wijzigen") opens.
//
// The values browse holds the lock item "SORTERING-KENM:" + code while it is
// open and shows the values of that characteristic only; saving writes them
// and removes the values that were emptied or replaced. A characteristic is
// deleted with all its values, and not while another table refers to it.
// Going back to the characteristic window closes its values browse; when
// the browse holds unsaved changes the user is asked whether to keep them
// first (Yes saves, No drops them, Esc keeps the browse open).
//
// Window thread only; the workers are owned by their windows.

#include "products/ui/simple_master_window.h"
#include "windows/ui/table_browse.h"

#include <QPointer>

class TSKngwTbl : public TTableBrowse {
    Q_OBJECT
public:
    // keyValues: item 0 the characteristic code (padded), item 1 its description.
    TSKngwTbl(TAlgChldVen *owner, QWidget *maker, int top, int left, const QStringList &keyValues);

    // The header and the subject of the save question for the code.
    void ShowHeader(const QString &code, const QString &description);
    // An owner that reports its record again (kind word 1 changed, 2
    // deleted; fields 1 code and 2 description): the browse comes to the
    // front and stays for the same characteristic, otherwise it runs its
    // Cancel (the question about unsaved values) and closes.
    void HeaderChanged(quint16 kindWord, TDbfTb *record) override;
    // Through the values save (SaveSortValueRows): a row without value is
    // not kept.
    bool SaveAll() override;

private:
    QString m_code;
    QString m_description;
    QStringList m_loaded;
};

class TSKnmrkMut : public TSimpleMasterMut {
    Q_OBJECT
public:
    TSKnmrkMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
               const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);

    bool FieldSearch(int field, int mode) override;
    bool MayDelete() override;
    void BeforeDelete(std::span<const QString> keyValues, const TKeyFields &keyFields) override;
    void CloseHelper() override;
    // The print command prints nothing: it checks the fields, stores a
    // changed record after "Bent U Akkoord met deze Gegevens ?" and brings
    // the window's open busy window to the front.
    void Print(const QString &caption, int kind) override;

    // The values browse of this window, when one is open.
    TAlgChldVen *ValuesWindow() const;
    // Opens it, or brings the open one to the front; false when it could
    // not open (no code, or its lock is held elsewhere).
    bool OpenValuesWindow();

private:
    QPointer<TAlgChldVen> m_values;
};
