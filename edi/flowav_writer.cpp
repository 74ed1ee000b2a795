#include "edi/flowav_writer.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/settings_file.h"
#include "core/trade_rules.h"
#include "edi/code_page.h"
#include "edi/edifact_charset.h"
#include "edi/outbox_file.h"
#include "masters/system_settings.h"
#include "platform/os/paths.h"
#include "platform/os/system_info.h"

#include <QCoreApplication>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {

void LogWriterMessage(const QString &text, double seconds)
{
    if (TheMessageLogger)
        TheMessageLogger->AddMessage(text, {}, true, seconds);
}

} // namespace

QString FlowavApplicationReference()
{
    const plonix::os::FileVersion version = plonix::os::ProgramVersion();
    return SupplierEdiId.trimmed() + QLatin1Char(' ')
        + QStringLiteral("%1.%2.%3").arg(version.major).arg(version.minor).arg(version.release);
}

TFlowavEdiMkr::TFlowavEdiMkr() = default;
TFlowavEdiMkr::~TFlowavEdiMkr() = default;

bool TFlowavEdiMkr::Init(QObject *window, const QString &sendFolder, std::function<void()> busyMill,
                         const QString &supplierNumber)
{
    m_lines.clear();
    DocumentCode.clear();
    FunctionCode.clear();
    AbmCode.clear();
    MessageReference.clear();
    m_window = window;
    SendFolder = sendFolder;
    if (!SendFolder.isEmpty() && !SendFolder.endsWith(QLatin1Char('/')))
        SendFolder += QLatin1Char('/');
    m_busyMill = std::move(busyMill);
    SupplierNumber = supplierNumber.trimmed();
    return true;
}

void TFlowavEdiMkr::AddRecipient(const QString &address)
{
    const QString clean = OutboxHeaderValue(address).trimmed();
    if (IsValidEmail(clean) && !m_recipients.contains(clean))
        m_recipients.append(clean);
}

void TFlowavEdiMkr::AddLine(const QString &text)
{
    m_lines.append(text);
}

QString TFlowavEdiMkr::CleanText(const QString &text)
{
    QString clean = text;
    for (QChar &c : clean) {
        if (c == QLatin1Char(':') || c == QLatin1Char('+') || c == QLatin1Char('\'') || c == QLatin1Char('-')
            || c == QLatin1Char('?'))
            c = QLatin1Char(' ');
    }
    return clean;
}

QString TFlowavEdiMkr::InterchangeRecipientCode(const QString &auctionCode, const QString &locationLetter,
                                                const QString &salesMethod, const QDate &today)
{
    const QString c = locationLetter;
    if (auctionCode == QLatin1String("FH    ")) {
        if (c == QLatin1String("N"))
            return u"02"_s;
        if (c == QLatin1String("B"))
            return IsClockOrDirectSalesMethod(salesMethod) && today >= QDate(2014, 6, 30) ? u"02"_s : u"04"_s;
        if (c == QLatin1String("R"))
            return u"03"_s;
        if (c == QLatin1String("E"))
            return u"07"_s;
        if (c == QLatin1String("Z"))
            return u"05"_s;
        return QString();
    }
    if (auctionCode == QLatin1String("VON   "))
        return c == QLatin1String("O") ? u"06"_s : QString();
    if (auctionCode == QLatin1String("VBA   ")) {
        if (c == QLatin1String("A"))
            return u"01"_s;
        if (c == QLatin1String("V"))
            return u"08"_s;
        return QString();
    }
    if (auctionCode == QLatin1String("VRM   "))
        return u"24"_s;
    return QString();
}

void TFlowavEdiMkr::BeginInterchange(const QString &auctionCode, const QString &locationLetter,
                                     bool acknowledgementRequest, const QString &salesMethod,
                                     const QString &subject, const QString &address)
{
    AuctionCode = auctionCode;
    LocationLetter = locationLetter;
    RecipientCode.clear();
    const QDateTime now = ProgramNow();
    RecipientCode = InterchangeRecipientCode(auctionCode, locationLetter, salesMethod, now.date());
    AddRecipient(address);
    AddLine(u"[subject]"_s + OutboxHeaderValue(subject));
    AddLine(u"[attextension]"_s + QString::fromLatin1(kOutboxEdifactExtension));
    AddLine(u"[conttype]"_s + QString::fromLatin1(kOutboxEdifactType));
    // The reference comes from the settings: it must not be able to break
    // the segment.
    const QString reference = CleanText(FlowavApplicationReference());
    if (reference.size() > 14)
        LogWriterMessage(
            u"Waarschuwing: applicatie-referentie is te lang. Hierdoor kan het bericht afgekeurd worden."_s, 10);
    AddLine(u"UNB+"_s + QLatin1String(kEdifactSyntaxIdentifier) + u":2+"_s + CleanText(SupplierNumber) + u":ZZ+"_s + RecipientCode + u":ZZ+"_s
            + now.toString(u"yyMMdd"_s) + QLatin1Char(':') + now.toString(u"HHmm"_s) + QLatin1Char('+')
            + QString::fromLatin1(kFlowavPlaceholder) + u"++"_s + reference + u"++"_s
            + (acknowledgementRequest ? u"1"_s : QString()) + u"++0'"_s);
    MessageCount = 0;
    AdvanceBusyMill();
}

