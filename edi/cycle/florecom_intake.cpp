/*
 * Reads FlorEcom order messages into the order tables. For each line CheckLine settles the company
 * and stores the order header, then StoreMessage completes the line from the product data and
 * stores it; CompleteMessage or DiscardMessage ends the message. The lines of one order go through
 * batches that stay open between calls, and the header is marked complete only after their commit,
 * so an order broken off halfway can be recognised and deleted by the next reader. Lookup answers
 * are kept across messages while the tables behind them stay unchanged. The product lookups must
 * be set before a reader can become ready.
 */
#include "edi/cycle/florecom_intake.h"

#include "core/general/text_functions.h"
#include "core/message_logger.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "edi/recent_texts.h"
#include "masters/company.h"
#include "masters/delivery_locations.h"
#include "masters/package_switches.h"
#include "masters/relation.h"
#include "masters/relation_contacts.h"

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <vector>

namespace {

TFlorecomProductLookups &Lookups()
{
    static TFlorecomProductLookups lookups;
    return lookups;
}

// Package switch "Exporteer Florecom orders naar bestand": every order is
// company "001"'s.
constexpr int kAllOrdersForFirstCompany = 62;

// The parts joined by the separator, as QStringList::join joins them, made
// in one text: it is built for every order line.
QString Joined(QChar separator, std::initializer_list<QString> parts)
{
    // Two parts need one separator, three need two; the test keeps an empty list from giving -1.
    // Parts of 2, 3 and 1 characters reserve 2 + 6 = 8, so the text is allocated once.
    qsizetype size = parts.size() > 0 ? qsizetype(parts.size()) - 1 : 0;
    for (const QString &part : parts)
        size += part.size();
    QString text;
    text.reserve(size);
    // A flag and not a look at the text: an empty first part must still be followed by its
    // separator, or ("", "A") and ("A") would give the same key.
    bool first = true;
    for (const QString &part : parts) {
        if (!first)
            text += separator;
        first = false;
        text += part;
    }
    return text;
}

// PadLeft and PadRight of a line's short texts: the same characters, made on
// the stack and handed out from the recent texts (a message's lines bring
// the same characteristics and article numbers again and again).
QString PaddedShort(const QString &text, std::uint16_t width, QChar fill, bool left)
{
    // After this test the width fits the stack array and at least one fill character is needed. A
    // text as long as the width or longer, and a width beyond the array, go the ordinary way.
    if (text.size() >= width || width > kLongestRecentText)
        return left ? PadLeft(text, width, fill) : PadRight(text, width, fill);
    QChar room[kLongestRecentText];
    const qsizetype pad = width - text.size();
    // "12" at width 5 has a pad of 3. On the left the text goes to positions 3 and 4 and the fill
    // to 0 to 2; on the right the text starts at 0 and the fill at 2.
    QChar *const at = left ? room + pad : room;
    std::copy_n(text.constData(), text.size(), at);
    std::fill_n(left ? room : room + text.size(), pad, fill);
    return RecentText(room, width);
}

// FormatFixed(TextToFloat(text), 1, 0): the whole number a text reads as.
// Mostly a few digits (after blanks, if any): those without their leading
// zeros, handed out from the recent texts.
QString WholeNumberText(const QString &text)
{
    const qsizetype size = text.size();
    qsizetype first = 0;
    while (first < size && text[first] == QLatin1Char(' '))
        ++first;
    qsizetype end = first;
    while (end < size && text[end] >= QLatin1Char('0') && text[end] <= QLatin1Char('9'))
        ++end;
    // "  00120" gives "120", and "000" gives "0" because the last digit is kept. An empty text, a
    // sign, a decimal point, a trailing blank or more than nine digits (leading zeros count) takes
    // the slow way through TextToFloat.
    if (end == size && end > first && end - first <= 9) {
        while (first < end - 1 && text[first] == QLatin1Char('0'))
            ++first;
        return RecentText(text.constData() + first, end - first);
    }
    return FormatFixed(TextToFloat(text), 1, 0);
}

}  // namespace

// Replaces the set for every reader in the process. Readers fetch it anew at each use, but an
// answer a reader already holds is not asked again because of the change.
void SetFlorecomProductLookups(TFlorecomProductLookups lookups)
{
    Lookups() = std::move(lookups);
}

TFlorecomProductLookups CurrentFlorecomProductLookups()
{
    return Lookups();
}

bool HasFlorecomProductLookups()
{
    // All seven must be there: the reader calls them later without a test, and calling an empty
    // std::function throws.
    const TFlorecomProductLookups &lookups = Lookups();
    return lookups.findByPlainNumber && lookups.findByVbnAndSorting && lookups.description &&
           lookups.vbnDescription && lookups.sortCharacteristics && lookups.registrationCode && lookups.findLoad;
}

