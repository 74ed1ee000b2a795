#pragma once

// TAprakMut: the window of one acknowledgement of the auction (APERAKR):
// date and time, reference, kind, text function, error description, the two
// text lines, and in the right-hand column the letter sequence and the
// reference count. An offer acknowledgement shows its reference as company,
// offer and line; the kind shows its text of choice list "BEVTYPE ". The
// order windows open it for a delivery note through ShowAperakForReference.
// Window thread only; the worker is owned by its window.

#include "windows/ui/record_edit.h"

#include <QStringList>

class TAprakMut : public TAlgMut {
    Q_OBJECT
public:
    TAprakMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
              const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    void LoadRecord(TDbfTb &table) override;
    bool FieldSearch(int field, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;

    // The description of an offer-line reference ("Bedrijf: 1 - Aanbieding:
    // 123 - Regel: 1"); empty for other kinds.
    static QString OfferReferenceText(const QString &kind, const QString &reference);

private:
    bool Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
               const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
};

// Opens the acknowledgement of a delivery note and its letter sequence in a
// new window in view mode; false when there is none or the window could not
// be made (then the message log says why).
bool ShowAperakForReference(QWidget *maker, QWidget *owner, const QString &reference, const QString &sequence);

// Binds TAprakMut in the edit-class registry.
void BindAperakWindowClass();
