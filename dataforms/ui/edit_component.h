#pragma once

// The component settings editor: for one window, the components its saver
// lists, their properties in a small inspector, and the buttons that load,
// save, clear and copy the stored settings.
//
// Saving for a user other than the current one ("Bewaar als ..." with
// another user chosen) and saving the defaults ("Maak default") overwrite
// what somebody else starts from: they need the administrator's right
// (TGlobals::MayAdministerWindowSettings); without it the editor says so and
// stores nothing.
//
// Window thread only. The editor refers to the window it edits, which must
// outlive it.

#include <QDialog>
#include <QPointer>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class TPlonixForm;

class TfrmEditComponent : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEditComponent(QWidget *parent = nullptr);

    void SetForm(TPlonixForm *form);

    QComboBox *cbxComponent = nullptr;
    QComboBox *cbxGebruikers = nullptr;
    QLabel *lblCurrentUser = nullptr;
    QTableWidget *cxRTTIInspector = nullptr;
    QPushButton *btnClose = nullptr;
    QPushButton *btnHerstel = nullptr;
    QPushButton *btnMaakDefault = nullptr;
    QPushButton *btnLaadDefault = nullptr;
    QPushButton *btnLoadFrom = nullptr;
    QPushButton *btnSaveAs = nullptr;
    QPushButton *btnClear = nullptr;
    QPushButton *btnLaadAllesVan = nullptr;

    void cbxComponentPropertiesChange();
    void FormShow();
    void btnCloseClick();
    void btnHerstelClick();
    void btnMaakDefaultClick();
    void btnLaadDefaultClick();
    void btnLoadFromClick();
    void btnSaveAsClick();
    void btnClearClick();
    void btnLaadAllesVanClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QObject *ShownComponent() const;
    void FillInspector();
    void InspectorEdited(int row, int column);
    bool MayAdminister();
    template <class Work>
    void Guarded(Work work);

    QPointer<TPlonixForm> m_form;
    bool m_filling = false;
};