TPlonixKwekerFlrcmOrd::TPlonixKwekerFlrcmOrd(QObject *owner, TBusyWorkerLog *window, int busyKind,
                                             const QString &caption, const QString &options, bool *cancelFlag,
                                             bool &ok)
    : TFlrcmOrd(owner, window, busyKind, caption, options, cancelFlag, ok)
{
}

// IsReady refuses to work when one of these cannot be had. PAKKET is left out on purpose of that
// rule: AllOrdersForFirstCompany opens it by itself and carries on without it.
QStringList TPlonixKwekerFlrcmOrd::TableNames()
{
    return {QStringLiteral("BEDRF"),   QStringLiteral("RELATIE"), QStringLiteral("RLCONT"),  QStringLiteral("AFLOC"),
            QStringLiteral("AANBR"),   QStringLiteral("PROD"),    QStringLiteral("VBNPROD"), QStringLiteral("SRTKMGW"),
            QStringLiteral("PRODBEL"), QStringLiteral("FEORD"),   QStringLiteral("FEORDC"),  QStringLiteral("FEORDR"),
            QStringLiteral("FEORDRC"), QStringLiteral("FEORDS"),  QStringLiteral("FEORDL")};
}

TDbfTb *TPlonixKwekerFlrcmOrd::Table(int tableId) const
{
    // Null without a table list or for a negative id. The methods that run after IsReady use the
    // result without a test, because IsReady has seen every table of TableNames by then; a table
    // used elsewhere in this class therefore has to be added to that list.
    return tableId >= 0 && Tables() ? Tables()->GetTable(tableId) : nullptr;
}

// The opening is done once per reader. A failure leaves m_ready false, so the next call tries
// everything again, lookups included.
bool TPlonixKwekerFlrcmOrd::IsReady()
{
    if (m_ready)
        return true;
    if (!HasFlorecomProductLookups())
        return false;
    std::vector<TTableSpec> specs;
    const QStringList names = TableNames();
    for (const QString &name : names)
        specs.emplace_back(name);
    if (!Tables() || !OpenDbfTbls(m_owner, specs, false, *Tables()))
        return false;
    for (const QString &name : names) {
        if (!Table(TableIdOf(name)))
            return false;
    }
    TDbfTb *lines = Table(TableIdFEORDR);
    m_widths.Clear();
    // Fields are numbered from 1. StoreMessage takes the room for the VBN code (field 6) and the
    // remark (field 23) from these widths, and StoreFeOrderLine gets them all, so they must be
    // filled before the first line.
    for (int field = 1; field <= lines->FieldCount(); ++field)
        m_widths.Put(field, lines->FieldWidth(field));
    // Set before the clean-up, so that it runs once per reader even when an order could not be
    // removed.
    m_ready = true;
    DiscardIncompleteOrders();
    return true;
}

void TPlonixKwekerFlrcmOrd::DiscardIncompleteOrders()
{
    // Orders a killed reading left half-stored: their files come back from
    // the work folder and are read again whole.
    TDbfTb *orders = Table(TableIdFEORD);
    for (const QString &key : IncompleteFeOrders(orders)) {
        // The key starts with field 1 at its full width, and the order number is the piece of
        // field 2's width behind it. Were they 10 and 15 wide, it would be the 15 characters from
        // position 10; simplified() takes off the padding.
        const QString order = key.mid(orders->FieldWidth(1), orders->FieldWidth(2)).simplified();
        // Stays empty when the deletion returns false as well as when it throws, so both end in
        // the second text below, and the loop goes on with the next order.
        QString text;
        try {
            if (DeleteFeOrder(orders, Table(TableIdFEORDR), Table(TableIdFEORDS), Table(TableIdFEORDL),
                              Table(TableIdFEORDRC), Table(TableIdFEORDC), key))
                text = QStringLiteral("FlorEcom-order %1 was niet volledig opgeslagen (verwerking afgebroken) en is "
                                      "verwijderd; het bestand wordt opnieuw ingelezen")
                           .arg(order);
        } catch (const std::exception &) {
        }
        if (text.isEmpty())
            text = QStringLiteral("FlorEcom-order %1: het deels opgeslagen bericht kon niet worden verwijderd").arg(order);
        if (!Report(1, text) && TheMessageLogger)
            TheMessageLogger->AddMessage(text);
    }
}

bool TPlonixKwekerFlrcmOrd::AllOrdersForFirstCompany()
{
    // 0 is not read yet, 1 is off and 2 is on. StartMessage puts it back to 0, so a changed switch
    // counts from the next message, while the lines of one message share a single answer. The
    // opened PAKKET stays open in m_packageTables.
    if (m_allOrdersForFirstCompany == 0) {
        // Where PAKKET cannot be held open the switch is read as before, from
        // a table opened for the look.
        if (!m_packageTables) {
            auto tables = std::make_unique<TDbList>();
            if (OpenDbfTbls(m_owner, {TTableSpec(QStringLiteral("PAKKET"))}, false, *tables))
                m_packageTables = std::move(tables);
        }
        TDbfTb *package = m_packageTables ? m_packageTables->GetTable(TableIdPAKKET) : nullptr;
        m_allOrdersForFirstCompany = IsPackageSwitchOn(package, kAllOrdersForFirstCompany) ? 2 : 1;
    }
    return m_allOrdersForFirstCompany == 2;
}

