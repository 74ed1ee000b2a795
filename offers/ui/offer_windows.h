#pragma once

// The windows of an offer: the header window TAnbdMut (AANB) and its lines
// window TAnbdrTbl (AANBR).
//
// TAnbdMut is a header-and-lines window: the offer number (Enter on an
// empty one shows the company counter "ANB"'s next number without taking it
// and today's date), the dates, currency, employee, reference offer, buyers'
// group and the free texts. A new offer takes its number at its first store
// (StoreOfferHeader); "Bewaar" stores the header and opens the lines,
// "Regels" opens the lines without storing (the lines window stores the
// header before its lines), "Verwijder" deletes the offer through its lines
// window. It holds no lock.
//
// TAnbdrTbl shows 24 columns, or 26 with a buyers' group (the two auction
// marks after the trade channel); the line number is read-only. While open
// it holds the lock item "AANBIED:" + offer key, so a second workstation
// stays out of the offer's lines. Its save stores the header first, then
// the rows (offers/offer_lines.h); emptied rows remove their lines with
// their characteristics and price bands. The columns of the price and of
// the characteristics open the two detail windows (offer_detail_windows.h);
// the product column of an empty cell offers "Produkten" and
// "Aanbiedingsregels" (the lines of the reference offer, copied above the
// current row and stored at once; the window keeps its changed mark, so
// rows changed before the copy are still asked about).
//
// Owned by their child windows. Window thread only.

#include "windows/ui/header_lines.h"
#include "windows/ui/table_browse.h"

#include <QPointer>
#include <QStringList>

#include <memory>
#include <vector>

class QMenu;
class TOfferLineStore;
class TRcSlTb;

class TAnbdrTbl : public TAlgTbl {
    Q_OBJECT
public:
    TAnbdrTbl(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int colourScheme,
              const QString &caption, quint16 kindWord, const QStringList &header, TBrowseChosen onClosed);
    ~TAnbdrTbl() override;

    bool DefineColumns();
    void ShowOfferLabels();
    bool LoadRows();

    void RowColours(TTblRegel &row) override;
    void EnterCell() override;
    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    bool CellSearch(int column, int row, int mode) override;
    bool EditorKeyDown(QKeyEvent *event) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    void SaveRow(int row, int fieldCount) override;
    bool SaveAll() override;
    void DeleteAll() override;
    void HeaderChanged(quint16 kindWord, TDbfTb *record) override;

    // The product search (source 10) or the reference lines (source 11) of
    // the search menu for the current cell.
    void SearchSource(int source);
    bool SelectReferenceOfferLines();
    // Copies the chosen lines of the reference offer above the current row.
    void CopyReferenceOfferLines(const std::vector<QString> &lines);
    bool OpenLineSortCharacteristics(int column, int row);
    bool OpenLinePrices(int column, int row);
    void LookUpPhoto();

    // The column of an AANBR field (its first), -1 when it has none.
    int ColumnOf(int field) const;
    QString LabelText(int label) const { return m_labels[label == 0 ? 0 : 1]; }
    const TStrList &Header() const { return m_header; }
    TOfferLineStore &Store() const { return *m_store; }
    QMenu *SearchMenu() const { return m_searchMenu; }

    // Hidden copies of description, packaging and product as last accepted.
    static constexpr int kPreviousDescription = 1004;
    static constexpr int kPreviousPackaging = 1009;
    static constexpr int kPreviousProduct = 1003;
    static constexpr int kReferenceChoice = 123;

private:
    TStrList RowAt(int row);
    void ShowLine(int row, const TStrList &line);
    void ClearRow(int row);
    bool BuyersGroup() const;
    QString OfferKey() const;
    void DetailClosed(const TStrList &line, int kind, bool sorts);
    int FindRowOfLine(const QString &line);

    std::unique_ptr<TOfferLineStore> m_store;
    TStrList m_header;
    std::vector<int> m_fields; // per column: the AANBR field or a hidden code above
    std::vector<TStrList> m_saving;
    QString m_labels[2];
    QMenu *m_searchMenu = nullptr;
    int m_searchSource = 0;
    QPointer<TAlgChldVen> m_detail;
    std::unique_ptr<TRcSlTb> m_referenceSelection;
};

class TAnbdMut : public TAlgKop {
    Q_OBJECT
public:
    TAnbdMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
             const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    ~TAnbdMut() override;

    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    void LoadRecord(TDbfTb &table) override;
    bool WriteRecord() override;
    bool CreateLinesWindow(int mode) override;
    void LinesClosed(QWidget *sender, const TStrList &headerValues, int mode) override;

private:
    bool Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
               const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    void CompanyIfBlank();
    bool CheckNumber(int mode);
    bool CheckDate(int field, int mode);
    bool CheckBuyersGroup();

    QString m_loadedValidFrom;
    QString m_loadedValidUntil;
};

// Binds "TAnbdMut" as the edit window of AANB (the main window's "&Invoeren
// / Wijzigen Aanbieding" and the record searches on AANB open it).
void BindOfferWindowClasses();
