#pragma once

// The three small windows of one line of a received FlorEcom order, opened
// by the order's lines window at the cell that asks for them:
//   TFEOrdsTbl  the line's sorting characteristics (FEORDS), editable; a
//               save reports the line back with item 24, the number of
//               characteristics kept;
//   TFEOrdrcTbl the line's parties (FEORDRC) with the line's references and
//               item identifications, shown only: what the buyer sent about
//               the parties is not the grower's to change;
//   TFEOrdlTbl  the line's delivery requirements (FEORDL), shown only.
// Each gets the line's record list (item N = FEORDR field N; items 1 and 2
// give the FeLineKey). The rows and their rules are the florecom logic
// (received_line_details.h); these classes put them on the grid. Owned by
// their child windows. Window thread only.

#include "windows/ui/table_browse.h"

#include <QStringList>

#include <memory>
#include <vector>

class TFeLineCharacteristics;
struct TFeCharacteristicRow;

class TFEOrdsTbl : public TAlgTbl {
    Q_OBJECT
public:
    TFEOrdsTbl(TAlgChldVen *owner, QWidget *maker, const QStringList &line, quint16 kindWord, const QString &caption,
               int colourScheme, int left, int top, TBrowseChosen onChosen);
    ~TFEOrdsTbl() override;

    bool DefineColumns();
    void ShowHeaderLabels();
    bool LoadRows();

    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    bool CellSearch(int column, int row, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    bool SaveAll() override;
    void Save(int mode) override;
    void HeaderChanged(quint16 kindWord, TDbfTb *record) override;
    // The lines window's notice with the line's list: the same kind for the
    // same line takes items 0 to 20 and stays; anything else closes.
    void HeaderChangedList(quint16 kindWord, const QStringList &values);

    static constexpr int kNumberColumn = 0;
    static constexpr int kCodeColumn = 1;
    static constexpr int kDescriptionColumn = 2;
    static constexpr int kValueColumn = 3;
    static constexpr int kOriginColumn = 4;

    const TStrList &LineList() const { return KeyValues(); }
    QString HeaderText(int line) const { return line == 0 ? m_productText : m_registrationText; }
    int WrittenRows() const { return m_written; }

private:
    TFeCharacteristicRow RowOf(int row);
    void ShowRow(int row, const TFeCharacteristicRow &values);

    std::unique_ptr<TFeLineCharacteristics> m_rows;
    QString m_productText;
    QString m_registrationText;
    int m_written = 0;
};

class TFEOrdrcTbl : public TAlgTbl {
    Q_OBJECT
public:
    TFEOrdrcTbl(TAlgChldVen *owner, QWidget *maker, const QStringList &line, const QString &buyerRelation,
                quint16 kindWord, const QString &caption, int colourScheme, int left, int top);
    ~TFEOrdrcTbl() override;

    bool DefineColumns();
    bool LoadRows();
    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    bool SaveAll() override;

    static constexpr int kRoleColumn = 0;
    static constexpr int kGlnColumn = 1;
    static constexpr int kNameColumn = 2;
    static constexpr int kSlotColumn = 19; // hidden: field 2

private:
    QString m_buyerRelation;
    QStringList m_loadedSlots;
};

class TFEOrdlTbl : public TAlgTbl {
    Q_OBJECT
public:
    TFEOrdlTbl(TAlgChldVen *owner, QWidget *maker, const QStringList &header, const QStringList &line,
               quint16 kindWord, const QString &caption, int colourScheme, int left, int top);
    ~TFEOrdlTbl() override;

    bool DefineColumns();
    void ShowHeaderLabels();
    bool LoadRows();
    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    // Nothing of this window is written.
    void SaveRow(int row, int fieldCount) override;

    static constexpr int kCodeColumn = 0;
    static constexpr int kDescriptionColumn = 1;
    static constexpr int kValueColumn = 2;
    static constexpr int kTextColumn = 3;

    QString HeaderText(int line) const { return line == 0 ? m_productText : m_registrationText; }

private:
    QStringList m_line;
    QString m_productText;
    QString m_registrationText;
};

// The openers the lines window uses; none when the window did not open.
TAlgChldVen *OpenFeLineCharacteristics(QWidget *owner, QWidget *maker, const QStringList &line, int left, int top,
                                       TBrowseChosen onChosen);
// Kind 0 (nothing to change) once the order's response was made (header
// item 30 "J"), else 1.
TAlgChldVen *OpenFeLineContacts(QWidget *owner, QWidget *maker, const QStringList &header, const QStringList &line,
                                int left, int top);
TAlgChldVen *OpenFeLineRequirements(QWidget *owner, QWidget *maker, const QStringList &header,
                                    const QStringList &line, int left, int top);