void TPlonixKwekerFlrcmOrd::StepBusy()
{
    if (ShowBusy() && m_stepBusy)
        m_stepBusy();
}

bool TPlonixKwekerFlrcmOrd::CheckLine(TAlgIchHdr &interchange, TFlcmMsgHdr &header, bool &, const QString &,
                                      TFlcmMsgLin &line)
{
    // False skips this one line, as a refusal does; what must fail the whole message is thrown
    // further down. The order of the steps matters: StartMessage empties what the last message
    // left, then the batches of another order are closed, and only then is the header looked at.
    if (!IsReady())
        return false;
    StartMessage();
    // What makes the order key: a line of another order may find that
    // order stored half and have it deleted through handles of its own,
    // which must not wait for (or reach past) this order's open batches.
    m_checkedOrder = {interchange.SenderId, interchange.RecipientId, header.OrderNumber,
                      header.OrderVersion, line.Parties.SupplierId(), line.Parties.BuyerId()};
    // Lines of the same order compare equal in all six parts and keep writing into the open
    // batches; a difference in one part, such as another buyer, commits them first.
    if (!m_lineBatches.empty() && m_checkedOrder != m_batchOrder)
        CommitLineBatches();
    // A mix component goes on to StoreMessage, which reports and skips it;
    // it often names no parties and stores no header.
    if (line.SubLine)
        return true;
    const QString supplier = line.Parties.SupplierId().trimmed();
    QString company;
    if (supplier.isEmpty()) {
        // No seller: no company (its remark names "???").
    } else if (AllOrdersForFirstCompany()) {
        company = QStringLiteral("001");
    } else {
        auto known = m_sellerCompany.constFind(supplier);
        // A blank answer is kept too, so a seller without a company is looked up once and not for
        // every line.
        if (known == m_sellerCompany.constEnd())
            known = m_sellerCompany.insert(supplier, FindCompanyByEan(Table(TableIdBEDRF), supplier));
        company = *known;
    }
    const bool found = !IsBlank(company);
    if (!found) {
        // Kept for the company whose folder brought it, handled and with
        // the remark "Geen Bedrijf met EAN ...": the grower sees it among the
        // received orders instead of losing it.
        company = CompanyNumber;
    }
    // Cut to its field, the number would share its key with another order.
    // What the key is made of is in m_checkedOrder.
    if (m_checkedOrder != m_fittingOrder) {
        // Checked once for a run of lines with the same key parts. m_fittingOrder is set only
        // after the check has passed, so a misfit is never remembered as fitting.
        const QString misfit = FeOrderKeyMisfit(Table(TableIdFEORD), interchange, header, line);
        if (!misfit.isEmpty())
            throw std::runtime_error(misfit.toLocal8Bit().toStdString());
        m_fittingOrder = m_checkedOrder;
    }
    const QString buyerId = line.Parties.BuyerId();
    auto knownBuyer = m_buyerInfo.constFind(buyerId);
    if (knownBuyer == m_buyerInfo.constEnd())
        knownBuyer = m_buyerInfo.insert(buyerId, GetRelationInfoByEan(Table(TableIdRELATIE), buyerId));
    const TRelationEanInfo buyer = *knownBuyer;
    // All the header is made of besides the message's own data: the same
    // again finds the header stored as it would be written.
    THeaderParts headerMadeOf{company, found ? QStringLiteral("J") : QStringLiteral("N"), buyer.number, buyer.name,
                              buyer.collect, buyerId, found ? QString() : line.Parties.SupplierId()};
    QString reason;
    // With the same parts as the last stored header CheckFeOrderCompany is not called at all. A
    // company, relation or collect value that differs from the line before does lead to a new
    // call.
    const bool result = headerMadeOf == m_storedHeader ||
                        CheckFeOrderCompany(Table(TableIdFEORD), interchange, header, found, buyer, company, line,
                                            m_orderKeys, reason);
    if (result)
        m_storedHeader = std::move(headerMadeOf);
    else
        m_storedHeader.reset();
    // An empty reason is what tells a failed store from a refusal, so a refusal has to come with
    // its reason.
    if (!result && reason.isEmpty()) {
        // Not a refusal: the header could not be stored (a record another
        // workstation holds, a table that could not be used). Skipping the
        // line would complete the order without it; the message fails whole,
        // its stored lines are taken back and the file goes to the invalid
        // folder with the reason.
        throw std::runtime_error(QStringLiteral("de orderkop van order %1 kon niet worden opgeslagen; de order wordt "
                                                "niet ingelezen")
                                     .arg(header.OrderNumber.trimmed())
                                     .toLocal8Bit()
                                     .toStdString());
    }
    // One report per order number and message, however many lines are refused. CompleteMessage
    // also looks at this list, to tell a refused order from one that had no lines.
    if (!result && !m_refused.contains(header.OrderNumber.trimmed())) {
        m_refused << header.OrderNumber.trimmed();
        Report(2, reason + MessageShown(header));
    }
    StepBusy();
    return result;
}

