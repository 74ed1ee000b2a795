#pragma once

// The lines of a saved overview selection (OVERZS: overview number, kind
// letter, running number, key) of one kind, rewritten after a merge of the
// records they name. The selection editor reads and writes them in this
// layout: the running numbers of a kind are 1, 2, 3 ... without gaps (the
// overviews take a kind as selected when its line 1 exists), and a field of
// the selection's header (OVERZK) holds how many there are. Used by the
// relation clean-up and the product merge, each with its own kind letter,
// key and count field.

#include <QString>

#include <functional>
#include <set>

class TDbfTb;

// The key a line keeps: `key` is written, `identity` tells which lines name
// the same record (the later of two goes).
struct TOverviewLineKey {
    QString identity;
    QString key;
};

// The overview numbers that hold a line of `kind` whose key `matches`;
// `step` (when given) is called once per record read, for progress.
std::set<QString> OverviewsHoldingLines(TDbfTb &lines, const QString &kind,
                                        const std::function<bool(const QString &key)> &matches,
                                        const std::function<void()> &step = {});

// Rewrites the lines of `kind` of `overview`: each non-blank key becomes
// keep(key), a line naming a record already held goes, the rest are numbered
// 1..n in their order and the lines above n are blanked. Field countField of
// the selection's OVERZK record (when `selections` has it) becomes n, written
// only when it changed (retryMs: how long to wait for its lock). Returns n.
int RewriteOverviewSelectionLines(TDbfTb &lines, TDbfTb *selections, const QString &overview, const QString &kind,
                                  const std::function<TOverviewLineKey(const QString &stored)> &keep, int countField,
                                  int retryMs);
