#pragma once

// Layout storage: the registry of storage classes that stream the whole
// layout of a control kind (grid view, grid, ...) to and from bytes.
//
// The window-settings store keeps simple properties as text; a grid's layout
// (column order, widths, visibility, captions) does not fit in a property,
// so the store asks FindStorage for the storage class of the control's class
// and keeps the bytes it writes beside the property text. Each storage class
// reads only what it wrote itself; the byte format is its own.
//
// FindStorage answers the first registered class whose handled class is the
// control's class or one of its ancestors, so the order of registration
// decides for a control that descends from two handled classes. The
// framework's windows library registers its storage classes once
// (RegisterFrameworkStorageClasses); this library registers none.
//
// Storage classes throw what their streams throw; the store swallows errors
// while loading, so a damaged stream leaves the control as designed.
//
// Window thread only. The manager owns its storage instances.

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class QObject;
struct QMetaObject;

class TWqkStorageClass {
public:
    virtual ~TWqkStorageClass() = default;
    // The control class this storage class handles (and its descendants).
    virtual const QMetaObject *HandledClass() const = 0;
    // Applies a stored layout to the control.
    virtual void LoadFromStream(QObject *control, QIODevice &stream);
    // Writes the control's layout into the stream.
    virtual void SaveToStream(QObject *control, QIODevice &stream);
};

class TWqkStorageManager {
public:
    using Factory = std::function<std::unique_ptr<TWqkStorageClass>()>;

    // 0: the current instance or none; 1: the instance, made when missing;
    // 2: forgets the instance (without freeing it) and answers none. Any
    // other request throws std::invalid_argument("Illegal request <n> in
    // AccessInstance").
    static TWqkStorageManager *AccessInstance(int request);

    TWqkStorageManager() = default;
    ~TWqkStorageManager();
    TWqkStorageManager(const TWqkStorageManager &) = delete;
    TWqkStorageManager &operator=(const TWqkStorageManager &) = delete;

    // Makes one instance through the factory and appends it under the name.
    void RegisterClass(const QString &className, const Factory &factory);
    template <class T>
    void RegisterClass(const QString &className)
    {
        RegisterClass(className, [] { return std::make_unique<T>(); });
    }
    // Frees and removes the first entry of that name.
    void UnregisterClass(const QString &className);
    // The storage for the control class or its nearest registered ancestor
    // in registration order; none when there is none.
    TWqkStorageClass *FindStorage(const QMetaObject *controlClass) const;
    TWqkStorageClass *FindStorage(const QObject *control) const;

    int Count() const { return static_cast<int>(m_entries.size()); }

private:
    struct Entry {
        QString className;
        std::unique_ptr<TWqkStorageClass> storage;
    };
    std::vector<Entry> m_entries;
};

// AccessInstance(1).
TWqkStorageManager *StorageManager();
