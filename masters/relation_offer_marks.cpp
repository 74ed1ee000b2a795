/*
 * Finds the mail codes that differ between two lists and flags the web-shop offers belonging to
 * them. The comparison runs first; its codes go one by one to the marking walk, which brings a
 * code into stored key form, positions AANB on that group and rewrites the qualifying records. The
 * first failed marking ends the run, and marks already posted are not undone.
 */
#include "masters/relation_offer_marks.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "masters/table_use_p.h"
#include "platform/dbase/dbase_error.h"

#include <array>

using masters_internal::KeyValueFor;
using masters_internal::TTableUse;

namespace {

constexpr int kBuyersGroup = 18;
constexpr int kPublished = 19;
constexpr int kUploadDate = 20;
constexpr int kChanged = 22;
constexpr int kBuyersGroupIndex = 5;

} // namespace

bool MarkRelationOffersChanged(QObject *owner, TDbfTb *offers, const QString &mailCode)
{
    TTableUse use(owner, offers, TableIdAANB);
    // kChanged is the highest field number used below, so this one check covers the other fields
    // too.
    if (!use || use->FieldCount() < kChanged) {
        return false;
    }
    TDbfTb &t = *use.Table();
    const QString code = KeyValueFor(t, kBuyersGroup, mailCode);
    if (code.isEmpty()) {
        return true;
    }
    // A data directory made before the buyers' group had its index is
    // walked whole.
    const bool indexed = t.IndexCount() >= kBuyersGroupIndex;
    try {
        if (indexed) {
            t.SetIndexNr(kBuyersGroupIndex);
            // Blanks in field 1 sort ahead of filled values, so the search aims at the start of
            // the group and not at one particular offer.
            const std::array<QString, 2> first{code, QString(t.FieldSize(1), QLatin1Char(' '))};
            t.FindKeyValues(first);
        } else {
            t.SetIndexNr(0);
            t.First();
        }
        for (; !t.Eof(); t.Next()) {
            // On the index equal codes are adjacent, so the first other code ends the group; in
            // the full walk matches may lie anywhere.
            if (t.GetFieldPadded(kBuyersGroup) != code) {
                if (indexed) {
                    break;
                }
                continue;
            }
            if (t.GetFieldPadded(kPublished).startsWith(QLatin1Char('J'))
                && !IsBlank(t.GetFieldPadded(kUploadDate))) {
                // Field 22 is not part of index 5, so posting does not move the record within the
                // walk.
                t.SetFieldAndPost(kChanged, QStringLiteral("J"));
            }
        }
    } catch (const plonix::dbase::DbaseError &) {
        // An offer another workstation holds (or one that cannot be
        // written): the caller hears of it instead of the error running
        // out through the window's event handling.
        t.Cancel();
        return false;
    }
    return true;
}

QStringList ChangedMailCodes(const QStringList &before, const QStringList &now)
{
    QStringList left;
    QStringList joined;
    auto trimmed = [](const QStringList &codes) {
        QStringList result;
        for (const QString &code : codes) {
            const QString c = TrimRightSpaces(code);
            if (!c.trimmed().isEmpty() && !result.contains(c)) {
                result.append(c);
            }
        }
        return result;
    };
    const QStringList b = trimmed(before);
    const QStringList n = trimmed(now);
    for (const QString &code : b) {
        if (!n.contains(code)) {
            left.append(code);
        }
    }
    for (const QString &code : n) {
        if (!b.contains(code)) {
            joined.append(code);
        }
    }
    // Before A, B and now B, C gives A, C: both groups need their offers marked.
    return left + joined;
}

bool MarkOffersOfChangedMailCodes(QObject *owner, TDbfTb *offers, const QStringList &before,
                                  const QStringList &now)
{
    for (const QString &code : ChangedMailCodes(before, now)) {
        if (!MarkRelationOffersChanged(owner, offers, code)) {
            return false;
        }
    }
    return true;
}
