#pragma once

// The package settings window "Pakketinstellingen" (TfrmPakketInst): the
// switches of PAKKET with the descriptions of the data dictionary; "Aan / Uit"
// turns the selected switch on or off. The work is TPakketInstData
// (package_settings_data.h); the window shows its rows. A plain Qt dialog
// with the grid window's parts (grdMain, pnlBottom, the close button).

#include "apps/plonixkweker/package_settings_data.h"

#include <QDialog>

class QAction;
class QPushButton;
class QTableView;
class QStandardItemModel;

class TfrmPakketInst : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPakketInst(QWidget *parent = nullptr);
    ~TfrmPakketInst() override;

    QTableView *grdMain;
    QAction *aToggle;
    QPushButton *dxButton1;
    QPushButton *btnClose;

    TPakketInstData &Data() { return m_data; }
    void aToggleExecute();
    // Reads the rows again and keeps the selected row.
    void Refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FillGrid();

    TPakketInstData m_data;
    QStandardItemModel *m_model;
};

// The main window's action "&Pakketinstellingen": the window, modally.
void ShowPackageSettings(QWidget *owner);
