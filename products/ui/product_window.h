#pragma once

// The product window TProdMut: the maintenance window of PROD, one product
// at a time. The main area holds the number, the search code and the
// descriptions; the tabs hold the quality marks, the sortings (codes 16-19
// with their values 8-11 beside them), the recognition switches, the order
// information, the stock, the accounting, the prices and the free texts,
// and the embedded tables of the loads (TPrdBlTbl), the auction groups, the
// cultivations and the picture-auction locations.
//
// Fields the product import, the VBN take-over or a search fill are shown
// read-only. A new product number is proposed from the counter "PROD" (kept
// at least one above the highest number) and checked again when the
// product is saved: a number meanwhile taken by another workstation gives
// way to the counter's next free one. The plain number (field 126) must be
// unique.
//
// Stock: the stock, on-order and to-come figures (27, 28, 40) are never
// written as typed. The window remembers them as loaded; after the record
// is saved only the user's difference is added to what is stored then,
// under the workstation lock "VOORRAAD" (the lock of every stock booking),
// so bookings of other workstations in the meantime are kept; a product
// linked to cultivations takes their stock and registration code. When the
// lock is held elsewhere the window says so and stays changed with the
// typed figures, so a second save merges them.
//
// The composition and extra-sortings windows behind the "Selecteer" buttons
// hang on the stored product: the product is written before one opens, and
// the open one is told when the product is written again, when another
// product is loaded, when the fields are cleared and when the product is
// deleted (it then stays only for an unchanged product; otherwise it asks
// about its unsaved rows and closes). While it keeps unsaved rows open the
// window keeps showing its product.
//
// What other parts of the program supply is installed through
// SetProductWindowServices: the embedded tables of the cultivations, the
// picture-auction locations and the auction groups, and the composition and
// extra-sortings windows behind the "Selecteer" buttons. Without them those
// tabs show the plain rows of their table (when this installation defines
// it) and the buttons say that the function is not available.
//
// Window thread only; the worker is owned by its window.

#include "products/ui/product_load_window.h"
#include "windows/ui/record_edit.h"

#include <QPointer>
#include <QStringList>

#include <array>
#include <functional>

class TAlgTbl;
class TProdMut;

struct TProductWindowServices {
    // The embedded tables of fields 5 (cultivations), 6 (picture-auction
    // locations) and 118 (auction groups).
    TTblCtrlClass cultivationTable;
    TTblCtrlClass pictureAuctionTable;
    TTblCtrlClass auctionGroupTable;
};
// Installs the services; returns the ones they replace.
TProductWindowServices SetProductWindowServices(TProductWindowServices services);

class TProdMut : public TAlgMut {
    Q_OBJECT
public:
    TProdMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
             const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    ~TProdMut() override;

    void InitMenu() override;
    bool ClipboardCommand(int command, bool execute) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    void CloseHelper() override;
    void BeforeDelete(std::span<const QString> keyValues, const TKeyFields &keyFields) override;
    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    void LoadRecord(TDbfTb &table) override;
    bool WriteRecord() override;
    bool MayDelete() override;
    void ClearFields(int first, int last) override;

    // Takes over the VBN product of field 2: description, sorting codes and
    // their colours, the extra sortings.
    void ApplyVbnProduct();
    bool CheckAuctionGroup(int field);
    void ColourSortCodes();
    void ShowDescriptions();
    // A composition (kind 1) or extra-sortings (kind 2) window saved for the
    // product: the counts and the composed price are stored, and shown when
    // the window still shows the product (a window that is loading another
    // product meanwhile still stores them for the product that was saved).
    void SubWindowSaved(int kind, const QString &product);
    // The open composition or extra-sortings window, none when there is
    // none.
    TAlgTbl *SubWindowGrid() const;

    // The lines "NAW naar Klembord" puts on the clipboard (empty without a
    // description).
    QString ClipboardText();
    // The colour a sorting-code field (16-19) shows, as $00BBGGRR.
    TColor SortCodeColour(int field) const;
    bool NewProduct() const;
    bool CultivationsInUse() const { return m_cultivations; }

private:
    bool Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
               const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    bool Lookup(int field, int tableId, const QStringList &key, int descriptionField, int index = 1);
    // The check of a field: whether it is accepted, and where the cursor
    // goes then (given the next position, changed by field 1).
    bool CheckField(int field, int &next);
    int EnterProductNumber();
    bool CheckSortValue(int field, const QString &characteristic, int width, QChar fill, int keep);
    void FormatDecimals(int field);
    bool CheckStockField(int field);
    void RememberValues();
    bool SortCodesOfVbn(const QString &vbnCode);
    bool OpenSubWindow(int kind);
    // Tells the open sub-window of the record (TAlgTbl::HeaderChanged):
    // kind 1 changed, 2 deleted; the record none when the fields are
    // cleared. True when the sub-window is still open afterwards.
    bool ReportToSubWindow(quint16 kind, TDbfTb *record);
    QString NextFreeNumber(const QString &from);
    void LogGreen(const QString &text, double seconds);
    void SetSortCodeColour(int field, TColor colour);

    QString m_lastVbn;
    double m_remembered[3] = {0, 0, 0}; // 27, 28, 40
    QString m_rememberedMinimum;         // 26
    std::array<TColor, 4> m_sortColours{};
    std::array<QString, 4> m_vbnCodes;   // the VBN product's codes at positions 1-4
    std::array<bool, 4> m_vbnMandatory{};
    TColor m_normalColour = 0;
    QPointer<QWidget> m_subWindow;
    int m_subKind = 0;
    bool m_cultivations = false;
    bool m_labelLayouts = false;
};

// Binds "TProdMut" in the edit-class registry.
void BindProductWindowClasses();
