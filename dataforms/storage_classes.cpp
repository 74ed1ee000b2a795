/*
 * Keeps one registry of layout storage classes for the whole program and finds the one that fits a
 * control. StorageManager makes the manager on first use, RegisterClass then runs the factory at
 * once and keeps its result, and FindStorage walks the entries in order. The pointer it lends ends
 * with UnregisterClass or with the manager.
 */
#include "dataforms/storage_classes.h"

#include <QMetaObject>
#include <QObject>

#include <stdexcept>

namespace {

std::unique_ptr<TWqkStorageManager> &Instance()
{
    static std::unique_ptr<TWqkStorageManager> instance;
    return instance;
}

}  // namespace

void TWqkStorageClass::LoadFromStream(QObject *, QIODevice &) {}

void TWqkStorageClass::SaveToStream(QObject *, QIODevice &) {}

TWqkStorageManager *TWqkStorageManager::AccessInstance(int request)
{
    switch (request) {
    case 0:
        return Instance().get();
    case 1:
        if (!Instance()) {
            Instance() = std::make_unique<TWqkStorageManager>();
        }
        return Instance().get();
    case 2:
        // Forgets without freeing: called from the destructor of the instance.
        (void)Instance().release();
        return nullptr;
    default:
        throw std::invalid_argument(QStringLiteral("Illegal request %1 in AccessInstance").arg(request).toStdString());
    }
}

TWqkStorageManager::~TWqkStorageManager()
{
    // The storages go while the manager can still be reached through Instance; only then is the
    // pointer forgotten, which keeps it from being deleted twice.
    m_entries.clear();
    if (Instance().get() == this) {
        AccessInstance(2);
    }
}

void TWqkStorageManager::RegisterClass(const QString &className, const Factory &factory)
{
    // Names are not checked for duplicates: a second entry of the same name stays behind the
    // first.
    m_entries.push_back(Entry{className, factory()});
}

void TWqkStorageManager::UnregisterClass(const QString &className)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->className == className) {
            // Erasing invalidates the iterator, so the loop must end here.
            m_entries.erase(it);
            return;
        }
    }
}

TWqkStorageClass *TWqkStorageManager::FindStorage(const QMetaObject *controlClass) const
{
    if (controlClass == nullptr) {
        return nullptr;
    }
    for (const Entry &entry : m_entries) {
        const QMetaObject *handled = entry.storage ? entry.storage->HandledClass() : nullptr;
        // inherits also answers true for the handled class itself.
        if (handled != nullptr && controlClass->inherits(handled)) {
            return entry.storage.get();
        }
    }
    return nullptr;
}

TWqkStorageClass *TWqkStorageManager::FindStorage(const QObject *control) const
{
    return control ? FindStorage(control->metaObject()) : nullptr;
}

TWqkStorageManager *StorageManager()
{
    return TWqkStorageManager::AccessInstance(1);
}
