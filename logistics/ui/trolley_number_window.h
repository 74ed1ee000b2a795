#pragma once

// TfrmStapelwagenNrInvoer ("Invoer stapelwagennummers"): the cart numbers of
// one order, each with the number of the trolley that carries it. The
// order-lines window opens it modally after saving the lines when the
// package switch asks for trolley numbers.
//
// The grid (cdsSTWNrs, in memory) has one row per cart number; only the
// trolley number can be changed, rows are neither added nor deleted.
// "Opslaan" checks every number (at most six digits), writes them into the
// carts and closes with mrOk; "Annuleren" closes with mrCancel and writes
// nothing. The work is in logistics/trolley_numbers.h.
//
// Construction raises std::runtime_error("Venster kon niet gemaakt worden.")
// when KARBEL cannot be opened. Window thread only.

#include "dataforms/ui/grid_form.h"

#include <QString>

#include <memory>

class QPushButton;
class TDbList;
class TGridDataSet;

class TfrmStapelwagenNrInvoer : public TQGridForm {
    Q_OBJECT
public:
    explicit TfrmStapelwagenNrInvoer(QWidget *parent = nullptr);
    ~TfrmStapelwagenNrInvoer() override;

    void LoadCarts(const QString &company, const QString &orderNumber);

    // "Opslaan": false (the window stays open) when a number is refused or
    // a cart could not be written; the reason has been shown.
    bool btnCloseClick();

    TGridDataSet *cdsSTWNrs = nullptr;
    QPushButton *btnOpslaan = nullptr;
    QPushButton *btnAnnuleren = nullptr;

    static constexpr int kCartField = 0; // cdsSTWNrsKarNr
    static constexpr int kTrolleyField = 1; // cdsSTWNrsFysiekKarNr

protected:
    void AfterShow() override;

private:
    std::unique_ptr<TDbList> m_tables;
    QString m_company;
    QString m_orderNumber;
};
