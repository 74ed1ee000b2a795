#pragma once

// Where a memo window's text lives and what happens to it when the window
// is left: TMemoStore reads the text of field 2 of the record with the key
// from the window's own table and writes it back under the same key (an
// existing record updated, else a new one written); TMemoLeaving decides,
// with the user where the text was changed, whether the window may close.
//
// Leaving a changed, editable memo always asks "Wilt U Wijzigingen Bewaren ?"
// - by Esc, and also by the window's close button or a close from outside
// (the record window that opened it moving on, the program closing): a
// changed text is never dropped without the user saying so. Yes saves after
// "Bent U Akkoord met deze Gegevens ?", No closes without saving, Esc keeps
// the window open. A text that cannot be stored is reported and the window
// stays open, so the user can try again or copy the text.
//
// Questions and messages go through the interaction service
// (core/message_windows.h); nothing here shows a window itself. Window thread
// only.

#include "core/tables/key_fields.h"
#include "core/tables/table_list.h"

#include <QString>

#include <array>
#include <functional>
#include <span>

class QObject;

// The field that holds the text.
inline constexpr int kMemoTextField = 2;
// Room for key values and key fields.
inline constexpr int kMemoKeyPlaces = 9;

class TMemoStore {
public:
    TMemoStore() = default;
    TMemoStore(const TMemoStore &) = delete;
    TMemoStore &operator=(const TMemoStore &) = delete;

    // Copies the key (as many values as there are key fields, at most 9),
    // opens the table into the own table list and reads the text of the
    // record with the key: empty for a record that does not exist yet (a new
    // text). False when every key value is blank or the table cannot be
    // opened (the table layer has reported why).
    bool LoadText(int tableId, std::span<const QString> keyValues, const TKeyFields &keyFields, QString &text);

    // Writes the text as field 2 of the record with the key. A failure of the
    // table layer is shown as an error message with its reason; false then.
    bool StoreText(const QString &text);

    int TableId() const { return m_tableId; }
    const TKeyFields &KeyFields() const { return m_keyFields; }
    std::span<const QString> KeyValues() const;
    TDbfTb *Table() const { return m_tables.GetTable(m_tableId); }

private:
    int m_tableId = 0;
    std::array<QString, kMemoKeyPlaces> m_keyValues;
    TKeyFields m_keyFields{0};
    TDbList m_tables;
};

enum class TMemoLeave { Close, Stay };

class TMemoLeaving {
public:
    // `store` writes the text and tells whether it worked.
    using TStoreText = std::function<bool()>;

    // Esc: a changed editable text asks whether to save (Yes: Save, No:
    // close, Esc: stay); otherwise the window closes.
    TMemoLeave Cancel(bool modified, bool editable, const TStoreText &store, QObject *owner = nullptr);
    // "Bewaar" and F7: a changed text is stored after the user confirmed it
    // and the window closes; No or Esc keeps it open; an unchanged text
    // closes at once.
    TMemoLeave Save(bool modified, const TStoreText &store, QObject *owner = nullptr);
    // The window is asked to close by anything else than Cancel and Save:
    // true when it may. A window already released by Cancel or Save closes
    // without a question; a changed editable text is asked about as Esc is.
    bool CloseQuery(bool modified, bool editable, const TStoreText &store, QObject *owner = nullptr);

    // Set once Cancel or Save decided to close.
    bool Released() const { return m_released; }

private:
    TMemoLeave Decided(TMemoLeave leave);

    bool m_released = false;
};