// Must run before FindProduct and before the product's sort codes are merged: both compare codes
// and values in this padded form.
void TPlonixKwekerFlrcmOrd::NormaliseCharacteristics(TFlcmMsgLin &line)
{
    TDbfTb *values = Table(TableIdSRTKMGW);
    const auto codeWidth = std::uint16_t(values->FieldWidth(1));
    const auto valueWidth = std::uint16_t(values->FieldWidth(2));
    for (int i = 0; i < line.Characteristics.Count(); ++i) {
        TVeilPrdKnm &characteristic = line.Characteristics.Items(i);
        characteristic.Code = PadRight(characteristic.Code, codeWidth, QLatin1Char(' '));
        const QString value = characteristic.Value.trimmed();
        // In a field three wide, "45" becomes "045" when it counts as a number; other values are
        // moved to the right with blanks.
        characteristic.Value =
            PaddedShort(value, valueWidth, StartsLikeNumber(value) ? QLatin1Char('0') : QLatin1Char(' '), true);
    }
}

// Asks once per question and keeps a blank answer too. The first letter of the question keeps the
// kinds apart: "D" and "R" with the same product number are its description and its registration
// code. A new kind of question needs a letter of its own; "V" has a shorter life, see
// ClearMessageCaches.
QString TPlonixKwekerFlrcmOrd::ProductAnswer(const QString &question, const std::function<QString()> &ask)
{
    auto known = m_productAnswers.constFind(question);
    if (known == m_productAnswers.constEnd())
        known = m_productAnswers.insert(question, ask());
    return *known;
}

// Tries the supplier's article number, then the offer reference, then the VBN code with the
// characteristics, and stops at the first product found. The characteristics and the VBN code must
// be in their padded form already. Returns an empty text, not blanks, when nothing matches,
// because the callers test with isEmpty().
QString TPlonixKwekerFlrcmOrd::FindProduct(TFlcmMsgLin &line)
{
    const TFlorecomProductLookups &lookups = Lookups();
    TDbfTb *products = Table(TableIdPROD);
    QString product;
    if (!IsBlank(line.SupplierArticleNumber)) {
        const QString plain =
            PaddedShort(line.SupplierArticleNumber.trimmed(), std::uint16_t(products->FieldWidth(126)), QLatin1Char(' '), false);
        product = ProductAnswer(QStringLiteral("P") + plain,
                                [&] { return lookups.findByPlainNumber(products, plain); });
    }
    if (IsBlank(product) && !IsBlank(line.OfferReference)) {
        product = ProductAnswer(QStringLiteral("O") + line.OfferReference,
                                [&] { return FindOfferLineForReference(Table(TableIdAANBR), line.OfferReference); });
    }
    if (IsBlank(product)) {
        // Asked with the code and every characteristic, in their order.
        QStringList question{QStringLiteral("V") + line.ItemNumber};
        for (int i = 0; i < line.Characteristics.Count(); ++i)
            question << line.Characteristics.At(i).Code << line.Characteristics.At(i).Value;
        product = ProductAnswer(question.join(QChar(0x1f)), [&] {
            return lookups.findByVbnAndSorting(m_owner, products, line.ItemNumber, line.Characteristics);
        });
    }
    return IsBlank(product) ? QString() : product;
}

void TPlonixKwekerFlrcmOrd::CompleteLoad(TFlcmMsgLin &line, const QString &product, const QString &firstSort,
                                         const QString &secondSort)
{
    // Pieces given by the message itself stand; nothing about the load is changed then.
    if (line.PiecesPerOuterPackage != 0)
        return;
    int packagesPerLayer = 0;
    int layers = 0;
    bool found = false;
    if (!product.isEmpty()) {
        // The question holds everything findLoad is asked with. Leaving one part out would hand
        // the load of one packaging to another.
        const QString question =
            Joined(QChar(0x1f), {product, firstSort, secondSort, line.InnerPackageType, line.OuterPackageType,
                                 QString::number(line.PiecesPerInnerPackage)});
        auto known = m_loadAnswers.constFind(question);
        if (known == m_loadAnswers.constEnd()) {
            TLoadAnswer answer;
            answer.found = Lookups().findLoad(Table(TableIdPRODBEL), product, firstSort, secondSort,
                                              line.InnerPackageType, line.OuterPackageType,
                                              line.PiecesPerInnerPackage, answer.packagesPerLayer, answer.layers);
            known = m_loadAnswers.insert(question, answer);
        }
        found = known->found;
        packagesPerLayer = known->packagesPerLayer;
        layers = known->layers;
    }
    if (found) {
        line.PackagesPerLayer = packagesPerLayer;
        line.LayersPerOuterPackage = layers;
        // 10 pieces in a package, 8 packages on a layer and 5 layers make 400 pieces.
        line.PiecesPerOuterPackage = line.PiecesPerInnerPackage * packagesPerLayer * layers;
    }
    // Reached without a product, without a load, and also with a load in which one of the factors
    // is zero, since the product of the three is then zero.
    if (line.PiecesPerOuterPackage == 0) {
        line.OuterPackageType = QStringLiteral("999");
        line.OuterPackageGeneralCode = QStringLiteral("VBN");
        line.LayersPerOuterPackage = 0;
    }
}

