#pragma once

// The stock figures of a product (PROD field 27 the current stock, 26 the
// minimum, 28 the quantity on order with suppliers, 40 what is still to come
// into stock) and the routines that change them for the rest of the
// program: the stock booking of order lines, FlorEcom orders and
// purchase-order lines (with the offer to assemble a composed product that
// is short), the quantity on order, the message about insufficient stock,
// the merge of the product window's typed stock changes and the import of a
// stock file.
//
// A booked quantity is what leaves the stock: booking q lowers field 27 by
// q. Order-line bookings hold the workstation lock "VOORRAAD", purchase-order
// bookings "PROD"; both are released on every path. Every change is a
// read-add-store on the current record with an edit that retries, so the
// bookings of several workstations add up.
//
// Assembling a composed product and booking a cultivation belong to the
// compositions and the cultivations; they reach these routines through the
// services installed with SetProductStockServices. Without them a composed
// product that is short cannot be assembled (the booking is refused) and a
// booking on a cultivation is refused.
//
// Window thread only.

#include <QString>

#include <functional>

class QObject;
class TDbfTb;

// The tables of a booking (each the caller's open table or none).
struct TStockTables {
    TDbfTb *products = nullptr;      // PROD
    TDbfTb *compositions = nullptr;  // PRDSS
    TDbfTb *cultivations = nullptr;  // TEELT
    TDbfTb *cultivationLinks = nullptr; // PRDTLT
};

struct TProductStockServices {
    // The quantity of the product that its components allow to assemble.
    std::function<double(const TStockTables &, const QString &product)> composableQuantity;
    // Assembles the quantity from the components (books them); true when done.
    std::function<bool(const TStockTables &, const QString &product, double quantity)> composeProduct;
    // Changes the stock of a cultivation (and of the products linked to it).
    std::function<bool(const TStockTables &, const QString &cultivation, double change)> bookCultivationStock;
};
// Installs the services; returns the ones they replace.
TProductStockServices SetProductStockServices(TProductStockServices services);

// Adds the change to field 27 when the product keeps stock; the
// minimum-stock message when a lowering reaches the minimum. True.
bool AdjustProductStock(TDbfTb *table, const QString &product, double change);
// Adds the change to field 28 of an existing product (1 decimal).
void AdjustProductOnOrder(TDbfTb *table, const QString &product, double change);

// Books one quantity on one product; false when the stock is insufficient
// and nothing was booked. Asks whether a short composed product is to be
// assembled.
bool BookProductStock(QObject *owner, const TStockTables &tables, bool force, const QString &product,
                      const QString &cultivation, double quantity);

// The change of an order line (product and its packaging product) booked as
// one unit under the lock "VOORRAAD"; true when everything was booked.
struct TStockMutation {
    QString productNew, productOld;
    double quantityNew = 0, quantityOld = 0;
    QString packagingNew, packagingOld;
    double packagingQuantityNew = 0, packagingQuantityOld = 0;
};
bool MutateProductStock(QObject *owner, int lockWindowId, const TStockTables &tables, bool force,
                        const QString &cultivation, const TStockMutation &mutation);

// The change of a purchase-order line on field 28 under the lock "PROD";
// false only when the lock cannot be taken.
bool AdjustProductStockLocked(QObject *owner, int lockWindowId, TDbfTb *table, const QString &productNew,
                              const QString &productOld, double quantityNew, double quantityOld);

// "Deze voorraad is ontoereikend voor de benodigde extra voorraad." with
// its detail lines (warning, 30 seconds).
void ReportInsufficientStock(QObject *owner, const QString &product, bool packaging, double totalAvailable);

// The product window's stock merge after a save: under the lock "VOORRAAD"
// each of fields 27, 28 and 40 gets stored - remembered + typed; the
// remembered values become the new stored ones. With cultivation links the
// typed stock and registration code come from them (given by the caller).
enum class TStockMergeResult { Merged, Locked, Failed };
struct TStockMergeValues {
    double remembered[3] = {0, 0, 0}; // fields 27, 28, 40 as loaded
    double typed[3] = {0, 0, 0};      // as the window holds them
    QString registrationCode;         // field 32 from the window
};
TStockMergeResult MergeProductStockFields(int lockWindowId, TDbfTb *table, const QString &product,
                                          TStockMergeValues &values);

// Imports a stock file (";" separated: product number, quantity to add);
// true when the file was read to its end without being cancelled. The file
// is read in the workstation's work folder beside it (edi/file_moves.h,
// ReaderWorkFolder) under its own name and then goes into "Verwerkt" of its
// folder, beside a file of that name there, never over it. A file a stopped
// import left in the work folder is booked first; after a cancel the lines
// not yet booked take the file's name again (or wait in the work folder
// when a newer file came in meanwhile).
bool ImportStockFile(QObject *owner, const QString &path);
// Whether there is a stock file to import: the file itself, or one a
// stopped import left in the work folder beside it.
bool StockFileWaiting(const QString &path);
