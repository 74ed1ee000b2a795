/*
 * Turns the properties of a window's components into text rows per user and window class, and puts
 * them back. Saving and loading both take their work from the item lines, look up the component by
 * name, and convert values through one pair of text functions, so the two directions have to stay
 * in step. Components with a storage class carry their layout bytes in the same row. The second
 * half shares one connection and transaction among savers: a setter feeds the manager, and the
 * manager passes each change on to the savers registered with it. A saver needs both pointers
 * before it runs a statement, so connecting sets the connection first and disconnecting drops the
 * transaction first.
 */
#include "dataforms/form_saver.h"

#include "dataforms/storage_classes.h"
#include "platform/firebird/firebird_error.h"
#include "platform/firebird/statement.h"

#include <QBuffer>
#include <QHash>
#include <QMetaClassInfo>
#include <QMetaEnum>
#include <QMetaObject>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace fb = plonix::firebird;

namespace {

// Keyed by meta type id. The map is a function-local static, so it exists by the first
// registration, even one made while another unit's static objects are being built.
std::map<int, TPropertyTextConverter> &Converters()
{
    static std::map<int, TPropertyTextConverter> converters;
    return converters;
}

// The pointer goes into the map's own node, so it stays good while further types are registered;
// null means the built-in conversions apply.
const TPropertyTextConverter *ConverterFor(const QMetaProperty &property)
{
    const auto it = Converters().find(property.metaType().id());
    return it == Converters().end() ? nullptr : &it->second;
}

// PropertyText and ApplyPropertyText both ask this, so a type added here is at once saved and
// loaded as a decimal number.
bool IsIntegerType(int id)
{
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// The key that matches item lines to stored rows without regard to case: "grdMainView" and "Tag"
// give "GRDMAINVIEW;TAG". An item's names cannot contain the ";" themselves, because the item line
// was split on it.
QString Key(const QString &component, const QString &property)
{
    return component.toUpper() + QLatin1Char(';') + property.toUpper();
}

// A table or column name of the saver goes into the SQL text; it must be a
// plain identifier so no setting can change what the statement does.
QString Identifier(const QString &name, const char *what)
{
    // A letter first, then at most 62 letters, digits, "_" or "$". The name is put into the
    // statement unquoted, so blanks, quotes and punctuation have to be refused here.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    if (!plain.match(name).hasMatch()) {
        throw fb::FirebirdError(QStringLiteral("Ongeldige %1 voor de scherminstellingen: \"%2\"")
                                    .arg(QString::fromLatin1(what), name));
    }
    return name;
}

// Firebird keeps unquoted names in upper case in its system tables, hence the toUpper() on the
// name looked for.
bool TableExists(fb::Transaction &transaction, const QString &table)
{
    return fb::QueryValue(transaction,
                          QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = ?"),
                          {table.toUpper()})
               .toInt() > 0;
}

}  // namespace

bool IsForm(const QObject *object)
{
    if (object == nullptr) {
        return false;
    }
    const QMetaObject *meta = object->metaObject();
    // Compares class names up the inheritance chain, so a window derived from QDialog or
    // QMainWindow through several classes counts too.
    for (const QMetaObject *m = meta; m != nullptr; m = m->superClass()) {
        const QByteArray name(m->className());
        if (name == "QDialog" || name == "QMainWindow") {
            return true;
        }
    }
    // indexOfClassInfo searches the base classes as well, so a class derived from one that
    // declares the entry inherits it; the value must be exactly "true".
    const int index = meta->indexOfClassInfo("TCustomForm");
    return index >= 0 && qstrcmp(meta->classInfo(index).value(), "true") == 0;
}

// ---- Property text ------------------------------------------------------------------

void RegisterPropertyTextConverter(int metaTypeId, TPropertyTextConverter converter)
{
    // Registering a type a second time replaces its earlier converter.
    Converters()[metaTypeId] = std::move(converter);
}

