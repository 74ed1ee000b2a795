#pragma once

// The simple master window: a record window over one master table that only
// declares what is particular to its table (the tables it opens, the field
// order, the fixed header, the description and edit-box widths, the search
// buttons, the new-record text, the required text fields and the code
// fields with their lookup table). TSimpleMasterMut builds the window from
// such a recipe and gives every field the standard check, search and
// take-over of a choice; a window with rules of its own overrides the
// operations for its fields and leaves the others to this class.
//
// Field 1 is the key field: a typed key that is stored loads that record
// (once: the same key typed again does not reload it), one that is not shows
// the new-record text; a blank key is invalid. A code field is valid when its
// lookup table holds the code (a choice list of KEUZE gives the list name as
// the first key value) and then shows the lookup record's description; a
// blank code of a choice list that holds no code at all passes.
//
// Window thread only; the worker is owned by its window.

#include "core/tables/table_list.h"
#include "windows/ui/record_edit.h"

#include <QStringList>

#include <map>
#include <vector>

// Where a code field's code is looked up.
struct TCodeLookup {
    int tableId = 0;
    // A choice list of KEUZE: the list name, padded to eight.
    QString listName;
    // The lookup record's field shown as description.
    int descriptionField = 2;
};

struct TSimpleMasterRecipe {
    int tableId = 0;
    // The record table first, then the tables the checks read.
    std::vector<TTableSpec> tables;
    std::vector<int> positions;
    int fixedHeaderPositions = 0;
    std::map<int, int> descriptionWidths;
    std::map<int, double> widthFactors;
    // Search buttons besides the one field 1 gets in a normal window.
    std::vector<int> searchButtons;
    QString newRecordText;
    std::vector<int> requiredText;
    std::map<int, TCodeLookup> codeFields;
};

class TSimpleMasterMut : public TAlgMut {
    Q_OBJECT
public:
    explicit TSimpleMasterMut(TAlgChldVen *owner);

    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;

protected:
    // The building steps; false when the window must close.
    bool Build(TSimpleMasterRecipe recipe, QWidget *maker, int top, int left, int openMode, const QString &caption,
               const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    const TSimpleMasterRecipe &Recipe() const { return m_recipe; }
    // Tab pages after the positions (AddTab, AddTableTab); Build calls it.
    virtual void DeclareTabs() { }

    // The check of each kind of field; true when valid.
    bool ExitKeyField();
    bool ExitCodeField(int field);
    // True when the field is a code of a choice list that holds no code at
    // all: its blank passes.
    bool CodeMayStayBlank(int field) const;
    // The description of a code in its lookup table; false when not found.
    bool LookupDescription(int field, const QString &code, QString &description);
    // The screen point under the field, where its search opens.
    QPoint SearchPoint(int field) const;
    // The recipe's next position for a checked field.
    int Next(int field, int mode, bool valid);
    // Puts a chosen code into the field and checks it (steps 2 and 3).
    void TakeChoice(int field, const QString &code, const QString &description, bool markChanged);

private:
    TSimpleMasterRecipe m_recipe;
};
