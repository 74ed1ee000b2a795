#pragma once

// TVrgnMut: ZunoComm's company choice "Kies Bedrijf" over the one-record
// question table VRAGEN: field 1 the company (a BEDRF number, its name
// beside it and into field 3), field 2 the work date (written back in the
// field's date form, its weekday beside it). "Ok" stores the record (the
// first one of VRAGEN, added when the table is empty) and hands fields 1 to
// 3 to the callback; the main window takes the company and the work date
// from there (the work date stays the program's, the computer's clock is
// never set). Escape while the program has no company yet ends the program.
//
// The window never counts as modified, so leaving it asks nothing.
// Window thread only; owned by its window.

#include "windows/ui/record_edit.h"

#include <QStringList>

class TfrmMainZunoComm;

class TVrgnMut : public TAlgMut {
    Q_OBJECT
public:
    // `answers` (item N for field N, item 0 unused) preset the fields; the
    // main window gives none.
    TVrgnMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
             const QString &caption, const QStringList &answers, quint16 kindWord, TOnChosen onChosen);

    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    void Cancel() override;
    void Save() override;
    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    bool WriteRecord() override;

private:
    bool Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
               const QStringList &answers, quint16 kindWord, TOnChosen onChosen);
    QString RunningCompany() const;

    TfrmMainZunoComm *m_main = nullptr;
    TOnChosen m_chosen;
};
