/*
 * Turns one APERAK message into handler calls. ProcessMessage checks type and version, then walks
 * the segments in two stages: those before the first ERC go to ReadHeaderSegment, and from there
 * each ERC group fills the line record that HandleLine receives. Both records live for one
 * message. The header's RFF qualifier decides whether party ids are kept and whether error codes
 * come from ERC or from FTX.
 */
#include "edi/aperak_reader.h"

namespace {

bool IsEndTag(const QString &tag)
{
    return tag == QLatin1String("UNT") || tag == QLatin1String("UNZ");
}

// The type of the UNH segment as ProcessMessage reports it; true for an
// acknowledgement.
bool IsAperak(TEdiSegment &unh, QString &type)
{
    if (unh.ElementCount() - 1 >= 1)
        type = unh.GetComponent(2, 0);
    return type == QLatin1String("APERAK");
}

}  // namespace

TEdiInlezer::TTypeCheck TEdiAperak::CheckMessageType(TEdiSegment &unh, QString &type) const
{
    return IsAperak(unh, type) ? TTypeCheck::OwnType : TTypeCheck::OtherType;
}

void TAprkMsgLin::Clear()
{
    // The list keeps its item objects for reuse, so a reference taken from this group later shows
    // another group's data; a handler must copy what it keeps.
    ErrorDetails.Clear();
    LineReferenceQualifier.clear();
    LineReference.clear();
    LineNumber.clear();
}

TEdiAperak::TEdiAperak(QObject *owner, TBusyWorkerLog *window, int busyKind, const QString &caption,
                       const QString &options, bool *cancelFlag, bool &ok)
    : TEdiInlezer(owner, window, busyKind, caption, options, cancelFlag, ok)
{
}

bool TEdiAperak::HandleLine(TAlgIchHdr &, TAprkMsgHdr &, TAprkMsgLin &)
{
    return true;
}

bool TEdiAperak::HandleMessageEnd(TAprkMsgHdr &, TAprkMsgLin &)
{
    return true;
}

// The order of the segments matters: an NAD is kept only when the latest RFF before it had
// qualifier DM. Tags without a branch are passed over.
void TEdiAperak::ReadHeaderSegment(TAlgEdiFile &file, TAprkMsgHdr &header)
{
    const QString tag = file.Tag();
    // Counted before any element is read: reading an element makes it.
    const int elements = file.ElementCount() - 1;
    if (tag == QLatin1String("BGM")) {
        header.DocumentNameCode = file.GetElement(1);
        if (elements >= 2)
            header.DocumentNumber = file.GetElement(2);
        if (elements >= 3)
            header.MessageFunction = file.GetElement(3);
    } else if (tag == QLatin1String("DOC")) {
        header.DocumentKind = file.GetElement(1);
    } else if (tag == QLatin1String("DTM")) {
        if (file.GetComponent(1, 0) != QLatin1String("137"))
            return;
        const QString format = file.GetComponent(1, 2);
        const QString value = file.GetComponent(1, 1);
        if (format != QLatin1String("102") && format != QLatin1String("203"))
            return;
        // The century is dropped and the parts are turned round: format 203 with "202403151430"
        // gives date "15-03-24" and time "14:30"; format 102 empties the time.
        const QString date = value.left(8);
        header.DocumentDate = date.mid(6, 2) + QLatin1Char('-') + date.mid(4, 2) + QLatin1Char('-') + date.mid(2, 2);
        header.DocumentTime = format == QLatin1String("203")
                                  ? value.mid(8, 2) + QLatin1Char(':') + value.mid(10, 2)
                                  : QString();
    } else if (tag == QLatin1String("RFF")) {
        header.ReferenceQualifier = file.GetComponent(1, 0);
        header.ReferenceNumber = file.GetComponent(1, 1);
        header.ReferenceVersion = file.GetComponent(1, 3);
        header.DeliveryNoteAcknowledgement = header.ReferenceQualifier == QLatin1String("ACL");
        header.DocumentAcknowledgement = header.ReferenceQualifier == QLatin1String("DM");
    } else if (tag == QLatin1String("NAD")) {
        if (!header.DocumentAcknowledgement || elements < 2)
            return;
        const QString qualifier = file.GetElement(1);
        const QString party = file.GetElement(2);
        if (qualifier == QLatin1String("SE"))
            header.SendingParty = party;
        else if (qualifier == QLatin1String("BY"))
            header.Parties.Put(0, party);
        else if (qualifier == QLatin1String("SR"))
            header.Parties.Put(1, party);
        else if (qualifier == QLatin1String("GX"))
            header.Parties.Put(2, party);
    }
}

