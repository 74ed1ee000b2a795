/*
 * Carries a send-status letter from a delivery note to its carts, its order lines and then the
 * order itself. ApplyConfirmationStatus finds the order a note number belongs to, puts the orders
 * cursor on it and hands over to SetDeliveryNoteStatus, which walks the carts, writes cart and
 * line letters and collects the orders it touched. Those orders are judged last, because
 * OrderReached must read the lines after their new letters are stored. Index scopes surround each
 * walk, so the callers' index choices survive, while the cursors do not.
 */
#include "core/tables/send_status.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/tables/dbf_table.h"

#include <QStringList>

#include <array>
#include <initializer_list>
#include <utility>

namespace {

// Empty text counts as a blank, so a field read as "" and one read as " " get the same rank and
// the same answers below.
QChar Letter(const QString &text) { return text.isEmpty() ? QLatin1Char(' ') : text.at(0); }

// The setter lives inside the function so that it exists on first use, even if another static
// object installs one during program start.
CommunicationStatusFlagSetter &FlagSetter() {
    static CommunicationStatusFlagSetter setter;
    return setter;
}

constexpr int kSendStatusEditTimeoutMs = 3000;

// Field numbers.
enum OrderField { kOBDRNR = 1, kOID = 2, kOVCNT = 13, kOVW = 14, kOIODTM = 20, kOAVBS = 40 };
enum LineField {
    kORBDOR = 1,
    kORID = 2,
    kORVNR = 3,
    kORS = 26,
    kORABRFNR = 29,
    kOREDIF = 31,
    kOREDITIJD = 32,
    kORABVN = 56,
    kORSTVERZ = 57,
};
enum CartField {
    kKBBDOR = 1,
    kKBORVNR = 3,
    kKBVNR = 4,
    kKBAVBRFNR = 9,
    kKBAVBVN = 10,
    kKBBNR = 11,
    kKBBRVERZ = 13,
    kKBBRHBBRF = 14,
};

// Each list begins with its number of fields, followed by the field numbers in the order of the
// index it is searched with. A list must be used while that index is selected.
const TKeyFields kOrderKey{2, kOBDRNR, kOID};
const TKeyFields kLineKey{2, kORBDOR, kORVNR};
const TKeyFields kLineNoteKey{2, kORABRFNR, kORABVN};
const TKeyFields kCartNoteKey{3, kKBAVBRFNR, kKBBDOR, kKBVNR};
const TKeyFields kCartDirectKey{4, kKBBNR, kKBBRHBBRF, kKBAVBRFNR, kKBAVBVN};

// Values compare as the fields hold them: trailing blanks do not count,
// leading ones do.
QString Value(const TDbfTb &table, int field) { return TrimRightSpaces(table.GetFieldText(field)); }
// Trimming both sides lets a padded field value match an unpadded argument: "12  " equals "12",
// but " 12" does not.
bool Equal(const QString &a, const QString &b) { return TrimRightSpaces(a) == TrimRightSpaces(b); }

// Puts all the pairs into one edit and one post, so a letter and its stamps reach the record
// together. None of the fields written here belongs to an index being walked, so posting does not
// move the record within a running loop.
void WriteFields(TDbfTb &table, std::initializer_list<std::pair<int, QString>> fields) {
    table.EditWithRetry(kSendStatusEditTimeoutMs);
    for (const auto &[field, text] : fields) {
        table.SetFieldText(field, text);
    }
    table.Post();
}

// True when every line of the order other than kind "D" has at least the rank.
bool OrderReached(TDbfTb &orderLines, const QString &orderKey, int rank) {
    TIndexScope scope(orderLines, 1);
    const std::array<QString, 2> from{orderKey, QString()};
    // The empty line number makes the search aim at the order's first line. Its result is not
    // needed, since the loop condition checks the order key itself.
    orderLines.FindKeyFields(from, kLineKey);
    for (; !orderLines.Eof() && Equal(orderLines.GetFieldText(kORBDOR), orderKey); orderLines.Next()) {
        // With rank 3 ("V"), a line at "G" (4) passes and a line at "K" (2) ends the walk with
        // false. An order without lines, or with only "D" lines, counts as having reached any
        // rank.
        if (Value(orderLines, kORS) != QLatin1String("D") &&
            StatusIndex(orderLines.GetFieldText(kORSTVERZ)) < rank) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Replaces the setter installed before; an empty function switches the call off again.
void SetCommunicationStatusFlagSetter(CommunicationStatusFlagSetter setter) { FlagSetter() = std::move(setter); }

void CallCommunicationStatusFlag(const QString &companyNumber, int flagIndex, bool firstPlace, bool secondPlace,
                                 bool on)
{
    // Calling an empty std::function throws, hence the test.
    if (FlagSetter())
        FlagSetter()(companyNumber, flagIndex, firstPlace, secondPlace, on);
}

int StatusIndex(const QString &letter) {
    static const QString kOrder = QStringLiteral(" AKVGFB*X");
    // The rank is the position in the string, so the order of its characters is the order of
    // progress. Only the first character of the text counts, and case matters: "a" is not found
    // and gives 0.
    const qsizetype rank = kOrder.indexOf(Letter(letter));
    return rank < 0 ? 0 : int(rank);
}

bool IsErrorStatus(const QString &letter) {
    const QChar c = Letter(letter);
    // Compared letter by letter, not by rank, because "B" (6) lies between the errors "F" (5) and
    // "*" (7).
    return c == QLatin1Char('*') || c == QLatin1Char('X') || c == QLatin1Char('F');
}

bool StatusMayChange(const QString &oldLetter, const QString &newLetter) {
    if (Letter(newLetter) != QLatin1Char('F') || newLetter.isEmpty()) {
        return true;
    }
    const QChar old = Letter(oldLetter);
    return !(old == QLatin1Char('*') || old == QLatin1Char('X') || old == QLatin1Char('B'));
}

void SetDeliveryNoteStatus(TDbfTb &orders, TDbfTb &orderLines, TDbfTb &carts, const QString &deliveryNoteNumber,
                           const QString &newLetter, const QString &fileStamp, const QString &timeStamp,
                           const QString &versionFilter) {
    const QChar letter = Letter(newLetter);
    if ((letter == QLatin1Char('*') || letter == QLatin1Char('X')) && !ErrorAcknowledgementSignalled) {
        CallCommunicationStatusFlag(CurrentCompanyNumber, 0, true, true, true);
        // Set after the call, so a setter that throws leaves the signal open for the next error
        // letter.
        ErrorAcknowledgementSignalled = true;
    }

    // Lines and carts hold company and order number in one field, while the order has two. Both
    // parts are padded to full width so that the number starts at the same position in the joined
    // key. It is read now because the orders cursor moves later.
    const QString orderKey = orders.GetFieldPadded(kOBDRNR) + orders.GetFieldPadded(kOID);
    const bool directSales = TrimRightSpaces(orders.GetFieldText(kOVW)) == QLatin1String("DV");
    QStringList touchedOrders;
    QString cartNumber;
    QString mainNoteNumber;
    bool cartSeen = false;

    {
        TIndexScope cartScope(carts, 4);
        TIndexScope lineScope(orderLines, 1);
        const std::array<QString, 3> from{deliveryNoteNumber, orderKey, QString()};
        carts.FindKeyFields(from, kCartNoteKey);
        for (; !carts.Eof(); carts.Next()) {
            if (!Equal(carts.GetFieldText(kKBBDOR), orderKey)) {
                break;
            }
            // A cart whose own note number differs still belongs to the walk when its main
            // delivery note is this one.
            if (!Equal(carts.GetFieldText(kKBAVBRFNR), deliveryNoteNumber) &&
                !Equal(carts.GetFieldText(kKBBRHBBRF), deliveryNoteNumber)) {
                break;
            }
            // Remembered before the version filter, so carts of other versions also lead to the
            // direct-sales step. The last cart read decides the values.
            cartNumber = carts.GetFieldText(kKBBNR);
            mainNoteNumber = carts.GetFieldText(kKBBRHBBRF);
            cartSeen = true;
            if (!versionFilter.isEmpty() && !Equal(carts.GetFieldText(kKBAVBVN), versionFilter)) {
                continue;
            }
            // The cart is written before its line is looked up, so it gets its letter even when
            // the line is missing.
            if (StatusMayChange(carts.GetFieldText(kKBBRVERZ), newLetter)) {
                WriteFields(carts, {{kKBBRVERZ, newLetter}});
            }
            const std::array<QString, 2> line{orderKey, carts.GetFieldText(kKBORVNR)};
            if (!orderLines.FindKeyFields(line, kLineKey)) {
                continue;
            }
            if (StatusMayChange(orderLines.GetFieldText(kORSTVERZ), newLetter)) {
                WriteFields(orderLines, {{kORSTVERZ, newLetter}, {kOREDIF, fileStamp}, {kOREDITIJD, timeStamp}});
            } else {
                WriteFields(orderLines, {{kOREDIF, fileStamp}, {kOREDITIJD, timeStamp}});
            }
            // Kept padded, because the key is cut apart by field widths further down.
            const QString lineOrder = orderLines.GetFieldPadded(kORBDOR);
            if (!touchedOrders.contains(lineOrder)) {
                touchedOrders.append(lineOrder);
            }
        }
    }

    // Direct sales: the other carts of the same cart and main delivery note
    // follow without the overwrite rule. Without a cart of this note there
    // is nothing to follow.
    if (directSales && cartSeen) {
        TIndexScope cartScope(carts, 7);
        // The two empty values aim at the first cart of this cart number and main note; the loop
        // condition ends the walk when either changes.
        const std::array<QString, 4> from{cartNumber, mainNoteNumber, QString(), QString()};
        carts.FindKeyFields(from, kCartDirectKey);
        for (; !carts.Eof() && Equal(carts.GetFieldText(kKBBNR), cartNumber) &&
               Equal(carts.GetFieldText(kKBBRHBBRF), mainNoteNumber);
             carts.Next()) {
            if (Equal(carts.GetFieldText(kKBBDOR), orderKey)) {
                WriteFields(carts, {{kKBBRVERZ, newLetter}});
            }
        }
    }

    const int rank = StatusIndex(newLetter);
    const bool error = IsErrorStatus(newLetter);
    // An order is not given a blank letter. Blank has rank 0, which no line falls below, so the
    // order gets "A" straight away.
    const QString orderLetter = IsBlank(newLetter) ? QStringLiteral("A") : newLetter;
    TIndexScope orderScope(orders, 1);
    const int companyWidth = orders.FieldSize(kOBDRNR);
    const int numberWidth = orders.FieldSize(kOID);
    for (const QString &touched : touchedOrders) {
        // Splits the joined key again: with widths of 2 and 6, characters 0 to 1 are the company
        // and 2 to 7 the order number.
        const std::array<QString, 2> key{touched.left(companyWidth), touched.mid(companyWidth, numberWidth)};
        if (!orders.FindKeyFields(key, kOrderKey)) {
            continue;
        }
        // An error marks the order at once, without asking about its other lines.
        if (error || OrderReached(orderLines, touched, rank)) {
            WriteFields(orders, {{kOAVBS, orderLetter}});
        }
    }
}

bool ApplyConfirmationStatus(TDbfTb &orders, TDbfTb &orderLines, TDbfTb &carts, const QString &auctionPrefix,
                             const QString &newLetter, const QString &versionLetter,
                             const QString &deliveryNoteNumber) {
    QString versionFilter;
    static const QString kVersionLetters = QStringLiteral("ABCDE");
    if (versionLetter.size() == 1 && kVersionLetters.contains(versionLetter.at(0))) {
        // "C" is at position 2 and becomes " 3". The leading blank is needed because Equal ignores
        // trailing blanks only.
        versionFilter = QLatin1Char(' ') + QString::number(kVersionLetters.indexOf(versionLetter.at(0)) + 1);
    }

    bool found = false;
    QString bestDate;
    QString bestCompany;
    QString bestOrder;
    QString bestFileStamp;
    QString bestTimeStamp;
    {
        TIndexScope lineScope(orderLines, 3);
        TIndexScope orderScope(orders, 1);
        const int companyWidth = orders.FieldSize(kOBDRNR);
        const std::array<QString, 2> from{deliveryNoteNumber, QString()};
        orderLines.FindKeyFields(from, kLineNoteKey);
        for (; !orderLines.Eof() && Equal(orderLines.GetFieldText(kORABRFNR), deliveryNoteNumber);
             orderLines.Next()) {
            // The company is cut from the line's joined key, whereas the order number comes from
            // its own field.
            const std::array<QString, 2> order{orderLines.GetFieldPadded(kORBDOR).left(companyWidth),
                                               orderLines.GetFieldText(kORID)};
            if (!orders.FindKeyFields(order, kOrderKey)) {
                continue;
            }
            if (!auctionPrefix.isEmpty() && !orders.GetFieldText(kOVCNT).startsWith(auctionPrefix)) {
                continue;
            }
            const QString date = orders.GetFieldText(kOIODTM);
            // Dates are compared as text, so the newest wins only as far as that text sorts by
            // date. Further lines of the order already chosen have an equal date and are passed
            // over, so the stamps are those of its first line read.
            if (found && !(date > bestDate)) {
                continue;
            }
            found = true;
            bestDate = date;
            bestCompany = orders.GetFieldText(kOBDRNR);
            bestOrder = orders.GetFieldText(kOID);
            bestFileStamp = orderLines.GetFieldText(kOREDIF);
            bestTimeStamp = orderLines.GetFieldText(kOREDITIJD);
        }
    }
    if (!found) {
        return false;
    }
    TIndexScope orderScope(orders, 1);
    const std::array<QString, 2> order{bestCompany, bestOrder};
    // The walk left the cursor on the last order it looked up, so the chosen one is searched again
    // before SetDeliveryNoteStatus reads its key from the current record.
    if (!orders.FindKeyFields(order, kOrderKey)) {
        return false;
    }
    SetDeliveryNoteStatus(orders, orderLines, carts, deliveryNoteNumber, newLetter, bestFileStamp, bestTimeStamp,
                          versionFilter);
    return true;
}
