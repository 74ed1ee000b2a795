#pragma once

// TDrggMut: the window of the printer definitions (DRKGEG), one record per
// printer code: the queue, its stored device settings, paper bin, five fonts
// and the margins. The structure of the table decides what is shown: the
// current one (device settings wider than 100) or the older one with the
// orientation in field 4, the font in 6 and the bin in 9.
//
// Searches: field 1 the record search; field 3 the printer set-up dialog on
// the typed queue with the stored settings applied, which writes the
// settings back into field 14 (and "L"/"P" into field 4 of the older
// structure); the font fields the font dialog; the bin field the chooser
// "Papier Invoer" over the queue's input slots.
//
// TDrggMutSpKw is the variant registered as the edit class of DRKGEG: it
// shows field 15 (the printer switch box) as its last field.
//
// TDrggMutKlv is Kalvor32's window: the record window's own caption, small
// search buttons on fields 1 and 3 to 9 of the current structure instead of
// the hint, no message of its own when a printer cannot be made current,
// and "Printer ... Niet Gevonden !" when the bins of a queue that is not
// installed are asked for.
//
// The printer layer (installed queues, bins, the dialogs) sits behind
// protected virtual operations so that a window without printers can be
// tested. Window thread only; the worker is owned by its window.

#include "windows/ui/record_edit.h"

#include <QStringList>

#include <vector>

class QFont;
class QPrinter;

class TDrggMut : public TAlgMut {
    Q_OBJECT
public:
    TDrggMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
             const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);

    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    void LoadRecord(TDbfTb &table) override;
    // Declares the shown fields, then initialises the record window.
    bool Initialise(QWidget *maker, int tableId, int openMode, const QString &caption, quint16 kindWord,
                    TOnChosen onChosen, bool keyed) override;

    // The bin list of a queue: entries of the bin number 4 wide and the bin's
    // name; empty for a queue that is not installed.
    void FillBinList(const QString &printerName);
    const QStringList &BinList() const { return m_bins; }
    bool OldStructure() const { return m_oldStructure; }
    int BinField() const;
    const std::vector<int> &ShownFields() const { return m_fields; }

    // The hint of the fields that search.
    static QString SearchHint();

protected:
    // The building steps; a descendant's constructor runs them itself so
    // that its Initialise is the one called.
    struct TDeferred {};
    TDrggMut(TAlgChldVen *owner, TDeferred);
    bool Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
               const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
    // Fields shown, set by Build before Initialise.
    std::vector<int> m_fields;
    // Kalvor32's behaviour, set before Build.
    bool m_kalvorStyle = false;

    // ---- the printer layer ----
    virtual QStringList InstalledPrinters() const;
    virtual QString DefaultPrinter() const;
    virtual QStringList QueueBins(const QString &printerName) const;
    // Makes the queue the dialog's printer: the queue itself when installed,
    // else the default queue; false when there is neither.
    virtual bool MakePrinterCurrent(const QString &printerName, QPrinter &printer);
    // The printer set-up dialog over the window; true when confirmed.
    virtual bool ExecPrinterDialog(QPrinter &printer);
    // The font dialog starting on the font; true when a font was chosen.
    virtual bool ExecFontDialog(QFont &font);

private:
    bool IsFontField(int field) const;
    bool IsSearchField(int field) const;
    bool PrinterSearch();
    bool FontSearch(int field);
    bool BinSearch(int field);
    // The bin list for the printer of field 3, filled again when the name
    // changed since.
    const QStringList &BinsOfCurrentPrinter();
    // The name of a bin of the list; false when the list lacks it.
    bool BinName(int bin, QString &name) const;

    bool m_oldStructure = false;
    QStringList m_bins;
    QString m_binsPrinter;
    bool m_binsFilled = false;
};

class TDrggMutSpKw : public TDrggMut {
    Q_OBJECT
public:
    TDrggMutSpKw(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
                 const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);

    bool Initialise(QWidget *maker, int tableId, int openMode, const QString &caption, quint16 kindWord,
                    TOnChosen onChosen, bool keyed) override;
};

class TDrggMutKlv : public TDrggMut {
    Q_OBJECT
public:
    TDrggMutKlv(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
                const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);
};

// Binds "TDrggMut" and "TDrggMutSpKw" in the edit-class registry.
void BindPrintingWindowClasses();
