#include "edi/flowav_writer.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/settings_file.h"
#include "core/trade_rules.h"
#include "edi/code_page.h"
#include "edi/outbox_file.h"
#include "masters/system_settings.h"
#include "platform/os/paths.h"
#include "platform/os/system_info.h"

#include <QCoreApplication>
#include <QSaveFile>

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

void LogMessage(const QString &text, double seconds)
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
            return S("02");
        if (c == QLatin1String("B"))
            return IsClockOrDirectSalesMethod(salesMethod) && today >= QDate(2014, 6, 30) ? S("02") : S("04");
        if (c == QLatin1String("R"))
            return S("03");
        if (c == QLatin1String("E"))
            return S("07");
        if (c == QLatin1String("Z"))
            return S("05");
        return QString();
    }
    if (auctionCode == QLatin1String("VON   "))
        return c == QLatin1String("O") ? S("06") : QString();
    if (auctionCode == QLatin1String("VBA   ")) {
        if (c == QLatin1String("A"))
            return S("01");
        if (c == QLatin1String("V"))
            return S("08");
        return QString();
    }
    if (auctionCode == QLatin1String("VRM   "))
        return S("24");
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
    AddLine(S("[subject]") + OutboxHeaderValue(subject));
    AddLine(S("[attextension]") + QString::fromLatin1(kOutboxEdifactExtension));
    AddLine(S("[conttype]") + QString::fromLatin1(kOutboxEdifactType));
    // The reference comes from the settings: it must not be able to break
    // the segment.
    const QString reference = CleanText(FlowavApplicationReference());
    if (reference.size() > 14)
        LogMessage(S("Waarschuwing: applicatie-referentie is te lang. Hierdoor kan het bericht afgekeurd worden."),
                   10);
    AddLine(S("UNB+UNOA:2+") + CleanText(SupplierNumber) + S(":ZZ+") + RecipientCode + S(":ZZ+")
            + now.toString(S("yyMMdd")) + QLatin1Char(':') + now.toString(S("HHmm")) + QLatin1Char('+')
            + QString::fromLatin1(kFlowavPlaceholder) + S("++") + reference + S("++")
            + (acknowledgementRequest ? S("1") : QString()) + S("++0'"));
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
    for (const TObserver &observer : m_observers)
        observer(letter);
}

void TFlowavEdiMkr::WriteBatches(const TKarVerzendInfoList &, const QString &, bool, const QString &,
                                 const QString &)
{
}

void TFlowavEdiMkr::EndMessage()
{
    AddLine(S("UNT+") + QString::number(SegmentCount + 1) + QLatin1Char('+') + MessageReference + QLatin1Char('\''));
    AdvanceBusyMill();
}

void TFlowavEdiMkr::EndInterchange()
{
    AddLine(S("UNZ+") + QString::number(MessageCount) + QLatin1Char('+') + QString::fromLatin1(kFlowavPlaceholder)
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
            ShowMessageWindow(S("Geen volgnummer voor Edi-Berichten Bestand; bericht voor ") + address
                                  + S(" Niet Gemaakt"),
                              10);
            continue;
        }
        FileName = DeliveryNoteOutboxName(FileNumber);
        QByteArray bytes = TextToAnsi(S("[recipient]") + address) + "\r\n";
        const QString placeholder = QString::fromLatin1(kFlowavPlaceholder);
        for (const QString &line : std::as_const(m_lines)) {
            QString text = line;
            text.replace(placeholder, FileNumber);
            bytes += TextToAnsi(text) + "\r\n";
        }
        QSaveFile file(plonix::os::ResolvePath(SendFolder + FileName));
        if (!file.open(QIODevice::WriteOnly)) {
            ShowMessageWindow(S("Edi-Berichten Bestand ") + SendFolder + FileName + S(" Niet Geopend"), 5);
            continue;
        }
        if (file.write(bytes) != bytes.size() || !file.commit()) {
            ShowMessageWindow(S("Edi-Berichten Bestand ") + SendFolder + FileName + S(" Niet Gemaakt"), 10);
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