// The converter is asked first, so a registered type bypasses the built-in rules below, even when
// it is an enumeration. An empty result means "no text", which SaveSettings stores as a blank.
QString PropertyText(const QObject *object, const QMetaProperty &property)
{
    const QVariant value = property.read(object);
    if (const TPropertyTextConverter *converter = ConverterFor(property)) {
        return converter->toText(value);
    }
    if (property.isEnumType()) {
        // A flag set can hold several identifiers at once and gets no text; ApplyPropertyText
        // refuses flags in the same way.
        if (property.isFlagType()) {
            return QString();
        }
        const int number = value.toInt();
        const char *key = property.enumerator().valueToKey(number);
        // A number without an identifier in the enumeration is written as its decimal digits.
        return key != nullptr ? QString::fromLatin1(key) : QString::number(number);
    }
    const int id = property.metaType().id();
    if (id == QMetaType::Bool) {
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    }
    if (IsIntegerType(id)) {
        return value.toString();
    }
    switch (id) {
    case QMetaType::QChar:
        return QString(value.toChar());
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QVariant:
        return value.isNull() ? QStringLiteral("null") : value.toString();
    default:
        // Reals, sets, objects: no text, as the store always had it.
        return QString();
    }
}

// The counterpart of PropertyText, testing the kinds in the same order. A refused text returns
// false before anything is written, so the property keeps its value.
bool ApplyPropertyText(QObject *object, const QMetaProperty &property, const QString &text)
{
    if (!property.isWritable()) {
        return false;
    }
    if (const TPropertyTextConverter *converter = ConverterFor(property)) {
        // An empty text is what a stored blank becomes after trimming, and it does not reach the
        // converter.
        if (text.isEmpty()) {
            return false;
        }
        const QVariant value = converter->fromText(text);
        return value.isValid() && property.write(object, value);
    }
    if (property.isEnumType()) {
        if (property.isFlagType()) {
            return false;
        }
        const QMetaEnum enumerator = property.enumerator();
        // Compares identifiers without regard to case, so "wsmaximized" finds wsMaximized; what is
        // written is the number behind the identifier.
        for (int i = 0; i < enumerator.keyCount(); ++i) {
            if (text.compare(QString::fromLatin1(enumerator.key(i)), Qt::CaseInsensitive) == 0) {
                return property.write(object, enumerator.value(i));
            }
        }
        return false;
    }
    const int id = property.metaType().id();
    if (id == QMetaType::Bool) {
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
            return property.write(object, true);
        }
        if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
            return property.write(object, false);
        }
        return false;
    }
    if (IsIntegerType(id)) {
        if (text.isEmpty()) {
            return false;
        }
        bool ok = false;
        // The whole text must be a number within 64-bit signed range: "12" is written, "12a" sets
        // ok to false and leaves the property alone.
        const qlonglong number = text.toLongLong(&ok);
        return ok && property.write(object, number);
    }
    switch (id) {
    case QMetaType::QChar:
        // Takes the first character and ignores the rest.
        return !text.isEmpty() && property.write(object, text.at(0));
    case QMetaType::QString:
        return property.write(object, text);
    case QMetaType::QVariant:
        // Mirrors PropertyText, which writes a null variant as "null". A variant holding the text
        // "null" therefore comes back as a null variant.
        return property.write(object, text == QLatin1String("null") ? QVariant() : QVariant(text));
    default:
        return false;
    }
}

// ---- TPlonixFormSaver ---------------------------------------------------------------

TPlonixFormSaver::TPlonixFormSaver(QObject *owner) : QObject(nullptr)
{
    // Checked before setParent, so a refused owner does not get the saver as its child. IsForm is
    // false for null, which makes a missing owner throw as well.
    if (!IsForm(owner)) {
        throw std::invalid_argument("Owner moet van het type TCustomform zijn.");
    }
    setParent(owner);
    setObjectName(QStringLiteral("PlonixFormSaver"));
}

TPlonixFormSaver::~TPlonixFormSaver()
{
    // The manager keeps plain pointers to its savers, so a registered saver has to take itself off
    // the list before it goes. Request 0 avoids creating a manager merely to sign off from it.
    if (m_useManager) {
        if (TWqkSystemDBManager *manager = TWqkSystemDBManager::AccessInstance(0)) {
            manager->UnregisterSaver(this);
        }
    }
}

void TPlonixFormSaver::SetIB_Connection(fb::Database *connection)
{
    m_connection = connection;
}

void TPlonixFormSaver::SetIB_Transaction(fb::Transaction *transaction)
{
    m_transaction = transaction;
}

