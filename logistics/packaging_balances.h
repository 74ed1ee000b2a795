#pragma once

// The returnable-packaging balances per relation (DCSALDO): the eight
// carrier types, the sign rule of a movement, the balance window's rows with
// their running balance, the movements taken over from archived orders and
// the compaction of movements into one history record per relation.
//
// DCSALDO: 1 company, 2 kind ("B" opening balance or history, "H" by hand,
// "O" from an archived order, "L" delivery, "A"), 3 number (counter
// "DCSALDO"; "0" for a relation's history record), 4 date "dd-mm-yy",
// 5 the date "yyyymmdd" ("00000000" for opening balances), 6 description,
// 7 mode ("L" delivery, "H" hire, "R" return delivery, "O" taken over, "B"
// opening balance), 8 DC, 9 DC-LB, 10 OZS, 11 relation, 12 EUC, 13 PAL,
// 14 EUP, 15 EUC-LB, 16 STW-LB. Index 1 fields 1, 2, 3, 11; index 2 fields
// 1 and 5.
//
// Window thread only.

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class QObject;
class TDbfTb;

inline constexpr int kPackagingTypeCount = 8;
using TPackagingQuantities = std::array<double, kPackagingTypeCount>;

// The types in their order: DC, DC-LB, OZS, EUC, EUC-LB, PAL, EUP, STW-LB,
// with their DCSALDO fields.
inline constexpr std::array<int, kPackagingTypeCount> kPackagingFields { 8, 9, 10, 12, 15, 13, 14, 16 };
QString PackagingTypeName(int type);

// What a record counts for the balance: +1 for kind "B", else +1 for the
// modes "H", "O" and "R", -1 for "L" and 0 for any other mode.
int PackagingSign(const QString &kind, const QString &mode);

// ---- movements and compaction ----

// The movement of an archived order line: carrier code "001" books STW-LB c;
// "002" and "006" DC d, DC-LB c, OZS a; "003" EUC d, EUC-LB c; "004" PAL d;
// "005" EUP d; any other code nothing. Nothing is written when a, c and d
// are all zero or the code books nothing. True unless the table could not be
// opened.
bool BookPackagingMovement(TDbfTb *table, const QString &company, const QString &relation, double a, double c,
                           double d, const QString &orderReference, const QString &ymdDate,
                           const QString &carrierCode);
// Writes a movement of kind "O", mode "L" ("Levering via order: " + the
// reference) with the next "DCSALDO" number into a free record.
bool WritePackagingMovement(TDbfTb *table, const QString &company, const QString &relation,
                            const TPackagingQuantities &quantities, const QString &orderReference,
                            const QString &ymdDate);
// Adds the quantities to the relation's history record (kind "B", number
// "0", date "00000000", "Historie"), creating it when missing.
bool AddToPackagingHistory(TDbfTb *table, const QString &company, const QString &relation,
                           const TPackagingQuantities &quantities);
// Every movement of the company dated up to the cut-off date (modes "H",
// "R" and "L"; "L" with its sign reversed) is removed and added to its
// relation's history record, so that every balance stays as it was. Other
// modes and opening balances stay. False when the table cannot be opened.
bool CompactPackagingMovements(TDbfTb *table, const QString &company, const QString &cutOffDateText);

bool CollectRelationsInDcsaldo(TDbfTb *table, QStringList &relations);
bool RenumberRelationsInDcsaldo(TDbfTb *table, const QStringList &oldNumbers, const QStringList &newNumbers);

// ---- the balance window ----

struct TPackagingRow {
    QString kind;   // field 2
    QString number; // field 3, blank for a new row
    QString date;   // field 4
    QString sortDate; // field 5
    QString description;
    QString mode;
    QString relation;
    TPackagingQuantities quantities {};
    // The mode and quantities as stored when loaded, afterwards as at the
    // last check of the row.
    QString rememberedMode;
    TPackagingQuantities remembered {};

    // "Levering", "Handmatig", "Overgenomen" by kind; blank for others.
    QString EntryText() const;
    // The number for kinds "L" and "O", else blank.
    QString NumberText() const;
    // Rows of kind "A" or "O" cannot be edited.
    bool ReadOnly() const { return kind == QLatin1String("A") || kind == QLatin1String("O"); }
};

class TPackagingBalances {
public:
    // `fromDateText` "00-00-00" opens the opening balances.
    TPackagingBalances(QObject *owner, const QString &company, const QString &fromDateText);

    bool OpeningBalanceMode() const { return m_openingMode; }
    void Load();
    std::vector<TPackagingRow> &Rows() { return m_rows; }

    const TPackagingQuantities &FromDateTotals() const { return m_fromDateTotals; }
    const TPackagingQuantities &HistoryTotals() const { return m_history; }
    const TPackagingQuantities &OpeningTotals() const { return m_opening; }
    // The footer: the balance per type, kept while rows change.
    const TPackagingQuantities &RunningBalance() const { return m_running; }
    // "Saldo van voor <date> incl. historie:  (DC:   n) - (DC-LB:   n) ...".
    QString HeaderText() const;

    // The cell rules that change figures. The date (normal mode): blank
    // becomes today's when Enter was pressed, normalised; a new row gets
    // kind "H" and mode "H".
    void SetDate(TPackagingRow &row, const QString &text, bool enterPressed);
    // A mode other than "L", "H" or "R" gives the remembered one back ("H"
    // when none); the running balance follows the change.
    void SetMode(TPackagingRow &row, const QString &text);
    void SetQuantity(TPackagingRow &row, int type, double value);
    // The running balance after a change of the row.
    void UpdateRunningBalance(TPackagingRow &row, bool modeChanged);

    // Stores every row with a description (new rows get the next "DCSALDO"
    // number) and removes the loaded records no row stored any more. False
    // on a database error (the message in `error`).
    bool Save(QString &error);

private:
    QString KeyText(const QString &kind, const QString &number, const QString &relation) const;

    QObject *m_owner = nullptr;
    QString m_company;
    QString m_fromDate;
    bool m_openingMode = false;
    std::vector<TPackagingRow> m_rows;
    QStringList m_loadedKeys;
    TPackagingQuantities m_fromDateTotals {};
    TPackagingQuantities m_history {};
    TPackagingQuantities m_opening {};
    TPackagingQuantities m_running {};
};
