#pragma once

// The company window TBdrMut: the maintenance window of BEDRF, one company
// at a time, its address in the main area and the rest on tabs, with the
// company's locations as an embedded grid (TBdrLocTbl, tab "Locaties"), the
// web-shop text as a memo kept in BDRMEMO (tab "IBS"), and the buttons that
// mail the company, open its web site and fetch delivery-note numbers.
//
// The checks of the typed values are the logic of
// masters/company_window_rules.h. A company is saved with its locations
// first (a failed location save keeps the company record unsaved), then its
// record, then its web-shop text; afterwards the program's production-
// location mark is refreshed. A company still named in one of the tables of
// company_window::kCompanyReferences is not deleted.
//
// Delivery-note numbers are fetched for the whole installation with company
// 001's identity: the button does so only on company 001, after saving what
// was changed.
//
// Window thread only; the worker is owned by its window.

#include "windows/ui/record_edit.h"

#include <QStringList>

class TBdrMut : public TAlgMut {
    Q_OBJECT
public:
    TBdrMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
            const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);

    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    void BeforeDelete(std::span<const QString> keyValues, const TKeyFields &keyFields) override;
    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    void LoadRecord(TDbfTb &table) override;
    bool WriteRecord() override;
    bool MayDelete() override;
    void ClearFields(int first, int last) override;

    // Puts the auction fields of the tabs "Veilinggegevens" and
    // "Aanvoerbrieven" side by side in columns.
    void ArrangeAuctionFields();
    // The fetch behind "Briefnummers ophalen" for "FH    " or "VRM   ";
    // true when a series was imported.
    bool FetchDeliveryNoteNumbersByHand(const QString &auctionCode);

private:
    bool Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
               const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    bool Lookup(int field, int tableId, const QStringList &key, int descriptionField, int indexNumber = 1);
    void TakeDialogValue(int field, const QString &value);
    // False, with the message shown, when the folder is longer than the
    // company record's field keeps.
    bool FitsFolderField(int field, const QString &folder);
};

// Binds "TBdrMut", "TInstMut", "TDfprMut" and "TDfprMutSpKw" in the
// edit-class registry.
void BindCompanyWindowClasses();
