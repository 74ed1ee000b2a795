#pragma once

// The small lists that the classic windows and the table layer pass field
// numbers, widths, totals, texts and pictures around in.
//
// Their defining trait is part of the contract, not a convenience: a read
// beyond the end never fails and gives the neutral value (0, 0.0, the empty
// text, no picture), and a write beyond the end grows the list with neutral
// values until the index exists. A negative index is a list-index error
// (EListError). Each list owns what it holds. Not thread-safe: the lists live
// on the window thread.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

// A bad list index: negative, or beyond what the list may hold.
class EListError : public std::out_of_range {
public:
    explicit EListError(qsizetype index);
    QString Message() const { return m_message; }
    qsizetype Index() const { return m_index; }

private:
    QString m_message;
    qsizetype m_index;
};

// The values of a composite key and one record's field values (item N holds
// field N), as the table layer passes them.
using TSltlArr = std::array<QString, 9>;
using TMxSltlArr = std::array<QString, 121>;

class TIntList {
public:
    int Add(qint32 value);
    // Index from 0 to Count; any other index raises EListError.
    void Insert(int index, qint32 value);
    int Count() const { return static_cast<int>(m_values.size()); }
    // The last occurrence; -1 when absent.
    int IndexOf(qint32 value) const;
    void Clear() { m_values.clear(); }
    // 0 at or beyond Count.
    qint32 Get(int index) const;
    // Appends zeros until the index exists.
    void Put(int index, qint32 value);

private:
    std::vector<qint32> m_values;
};

class TIntListList {
public:
    int Count() const { return static_cast<int>(m_lists.size()); }
    // Appends empty lists until the index exists; the list stays owned here.
    TIntList &Get(int index);
    void Clear() { m_lists.clear(); }

private:
    std::vector<std::unique_ptr<TIntList>> m_lists;
};

// One real number: the item of TNumList and TStrNumList.
struct TNumLstItm {
    double Value = 0.0;
};

class TNumList {
public:
    int Add(double value);
    int Count() const { return static_cast<int>(m_items.size()); }
    // 0.0 at or beyond the end.
    double Get(int index) const;
    // Appends zeros until the index exists.
    void Put(int index, double value);
    void Clear() { m_items.clear(); }

private:
    std::vector<TNumLstItm> m_items;
};

// Pictures as the windows hold them (a QImage, QPixmap or QIcon in a
// QVariant; this logic library does not look inside). An invalid QVariant is
// an empty picture. At most kMaxPictures.
class TPictList {
public:
    static constexpr int kMaxPictures = 20;

    // Appends a picture holding the graphic; EListError once the list is full.
    int Add(const QVariant &graphic);
    int Count() const { return static_cast<int>(m_pictures.size()); }
    // The graphic; an invalid QVariant at or beyond the end.
    QVariant GetGraphic(int index) const;
    // Appends empty pictures while the index is absent and the list holds
    // fewer than kMaxPictures, then stores the graphic. Indexes 0 to 19 are
    // always writable; a larger absent index raises EListError (after the
    // list has been filled up to kMaxPictures).
    void Put(int index, const QVariant &graphic);
    void Clear() { m_pictures.clear(); }

private:
    std::vector<QVariant> m_pictures;
};

// A string list whose indexed read gives the empty text beyond the end and
// whose indexed write grows the list. Each line may carry an object (a
// QVariant). Searches by text ignore case, as they always have in this
// program (IndexOf, name=value access). IndexOf of a longer list is a keyed
// lookup on the case-folded texts, built when first needed and kept up to
// date by appends; any other change of the texts rebuilds it at the next
// search. It finds the first of equal lines, as the walk through the list
// did.
class TStrList {
public:
    TStrList() = default;
    explicit TStrList(const QStringList &lines);
    virtual ~TStrList() = default;

    int Count() const { return static_cast<int>(m_entries.size()); }
    bool IsEmpty() const { return m_entries.empty(); }