void TFlowavEdiMkr::SetContext(const TFlowavContext &context)
{
    Context = context;
    LocationLetter = context.locationLetter;
    DeliveryDate = context.deliveryDate;
    DispatchDate = context.dispatchDate;
    DispatchTime = context.dispatchTime;
    const TFlowavCodes codes = DeriveFlowavCodes(context);
    DocumentCode = codes.documentCode;
    FunctionCode = codes.functionCode;
    AbmCode = codes.abmCode;
    LargeBatch = codes.largeBatch;
}

void TFlowavEdiMkr::BeginMessage() {}

void TFlowavEdiMkr::WriteLetter(TFlowavPartij &letter)
{
    letter.functionCode = FunctionCode;
    letter.auctionKey = AuctionCode + LocationLetter;
    letter.deliveryDate = DeliveryDate;
    letter.clockSale = IsClockSalesMethod(Context.salesMethod);
    letter.connectSale = IsMediationSalesMethod(Context.salesMethod);
    letter.boxSale = IsBoxSalesMethod(Context.salesMethod);
    for (const TObserver &observer : m_observers)
        observer(letter);
}

void TFlowavEdiMkr::WriteBatches(const TKarVerzendInfoList &, const QString &, bool, const QString &,
                                 const QString &)
{
}

void TFlowavEdiMkr::EndMessage()
{
    AddLine(u"UNT+"_s + QString::number(SegmentCount + 1) + QLatin1Char('+') + MessageReference + QLatin1Char('\''));
    AdvanceBusyMill();
}

void TFlowavEdiMkr::EndInterchange()
{
    AddLine(u"UNZ+"_s + QString::number(MessageCount) + QLatin1Char('+') + QString::fromLatin1(kFlowavPlaceholder)
            + QLatin1Char('\''));
    AdvanceBusyMill();
}

int TFlowavEdiMkr::WriteFiles()
{
    int written = 0;
    QString lastWritten;
    for (const QString &address : std::as_const(m_recipients)) {
        if (!IsValidEmail(address))
            continue;
        FileNumber = SpacesToLeadingZeros(NextSystemSequenceNumber(m_window, 3));
        if (FileNumber.trimmed().isEmpty()) {
            // Without a number the file would have no name of its own and
            // could replace another one.
            ShowMessageWindow(u"Geen volgnummer voor Edi-Berichten Bestand; bericht voor "_s + address
                                  + u" Niet Gemaakt"_s,
                              10);
            continue;
        }
        FileName = DeliveryNoteOutboxName(FileNumber);
        QByteArray bytes = TextToAnsi(u"[recipient]"_s + address) + "\r\n";
        const QString placeholder = QString::fromLatin1(kFlowavPlaceholder);
        for (const QString &line : std::as_const(m_lines)) {
            QString text = line;
            text.replace(placeholder, FileNumber);
            // The mail header lines stand before the interchange as they
            // are; every segment is written in the level its UNB declares.
            bytes += text.startsWith(QLatin1Char('[')) ? TextToAnsi(text) + "\r\n" : UnoaSegmentLine(text);
        }
        QSaveFile file(plonix::os::ResolvePath(SendFolder + FileName));
        if (!file.open(QIODevice::WriteOnly)) {
            ShowMessageWindow(u"Edi-Berichten Bestand "_s + SendFolder + FileName + u" Niet Geopend"_s, 5);
            continue;
        }
        if (file.write(bytes) != bytes.size() || !file.commit()) {
            ShowMessageWindow(u"Edi-Berichten Bestand "_s + SendFolder + FileName + u" Niet Gemaakt"_s, 10);
            continue;
        }
        ++written;
        lastWritten = FileName;
    }
    FileName = lastWritten;
    m_recipients.clear();
    m_busyMill = {};
    return written;
}

void TFlowavEdiMkr::AddSegment(const QString &segment)
{
    AddLine(segment);
    ++SegmentCount;
}

void TFlowavEdiMkr::AdvanceBusyMill()
{
    if (!m_busyMill)
        return;
    try {
        m_busyMill();
        QCoreApplication::processEvents();
    } catch (...) {
        // The mill is only a sign of life; a failing one must not stop the
        // message.
    }
}

TFlowavEdiMkr *TFlowavEdiMkrFactory::GetMaker()
{
    if (!m_writer)
        m_writer = std::make_unique<TFlowavEdiMkr212>();
    return m_writer.get();
}
