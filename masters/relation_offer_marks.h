#pragma once

// The offers of a buyers' group marked as changed for the web shop. An
// offer (AANB) names in field 18 the mail code (MAILCD) whose relations are
// its buyers; an offer that is published in the web shop (field 19 "J") and
// was uploaded (field 20 filled) gets the changed mark (field 22 "J") when a
// relation joins or leaves its group, so the next web-shop export sends it
// again. Offers that were never uploaded are left alone.
//
// Window thread only.

#include <QString>
#include <QStringList>

class QObject;
class TDbfTb;

// Marks the published and uploaded offers of the buyers' group, walking
// index 5 of AANB (field 18, then field 1; a table made before that index
// existed is walked whole). With a caller's table its index is given back;
// without one the table is opened for the call. False when AANB cannot be
// used or an offer cannot be marked (another workstation holds it; the
// offers marked before it stay marked); a blank code, or one too long for
// field 18, marks nothing.
bool MarkRelationOffersChanged(QObject *owner, TDbfTb *offers, const QString &mailCode);

// The mail codes a relation left (in `before`, not in `now`) followed by
// the ones it joined (in `now`, not in `before`), each once; trailing
// blanks do not count.
QStringList ChangedMailCodes(const QStringList &before, const QStringList &now);

// The offers of every changed mail code marked; false as soon as one
// marking fails.
bool MarkOffersOfChangedMailCodes(QObject *owner, TDbfTb *offers, const QStringList &before,
                                  const QStringList &now);