void TPlonixKwekerFlrcmOrd::AddBuyerData(const TFlcmMsgLin &line)
{
    const QString buyerId = line.Parties.BuyerId();
    auto knownRelation = m_buyerRelation.constFind(buyerId);
    if (knownRelation == m_buyerRelation.constEnd())
        knownRelation = m_buyerRelation.insert(buyerId, FindRelationByEan(Table(TableIdRELATIE), buyerId));
    const QString relation = *knownRelation;
    // Without a relation for the buyer there is nothing to hang a place or contact on.
    if (IsBlank(relation))
        return;
    // A place or contact found or added before (while the answers are kept,
    // KeepLookupAnswersIfUnchanged) is there.
    const QChar separator(0x1f);
    const QString deliveryPlace = line.Parties.DeliveryPartyId().trimmed();
    if (!deliveryPlace.isEmpty()) {
        const QString done = QStringLiteral("P") + relation + separator + deliveryPlace;
        if (!m_buyerDataDone.contains(done)) {
            // Only a non-empty answer is remembered, so a place that could not be added is tried
            // again with the next line. The same goes for the contacts below.
            if (!FindOrAddDeliveryLocationByEan(m_owner, Table(TableIdAFLOC), relation, deliveryPlace, QString(),
                                                QStringLiteral("N"))
                     .isEmpty())
                m_buyerDataDone.insert(done);
        }
        StepBusy();
    }
    // The contacts of all parties on the line go to the buyer's relation, whichever party names
    // them. One with a blank name, phone, fax and e-mail is passed over.
    for (int i = 0; i < line.Parties.Count(); ++i) {
        const TVeilNadGeg &party = line.Parties.At(i);
        for (int j = 0; j < party.Contacts.Count(); ++j) {
            const TVeilContPers &contact = party.Contacts.At(j);
            if (IsBlank(contact.ContactName) && IsBlank(contact.Phone) && IsBlank(contact.Fax) &&
                IsBlank(contact.Email))
                continue;
            const QString done = Joined(separator, {QStringLiteral("C") + relation, contact.ContactName.trimmed(),
                                                    contact.Phone.trimmed(), contact.Fax.trimmed(),
                                                    contact.Email.trimmed()});
            if (!m_buyerDataDone.contains(done) &&
                !FindOrAddRelationContact(Table(TableIdRLCONT), relation, QString(), contact.ContactName.trimmed(),
                                          contact.Phone.trimmed(), contact.Fax.trimmed(), contact.Email.trimmed())
                     .isEmpty())
                m_buyerDataDone.insert(done);
            StepBusy();
        }
    }
}

