#pragma once

// The records the auction message readers fill from one message: the bases
// of their header and line records, and the item records of the repeating
// groups with an owning list each.
//
// Texts are kept as the message carries them; numbers are converted by the
// readers. Items(i) appends empty items until index i exists, so a reader
// can fill item i without counting first. The lists are reused from message
// to message: a reader calls Clear between lines and messages.

#include "core/lists.h"

#include <QString>

#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

class TAlgMsgHdr {
public:
    virtual ~TAlgMsgHdr() = default;
};
// The readers keep the UNH message type, version and release here.
class TVeilMsgHdr : public TAlgMsgHdr {
public:
    QString MessageType;
    QString MessageVersion;
    QString MessageRelease;
};

class TAlgMsgLin {
public:
    virtual ~TAlgMsgLin() = default;
};
class TVeilMsgLin : public TAlgMsgLin {};

struct TVeilPrdKnm {
    QString Code;
    QString Value;
    QString Description;
    qint32 Number1 = 0;
    qint32 Number2 = 0;
};

struct TVeilPrsInf {
    QString PriceType;
    QString PriceText;
    QString Currency;
    double Price = 0;
    qint32 PriceNumber = 0;
};

struct TVeilPtyBuy {
    QString Time7;
    QString Date7;
    QString Time97;
    QString Date97;
    QString BuyerNumber;
    QString BuyerName;
    QString ChangeCode;
    QString ChangeText;
    QString LineAction;
    double Price = 0;
    qint32 ParentLineNumber = 0;
    qint32 ConfigurationLevel = 0;
    qint32 Quantity = 0;
};

struct TVeilContPers {
    QString ContactId;
    QString ContactName;
    QString Phone;
    QString Fax;
    QString Email;
};

struct TVeilLevWyz {
    QString Code;
    QString Description;
    QString Remark;
};

struct TVeilErrSpc {
    QString TextReference;
    QString ErrorCode;
    QString ErrorText;
    QString ErrorText2;
};

struct TVeilBIMut {
    QString Reference;
    QString Text1;
    QString Text2;
};

// An owning list of items; items are never copied, so a reference from
// Items stays valid until Clear.
template <typename T>
class TVeilList {
public:
    TVeilList() = default;
    TVeilList(const TVeilList &) = delete;
    TVeilList &operator=(const TVeilList &) = delete;

    // A new empty item at the end. The items of the list before its Clear
    // are used again: an item there is made empty in its place (a message
    // clears and fills its lists again line after line).
    int Add()
    {
        static_assert(std::is_nothrow_default_constructible_v<T>);
        if (m_count < m_items.size()) {
            T *item = m_items[m_count].get();
            std::destroy_at(item);
            std::construct_at(item);
        } else {
            m_items.push_back(std::make_unique<T>());
        }
        return static_cast<int>(m_count++);
    }
    int Count() const { return static_cast<int>(m_count); }
    // Appends empty items until index i exists; i must not be negative.
    T &Items(int i)
    {
        Q_ASSERT(i >= 0);
        while (Count() <= i)
            Add();
        return *m_items[static_cast<size_t>(i)];
    }
    const T &At(int i) const
    {
        if (i < 0 || static_cast<size_t>(i) >= m_count)
            throw std::out_of_range("TVeilList::At");
        return *m_items[static_cast<size_t>(i)];
    }
    void Clear() { m_count = 0; }

private:
    std::vector<std::unique_ptr<T>> m_items;
    // The items in the list: m_items beyond them wait to be used again.
    size_t m_count = 0;
};

using TVeilContPersList = TVeilList<TVeilContPers>;

struct TVeilNadGeg {
    TVeilContPersList Contacts;
    TStrList AddressLines;
    QString Qualifier;
    QString PartyId;
};

class TVeilPrdKnmList : public TVeilList<TVeilPrdKnm> {
public:
    // The first item whose Code equals the text exactly; -1 when none.
    int IndexOf(const QString &code) const;
    // Value of that item; empty when none.
    QString ValueOf(const QString &code) const;
};

class TVeilNadGegList : public TVeilList<TVeilNadGeg> {
public:
    int IndexOf(const QString &qualifier) const;
    // That index, or the index of a new item with the qualifier set.
    int FindOrAdd(const QString &qualifier);
    QString PartyIdOf(const QString &qualifier) const;
    QString BuyerId() const { return PartyIdOf(QStringLiteral("BY")); }
    QString DeliveryPartyId() const { return PartyIdOf(QStringLiteral("DP")); }
    QString SupplierId() const { return PartyIdOf(QStringLiteral("SE")); }
};

using TVeilPrsInfList = TVeilList<TVeilPrsInf>;
using TVeilPtyBuyList = TVeilList<TVeilPtyBuy>;
using TVeilLevWyzList = TVeilList<TVeilLevWyz>;
using TVeilErrSpcList = TVeilList<TVeilErrSpc>;
using TVeilBIMutList = TVeilList<TVeilBIMut>;
