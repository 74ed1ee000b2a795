#pragma once

// The relation quick search without a widget: the six search keys of the
// quick-search window (TzfrmRelatie, orders/ui/relation_quick_search_window.h),
// how a typed text becomes a key of RELATIE, the relation-type filters, and
// a cursor over RELATIE that searches the nearest relation in the key's
// index, moves by one or by a page, and reads the key of the relation it
// stands on.
//
// The cursor works on the caller's open RELATIE table and leaves its index
// on the key's tag; records that are blank (no relation number) or that the
// type filter leaves out are passed over. Window thread only.

#include <QString>

#include <array>

class TDbfTb;

namespace quick_search {

struct TSearchKey {
    const char *text; // the item of the search-key list
    int indexTag; // "RELATIE" + this number
    int field; // the RELATIE field that takes the search text
    bool padLeft; // numbers: padded on the left to the field width
};

// In the order of the list: "Naam", "Zoekcode", "Adm.nr. FloraHolland /
// Rhein Maas", "Adm.nr. Plantion", "EAN-nummer", "Relatienummer".
const std::array<TSearchKey, 6> &SearchKeys();
inline constexpr int kName = 0;
inline constexpr int kSearchCode = 1;
inline constexpr int kAdminFH = 2;
inline constexpr int kAdminPlantion = 3;
inline constexpr int kEan = 4;
inline constexpr int kNumber = 5;

// The type filter: 1 buyers ("KP " and "ZKP"), 2 consignors ("ZAV"), any
// other kind none. Its text as the table filter reads.
QString TypeFilterText(int kind);
bool PassesTypeFilter(int kind, const QString &relationType);

// The typed text as a key of the item's field: upper case, and for the
// numbers padded on the left with blanks to the field width.
QString PrepareSearchText(int item, const QString &text, int fieldWidth);

} // namespace quick_search

class TRelationQuickSearch {
public:
    explicit TRelationQuickSearch(TDbfTb &relations);

    void SetTypeFilter(int kind) { m_kind = kind; }
    int TypeFilter() const { return m_kind; }
    // Selects the key's index; false for an item outside the list or a
    // table without the tag (the index is then unchanged).
    bool SelectSearchKey(int item);
    int SearchKey() const { return m_item; }

    // Goes to the nearest relation in key order for the text (the first one
    // at or after it that the filter lets through, else the last one); a
    // name or search code is found whatever the case it is typed in. An
    // empty text searches nothing. True when the cursor stands on a relation.
    bool Search(const QString &text);
    // Moves by count relations (negative: back), stopping at the first or
    // last one; false when there is no relation at all.
    bool Move(int count);
    bool First();
    bool Last();

    // The relation the cursor stands on; empty when none.
    QString CurrentNumber() const;
    // The key field of the relation as the search edit shows it: name and
    // search code as stored (without trailing blanks), the numbers without
    // their leading blanks.
    QString CurrentKeyText() const;
    bool HasCurrent() const;

private:
    bool Passes() const;
    bool SkipForward();
    bool SkipBackward();
    bool StepNext();
    bool SeekNearest(const QString &value);
    bool StepPrior();

    TDbfTb &m_relations;
    int m_kind = 0;
    int m_item = quick_search::kName;
};