// Relies on CheckLine having run for the same line, which sets m_checkedOrder. The steps build on
// each other: characteristics and VBN code are put in field form, with these the product is found,
// the product gives description, sort codes and load, and the completed line is stored before its
// parties, characteristics and requirements, which need its key.
bool TPlonixKwekerFlrcmOrd::StoreMessage(TFlcmMsgHdr &header, TFlcmMsgLin &line, const QString &)
{
    if (!IsReady())
        return false;
    if (line.SubLine) {
        if (!Report(1, QStringLiteral("Order met Mix-Componnenten (niet ondersteund), Sub-Regels worden Niet verwerkt")) &&
            TheMessageLogger) {
            TheMessageLogger->AddMessage(
                QStringLiteral("Deze order bevat mix componenten (niet ondersteund), de sub-regels worden niet verwerkt"),
                QStringList(), true, 1);
        }
        return true;
    }
    const TFlorecomProductLookups &lookups = Lookups();
    NormaliseCharacteristics(line);
    TDbfTb *vbnProducts = Table(TableIdVBNPROD);
    // A VBN code longer than its field would be cut into another product's
    // code: the line is kept without it, refused, and says why.
    bool invalidVbn = false;
    if (!IsBlank(line.ItemNumber)) {
        const QString code = WholeNumberText(line.ItemNumber);
        // The narrower of the two fields decides, as the code has to fit both the VBN table and
        // the order line. With widths 9 and 7 a code of eight digits is refused; leading zeros are
        // gone before the count.
        invalidVbn = code.size() > std::min(vbnProducts->FieldWidth(1), m_widths.Get(6));
        // FormatFixed to the field's width: the code after blanks.
        line.ItemNumber = invalidVbn ? QString()
                                     : PaddedShort(code, std::uint16_t(vbnProducts->FieldWidth(1)), QLatin1Char(' '), true);
    }

    TDbfTb *products = Table(TableIdPROD);
    const QString product = FindProduct(line);
    if (IsBlank(line.Description)) {
        // Only a blank description is filled: from the product when one was found, otherwise from
        // the VBN code.
        line.Description =
            product.isEmpty()
                ? ProductAnswer(QStringLiteral("B") + line.ItemNumber,
                                [&] { return lookups.vbnDescription(vbnProducts, line.ItemNumber).trimmed(); })
                : ProductAnswer(QStringLiteral("D") + product, [&] { return lookups.description(products, product); });
    }

    // The product's sort codes complete the line's; the first two give the
    // load.
    std::array<QString, 4> codes;
    std::array<QString, 4> values;
    std::array<QString, 2> loadSorts;
    bool sorted = false;
    if (!product.isEmpty()) {
        auto known = m_sortAnswers.constFind(product);
        if (known == m_sortAnswers.constEnd()) {
            TSortAnswer answer;
            answer.found = lookups.sortCharacteristics(products, product, answer.codes, answer.values);
            known = m_sortAnswers.insert(product, answer);
        }
        sorted = known->found;
        codes = known->codes;
        values = known->values;
    }
    if (sorted) {
        const auto codeWidth = std::uint16_t(Table(TableIdSRTKMGW)->FieldWidth(1));
        for (std::size_t i = 0; i < codes.size(); ++i) {
            if (IsBlank(codes[i]))
                continue;
            const QString code = PadRight(codes[i].trimmed(), codeWidth, QLatin1Char(' '));
            // The line goes before the product: a characteristic it already has keeps its value,
            // and one it lacks is added with the product's. If the product has "060" for its first
            // code and the line says "070", the load is looked up with "070".
            const int index = line.Characteristics.IndexOf(code);
            if (index < 0) {
                TVeilPrdKnm &added = line.Characteristics.Items(line.Characteristics.Add());
                added.Code = code;
                added.Value = values[i];
                if (i < 2)
                    loadSorts[i] = values[i];
            } else if (i < 2) {
                loadSorts[i] = line.Characteristics.At(index).Value;
            }
        }
    }
    CompleteLoad(line, product, loadSorts[0], loadSorts[1]);

    const QString registration =
        product.isEmpty()
            ? QString()
            : ProductAnswer(QStringLiteral("R") + product, [&] { return lookups.registrationCode(products, product); });
    if (invalidVbn) {
        // As the lines window marks a line with a code that is no code.
        const int remarkWidth = m_widths.Get(23);
        // The leading text is 31 characters long. A field of 40 leaves 8 for the name ("VBN Prod")
        // and one of 50 has room for all of it. The lower bound of 0 matters because left() with a
        // negative length returns the whole text.
        line.FreeText1 = PadRight(QStringLiteral("Ongeldige waarde gevonden bij: ") +
                                      QStringLiteral("VBN Product").left(std::max(0, remarkWidth - 32)),
                                  std::uint16_t(remarkWidth), QLatin1Char(' '));
    }
    // Has to come before the first store of the line, so that its records go through the batches
    // that are committed or abandoned together.
    OpenLineBatches();
    auto orderLines = m_orderLines.find(header.OrderKey);
    if (orderLines == m_orderLines.end()) {
        // Asked once per order, at its first line. Asked again later, it would find the lines this
        // message has stored itself, and the numbering would no longer hold.
        const TFeOrderLinesOnFile onFile = FeOrderLinesOnFile(Table(TableIdFEORDR), Table(TableIdFEORDRC),
                                                              Table(TableIdFEORDS), Table(TableIdFEORDL),
                                                              header.OrderKey);
        orderLines = m_orderLines.insert(header.OrderKey, {onFile, 0});
    }
    // An order without lines on file: its lines are numbered here, and each
    // is a new one in every table that holds nothing of the order.
    const bool numbered = orderLines->onFile.noLines;
    // The first line of an order without lines on file gets number 1, the next 2. The count goes
    // up only after a successful store, so a failed one leaves no gap. An order that has lines on
    // file passes 0.
    if (!StoreFeOrderLine(Table(TableIdFEORDR), header, line, m_widths, m_record, registration, product,
                          numbered ? orderLines->numbered + 1 : 0))
        return false;
    if (numbered)
        ++orderLines->numbered;
    const TFeOrderLinesOnFile found = orderLines->onFile;
    // Read from m_record only after StoreFeOrderLine, which was given it to fill; the three stores
    // below hang their records on this key.
    const QString lineKey = m_record.Get(1) + m_record.Get(2);
    if (invalidVbn) {
        TDbfTb &lines = *Table(TableIdFEORDR);
        TIndexScope index(lines, 1);
        // The fields are compared once more after the search, so that only the record of this very
        // line is marked with "A" and not a neighbour in the index.
        if (lines.FindKeyFields(std::array<QString, 2>{m_record.Get(1), m_record.Get(2)}, TKeyFields{2, 1, 2}) &&
            lines.GetFieldPadded(1) == m_record.Get(1) && lines.GetFieldPadded(2) == m_record.Get(2))
            lines.SetFieldAndPost(5, QStringLiteral("A"));
    }
    AddBuyerData(line);
    if (!StoreFeOrderParties(Table(TableIdFEORDRC), lineKey, line.Parties, numbered && found.noParties))
        return false;
    if (!StoreFeOrderCharacteristics(Table(TableIdFEORDS), lineKey, line.Characteristics,
                                     numbered && found.noCharacteristics))
        return false;
    return StoreFeOrderRequirements(Table(TableIdFEORDL), lineKey, line.Requirements,
                                    numbered && found.noRequirements);
}

