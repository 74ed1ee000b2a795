#pragma once

// The relation window TRelMut: the maintenance window of RELATIE, one
// relation at a time, its main data in the main area and the rest on tabs,
// with the embedded contact persons (TRlContTbl), delivery locations
// (TRlAflocTbl) and registration codes (TRlRgcdTbl, with package switch 31),
// the notes memo (RELMEMO) and the mail codes.
//
// The window edits existing relations only: new relations come from the
// relation import and the creating accessors. The rules it applies before a
// write and the records it removes with a relation are the logic of
// masters/relation_window_rules.h. The web-shop and carrier passwords
// (fields 58, 62 and 81) are shown masked.
//
// Lock items: the contact tab holds "RELATIE:" + relation while the relation
// is shown, the same item under which contacts are added elsewhere, and the
// delivery-location tab "AFLOC:" + relation. Window thread only; the worker
// is owned by its window.

#include "windows/ui/embedded_browse.h"
#include "windows/ui/record_edit.h"

#include <QStringList>

#include <functional>
#include <memory>

class TRcSlTb;

// The contact persons of the relation (RLCONT). New rows are numbered above
// the highest number of the relation; a row without a name is not kept. The
// cursor walks name to birth date and then the next row's name; the e-mail
// and web addresses open in the mail program and the browser.
class TRlContTbl : public TDetailTblCtrl {
    Q_OBJECT
public:
    TRlContTbl(const TTblCtrlArgs &args, int &rightEdge);
    bool DefineColumns() override;
    bool LoadRows() override;
    bool SaveAll() override;
    void SetSaveQuestion() override;
    // The name: blank clears the row. The birth date: blank, or a date
    // (rewritten by its length); anything else is emptied and refused.
    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    bool CellSearch(int column, int row, int mode) override;
};

// The relation's delivery locations (AFLOC). The relation and the location
// number are carried unseen; the fixed location, the auction centre, the
// country and the Incoterm have a search.
class TRlAflocTbl : public TDetailTblCtrl {
    Q_OBJECT
public:
    TRlAflocTbl(const TTblCtrlArgs &args, int &rightEdge);
    bool DefineColumns() override;
    bool LoadRows() override;
    // The rows through the delivery-location save (SaveDeliveryLocationRows):
    // a row without description is not kept, a new row gets its number
    // there, only the first row marked standard stays "S".
    bool SaveAll() override;
    // The fixed location's number takes over its description, EAN code and
    // auction centre (into the address); a filled auction centre, country
    // or Incoterm must exist (refused: the cursor stays); the AGP+ switch
    // falls back to "N" outside Aalsmeer or without EAN code; an emptied
    // description clears the row.
    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    // VSTLOC, LOCATIE (the selectable centres only), LAND or INCOTERM.
    bool CellSearch(int column, int row, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    void SetSaveQuestion() override;

private:
    QStringList m_loadedNumbers;
};

// The relation's e-mail addresses per registration code (RELREGCD): the
// code, its description (REGCD field 3, shown only) and the address.
class TRlRgcdTbl : public TDetailTblCtrl {
    Q_OBJECT
public:
    TRlRgcdTbl(const TTblCtrlArgs &args, int &rightEdge);
    bool DefineColumns() override;
    // The rows with the description of each code.
    bool LoadRows() override;
    // Only rows with a code and an e-mail address are kept.
    bool SaveAll() override;
    // The code must be a registration code (its description shown, the
    // cursor skips it); the e-mail address must look like one.
    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    // The code column: the record search over REGCD.
    bool CellSearch(int column, int row, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;

    static constexpr int kDescriptionColumn = 1;

private:
    QString DescriptionOf(const QString &code) const;
};

class TRelMut : public TAlgMut {
    Q_OBJECT
public:
    TRelMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
            const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    ~TRelMut() override;

    void InitMenu() override;
    bool ClipboardCommand(int command, bool execute) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    void Save() override;
    void BeforeDelete(std::span<const QString> keyValues, const TKeyFields &keyFields) override;
    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    void LoadRecord(TDbfTb &table) override;
    bool WriteRecord() override;
    bool MayDelete() override;
    void ClearFields(int first, int last) override;

    // The lines "NAW naar Klembord" puts on the clipboard (empty without a name).
    QString AddressText();
    // The selection of the last mail-code selection (field 27); none before.
    TRcSlTb *MailCodeSelection() const { return m_mailCodeSelection.get(); }

private:
    bool Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
               const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    // A code of the table: its description shown beside the field; false
    // (and an empty description) when there is none. An empty filter field
    // means no filter.
    bool Lookup(int field, int tableId, const QStringList &key, int descriptionField, int filterField = 0,
                const QString &filterValue = QString());
    bool LookupChoice(int field, const QString &list);
    void SetAdminNumbersReadOnly();
    void Warn(const QString &text);
    bool RegistrationCodes() const { return m_registrationCodes; }

    // Field 27: a selection over MAILCD holding the relation's mail codes,
    // opened in the record selector; the choice rewrites RELMCD at once.
    bool SelectMailCodes(QPoint point);
    void StoreSelectedMailCodes(TDbfTb *selection);

    QStringList m_loadedMailCodes;
    std::unique_ptr<TRcSlTb> m_mailCodeSelection;
    QString m_auctionCentre;
    bool m_registrationCodes = false;
    // Field 1 was just refused for a number no relation has.
    bool m_unknownNumber = false;
};

// What the order lines attach to the relation window: the deliveries tab
// "Leveringen" (field 64) and the window of the relation's own product
// records behind the button of field 65 (true when it is open).
struct TRelationWindowServices {
    TTblCtrlClass deliveriesTable;
    std::function<bool(TRelMut &window, const QString &relation)> openRelationProducts;
};
// Installs the services; answers the ones installed before.
TRelationWindowServices SetRelationWindowServices(TRelationWindowServices services);
const TRelationWindowServices &RelationWindowServices();

// Binds "TRelMut" and "TVstLMut" in the edit-class registry.
void BindRelationWindowClasses();
