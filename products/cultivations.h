#pragma once

// The cultivations of the grower (TEELT, index 1 on the code: planted,
// stock, sold and lost counts, revenue, location, dates, product and the
// search flag in field 25), their phases (TLTFASE, index 1 on company,
// cultivation and start date as "yyyymmdd": the surface from that date on
// until the next phase) and the links of products to cultivations (PRDTLT,
// index 1 on product, cultivation and registration code, index 2 on
// cultivation and product).
//
// The accessors for the rest of the program (phase surface at a date,
// revenue, description, search flag, summed counts, the stock booking of
// an order line on a cultivation and its products), the count rules of the
// cultivation window, and the data work of the phase grid and of the
// product's cultivation tab. Every routine takes the caller's open table or
// none. Window thread only.

#include <QString>
#include <QStringList>

#include <vector>

class QObject;
class TDbfTb;

// The surface of the current company's phase of the cultivation valid at
// the date ("yyyymmdd"); 0 when none.
double GetCultivationPhaseAtDate(TDbfTb *table, const QString &code, const QString &ymd);
// Field 15 = revenue, field 16 = revenue ÷ pieces (2 decimals each);
// nothing for an unknown code or no pieces.
void SetCultivationRevenue(TDbfTb *table, const QString &code, double pieces, double revenue);
// Field 20, and field 25, padded; empty for an unknown code.
void GetCultivationDescription(TDbfTb *table, const QString &code, QString &text);
void GetCultivationSearchFlag(TDbfTb *table, const QString &code, QString &text);
// Sums of fields 2, 3 and 4 over the listed cultivations, each rounded to a
// whole number; true when any listed code was found.
bool SumCultivationCounts(QObject *owner, TDbfTb *table, const QStringList &codes, double &planted, double &stock,
                          double &sold);
// Books a stock change (positive adds) on the cultivation (stock + change,
// sold − change) and on the stock of every linked product that keeps stock;
// a product that reaches its minimum stock by a lowering goes to the
// message log. True.
bool BookCultivationStock(TDbfTb *products, TDbfTb *cultivations, TDbfTb *links, const QString &code, double change);

// ---- the count rules of the cultivation window ----
struct TCultivationCounts {
    double planted = 0, stock = 0, sold = 0, lost = 0;
};
// The stock field: planted ≥ stock + sold + lost; otherwise the message
// "Dit aantal kan niet groter zijn dan het aantal geplant." and false.
bool CheckCultivationStock(const TCultivationCounts &counts);
// A changed sold count booked against stock (`toStock`) or against the
// lost count. On success the counts are changed, `remembered` becomes the
// new sold count and the result is empty; otherwise the refusal's message,
// which is also shown (error, 5 seconds), as is the stock check's.
QString ApplyCultivationSoldChange(TCultivationCounts &counts, double newSold, double &remembered, bool toStock);
// A changed lost count booked against stock; the same contract.
QString ApplyCultivationLostChange(TCultivationCounts &counts, double newLost, double &remembered);

// ---- the phase grid ----
struct TCultivationPhaseRow {
    QString startDate; // date text
    QString surface;
};
// The phases of (company, code) in order of start date; `loadedKeys` gets
// their "yyyymmdd" keys.
std::vector<TCultivationPhaseRow> LoadCultivationPhases(TDbfTb *table, const QString &company, const QString &code,
                                                        QStringList &loadedKeys);
// Writes every row with a surface, deletes the loaded keys not written;
// `loadedKeys` becomes the written ones.
void SaveCultivationPhases(TDbfTb *table, const QString &company, const QString &code,
                           const std::vector<TCultivationPhaseRow> &rows, QStringList &loadedKeys);
// Deletes every phase of (company, code).
void DeleteCultivationPhases(TDbfTb *table, const QString &company, const QString &code);

// ---- product cultivations ----
// The cultivation codes of the product's links in index order and the
// registration code they share (empty when they differ; leading links
// without a code are passed over). False when there is no link.
bool ListProductCultivations(QObject *owner, TDbfTb *table, const QString &product, QString &registrationCode,
                             QStringList &codes);
// Writes the flag into field 4 and flag + product number into field 5 of
// every link of the cultivation.
void UpdateCultivationLinks(QObject *owner, TDbfTb *table, const QString &code, const QString &searchFlag);

struct TProductCultivationRow {
    QString code;             // field 2
    QString registrationCode; // field 3
};
// The links of the product in index order; `loadedKeys` gets code +
// registration code of each.
std::vector<TProductCultivationRow> LoadProductCultivationRows(TDbfTb *table, const QString &product,
                                                               QStringList &loadedKeys);
// Writes every row with a cultivation code (field 4 the cultivation's
// current search flag), deletes the loaded links not written.
void SaveProductCultivationRows(TDbfTb *table, TDbfTb *cultivations, const QString &product,
                                const std::vector<TProductCultivationRow> &rows, QStringList &loadedKeys);
// Deletes every link of the product.
void DeleteProductCultivations(TDbfTb *table, const QString &product);
