#pragma once

// The two detail windows of an offer line, opened by the offer lines window
// from the columns of the price (field 13) and the number of
// characteristics (field 14):
//
//   TAnbdsTbl  "Sorteringkenmerken Muteren": the sorting characteristics of
//              the line (AANBRS), code, description and value;
//   TAnbdprTbl "Product Prijzen Muteren": the price bands (AANBRPR), minimum
//              quantity, unit, price and condition with their descriptions.
//
// Both are thin grids over the rows of offers/offer_detail_rows.h. The
// header list holds the offer's AANB fields by number, the line list item 1
// the offer key and item N field N of the line. A save (after "Bent U
// Akkoord met deze Gegevens ?" when something changed) stores the rows at
// once and hands the line list back through the callback with items 14
// (characteristics) and 17 brought up to date; the lines window stores the
// line itself. They take no lock: the lines window holds the offer's.
// Owned by their child windows. Window thread only.

#include "windows/ui/table_browse.h"

#include <QStringList>

#include <memory>

class TOfferLineSortRows;
class TOfferLinePriceRows;
struct TOfferSortRow;
struct TOfferPriceRow;

class TAnbdsTbl : public TAlgTbl {
    Q_OBJECT
public:
    TAnbdsTbl(TAlgChldVen *owner, QWidget *maker, const QStringList &header, const QStringList &line,
              quint16 kindWord, const QString &caption, int left, int top, TBrowseChosen onChosen);
    ~TAnbdsTbl() override;

    bool DefineColumns();
    void ShowOfferLabels();
    bool LoadRows();

    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    bool CellSearch(int column, int row, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    bool SaveAll() override;
    void DeleteAll() override;
    void Save(int mode) override;
    void Delete() override;

    static constexpr int kCodeColumn = 0;
    static constexpr int kDescriptionColumn = 1;
    static constexpr int kValueColumn = 2;
    static constexpr int kLoadedCodeColumn = 5;

    QString LabelText(int label) const { return m_labels[label == 0 ? 0 : 1]; }
    const TStrList &LineList() const;

private:
    TOfferSortRow RowOf(int row);
    void ShowRow(int row, const TOfferSortRow &values);

    std::unique_ptr<TOfferLineSortRows> m_rows;
    QStringList m_header;
    QString m_labels[2];
};

class TAnbdprTbl : public TAlgTbl {
    Q_OBJECT
public:
    TAnbdprTbl(TAlgChldVen *owner, QWidget *maker, const QStringList &header, const QStringList &line,
               quint16 kindWord, const QString &caption, int left, int top, TBrowseChosen onChosen);
    ~TAnbdprTbl() override;

    bool DefineColumns();
    void ShowOfferLabels();
    bool LoadRows();

    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    bool CellSearch(int column, int row, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    bool SaveAll() override;
    void DeleteAll() override;
    void Save(int mode) override;
    void Delete() override;

    static constexpr int kQuantityColumn = 0;
    static constexpr int kUnitColumn = 1;
    static constexpr int kUnitDescriptionColumn = 2;
    static constexpr int kPriceColumn = 3;
    static constexpr int kConditionColumn = 4;
    static constexpr int kConditionDescriptionColumn = 5;
    static constexpr int kLoadedUnitColumn = 8;
    static constexpr int kLoadedConditionColumn = 9;

    QString LabelText(int label) const { return m_labels[label == 0 ? 0 : 1]; }
    const TStrList &LineList() const;

private:
    TOfferPriceRow RowOf(int row);
    void ShowRow(int row, const TOfferPriceRow &values);

    std::unique_ptr<TOfferLinePriceRows> m_rows;
    QStringList m_header;
    QString m_labels[2];
};

// Open the window for the line at (left, top); none when it could not be
// opened (a table missing).
TAlgChldVen *OpenOfferLineSortCharacteristics(QWidget *owner, QWidget *maker, const QStringList &header,
                                              const QStringList &line, quint16 kindWord, int left, int top,
                                              TBrowseChosen onChosen);
TAlgChldVen *OpenOfferLinePrices(QWidget *owner, QWidget *maker, const QStringList &header, const QStringList &line,
                                 quint16 kindWord, int left, int top, TBrowseChosen onChosen);
