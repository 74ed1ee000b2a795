#pragma once

// The window-settings store: per user and per window class, the values of a
// list of properties of a window and its components, and the full layout of
// grids and similar controls, in the Firebird table GEBRUIKERS_INSTELLINGEN.
//
// Rows (table and user column are properties of the saver):
//   GBR_CODE       the user; "DEFAULT" for the default settings
//   FORMCLASS      the window's class name
//   COMPONENT      the component's name as the item list writes it, or the
//                  window's own name for a property of the window
//   PROPERTY       the property's name
//   SETTING        text blob: the value as text; " " when it has no text
//   BINARYSETTING  binary blob: the layout bytes of the component's storage
//                  class (storage_classes.h); null for other components
//   VOLGORDE       the item's position in the list when the row was made
// Rows are found by COMPONENT and PROPERTY without regard to case within one
// user and window class.
//
// The item list has one line per setting, fields separated by ";" and
// trimmed: component name, property name, further fields ignored
// ("grdMainView;Tag;1"). A line counts when either name is not empty. A
// component name equal to the window's objectName stands for the window.
//
// Properties are the Qt properties of the objects. Values become text as
// follows: integers as decimal numbers, booleans and enumerations by their
// identifier ("True", "wsMaximized"), QChar as the character, text as it is,
// QVariant as "null" or its text; a type with a registered converter
// (RegisterPropertyTextConverter: colours) through it; anything else as no
// text. Loading sets integers only from non-empty text; a text that does not
// convert leaves the property as it was.
//
// A user without rows for the window gets the "DEFAULT" rows; without those
// the window's present state becomes "DEFAULT".
//
// Every value goes in as a statement parameter. The table and column names
// are properties set by the program, never by a user; they must be plain SQL
// identifiers or the statement is refused with FirebirdError.
//
// Connection: the saver's own (IB_Connection, IB_Transaction) or, with
// UseSystemDBManager, the one the process-wide TWqkSystemDBManager hands to
// every registered saver. Without connection and transaction every load and
// save is skipped. Database errors are not caught: they reach the caller.
// Statements run in the transaction as it is; the saver commits nothing
// itself (the system database's transaction commits after each statement).
//
// Window thread only. The saver is a child of its window; it refers to the
// connection and transaction, which their owner must clear (through the
// manager or SetIB_Connection(nullptr)) before they go.

#include "platform/firebird/database.h"

#include <QByteArray>
#include <QMetaProperty>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

struct QMetaObject;

inline constexpr const char *kDefaultSettingsUser = "DEFAULT";
inline constexpr const char *kWindowSettingsTable = "GEBRUIKERS_INSTELLINGEN";
inline constexpr const char *kWindowSettingsUserColumn = "GBR_CODE";
inline constexpr const char *kWindowSettingsUsersTable = "GEBRUIKERS";

// True for an object that is a form: a QDialog or QMainWindow, or a class
// that declares Q_CLASSINFO("TCustomForm", "true") (TPlonixForm does).
bool IsForm(const QObject *object);

class TPlonixFormSaver : public QObject {
    Q_OBJECT
public:
    // Throws std::invalid_argument("Owner moet van het type TCustomform
    // zijn.") when the owner is not a form.
    explicit TPlonixFormSaver(QObject *owner);
    ~TPlonixFormSaver() override;

    plonix::firebird::Database *IB_Connection() const { return m_connection; }
    plonix::firebird::Transaction *IB_Transaction() const { return m_transaction; }
    void SetIB_Connection(plonix::firebird::Database *connection);
    void SetIB_Transaction(plonix::firebird::Transaction *transaction);

    QStringList Items;
    QString Tablename = QString::fromLatin1(kWindowSettingsTable);
    QString UserNameColumn = QString::fromLatin1(kWindowSettingsUserColumn);
    bool LoadOnShow = true;
    bool SaveOnClose = true;
    // The user whose settings are loaded and saved.
    QString UserName;

    bool UseSystemDBManager() const { return m_useManager; }
    void SetUseSystemDBManager(bool use);

    // True when the user has at least one row for the window class (whether
    // or not any of them applied). An empty componentName means all items.
    bool LoadSettings(const QString &user, const QString &componentName = QString());
    // LoadSettings(UserName); without rows LoadDefaultSettings for all items.
    void LoadUserSettings(const QString &componentName = QString());
    // LoadSettings("DEFAULT"); without rows the present state is saved as
    // "DEFAULT".
    void LoadDefaultSettings(const QString &componentName = QString());
    void SaveSettings(const QString &user, const QString &componentName = QString());
    void SaveUserSettings();
    void SaveDefaultSettings(const QString &componentName = QString());
    // Deletes UserName's rows of this window class; SaveOnClose becomes false.
    void DeleteUserSettings();
    // Replaces UserName's rows of every window class by a copy of the source
    // user's; SaveOnClose becomes false. Copying a user onto itself changes
    // nothing (the delete would otherwise take every row with it).
    void CopyUserSettingsFrom(const QString &sourceUser);
    // The user column of every row of GEBRUIKERS, in the order returned.
    void GetUsers(QStringList &list);
    // True when an item line's component equals the name (case ignored).
    bool HasItem(const QString &componentName) const;
    // True when a storage class handles the class.
    static bool HasStorage(const QMetaObject *componentClass);