bool TEdiAperak::ProcessMessage(TAlgEdiFile &file, const QString &, TAlgIchHdr &interchange, bool &typeKnown,
                                bool &versionOk, bool &notMine, bool *cancelFlag, QString &messageType,
                                QString &messageVersion)
{
    // A return on the type leaves these answers as they are; a return on the version has typeKnown
    // true and versionOk false, so the caller can tell them apart.
    typeKnown = false;
    versionOk = false;
    notMine = true;
    auto cancelled = [cancelFlag] { return cancelFlag && *cancelFlag; };

    if (!IsAperak(file.Segment(), messageType))
        return false;
    typeKnown = true;
    notMine = false;
    messageVersion = file.GetComponent(2, 1);
    const QString association = file.GetComponent(2, 4);
    // Version and association count as a pair: "10" with "DF0930" is refused, though each of them
    // occurs in an accepted pair.
    const bool accepted =
        (messageVersion == QLatin1String("10") && association == QLatin1String("EABRSP")) ||
        (messageVersion == QLatin1String("D") &&
         (association == QLatin1String("DF0930") || association == QLatin1String("DF0911")));
    if (!accepted)
        return false;

    versionOk = true;
    TAprkMsgHdr header;
    TAprkMsgLin line;
    header.MessageType = messageType;
    header.MessageVersion = messageVersion;
    header.MessageReference = file.GetElement(1);
    header.MessageRelease = file.GetComponent(2, 2);
    header.ControllingAgency = file.GetComponent(2, 3);
    header.AssociationCode = association;
    header.InterchangeSender = interchange.SenderId;
    line.ReferenceCount = 0;

    // Header part, up to the first error group.
    bool inGroups = false;
    while (!cancelled()) {
        file.NextSegment();
        if (file.Eof())
            break;
        const QString tag = file.Tag();
        if (IsEndTag(tag) || tag == QLatin1String("ERC")) {
            // The ERC stays the current segment, and the group loop reads it before moving on.
            // After a cancel or at the end of the file inGroups stays false and that loop is
            // skipped.
            inGroups = tag == QLatin1String("ERC");
            break;
        }
        if (file.ElementCount() <= 1)
            continue;
        ReadHeaderSegment(file, header);
    }

    // Error groups: each ERC opens one, its RFF and FTX fill it.
    bool groupOpen = false;
    int current = -1;  // the current error detail; -1: the first, made when written
    auto errorDetail = [&]() -> TVeilErrSpc & {
        if (current < 0)
            current = 0;
        return line.ErrorDetails.Items(current);
    };
    while (inGroups && !cancelled() && !file.Eof()) {
        const QString tag = file.Tag();
        if (IsEndTag(tag))
            break;
        const int elements = file.ElementCount() - 1;
        if (tag == QLatin1String("ERC")) {
            // The next ERC marks the end of a group, so the finished group is handed over before
            // the record is emptied.
            if (groupOpen) {
                HandleLine(interchange, header, line);
                line.Clear();
            }
            groupOpen = true;
            current = -1;
            // For documents the code stands in the ERC itself, so the error item is made here and
            // the first FTX adds its text. Otherwise the item waits for an FTX, which for delivery
            // notes brings the code.
            if (header.DocumentAcknowledgement && elements >= 1) {
                current = line.ErrorDetails.Add();
                line.ErrorDetails.Items(current).ErrorCode = file.GetElement(1);
            }
        } else if (tag == QLatin1String("RFF") && elements >= 1) {
            // Inside a group an RFF leaves the header's flags alone; a second one replaces the
            // texts but still counts.
            ++line.ReferenceCount;
            line.LineReferenceQualifier = file.GetComponent(1, 0);
            line.LineReference = file.GetComponent(1, 1);
            line.LineNumber = file.GetComponent(1, 2);
        } else if (tag == QLatin1String("FTX") && elements >= 2) {
            // An item holds one text, so a further FTX opens another. For a document, ERC code 12
            // with texts "A" and "B" gives item 0 code 12 and "A", item 1 "B" without a code. The
            // count is tested first because Items would append a missing item.
            if (current >= 0 && current < line.ErrorDetails.Count() &&
                !line.ErrorDetails.Items(current).ErrorText.trimmed().isEmpty())
                current = line.ErrorDetails.Add();
            TVeilErrSpc &detail = errorDetail();
            detail.TextReference = file.GetElement(2);
            if (header.DeliveryNoteAcknowledgement && elements >= 3)
                detail.ErrorCode = file.GetComponent(3, 0);
            if (elements >= 4) {
                detail.ErrorText = file.GetComponent(4, 0);
                if (header.DeliveryNoteAcknowledgement)
                    detail.ErrorText2 = file.GetComponent(4, 1);
            }
        }
        file.NextSegment();
    }

    // The open group and the end call are dropped, but groups passed on before the cancel have
    // been handled; a handler must cope with a message that lacks HandleMessageEnd.
    if (cancelled())
        return false;
    // No ERC follows the last group, so it is handed over here. HandleMessageEnd still sees its
    // data, or an empty record when there was no group.
    if (groupOpen)
        HandleLine(interchange, header, line);
    HandleMessageEnd(header, line);
    return true;
}

bool ReadAperakDirectory(QObject *owner, TBusyWorkerLog *window, int busyKind, bool *cancelFlag, int &messageCount,
                         int &fileCount, const TEdiReaderFactory<TEdiAperak> &handler, const QString &invalidDir,
                         const QString &otherKindDir, const QString &processedDir, const QString &mask,
                         const QString &directory, const QString &options, const QString &,
                         bool onlyOwnFiles)
{
    return ReadEdiDirectory<TEdiAperak>(owner, window, busyKind, cancelFlag, messageCount, fileCount, handler,
                                        QStringLiteral("Inlezen Bevestigings-berichten"), invalidDir, otherKindDir,
                                        processedDir, mask, directory, options, onlyOwnFiles);
}