void TPlonixFormSaver::ClearConnection()
{
    m_transaction = nullptr;
    m_connection = nullptr;
}

void TPlonixFormSaver::SetUseSystemDBManager(bool use)
{
    // Setting the same value again does nothing, so a connection set by hand on an unmanaged saver
    // survives a repeated false.
    if (use == m_useManager) {
        return;
    }
    m_useManager = use;
    if (use) {
        // Registering overwrites the saver's own connection and transaction with the manager's,
        // which may still be null. Switching off clears both, so the saver must then be given its
        // own again.
        SystemDBManager()->RegisterSaver(this);
    } else if (TWqkSystemDBManager *manager = TWqkSystemDBManager::AccessInstance(0)) {
        manager->UnregisterSaver(this);
    }
}

QString TPlonixFormSaver::FormClass() const
{
    // The name of the most derived class that has its own meta-object: a subclass without Q_OBJECT
    // reports its base's name and shares that class's rows.
    return parent() ? QString::fromLatin1(parent()->metaObject()->className()) : QString();
}

QString TPlonixFormSaver::TableSql() const
{
    return Identifier(Tablename, "tabelnaam");
}

QString TPlonixFormSaver::UserColumnSql() const
{
    return Identifier(UserNameColumn, "kolomnaam");
}

// Parses the item lines afresh on each call, so changes to Items count from the next load or save.
std::vector<TPlonixFormSaver::Item> TPlonixFormSaver::CountingItems(const QString &componentName) const
{
    std::vector<Item> items;
    for (int i = 0; i < Items.size(); ++i) {
        const QStringList fields = Items.at(i).split(QLatin1Char(';'));
        Item item;
        // value() gives an empty string for a field that is not there, so a line without ";"
        // simply has an empty property name.
        item.component = fields.value(0).trimmed();
        item.property = fields.value(1).trimmed();
        // The position is the index in the full list, skipped lines included. With "a;X", ";" and
        // "b;Y" the items get 0 and 2, and asking for "b" alone still gives 2.
        item.position = i;
        if (item.component.isEmpty() && item.property.isEmpty()) {
            continue;
        }
        if (!componentName.isEmpty() && item.component.compare(componentName, Qt::CaseInsensitive) != 0) {
            continue;
        }
        items.push_back(item);
    }
    return items;
}

// The window itself goes before a child of the same name. Children are searched at every depth and
// the first match wins. Saving asks for the window's name in its exact case, loading accepts any
// case; children match in any case both ways.
QObject *TPlonixFormSaver::FindComponent(const QString &name, bool exactFormName) const
{
    QObject *form = parent();
    if (form == nullptr || name.isEmpty()) {
        return nullptr;
    }
    const Qt::CaseSensitivity formCase = exactFormName ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (name.compare(form->objectName(), formCase) == 0) {
        return form;
    }
    const QList<QObject *> children = form->findChildren<QObject *>();
    for (QObject *child : children) {
        if (child->objectName().compare(name, Qt::CaseInsensitive) == 0) {
            return child;
        }
    }
    return nullptr;
}

