#pragma once

// The auction-group rules of a product (PRODVG): a numbered list of rules,
// each naming the conditions an order line must meet (quality, minimum
// packages and carts, auction centre, sales method, minimum values of up to
// five sort characteristics) and the auction group such a line gets. A
// blank condition means "any"; the last rule in sequence order that a line
// meets gives its group. Index 1 is (product, sequence number).
//
// DetermineLineAuctionGroup is the rule itself (the order lines window and
// the order-line import call it per line). TProductAuctionGroupRules keeps
// the rules of one product for the product window's tab: loading, the copy
// of another product's rules and the save, which renumbers the rules 1, 2, ...
// in row order and deletes what is no longer there.
//
// Routines that take a PRODVG table use the caller's (index 1 for the call,
// the caller's index given back) or open their own. Window thread only.

#include "core/lists.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class TDbfTb;

namespace product_auction_group_fields {
inline constexpr int kProduct = 1;
inline constexpr int kSequence = 2; // right-aligned, blank for 0
inline constexpr int kQuality = 3;
inline constexpr int kMinimumPackages = 4;
inline constexpr int kMinimumCarts = 5;
// Characteristic code i (0..4) is field kFirstCode + 2i, its minimum value
// the field after it.
inline constexpr int kFirstCode = 6;
inline constexpr int kFirstMinimum = 7;
inline constexpr int kAuctionCentre = 16; // auction code (6) + location (1)
inline constexpr int kGroup = 17;
inline constexpr int kGroupDescription = 18;
inline constexpr int kSalesMethod = 19;
inline constexpr int kFieldCount = 19;
inline constexpr int CodeField(int i) { return kFirstCode + 2 * i; }
inline constexpr int MinimumField(int i) { return kFirstMinimum + 2 * i; }
} // namespace product_auction_group_fields

// What a rule compares of an order line and its order. The order lines
// window passes the line's four sort codes and values and, as pair 5, the
// characteristic of the product's VBN code at position 5 with the line's
// value for it.
struct TLineAuctionGroupQuery {
    QString product;
    QString quality;
    QString salesMethod; // the order's OVW
    QString auctionCentre; // the order's OVCNT
    std::array<QString, 5> codes;
    std::array<QString, 5> values;
    QString carts;
    QString packages;
};

// The group of the last rule of the product that the line meets; empty when
// none applies (or the table cannot be opened). Numbers of the line are
// rounded to whole numbers, halves to even; a value that is not a number
// counts as 0.
QString DetermineLineAuctionGroup(TDbfTb *table, const TLineAuctionGroupQuery &line);

// The rules of one product as the tab edits them: rows of fields 1..19
// (item N = field N, item 0 unused).
class TProductAuctionGroupRules {
public:
    explicit TProductAuctionGroupRules(QString product)
        : m_product(std::move(product))
    {
    }

    const QString &Product() const { return m_product; }

    // The product's rules in sequence order; their sequence numbers are
    // remembered as the loaded ones.
    std::vector<TStrList> Load(TDbfTb &table);

    // The rules of another product in sequence order, as rows of this
    // product with a blank sequence number. Nothing is deleted here: the
    // rules stored for this product stay until SaveAll replaces them, so a
    // copy that is not saved loses nothing.
    std::vector<TStrList> CopyFrom(TDbfTb &table, const QString &sourceProduct) const;

    // Row R (from 1, in display order) whose group is filled is written as
    // (product, R, its fields 3..19) by key; a row without group is skipped
    // but still counts. Then every loaded number not written again is
    // deleted, and the written numbers become the loaded ones. Exceptions of
    // the table layer reach the caller; records already written stay.
    void SaveAll(TDbfTb &table, const std::vector<TStrList> &rows);

    // Deletes every rule of the product.
    void DeleteAll(TDbfTb &table);

    const QStringList &LoadedSequences() const { return m_loaded; }

private:
    std::vector<TStrList> ReadRules(TDbfTb &table, const QString &product) const;

    QString m_product;
    QStringList m_loaded;
};
