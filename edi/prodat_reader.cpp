/*
 * Turns one relation-data message into a series of party records. The UNH segment decides whether
 * the message is accepted; after that a single pass over the segments collects one party per LIN
 * block in a reused record. A block is complete only when the next LIN or the end of the message
 * is reached, so HandleLine always runs one step behind the reading. Three flags carry the state
 * between segments: whether a block is open, whether it has a party, and whether references still
 * belong to that party.
 */
#include "edi/prodat_reader.h"

#include "core/general/text_functions.h"

#include <cmath>

namespace {

// The type of the UNH segment as ProcessMessage reports it; true for
// relation data.
bool IsProdat(TEdiSegment &unh, QString &type)
{
    // ElementCount includes the tag, hence the minus one. A UNH with fewer than two data elements
    // is refused and leaves the caller's type text as it was.
    if (unh.ElementCount() - 1 < 2)
        return false;
    type = unh.GetComponent(2, 0);
    return type == QLatin1String("PRODAT");
}

}  // namespace

// Needed between blocks because a short NAD assigns only the fields it has: one with four data
// elements sets the name but no street, and would otherwise keep the previous party's.
void TPrdtMsgLin::Clear()
{
    References.Clear();
    PartyQualifier.clear();
    PartyId.clear();
    Name.clear();
    Street.clear();
    City.clear();
    Postcode.clear();
    Country.clear();
}

TEdiProdat::TEdiProdat(QObject *owner, TBusyWorkerLog *window, int busyKind, const QString &caption,
                       const QString &options, bool *cancelFlag, bool &ok)
    : TEdiInlezer(owner, window, busyKind, caption, options, cancelFlag, ok)
{
}

TEdiInlezer::TTypeCheck TEdiProdat::CheckMessageType(TEdiSegment &unh, QString &type) const
{
    return IsProdat(unh, type) ? TTypeCheck::OwnType : TTypeCheck::OtherType;
}

bool TEdiProdat::HandleLine(TPrdtMsgHdr &, TPrdtMsgLin &)
{
    return true;
}

bool TEdiProdat::ProcessMessage(TAlgEdiFile &file, const QString &, TAlgIchHdr &, bool &typeKnown,
                                bool &versionOk, bool &notMine, bool *cancelFlag, QString &messageType,
                                QString &messageVersion)
{
    // The flags start as "another kind of message", so the early return below needs no further
    // assignments. A PRODAT of another version leaves with typeKnown true and both versionOk and
    // notMine false.
    typeKnown = false;
    versionOk = false;
    notMine = true;
    // Without a cancel flag the message cannot be cancelled.
    auto cancelled = [cancelFlag] { return cancelFlag && *cancelFlag; };
    if (!IsProdat(file.Segment(), messageType))
        return false;
    typeKnown = true;
    notMine = false;
    messageVersion = file.GetComponent(2, 1);
    const QString association = file.GetComponent(2, 4);
    // Both parts must match: "PRODAT:D:x:y:DF1010" passes, the same text with another association
    // does not.
    if (messageVersion != QLatin1String("D") ||
        (association != QLatin1String("DF1010") && association != QLatin1String("DF1020")))
        return false;

    versionOk = true;
    TPrdtMsgHdr header;
    TPrdtMsgLin line;
    header.MessageType = messageType;
    header.MessageVersion = messageVersion;
    header.MessageRelease = file.GetComponent(2, 2);
    header.MessageReference = file.GetElement(1);
    header.ControllingAgency = file.GetComponent(2, 3);
    header.AssociationCode = association;

    bool inBlock = false;
    bool hasParty = false;
    bool takeReferences = false;
    while (!cancelled()) {
        file.NextSegment();
        if (file.Eof())
            break;
        const QString tag = file.Tag();
        // UNZ ends the loop too, so a message without its UNT does not run past the interchange.
        if (tag == QLatin1String("UNT") || tag == QLatin1String("UNZ"))
            break;
        // Counted before any element is read: reading an element makes it.
        const int elements = file.ElementCount() - 1;
        if (tag == QLatin1String("BGM")) {
            if (elements >= 1)
                header.DocumentNameCode = file.GetElement(1);
            if (elements >= 2) {
                header.DocumentNumber = file.GetComponent(2, 0);
                header.DocumentNumber2 = file.GetComponent(2, 1);
            }
            if (elements >= 3)
                header.MessageFunction = file.GetElement(3);
        } else if (tag == QLatin1String("LIN")) {
            // A block without an accepted party is dropped silently. The record needs no clearing
            // then, since nothing is written to it before a party is accepted.
            if (hasParty) {
                HandleLine(header, line);
                line.Clear();
            }
            inBlock = true;
            hasParty = false;
            takeReferences = false;
        } else if (tag == QLatin1String("NAD") && inBlock && elements >= 4) {
            const QString codeList = file.GetComponent(2, 1);
            const QString agency = file.GetComponent(2, 2);
            if (codeList != QLatin1String("160") || (agency != QLatin1String("FE") && agency != QLatin1String("9")))
            {
                // References after a refused NAD must not land in the sets of a party accepted
                // earlier in the block; that party itself is still handed on.
                takeReferences = false;
                continue;
            }
            line.PartyQualifier = file.GetElement(1);
            line.PartyId = file.GetComponent(2, 0);
            line.Name = file.GetComponent(4, 0);
            if (elements >= 5)
                line.Street = file.GetElement(5);
            if (elements >= 6)
                line.City = file.GetElement(6);
            if (elements >= 8)
                line.Postcode = file.GetElement(8);
            if (elements >= 9)
                line.Country = file.GetElement(9);
            hasParty = true;
            takeReferences = true;
        } else if (tag == QLatin1String("RFF") && hasParty && takeReferences && elements >= 1) {
            // The set's number is the reference's line number, at most 10; a
            // negative number names no set.
            const long number = std::lround(TextToFloat(file.GetComponent(1, 2)));
            // Checked before the list is indexed; 0 to 10 are accepted.
            if (number > 10 || number < 0)
                continue;
            // RFF segments with the same number meet in one set: "AWO:12:3" and "IT:4567:3" give
            // set 3 the location code 12 and the number 4567.
            TPrdtNawRef &set = line.References.Items(int(number));
            const QString qualifier = file.GetComponent(1, 0);
            const QString value = file.GetComponent(1, 1);
            if (qualifier == QLatin1String("AWO"))
                set.Awo = value;
            else if (qualifier == QLatin1String("IT"))
                set.It = value;
            else if (qualifier == QLatin1String("WS"))
                set.Ws = value;
        }
    }
    // On cancelling, the party still being collected is not handed on, though earlier blocks
    // already were.
    if (cancelled())
        return false;
    // The last block has no LIN after it to trigger its delivery.
    if (hasParty)
        HandleLine(header, line);
    return true;
}

bool ReadProdatDirectory(QObject *owner, TBusyWorkerLog *window, int busyKind, bool *cancelFlag, int &messageCount,
                         int &fileCount, const TEdiReaderFactory<TEdiProdat> &handler, const QString &invalidDir,
                         const QString &otherKindDir, const QString &processedDir, const QString &mask,
                         const QString &directory, const QString &options, const QString &,
                         bool onlyOwnFiles)
{
    return ReadEdiDirectory<TEdiProdat>(owner, window, busyKind, cancelFlag, messageCount, fileCount, handler,
                                        QStringLiteral("Inlezen Relatie-Gegevens"), invalidDir, otherKindDir,
                                        processedDir, mask, directory, options, onlyOwnFiles);
}