bool TPlonixFormSaver::LoadSettings(const QString &user, const QString &componentName)
{
    if (!Ready()) {
        return false;
    }
    fb::Statement select(*m_transaction,
                         QStringLiteral("SELECT * FROM %1 WHERE %2 = ? AND FORMCLASS = ? ORDER BY VOLGORDE")
                             .arg(TableSql(), UserColumnSql()));
    // The user and class go in as parameters in the order of the question marks; the rows come
    // back in list order, which is the order in which the settings are applied.
    select.Execute({user, FormClass()});
    const int componentColumn = select.ColumnIndex(QStringLiteral("COMPONENT"));
    const int propertyColumn = select.ColumnIndex(QStringLiteral("PROPERTY"));
    const int settingColumn = select.ColumnIndex(QStringLiteral("SETTING"));
    // A settings table without this column still loads: the index is then negative and each row
    // gets empty layout bytes.
    const int binaryColumn = select.ColumnIndex(QStringLiteral("BINARYSETTING"));

    struct Row {
        QString component;
        QString property;
        QString setting;
        QByteArray binary;
    };
    // All rows are read before the first property is set, so the code that property writes set off
    // does not run halfway through the fetch.
    std::vector<Row> rows;
    while (select.Fetch()) {
        rows.push_back(Row{select.Value(componentColumn).toString(), select.Value(propertyColumn).toString(),
                           select.Value(settingColumn).toString(),
                           binaryColumn >= 0 ? select.Value(binaryColumn).toByteArray() : QByteArray()});
    }
    // Fixed before the items are looked at: rows that exist but do not apply still count as found,
    // which keeps LoadUserSettings from falling back to the defaults.
    const bool found = !rows.empty();

    QSet<QString> wanted;
    for (const Item &item : CountingItems(componentName)) {
        wanted.insert(Key(item.component, item.property));
    }
    if (wanted.isEmpty()) {
        return found;
    }
    for (const Row &row : rows) {
        if (!wanted.contains(Key(row.component, row.property))) {
            continue;
        }
        QObject *component = FindComponent(row.component, false);
        if (component == nullptr) {
            continue;
        }
        // Tries the exact name first; the case-blind search below runs when that fails.
        const int index = component->metaObject()->indexOfProperty(row.property.toLatin1().constData());
        int propertyIndex = index;
        if (propertyIndex < 0) {
            // Property names were never case-sensitive to the store.
            const QMetaObject *meta = component->metaObject();
            for (int i = 0; i < meta->propertyCount(); ++i) {
                if (QString::fromLatin1(meta->property(i).name()).compare(row.property, Qt::CaseInsensitive) == 0) {
                    propertyIndex = i;
                    break;
                }
            }
        }
        if (propertyIndex < 0) {
            continue;
        }
        // The layout goes in before the property text, so where both touch the same property the
        // text has the last word. A component with several rows gets the layout of each in turn.
        if (TWqkStorageClass *storage = StorageManager()->FindStorage(component)) {
            // A damaged or older layout leaves the control as it is.
            try {
                QByteArray bytes = row.binary;
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::ReadOnly);
                storage->LoadFromStream(component, buffer);
            } catch (...) {
            }
        }
        // Trimming turns the blank stored for "no text" back into an empty text: a string property
        // becomes empty, while an integer or a converted type stays as it is.
        ApplyPropertyText(component, component->metaObject()->property(propertyIndex), row.setting.trimmed());
    }
    return found;
}

void TPlonixFormSaver::LoadUserSettings(const QString &componentName)
{
    // The fallback passes no component name, so it applies the defaults to all items even when one
    // component was asked for. Without a connection the chain ends harmlessly: both loads return
    // false and the save returns at its own Ready() test.
    if (!LoadSettings(UserName, componentName)) {
        LoadDefaultSettings();
    }
}

void TPlonixFormSaver::LoadDefaultSettings(const QString &componentName)
{
    if (!LoadSettings(QString::fromLatin1(kDefaultSettingsUser), componentName)) {
        // Saves all items rather than just the named component, so the first set of defaults is
        // complete.
        SaveDefaultSettings();
    }
}

