/*
 * Reads and writes one memo text by record key and decides whether its window may close. LoadText
 * remembers the table and the key, and StoreText writes back under that key, so a load has to come
 * first. TMemoLeaving asks the questions: Cancel may pass on to Save, Save calls the given store
 * function, and a decision to close sets m_released, which lets CloseQuery pass without asking
 * again.
 */
#include "windows/memo_store.h"

#include "core/interaction.h"
#include "core/message_windows.h"
#include "platform/dbase/dbase_error.h"

#include <QStringEncoder>

#include <algorithm>
#include <exception>

namespace {

// The text in the memo file's code page; false when a character has no
// place in it (it would be stored as a question mark).
bool EncodeForMemo(const QString &text, QByteArray &bytes)
{
    QStringEncoder encoder("windows-1252");
    bytes = encoder.encode(text);
    if (encoder.hasError())
        return false;
    // Some converters put a substitute in place of a character they lack
    // without flagging it; a round trip shows it.
    QStringDecoder decoder("windows-1252");
    const QString back = decoder.decode(bytes);
    return back == text;
}

void ReportNotStored(const QString &table, const QString &reason)
{
    ShowGlyphMessage(3, QStringLiteral("De tekst is NIET bewaard in ") + table, QStringList{reason}, 0);
}

}  // namespace

bool TMemoStore::LoadText(int tableId, std::span<const QString> keyValues, const TKeyFields &keyFields,
                          QString &text)
{
    text.clear();
    m_tableId = tableId;
    m_keyValues.fill(QString());
    m_keyFields.assign(1, 0);
    // Element 0 of the key fields holds the count and the field numbers follow, so {2, 1, 3} means
    // two parts, fields 1 and 3. Parts beyond kMemoKeyPlaces are dropped.
    const int count = std::min(KeyPartCount(keyFields), kMemoKeyPlaces);
    m_keyFields[0] = std::uint16_t(count);
    for (int k = 1; k <= count; ++k)
        m_keyFields.push_back(keyFields[std::size_t(k)]);
    // Fewer values than key parts leave the remaining places empty.
    const int values = std::min<int>(count, int(keyValues.size()));
    for (int k = 0; k < values; ++k)
        m_keyValues[std::size_t(k)] = keyValues[std::size_t(k)];

    if (count == 0 || KeyValuesBlank(KeyValues(), m_keyFields))
        return false;
    if (!OpenDbfTbls(nullptr, {TTableSpec(tableId)}, true, m_tables))
        return false;
    TDbfTb *table = Table();
    if (!table)
        return false;
    try {
        table->SetIndexNr(1);
        // A key without a record is no failure: the text stays empty and the answer is true.
        if (table->FindKeyFields(KeyValues(), m_keyFields))
            text = table->GetFieldText(kMemoTextField);
    } catch (const plonix::dbase::DbaseError &error) {
        ShowGlyphMessage(3, QStringLiteral("De tekst kon niet gelezen worden uit ") + table->TableName(),
                         QStringList{error.Reason()}, 0);
        return false;
    }
    return true;
}

std::span<const QString> TMemoStore::KeyValues() const
{
    // Cut to the count in m_keyFields, so that values and key parts pair up.
    return std::span<const QString>(m_keyValues).first(std::size_t(KeyPartCount(m_keyFields)));
}

bool TMemoStore::StoreText(const QString &text)
{
    TDbfTb *table = Table();
    if (!table) {
        ReportNotStored(QString(), QStringLiteral("Het bestand is niet geopend."));
        return false;
    }
    QByteArray bytes;
    // The text is checked before anything is written, so a character outside the code page leaves
    // the stored memo as it was.
    if (!EncodeForMemo(text, bytes)) {
        ReportNotStored(table->TableName(),
                        QStringLiteral("De tekst bevat tekens die in dit bestand niet bewaard kunnen worden."));
        return false;
    }
    try {
        table->StoreBlobByKey(KeyValues(), kMemoTextField, bytes, m_keyFields);
    } catch (const plonix::dbase::DbaseError &error) {
        try {
            table->Cancel();
        } catch (const std::exception &) {
            // The table refuses more; the message below says why it failed.
        }
        ReportNotStored(table->TableName(), error.Reason());
        return false;
    }
    return true;
}

TMemoLeave TMemoLeaving::Decided(TMemoLeave leave)
{
    if (leave == TMemoLeave::Close)
        m_released = true;
    return leave;
}

TMemoLeave TMemoLeaving::Cancel(bool modified, bool editable, const TStoreText &store, QObject *owner)
{
    if (!modified || !editable)
        return Decided(TMemoLeave::Close);
    switch (AskSaveData(QString(), QStringLiteral("Wijzigingen"), owner)) {
    // The first choice leads on to Save, which asks for its own confirmation, so the answer can
    // still be Stay.
    case kChoiceFirst:
        return Save(modified, store, owner);
    case kChoiceSecond:
        return Decided(TMemoLeave::Close);
    default:
        return TMemoLeave::Stay;
    }
}

TMemoLeave TMemoLeaving::Save(bool modified, const TStoreText &store, QObject *owner)
{
    if (!modified)
        return Decided(TMemoLeave::Close);
    if (ConfirmDataCorrect(owner) != kChoiceFirst)
        return TMemoLeave::Stay;
    // An empty or failing store does not reach Decided, so the window stays open and m_released is
    // not set.
    if (!store || !store())
        return TMemoLeave::Stay;
    return Decided(TMemoLeave::Close);
}

bool TMemoLeaving::CloseQuery(bool modified, bool editable, const TStoreText &store, QObject *owner)
{
    if (m_released)
        return true;
    return Cancel(modified, editable, store, owner) == TMemoLeave::Close;
}
