#pragma once

// The system settings window TInstMut: the one record of INSTEL, its main
// settings above and 17 tabs below, with the checks of every field, the
// searches and file choices, and what a save sets off: a changed folder key
// of the printer tables (fields 85, 86) stores the keys in the dictionary
// and updates the tables of every user folder; the search-window row counts
// (fields 119 to 122) are applied to the dictionary at every save.
//
// The window edits that one record: after its save it closes. A changed
// count of rent-free shelves (fields 54, 55, 56, 125) takes effect for the
// running program as soon as the field is left. The choice list of
// directory keys ("DBF_DIRS") is rebuilt from the settings file before the
// keys of fields 85 and 86 are searched.
//
// The rules without widget are in masters/settings_window_rules.h. Window
// thread only; the worker is owned by its window.

#include "windows/ui/record_edit.h"

#include <QStringList>

class TInstMut : public TAlgMut {
    Q_OBJECT
public:
    TInstMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
             const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);

    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    bool WriteRecord() override;

    // As the framework's AddTab; the list ends at its first 0.
    bool AddTab(const QString &caption, const std::vector<int> &fields, int minimumRows);
    // The choices of list "DBF_DIRS" from the settings file's [BestDirs].
    void RefreshDirectoryChoices();

    // How often the folder update of the user folders ran (tests).
    int FolderUpdateRuns() const { return m_folderUpdateRuns; }

private:
    bool Build(QWidget *maker, int top, int left, int tableId, int openMode, const QString &caption,
               quint16 kindWord, TOnChosen onChosen);
    // The framework's description lookup on index 1; with a filter the
    // record found must also hold the text in the field. A table this data
    // directory does not define cannot be checked: the value is accepted.
    bool Lookup(int field, int tableId, const QStringList &key, int descriptionField, int filterField = 0,
                const QString &filterValue = QString());
    bool LookupChoice(int field, const QString &list, bool withFilter);
    void TakeDialogValue(int field, const QString &value);

    QString m_loaded86;
    QString m_loaded85;
    int m_folderUpdateRuns = 0;
};