void TPlonixFormSaver::SaveSettings(const QString &user, const QString &componentName)
{
    if (!Ready()) {
        return;
    }
    // Both names are checked here, before the first statement, so a bad setting throws before
    // anything is written.
    const QString table = TableSql();
    const QString userColumn = UserColumnSql();
    const QString formClass = FormClass();

    // The rows there are, by upper-case key, with their names as stored.
    QHash<QString, std::pair<QString, QString>> existing;
    {
        // The block ends this statement before the writing starts.
        fb::Statement select(*m_transaction, QStringLiteral("SELECT COMPONENT, PROPERTY FROM %1 WHERE %2 = ? AND "
                                                            "FORMCLASS = ?")
                                                 .arg(table, userColumn));
        select.Execute({user, formClass});
        while (select.Fetch()) {
            const QString component = select.Value(0).toString();
            const QString property = select.Value(1).toString();
            existing.insert(Key(component, property), {component, property});
        }
    }

    fb::Statement insert(*m_transaction,
                         QStringLiteral("INSERT INTO %1 (%2, FORMCLASS, COMPONENT, PROPERTY, SETTING, BINARYSETTING, "
                                        "VOLGORDE) VALUES (?, ?, ?, ?, ?, ?, ?)")
                             .arg(table, userColumn));
    // Each update is prepared when the first row needs it and then reused for the rest of the
    // list.
    std::unique_ptr<fb::Statement> update;
    std::unique_ptr<fb::Statement> updateWithLayout;

    for (const Item &item : CountingItems(componentName)) {
        QObject *component = FindComponent(item.component, true);
        if (component == nullptr) {
            continue;
        }
        // Here the property name must match in case, unlike on loading; an item whose component or
        // property is not found is passed over and its stored row stays.
        const int propertyIndex = component->metaObject()->indexOfProperty(item.property.toLatin1().constData());
        if (propertyIndex < 0) {
            continue;
        }
        QString text = PropertyText(component, component->metaObject()->property(propertyIndex));
        if (text.isEmpty()) {
            // Stands for "no text" in the column; LoadSettings trims it away again.
            text = QStringLiteral(" ");
        }
        // Stays invalid without a storage class: that inserts a null layout, and for an existing
        // row it selects the update that leaves BINARYSETTING alone.
        QVariant layout;
        if (TWqkStorageClass *storage = StorageManager()->FindStorage(component)) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            storage->SaveToStream(component, buffer);
            buffer.close();
            layout = bytes;
        }
        const QString key = Key(item.component, item.property);
        const auto found = existing.constFind(key);
        if (found == existing.constEnd()) {
            insert.Execute({user, formClass, item.component, item.property, text, layout, item.position});
            // Remembers the new row, so a later line for the same setting updates it instead of
            // inserting again. After "grdMain;Tag", a line "GRDMAIN;Tag" has the same key and
            // updates the row stored under "grdMain".
            existing.insert(key, {item.component, item.property});
            continue;
        }
        // An existing row keeps its position, and its layout when the
        // component has no storage class.
        if (layout.isValid()) {
            if (!updateWithLayout) {
                updateWithLayout = std::make_unique<fb::Statement>(
                    *m_transaction, QStringLiteral("UPDATE %1 SET SETTING = ?, BINARYSETTING = ? WHERE %2 = ? AND "
                                                   "FORMCLASS = ? AND COMPONENT = ? AND PROPERTY = ?")
                                        .arg(table, userColumn));
            }
            // The WHERE clause gets the names as stored, not as the item line spells them, so a
            // row found without regard to case is really hit.
            updateWithLayout->Execute({text, layout, user, formClass, found->first, found->second});
        } else {
            if (!update) {
                update = std::make_unique<fb::Statement>(
                    *m_transaction, QStringLiteral("UPDATE %1 SET SETTING = ? WHERE %2 = ? AND FORMCLASS = ? AND "
                                                   "COMPONENT = ? AND PROPERTY = ?")
                                        .arg(table, userColumn));
            }
            update->Execute({text, user, formClass, found->first, found->second});
        }
    }
}

void TPlonixFormSaver::SaveUserSettings()
{
    SaveSettings(UserName);
}

void TPlonixFormSaver::SaveDefaultSettings(const QString &componentName)
{
    SaveSettings(QString::fromLatin1(kDefaultSettingsUser), componentName);
}

void TPlonixFormSaver::DeleteUserSettings()
{
    if (Ready()) {
        fb::Execute(*m_transaction, QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND FORMCLASS = ? ")
                                        .arg(TableSql(), UserColumnSql()),
                    {UserName, FormClass()});
    }
    // Cleared even when there was no connection and nothing was deleted.
    SaveOnClose = false;
}

void TPlonixFormSaver::CopyUserSettingsFrom(const QString &sourceUser)
{
    // The comparison is case-sensitive, like the user value handed to the statements.
    if (Ready() && sourceUser != UserName) {
        const QString table = TableSql();
        const QString userColumn = UserColumnSql();
        // The old rows must go first, for every window class, or the copy would collide with them
        // on the primary key. A source user without rows leaves this user without rows too, and
        // the next load then turns to the defaults.
        fb::Execute(*m_transaction, QStringLiteral("DELETE FROM %1 WHERE %2 = ? ").arg(table, userColumn),
                    {UserName});
        // The CAST gives the parameter a type, which Firebird cannot derive for a bare "?" in a
        // select list. The first parameter is the new owner of the rows, the second the user they
        // are read from.
        fb::Execute(*m_transaction,
                    QStringLiteral("INSERT INTO %1 (%2, FORMCLASS, COMPONENT, PROPERTY, SETTING, VOLGORDE, "
                                   "BINARYSETTING) SELECT CAST(? AS VARCHAR(100)), FORMCLASS, COMPONENT, PROPERTY, "
                                   "SETTING, VOLGORDE, BINARYSETTING FROM %1 WHERE %2 = ?")
                        .arg(table, userColumn),
                    {UserName, sourceUser});
    }
    SaveOnClose = false;
}

