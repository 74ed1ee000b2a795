#pragma once

// TCInstMut: ZunoComm's communication settings window, the record window of
// the running company's INSTEL record with the message filters (BERFLTR) of
// that company in the grid TBerfTbl on the tab "Bericht Filter".
//
// Opening it pauses the automatic communication of the main window that
// asked for it; it stays paused after a save (the user resumes it), and the
// save reloads the settings into the running program: the log switch, the
// mail components and the schedule.
//
// Passwords: fields 26, 27 and 56 show one "*" per character and are the
// entry fields of the protected fields 34, 8 and 48; the editor shows the
// real value masked while the field is being edited. The record is stored
// through SaveSettingsRecord, which keeps the passwords protected at rest.
//
// The filter rows are locked for the window ("BERFLTR:" + company). When
// another window or workstation holds them, the lock table says so and the
// window opens read-only: the settings are shown but cannot be changed or
// saved, so nothing of the company is overwritten with what this window
// could not load. Closing the window releases its locks.
//
// Window thread only; owned by its window.

#include "windows/ui/embedded_browse.h"
#include "windows/ui/record_edit.h"

#include <QHash>
#include <QStringList>

#include <functional>

class TfrmMainZunoComm;

// A file or folder choice of the settings window: the open dialog for a
// file, the save dialog (file name box preset with the folder's caption)
// for a folder. The answer is the chosen path, empty when cancelled.
struct TSettingsFileChoice {
    QString title;
    QStringList filters;  // Qt's form: "Geluidsbestanden (*.wav)"
    QString startFolder;
    QString startName;
    bool folder = false;
    bool mustExist = false;
};
using TSettingsFileChooser = std::function<QString(QWidget *parent, const TSettingsFileChoice &choice)>;
// The chooser of both windows; a test replaces it. The default shows the
// shared dialogs and puts back the title they had.
TSettingsFileChooser &SettingsFileChooser();

class TCInstMut : public TAlgMut {
    Q_OBJECT
public:
    TCInstMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
              const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);

    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    void LoadRecord(TDbfTb &table) override;
    bool WriteRecord() override;
    void EnterField(int field) override;
    void LeaveField(int field) override;
    void Save() override;
    bool FormCloseQuery() override;

    // The running company (INSTEL field 25, BERFLTR field 1).
    const QString &Company() const { return m_company; }
    // The lock holder of the filter rows.
    int FilterLockWindowId() const { return m_filterLockId; }
    // True when the filter rows were held elsewhere: nothing can be saved.
    bool ReadOnly() const { return m_readOnly; }

private:
    bool Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
               quint16 kindWord, TOnChosen onChosen);
    void MakeReadOnly();
    // The field an entry field of a password stands for (26 -> 34, ...); 0
    // for other fields.
    static int PasswordFieldOf(int shownField);

    TfrmMainZunoComm *m_main = nullptr;
    QString m_company;
    QStringList m_loadedValues;
    // The clear passwords by their protected field (8, 34, 48): never in a
    // cell of the window.
    QHash<int, QString> m_passwords;
    int m_filterLockId = 0;
    bool m_readOnly = false;
};

// TBerfTbl: the company's message filters in the settings window: sender,
// subject and content-type filter, sound switch, extension and folder shown;
// message type, company and sequence carried with each row. Saving stores
// them as sequence 1, 2, 3 ... (SaveMessageFilterRows); a row without any
// filter or sound switch is dropped.
class TBerfTbl : public TTblCtrl {
    Q_OBJECT
public:
    TBerfTbl(const TTblCtrlArgs &args, int &rightEdge);

    bool DefineColumns() override;
    void SetSaveQuestion() override;
    // False when the company's rows are held by another window or
    // workstation (the lock table has shown why); the grid is then empty
    // and read-only.
    bool LoadRows() override;
    bool SaveAll() override;
    void DeleteAll() override;
    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    bool CellSearch(int column, int row, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;

    bool LockRefused() const { return m_lockRefused; }

private:
    TCInstMut *Owner() const;
    QString Company() const;

    bool m_lockRefused = false;
};