// The first call for a message does the work and later ones return at once. CompleteMessage calls
// it too: a message without lines would otherwise still hold the order keys and refusals of the
// one before.
void TPlonixKwekerFlrcmOrd::StartMessage()
{
    if (m_message == MessageSequence)
        return;
    m_message = MessageSequence;
    ClearMessageCaches();
    KeepLookupAnswersIfUnchanged();
    m_orderKeys.clear();
    m_refused.clear();
    m_allOrdersForFirstCompany = 0;
}

// Used at the start and the end of a message. m_orderKeys and m_refused are left alone here,
// because CompleteMessage and DiscardMessage still need them after this call.
void TPlonixKwekerFlrcmOrd::ClearMessageCaches()
{
    m_storedHeader.reset();
    m_fittingOrder.reset();
    m_orderLines.clear();
    m_productAnswers.removeIf([](const QHash<QString, QString>::iterator &answer) {
        return answer.key().startsWith(QLatin1Char('V'));
    });
}

std::vector<std::uint32_t> TPlonixKwekerFlrcmOrd::LookupTablesStamp()
{
    std::vector<std::uint32_t> stamp;
    // The tables whose contents the kept answers rest on. A lookup that reads another table needs
    // that table here, or its answers would outlive a change. Stamps are compared place by place,
    // so the order is part of them.
    for (int tableId : {TableIdBEDRF, TableIdRELATIE, TableIdRLCONT, TableIdAFLOC, TableIdAANBR, TableIdPROD,
                        TableIdVBNPROD, TableIdPRODBEL}) {
        plonix::dbase::DbfTable &table = Table(tableId)->Engine();
        table.Refresh();
        stamp.push_back(table.ChangeCounter());
    }
    return stamp;
}

void TPlonixKwekerFlrcmOrd::KeepLookupAnswersIfUnchanged()
{
    // Every post moves its table's change counter: the same counters as at
    // the start of the last message mean that every answer found since (its
    // own additions among them) still holds.
    if (!m_ready)
        return;
    std::vector<std::uint32_t> stamp = LookupTablesStamp();
    // When AddBuyerData has added a contact, RLCONT's counter differs from the one noted at the
    // last start, and the next message begins with empty answers. Without additions or changes by
    // others they serve message after message.
    if (stamp != m_lookupStamp)
        ClearLookupAnswers();
    m_lookupStamp = std::move(stamp);
}

// Everything goes at once, as no answer records which table it came from.
void TPlonixKwekerFlrcmOrd::ClearLookupAnswers()
{
    m_sellerCompany.clear();
    m_buyerInfo.clear();
    m_buyerRelation.clear();
    m_buyerDataDone.clear();
    m_productAnswers.clear();
    m_sortAnswers.clear();
    m_loadAnswers.clear();
}

QString TPlonixKwekerFlrcmOrd::MessageShown(const TFlcmMsgHdr &header) const
{
    return QStringLiteral(" (bericht %1 in bestand %2)")
        .arg(header.MessageReference.trimmed(), File() ? File()->FileName() : QString());
}

void TPlonixKwekerFlrcmOrd::OpenLineBatches()
{
    // Open batches are kept, so this can be called for every line. CheckLine has closed those of
    // another order by then.
    if (!m_lineBatches.empty())
        return;
    for (int table : {TableIdFEORDR, TableIdFEORDRC, TableIdFEORDS, TableIdFEORDL})
        m_lineBatches.push_back(std::make_unique<plonix::dbase::DbfBatch>(Table(table)->Engine()));
    m_batchOrder = m_checkedOrder;
}