void TPlonixFormSaver::GetUsers(QStringList &list)
{
    list.clear();
    if (!Ready()) {
        return;
    }
    // Reads the fixed users table, not Tablename, though the column is looked up under the saver's
    // own user column name.
    fb::Statement select(*m_transaction,
                         QStringLiteral("SELECT * FROM %1").arg(QString::fromLatin1(kWindowSettingsUsersTable)));
    select.Execute();
    const int column = select.ColumnIndex(UserColumnSql());
    while (select.Fetch()) {
        // Falls back to the first column when the table has no column of that name.
        list.append(select.Value(std::max(column, 0)).toString());
    }
}

bool TPlonixFormSaver::HasItem(const QString &componentName) const
{
    for (const QString &line : Items) {
        if (line.section(QLatin1Char(';'), 0, 0).trimmed().compare(componentName, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

// Asks by class, so it can be answered before a component exists.
bool TPlonixFormSaver::HasStorage(const QMetaObject *componentClass)
{
    return StorageManager()->FindStorage(componentClass) != nullptr;
}

// ---- TWqkSystemDBManager ------------------------------------------------------------

namespace {

// Owns the shared manager. Being a function-local static, it is made on first use and destroyed at
// program end.
std::unique_ptr<TWqkSystemDBManager> &ManagerInstance()
{
    static std::unique_ptr<TWqkSystemDBManager> instance;
    return instance;
}

}  // namespace

// Callers that are cleaning up use 0 and cope with null; SystemDBManager() uses 1 and gets an
// instance.
TWqkSystemDBManager *TWqkSystemDBManager::AccessInstance(int request)
{
    switch (request) {
    case 0:
        return ManagerInstance().get();
    case 1:
        if (!ManagerInstance()) {
            ManagerInstance() = std::make_unique<TWqkSystemDBManager>();
        }
        return ManagerInstance().get();
    case 2:
        (void)ManagerInstance().release();
        return nullptr;
    default:
        throw std::invalid_argument(QStringLiteral("Illegal request %1 in AccessInstance").arg(request).toStdString());
    }
}

TWqkSystemDBManager::~TWqkSystemDBManager()
{
    // Uses ClearConnection and not UnregisterSaver, which would erase from the list this loop is
    // walking.
    for (TPlonixFormSaver *saver : m_savers) {
        saver->ClearConnection();
    }
    m_savers.clear();
    // A manager that was made outside AccessInstance leaves the shared instance in place.
    if (ManagerInstance().get() == this) {
        // Request 2 releases the pointer without deleting, because the object is already being
        // destroyed here.
        AccessInstance(2);
    }
}

void TWqkSystemDBManager::RegisterSaver(TPlonixFormSaver *saver)
{
    // A second registration is ignored, so one UnregisterSaver is enough to remove a saver.
    if (saver == nullptr || std::find(m_savers.begin(), m_savers.end(), saver) != m_savers.end()) {
        return;
    }
    m_savers.push_back(saver);
    // A saver that registers late gets the present pair at once; later changes reach it through
    // SetConnection and SetTransaction.
    saver->SetIB_Connection(m_connection);
    saver->SetIB_Transaction(m_transaction);
}

void TWqkSystemDBManager::UnregisterSaver(TPlonixFormSaver *saver)
{
    const auto it = std::find(m_savers.begin(), m_savers.end(), saver);
    // A saver that is not on the list keeps its connection, which is then its own and not the
    // manager's.
    if (it == m_savers.end()) {
        return;
    }
    saver->SetIB_Transaction(nullptr);
    saver->SetIB_Connection(nullptr);
    m_savers.erase(it);
}

void TWqkSystemDBManager::SetConnection(fb::Database *connection)
{
    // An unchanged pointer is not handed out again, so a registered saver whose connection was set
    // by hand keeps that one until the manager's changes.
    if (connection == m_connection) {
        return;
    }
    m_connection = connection;
    for (TPlonixFormSaver *saver : m_savers) {
        saver->SetIB_Connection(connection);
    }
}

void TWqkSystemDBManager::SetTransaction(fb::Transaction *transaction)
{
    if (transaction == m_transaction) {
        return;
    }
    m_transaction = transaction;
    for (TPlonixFormSaver *saver : m_savers) {
        saver->SetIB_Transaction(transaction);
    }
}

TWqkSystemDBManager *SystemDBManager()
{
    return TWqkSystemDBManager::AccessInstance(1);
}

// ---- TWqkSystemDBSetter -------------------------------------------------------------

TWqkSystemDBSetter::~TWqkSystemDBSetter()
{
    // Request 0, so that ending the program does not bring a manager into being just to clear it.
    // The transaction goes first, which makes every registered saver skip its work from then on.
    if (TWqkSystemDBManager *manager = TWqkSystemDBManager::AccessInstance(0)) {
        manager->SetTransaction(nullptr);
        manager->SetConnection(nullptr);
    }
}

void TWqkSystemDBSetter::SetIB_Connection(fb::Database *connection)
{
    // Compares with the setter's own last value, not with what the manager holds.
    if (connection == m_connection) {
        return;
    }
    m_connection = connection;
    SystemDBManager()->SetConnection(connection);
}

void TWqkSystemDBSetter::SetIB_Transaction(fb::Transaction *transaction)
{
    if (transaction == m_transaction) {
        return;
    }
    m_transaction = transaction;
    SystemDBManager()->SetTransaction(transaction);
}

void TWqkSystemDBSetter::SetSystemDatabase(fb::Database *connection, fb::Transaction *transaction, bool newDatabase)
{
    // Without a connection the transaction argument is ignored and both are cleared.
    if (connection == nullptr) {
        SetIB_Transaction(nullptr);
        SetIB_Connection(nullptr);
        return;
    }
    if (newDatabase) {
        // Comes before the savers get the connection, because their first load already reads these
        // tables.
        CreateWindowSettingsTables(*connection);
    }
    SetIB_Connection(connection);
    SetIB_Transaction(transaction);
}

// The SQL spells out the table and user column names, so they have to be changed together with the
// constants in the header that the savers use by default.
bool CreateWindowSettingsTables(fb::Database &database)
{
    fb::Transaction transaction(database, fb::TransactionOptions{fb::Isolation::Snapshot, false, 10, false});
    // One table of the two is enough to stop, so a half-present set is not completed here.
    if (TableExists(transaction, QString::fromLatin1(kWindowSettingsTable)) ||
        TableExists(transaction, QString::fromLatin1(kWindowSettingsUsersTable))) {
        transaction.Rollback();
        return false;
    }
    fb::Execute(transaction, QStringLiteral("CREATE TABLE GEBRUIKERS_INSTELLINGEN ("
                                            "GBR_CODE VARCHAR(31) NOT NULL, "
                                            "FORMCLASS VARCHAR(63) NOT NULL, "
                                            "COMPONENT VARCHAR(63) NOT NULL, "
                                            "PROPERTY VARCHAR(63) NOT NULL, "
                                            "SETTING BLOB SUB_TYPE TEXT, "
                                            "BINARYSETTING BLOB SUB_TYPE BINARY, "
                                            "VOLGORDE INTEGER, "
                                            "CONSTRAINT PK_GEBRUIKERS_INSTELLINGEN "
                                            "PRIMARY KEY (GBR_CODE, FORMCLASS, COMPONENT, PROPERTY))"));
    fb::Execute(transaction, QStringLiteral("CREATE TABLE GEBRUIKERS (GBR_CODE VARCHAR(31) NOT NULL PRIMARY KEY)"));
    // Other transactions can use the new tables once this commit has gone through, so it has to
    // come before the savers' transaction is handed out.
    transaction.Commit();
    return true;
}
