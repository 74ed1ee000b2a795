/*
 * Checks how a TWqkStorageManager finds the storage for a control's class, and how the
 * process-wide manager is made, fetched and forgotten. The lookup test uses a manager of its own
 * with two storages, each naming the control class it handles. The other test works on the shared
 * instance and deletes it at the end.
 */
#include "dataforms/storage_classes.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QObject>

#include <stdexcept>

namespace {

// Q_OBJECT gives each control a meta object of its own. Without it the derived control would share
// that of its base, and a lookup could not tell them apart.
class TBaseControl : public QObject {
    Q_OBJECT
};
class TDerivedControl : public TBaseControl {
    Q_OBJECT
};
// Shares only QObject with the other controls, and no storage is registered for that, so its
// lookup must give null.
class TOtherControl : public QObject {
    Q_OBJECT
};

// Overrides nothing but the handled class, so saving runs the inherited SaveToStream.
class TBaseStorage : public TWqkStorageClass {
public:
    const QMetaObject *HandledClass() const override { return &TBaseControl::staticMetaObject; }
};
class TDerivedStorage : public TWqkStorageClass {
public:
    const QMetaObject *HandledClass() const override { return &TDerivedControl::staticMetaObject; }
};

}  // namespace

TEST(StorageManagerTest, FindsTheFirstRegisteredStorageOfTheClassOrAnAncestor)
{
    TWqkStorageManager manager;
    manager.RegisterClass<TBaseStorage>(QStringLiteral("TBaseStorage"));
    manager.RegisterClass<TDerivedStorage>(QStringLiteral("TDerivedStorage"));

    TWqkStorageClass *base = manager.FindStorage(&TBaseControl::staticMetaObject);
    ASSERT_NE(base, nullptr);
    // Registration order decides: the base storage was first.
    EXPECT_EQ(manager.FindStorage(&TDerivedControl::staticMetaObject), base);
    EXPECT_EQ(manager.FindStorage(&TOtherControl::staticMetaObject), nullptr);
    EXPECT_EQ(manager.FindStorage(static_cast<const QMetaObject *>(nullptr)), nullptr);

    manager.UnregisterClass(QStringLiteral("TBaseStorage"));
    EXPECT_EQ(manager.Count(), 1);
    // With the base storage gone, the derived one, which was registered all along, gets its turn.
    TWqkStorageClass *derived = manager.FindStorage(&TDerivedControl::staticMetaObject);
    ASSERT_NE(derived, nullptr);
    EXPECT_NE(derived, base);
    // The search goes up to ancestors, not down: a storage for the derived class does not serve
    // its base.
    EXPECT_EQ(manager.FindStorage(&TBaseControl::staticMetaObject), nullptr);
    // An unknown name is ignored and leaves the other registrations alone.
    manager.UnregisterClass(QStringLiteral("TOnbekend"));
    EXPECT_EQ(manager.Count(), 1);

    // The base class writes and reads nothing.
    TBaseStorage storage;
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    TBaseControl control;
    storage.SaveToStream(&control, buffer);
    EXPECT_EQ(buffer.size(), 0);
}

TEST(StorageManagerTest, AccessInstanceRequests)
{
    // Request 0 only looks and may give null; request 1 makes the instance if there is none. An
    // instance made earlier in the process must be the one that comes back.
    TWqkStorageManager *peek = TWqkStorageManager::AccessInstance(0);
    TWqkStorageManager *made = TWqkStorageManager::AccessInstance(1);
    ASSERT_NE(made, nullptr);
    if (peek != nullptr) {
        EXPECT_EQ(peek, made);
    }
    EXPECT_EQ(StorageManager(), made);
    try {
        TWqkStorageManager::AccessInstance(3);
        FAIL() << "request 3 was accepted";
    } catch (const std::invalid_argument &error) {
        EXPECT_STREQ(error.what(), "Illegal request 3 in AccessInstance");
    }
    // Destroying the process-wide instance forgets it.
    delete made;
    EXPECT_EQ(TWqkStorageManager::AccessInstance(0), nullptr);
}

#include "storage_classes_test.moc"