void TPlonixKwekerFlrcmOrd::CommitLineBatches()
{
    // Every batch is committed or, after the first that fails, abandoned
    // (the failure reaches the caller); the order stays marked incomplete.
    std::vector<std::unique_ptr<plonix::dbase::DbfBatch>> batches = std::move(m_lineBatches);
    // The members are emptied before the first commit. When one throws, the reader holds no
    // half-finished batches, and the next line can open new ones.
    m_lineBatches.clear();
    m_batchOrder.reset();
    for (auto &batch : batches)
        batch->Commit();
}

void TPlonixKwekerFlrcmOrd::AbandonLineBatches()
{
    // Without open batches this does nothing, so DiscardMessage can call it in any state.
    std::vector<std::unique_ptr<plonix::dbase::DbfBatch>> batches = std::move(m_lineBatches);
    m_lineBatches.clear();
    m_batchOrder.reset();
    for (auto &batch : batches)
        batch->Abandon();
}

// Commits first and marks the orders complete last. A break in between leaves them marked
// incomplete, so the next reader deletes them instead of taking them for whole. On failure the
// reason is in ErrorText and m_orderKeys is still filled, which lets DiscardMessage remove what
// was stored.
bool TPlonixKwekerFlrcmOrd::CompleteMessage(TFlcmMsgHdr &header, TAlgIchHdr &interchange)
{
    StartMessage();
    ClearMessageCaches();
    try {
        CommitLineBatches();
    } catch (const std::exception &error) {
        interchange.ErrorText = QStringLiteral("FlorEcom-order %1 kon niet volledig worden opgeslagen: %2")
                                    .arg(header.OrderNumber.trimmed(), QString::fromLocal8Bit(error.what()));
        return false;
    }
    for (const QString &key : m_orderKeys) {
        if (!MarkFeOrderComplete(Table(TableIdFEORD), key)) {
            interchange.ErrorText =
                QStringLiteral("FlorEcom-order %1 kon niet volledig worden opgeslagen").arg(header.OrderNumber.trimmed());
            return false;
        }
    }
    if (!m_orderKeys.isEmpty()) {
        // Counts orders and not lines: one for each key the header check put in m_orderKeys.
        m_storedOrders += int(m_orderKeys.size());
        if (m_storedCount)
            *m_storedCount += int(m_orderKeys.size());
    } else if (m_refused.isEmpty()) {
        // Neither stored nor refused means that no line led to an order. A refused one has been
        // reported by CheckLine already.
        const QString text = QStringLiteral("FlorEcom-order %1 zonder orderregels: er is niets opgeslagen%2")
                                 .arg(header.OrderNumber.trimmed(), MessageShown(header));
        Report(2, text);
    }
    return true;
}

void TPlonixKwekerFlrcmOrd::DiscardMessage()
{
    // The batches go first, so that nothing still waiting in them is written after the order has
    // been deleted.
    AbandonLineBatches();
    ClearMessageCaches();
    // With another sequence number the keys belong to an earlier message, whose orders may be
    // stored whole and must stay.
    if (m_message != MessageSequence || !m_ready)
        return;
    // Taken over and cleared before the deletions, so a second call finds no keys and does not
    // report the same order twice.
    const QStringList keys = m_orderKeys;
    m_orderKeys.clear();
    for (const QString &key : keys) {
        try {
            if (DeleteFeOrder(Table(TableIdFEORD), Table(TableIdFEORDR), Table(TableIdFEORDS), Table(TableIdFEORDL),
                              Table(TableIdFEORDRC), Table(TableIdFEORDC), key))
                continue;
        } catch (const std::exception &) {
        }
        // What stays would refuse the file as received before; the grower
        // must delete the order before reading it again.
        const QString text =
            QStringLiteral("FlorEcom-order %1: het deels opgeslagen bericht kon niet worden verwijderd")
                .arg(key.mid(Table(TableIdFEORD)->FieldWidth(1), Table(TableIdFEORD)->FieldWidth(2)).simplified());
        if (!Report(1, text) && TheMessageLogger)
            TheMessageLogger->AddMessage(text);
    }
}

TEdiReaderFactory<TFlrcmOrd> PlonixKwekerFlrcmOrdFactory(int *storedOrders)
{
    // The pointer is captured, not the number behind it. It has to stay valid as long as the
    // factory or a reader made by it is in use, and all those readers count into the same place.
    return [storedOrders](QObject *owner, TBusyWorkerLog *window, int busyKind, const QString &caption,
                          const QString &options, bool *cancelFlag, bool &ok) -> std::unique_ptr<TFlrcmOrd> {
        auto reader =
            std::make_unique<TPlonixKwekerFlrcmOrd>(owner, window, busyKind, caption, options, cancelFlag, ok);
        reader->CountStoredOrdersIn(storedOrders);
        return reader;
    };
}
