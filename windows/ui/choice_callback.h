#pragma once

// How a search-type window (the record search, the choice list, the record
// selection) hands its choice back: the requester's ReceiveChoice, held as a
// callback that stays safe when the requester goes first.

#include <QString>

#include <functional>

class QObject;
class TAlgWrkr;
class TDbfTb;

// The requester's ReceiveChoice: (this window, the table or none, the tag,
// the key text, the field text).
using TChoiceCallback =
    std::function<void(QObject *sender, TDbfTb *table, int tag, const QString &keyText, const QString &fieldText)>;

// The ReceiveChoice of a worker, as long as that worker lives.
TChoiceCallback ChoiceCallbackOf(TAlgWrkr *requester);
