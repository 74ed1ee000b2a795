#pragma once

// The FlorEcom update windows: TfrmFlorecomUpdateLinnaeus ("Florecom Update
// Linnaeus"), TfrmFlorecomUpdateBedrijfscodes ("Florecom Update
// Bedrijfscodes") and TfrmFlorecomUpdateEmailadressen ("Florecom Update
// Emailadressen"), each a thin window over its update of
// products/florecom_updates.h: the update method, the archive's path and the
// actions unpack, unpack and import (unattended), import and close.
//
// Creation fails with EFlorecomUpdate (the text for the user) when a
// setting, the folder or the archive is missing; the window is then not
// made. RunFlorecomUpdate is the main window's run of one kind: download by
// the FTP window, then unpack and import.
//
// Window thread only. Each window is owned by its creator.

#include "dataforms/ui/plonix_form.h"
#include "products/florecom_updates.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class TfrmFlorecomUpdate : public TPlonixForm {
    Q_OBJECT
    Q_PROPERTY(int UpdateMethod READ UpdateMethod WRITE SetUpdateMethod)
    Q_PROPERTY(bool ImportWithoutDialog READ ImportWithoutDialog WRITE SetImportWithoutDialog)

public:
    ~TfrmFlorecomUpdate() override;

    QComboBox *cbUpdateMethod = nullptr;
    QCheckBox *cbImportWithoutDialog = nullptr;
    QLabel *lblUpdateFile = nullptr;
    QPushButton *btnSluiten = nullptr;
    QPushButton *btnUitpakken = nullptr;
    QPushButton *btnUitpakkenEnImporteren = nullptr;
    QPushButton *btnImporteren = nullptr;

    TFlorecomUpdate &Update() { return *m_update; }

    void aSluitenExecute();
    bool aUitpakkenFlorEcomBestandExecute();
    void aUitpakkenEnImporterenExecute();
    void aImporterenExecute();

    int UpdateMethod() const;
    void SetUpdateMethod(int index);
    bool ImportWithoutDialog() const;
    void SetImportWithoutDialog(bool on);

protected:
    TfrmFlorecomUpdate(QWidget *parent, const QString &caption, std::unique_ptr<TFlorecomUpdate> update);

private:
    // The window's choices to the update and back.
    void ToUpdate();
    void FromUpdate();
    std::unique_ptr<TFlorecomUpdate> m_update;
};

class TfrmFlorecomUpdateLinnaeus : public TfrmFlorecomUpdate {
    Q_OBJECT
public:
    explicit TfrmFlorecomUpdateLinnaeus(QWidget *parent = nullptr);
};

class TfrmFlorecomUpdateBedrijfscodes : public TfrmFlorecomUpdate {
    Q_OBJECT
public:
    explicit TfrmFlorecomUpdateBedrijfscodes(QWidget *parent = nullptr);
    bool NewFormat() const;
    void SetNewFormat(bool on);
};

class TfrmFlorecomUpdateEmailadressen : public TfrmFlorecomUpdate {
    Q_OBJECT
public:
    explicit TfrmFlorecomUpdateEmailadressen(QWidget *parent = nullptr);
};

// The kind names: "Linnaeus" (0), "Bedrijfscodes" (1), "Emailadressen" (2).
QString FlorecomUpdateKindName(int kind);

// One FlorEcom update of a kind: unless silent, asks before the download
// and before the import; downloads with an invisible FTP window, then
// unpacks and imports with the update window of the kind (the company-code
// window told the layout of system setting 102). `afterLinnaeus` runs after
// a Linnaeus import. A download that failed ends the run before anything
// is unpacked (an archive of an earlier run is never imported). Silent, a
// failed download or a window that cannot be made throws EFlorecomUpdate
// with the reason; otherwise that is shown as an error.
void RunFlorecomUpdate(QWidget *mainWindow, int kind, bool silent, const std::function<void()> &afterLinnaeus = {});