    // The window's class name as stored in FORMCLASS.
    QString FormClass() const;
    QObject *Form() const { return parent(); }

    // For TWqkSystemDBManager: drops the references without asking anyone.
    void ClearConnection();

private:
    struct Item {
        QString component;
        QString property;
        int position = 0;
    };
    std::vector<Item> CountingItems(const QString &componentName) const;
    QObject *FindComponent(const QString &name, bool exactFormName) const;
    bool Ready() const { return m_connection != nullptr && m_transaction != nullptr; }
    QString TableSql() const;
    QString UserColumnSql() const;

    plonix::firebird::Database *m_connection = nullptr;
    plonix::firebird::Transaction *m_transaction = nullptr;
    bool m_useManager = false;
};

// Text of a property value and back, as the store converts them.
QString PropertyText(const QObject *object, const QMetaProperty &property);
// False (property unchanged) when the text does not convert.
bool ApplyPropertyText(QObject *object, const QMetaProperty &property, const QString &text);

// A converter for a type the core cannot convert itself (QColor in the
// windows library): value to text, and text to value (an invalid QVariant
// when the text does not convert).
struct TPropertyTextConverter {
    std::function<QString(const QVariant &)> toText;
    std::function<QVariant(const QString &)> fromText;
};
void RegisterPropertyTextConverter(int metaTypeId, TPropertyTextConverter converter);

// The process-wide list of savers that share the system database's
// connection and transaction.
class TWqkSystemDBManager {
public:
    // 0: the instance or none; 1: the instance, made when missing; 2:
    // forgets it. Any other request throws std::invalid_argument("Illegal
    // request <n> in AccessInstance").
    static TWqkSystemDBManager *AccessInstance(int request);

    TWqkSystemDBManager() = default;
    ~TWqkSystemDBManager();
    TWqkSystemDBManager(const TWqkSystemDBManager &) = delete;
    TWqkSystemDBManager &operator=(const TWqkSystemDBManager &) = delete;

    void RegisterSaver(TPlonixFormSaver *saver);
    void UnregisterSaver(TPlonixFormSaver *saver);
    void SetConnection(plonix::firebird::Database *connection);
    void SetTransaction(plonix::firebird::Transaction *transaction);
    plonix::firebird::Database *Connection() const { return m_connection; }
    plonix::firebird::Transaction *Transaction() const { return m_transaction; }
    int SaverCount() const { return static_cast<int>(m_savers.size()); }

private:
    std::vector<TPlonixFormSaver *> m_savers;
    plonix::firebird::Database *m_connection = nullptr;
    plonix::firebird::Transaction *m_transaction = nullptr;
};

TWqkSystemDBManager *SystemDBManager();

// Feeds the manager with the system database's connection and transaction.
// The main program hands it what its system data module connects
// (SetSystemDatabase from the module's connection listener); destroying the
// setter takes them away from the manager and every saver.
class TWqkSystemDBSetter {
public:
    TWqkSystemDBSetter() = default;
    ~TWqkSystemDBSetter();
    TWqkSystemDBSetter(const TWqkSystemDBSetter &) = delete;
    TWqkSystemDBSetter &operator=(const TWqkSystemDBSetter &) = delete;

    void SetIB_Connection(plonix::firebird::Database *connection);
    void SetIB_Transaction(plonix::firebird::Transaction *transaction);
    plonix::firebird::Database *IB_Connection() const { return m_connection; }
    plonix::firebird::Transaction *IB_Transaction() const { return m_transaction; }

    // Both at once (two null pointers when the connection goes). A database
    // that was just created gets the window-settings tables first.
    void SetSystemDatabase(plonix::firebird::Database *connection, plonix::firebird::Transaction *transaction,
                           bool newDatabase = false);

private:
    plonix::firebird::Database *m_connection = nullptr;
    plonix::firebird::Transaction *m_transaction = nullptr;
};

// Creates GEBRUIKERS_INSTELLINGEN and GEBRUIKERS in a database that has
// neither, in a transaction of its own that it commits. A database that
// already has either table is left exactly as it is. True when it created
// them.
bool CreateWindowSettingsTables(plonix::firebird::Database &database);
