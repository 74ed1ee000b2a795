#pragma once

// The database information window "Database-informatie" (TfrmDatabaseInfo):
// a grid over the data dictionary or any dBASE table of the data directory,
// and "Veld vullen", which writes a typed value into one field of the
// selected records. The work is TDatabaseInfoData (database_info_data.h).
// A plain Qt dialog with the grid window's parts (grdMain, pnlSelection,
// pnlBottom, the close button, the grid's pop-up menu).

#include "apps/plonixkweker/database_info_data.h"

#include <QDialog>

class QAction;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
class TDatabaseInfoModel;

class TfrmDatabaseInfo : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDatabaseInfo(QWidget *parent = nullptr);
    ~TfrmDatabaseInfo() override;

    QTableView *grdMain;
    QComboBox *cbxTabelNaam;
    QComboBox *cbxVeldNaam;
    QLineEdit *edtWaarde;
    QPushButton *btnVeldVullen;
    QPushButton *btnClose;
    QAction *aBestFit;

    TDatabaseInfoData &Data() { return m_data; }
    // Shows the table chosen in cbxTabelNaam.
    void cbxTabelNaamCloseUp();
    void btnVeldVullenClick();
    void aBestFitExecute();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormShow();
    void RebuildGrid();

    TDatabaseInfoData m_data;
    TDatabaseInfoModel *m_model;
    bool m_shown = false;
};

// The main window's action "&Database-Informatie": the window, modally.
void ShowDatabaseInfo(QWidget *owner);
