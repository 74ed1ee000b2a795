#pragma once

// TfrmSettings: "Instellingen", the modal window over PlonixEDI's settings
// database: the accounts (an overview grid and the "Wijzigen" page with its
// five tabs), the routing rules of the current account, the two weekly
// dial-in bands and the automatic-check switch.
//
// The rows are edited in place through the live tables of
// settings_tables.h on the data module's connection: a posted record is
// stored at once. Every message and question goes through the interaction
// service; the folder and file pickers through replaceable dialogs (tests
// answer them). The window dials, connects and tests nothing.
//
// The window sees every key before the focused control does (an event
// filter on the application while it lives), so the function keys work
// from every control of the window. Window thread only.

#include "apps/plonixedi/data_module.h"
#include "apps/plonixedi/settings_tables.h"

#include <QAction>
#include <QDialog>

#include <array>
#include <functional>
#include <map>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class QTimeEdit;

namespace plonix::edimail {

class TfrmSettings : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSettings(TdmMain &dmMain, QWidget *parent = nullptr);
    ~TfrmSettings() override;

    // The pickers: the chosen folder or file, empty when cancelled. The
    // platform's dialogs unless a test set its own.
    std::function<QString(const QString &start)> folderDialog;
    std::function<QString(const QString &start)> fileDialog;

    QAction *aNew = nullptr;
    QAction *aEdit = nullptr;
    QAction *aDelete = nullptr;
    QAction *aSave = nullptr;
    QAction *aCancel = nullptr;
    QAction *aSluiten = nullptr;
    QAction *aFolderNew = nullptr;
    QAction *aFolderEdit = nullptr;
    QAction *aFolderDelete = nullptr;
    QAction *aFolderSave = nullptr;
    QAction *aFolderCancel = nullptr;
    QPushButton *btnEerder = nullptr;
    QPushButton *btnLater = nullptr;

    TSettingsTable &Accounts() { return *m_accounts; }
    TSettingsTable &Rules() { return *m_rules; }
    // "Accounts" and "Inbelrooster"; "Overzicht" and "Wijzigen"; the five
    // tabs of "Wijzigen".
    QTabWidget *Pages() const { return m_pages; }
    QTabWidget *SubPages() const { return m_subPages; }
    QTabWidget *Tabs() const { return m_tabs; }
    QTableView *Grid() const { return m_grid; }
    QTableView *RulesGrid() const { return m_rulesGrid; }
    QComboBox *SearchList() const { return m_searchList; }
    QLineEdit *SearchText() const { return m_searchText; }
    // The control of an account column on "Wijzigen" (none for a column
    // without a row).
    QWidget *Editor(const QString &field) const;
    QCheckBox *AutoCheck() const { return m_autoCheck; }
    QGroupBox *ScheduleGroup() const { return m_scheduleGroup; }
    // Band 1 or 2, day 0 (Monday) to 6 (Sunday).
    QCheckBox *DayCheck(int band, int day) const { return m_days[band - 1][day].check; }
    QTimeEdit *DayFrom(int band, int day) const { return m_days[band - 1][day].from; }
    QTimeEdit *DayUntil(int band, int day) const { return m_days[band - 1][day].until; }
    QSpinBox *DayInterval(int band, int day) const { return m_days[band - 1][day].interval; }
    // Status panels 1 to 6.
    QString PanelText(int panel) const;

    // The handlers of the actions and buttons (the keys and the buttons
    // run them through their actions, which are off where they do not
    // apply).
    void aNewExecute();
    void aEditExecute();
    void aDeleteExecute();
    void aSaveExecute();
    void aCancelExecute();
    void aSluitenExecute();
    void aFolderNewExecute();
    void aFolderEditExecute();
    void aFolderDeleteExecute();
    void aFolderSaveExecute();
    void aFolderCancelExecute();
    void btnEerderClick();
    void btnLaterClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    struct TBinding {
        QString field;
        QWidget *widget = nullptr;
        enum class Kind { Text, Flag, Number, Date } kind = Kind::Text;
        bool capitals = false;
    };
    struct TDayRow {
        QCheckBox *check = nullptr;
        QTimeEdit *from = nullptr;
        QTimeEdit *until = nullptr;
        QSpinBox *interval = nullptr;
    };

    void BuildActions();
    void BuildWindow();
    QWidget *BuildAccountsPage();
    QWidget *BuildOverviewPage();
    QWidget *BuildEditPage();
    QWidget *BuildRulesTab();
    QWidget *BuildSchedulePage();
    QWidget *AddRow(QWidget *page, const QString &caption, const QString &field, TBinding::Kind kind,
                    const QString &withCaption = QString(), const QString &withField = QString(),
                    TBinding::Kind withKind = TBinding::Kind::Text);
    QWidget *MakeEditor(QWidget *parent, const QString &field, TBinding::Kind kind);
    void AddGroupCaption(QWidget *page, const QString &caption);

    void FormShow();
    void UpdateActionStates();
    void ShowCurrentAccount(int field);
    void AccountMoved();
    void SelectGridRow();
    void EditorChanged(const TBinding &binding);
    void CheckRequired(TSettingsTable &table, bool *abort);

    bool AskSaveChanges(TSettingsTable &table);
    // "Verwijderen?" with "&Nee" as the default: true for "&Ja".
    bool ConfirmDelete();
    void Reorder(bool earlier);
    void cmbbxZoekenOpChange();
    void edtZoekChange();
    bool edtZoekKeyDown(int key);
    void PostAccount();
    bool PickFolder(const QString &field);
    bool PickFile(const QString &field);
    void CommitRuleEditor();
    void PickRuleFolder();
    void EnterSchedulePage();
    void LeaveSchedulePage();
    void StoreInitsSwitch();
    bool FormKeyDown(QWidget *focus, int key, Qt::KeyboardModifiers modifiers);
    bool CloseAllowed();
    bool RunReported(const std::function<void()> &work);
    void FocusBand();
    void ShowPanel2();
    void FocusMoved();

    TdmMain &m_dmMain;
    std::unique_ptr<TSettingsTable> m_accounts;
    std::unique_ptr<TSettingsTable> m_rules;
    std::vector<std::pair<QString, QString>> m_searchPairs;
    std::vector<TBinding> m_bindings;
    std::map<QString, QString> m_captions;
    TScheduleRow m_bands[2];
    bool m_bandsEditing = false;
    bool m_initsEditing = false;
    bool m_showing = false;
    bool m_closed = false;
    int m_lastPage = 0;
    QString m_rulesAccount;
    QMetaObject::Connection m_focusLink;

    QTabWidget *m_pages = nullptr;
    QTabWidget *m_subPages = nullptr;
    QTabWidget *m_tabs = nullptr;
    QTableView *m_grid = nullptr;
    QTableView *m_rulesGrid = nullptr;
    QWidget *m_searchPanel = nullptr;
    QComboBox *m_searchList = nullptr;
    QLineEdit *m_searchText = nullptr;
    QWidget *m_editPage = nullptr;
    QCheckBox *m_autoCheck = nullptr;
    QGroupBox *m_scheduleGroup = nullptr;
    std::array<std::array<TDayRow, 7>, 2> m_days{};
    std::array<QLabel *, 6> m_panels{};
};

}  // namespace plonix::edimail