    // The empty text at or beyond Count.
    QString Get(int index) const { return At(index); }
    QString operator[](int index) const { return Get(index); }
    // Get without a copy: the line's own text, or an empty text at or beyond
    // Count (EListError for a negative index). Valid until the list changes.
    const QString &At(int index) const
    {
        if (static_cast<std::size_t>(index) < m_entries.size())
            return m_entries[static_cast<std::size_t>(index)].text;
        if (index < 0)
            ThrowNegative(index);
        return s_noText;
    }
    // Appends empty lines until the index exists.
    void Put(int index, const QString &text)
    {
        GrowTo(index);
        EntryAt(index).text = text;
    }

    int Add(const QString &text);
    int AddObject(const QString &text, const QVariant &object);
    void AddStrings(const QStringList &lines);
    // Index from 0 to Count; any other index raises EListError.
    void Insert(int index, const QString &text);
    // Removes the line; EListError for an index that is not present.
    void Delete(int index);
    void Exchange(int index1, int index2);
    virtual void Clear();

    // The first line equal to the text, ignoring case; -1 when absent.
    int IndexOf(const QString &text) const;

    // The object of a line; an invalid QVariant at or beyond Count.
    QVariant Objects(int index) const;
    // Appends empty lines until the index exists.
    void SetObject(int index, const QVariant &object);

    // Name=value lines. Names compare ignoring case.
    QString Names(int index) const;
    QString ValueFromIndex(int index) const;
    int IndexOfName(const QString &name) const;
    // The value of the first line with the name; empty when absent.
    QString Values(const QString &name) const;
    // Replaces the value of the first line with the name, or appends
    // "name=value"; an empty value removes the line.
    void SetValue(const QString &name, const QString &value);

    // Sorts the lines by their text, ignoring case; objects move with them.
    void Sort();

    QStringList ToStringList() const;
    void Assign(const QStringList &lines);
    // The lines joined, each followed by CR LF.
    QString Text() const;
    // Replaces the lines by those of the text (CR LF, LF or CR ends a line).
    void SetText(const QString &text);

    // Reads a text file: UTF-8, or Windows-1252 when the bytes are no valid
    // UTF-8. False (the list unchanged) when the file cannot be read.
    bool LoadFromFile(const QString &fileName);
    // Writes the lines with CR LF as UTF-8 (or Windows-1252 when asked) to a
    // temporary file that then replaces the old one, so a failed write never
    // leaves half a file. False when the file cannot be written.
    bool SaveToFile(const QString &fileName, bool windows1252 = false) const;

protected:
    struct Entry {
        QString text;
        QVariant object;
        // The number of a TStrNumList entry; kept with its line so that every
        // insert, delete, exchange and sort keeps text and number together.
        double number = 0.0;
    };
    void GrowTo(int index)
    {
        if (static_cast<std::size_t>(index) >= m_entries.size())
            GrowBeyond(index);
    }
    // Gives a line to change: the keyed lookup is rebuilt at the next search.
    Entry &EntryAt(int index)
    {
        ++m_changes;
        return m_entries[static_cast<std::size_t>(index)];
    }
    const Entry &EntryAt(int index) const { return m_entries[static_cast<std::size_t>(index)]; }
    // The number of a line, to change without touching its text.
    double &NumberAt(int index) { return m_entries[static_cast<std::size_t>(index)].number; }
    int AddEntry(Entry entry);

private:
    // GrowTo for an index not there yet (or a negative one).
    void GrowBeyond(int index);
    [[noreturn]] static void ThrowNegative(int index);
    // What At answers beyond the end: constant, made before any code runs.
    static const QString s_noText;

    std::vector<Entry> m_entries;
    // Changes of the texts; the lookup is valid while m_keysAt equals it.
    std::uint64_t m_changes = 0;
    mutable std::uint64_t m_keysAt = ~std::uint64_t(0);
    mutable QHash<QString, int> m_keys;
};

// A string list in which every line carries a real number (0 unless set).
class TStrNumList : public TStrList {
public:
    using TStrList::TStrList;

    virtual int AddNumber(const QString &text, double value);
    // 0 at or beyond Count.
    double GetNumber(int index) const;
    // Appends entries (empty text, 0) until the index exists.
    void SetNumber(int index, double value);
    // Adds the value to the number of the first line equal to the text
    // (ignoring case), or appends the text with the value; the line's index.
    int AddToNumber(const QString &text, double value);
    // The number of the first line equal to the text (ignoring case); 0 when
    // absent.
    double NumberOf(const QString &text) const;
};
