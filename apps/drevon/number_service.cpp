/*
 * Asks a SOAP service for number series over libcurl and turns the answer into lines for the
 * result file and the log. CallNumberService runs the exchange: it checks the input, reads the
 * service description for the endpoint where the location asks for that, posts the envelope and
 * gives back a body, an error or both. The body then goes through ResponseLines and
 * ParseNumberResponse, and the lines through AppendToDoelfile. Faults are looked for twice, as XML
 * for the error text and as plain upper-cased text for the lines.
 */
#include "apps/drevon/number_service.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace drevon {

namespace {

const QString kEnvelopeNamespace = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");

// libcurl calls this for each piece that arrives, so it appends. A return value other than the
// size received makes the transfer fail with a write error.
size_t CollectBody(char *data, size_t size, size_t count, void *target)
{
    static_cast<QByteArray *>(target)->append(data, qsizetype(size * count));
    return size * count;
}

void InitialiseCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// An empty error means that an answer arrived, whatever its status. On a transport failure status
// stays 0 and body may hold part of an answer.
struct THttpResult {
    long status = 0;
    QByteArray body;
    QString error; // transport failure, in Dutch
    QString cause; // the transport's error number, for the log
};

// The reason a call got no answer, in the user's language. libcurl's own
// texts are English and never reach the user; its error number goes to the
// log beside the reason.
QString TransportFailureText(CURLcode code, const QString &url, int timeoutSeconds, int connectSeconds, bool connected,
                             const QString &certificateFile)
{
    const QString host = QUrl(url).host();
    const QString service = QStringLiteral("Geen verbinding met de nummerservice %1: ").arg(url);
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        // One curl code covers both time limits, so the caller's connect time tells them apart.
        // With a timeout of 40 the first text names 15 seconds and the second 40.
        if (!connected) {
            return service + QStringLiteral("de server %1 is niet binnen %2 seconden bereikt.").arg(host).arg(connectSeconds);
        }
        return QStringLiteral("De nummerservice antwoordt niet binnen %1 seconden.").arg(timeoutSeconds);
    case CURLE_COULDNT_RESOLVE_HOST:
        return service + QStringLiteral("de server %1 is onbekend (controleer het adres en de internetverbinding).").arg(host);
    case CURLE_COULDNT_RESOLVE_PROXY:
        return service + QStringLiteral("de proxyserver is onbekend.");
    case CURLE_COULDNT_CONNECT:
        return service + QStringLiteral("de server %1 neemt niet op.").arg(host);
    case CURLE_SSL_CACERT_BADFILE:
        return service + QStringLiteral("het certificaatbestand %1 kan niet worden gelezen.").arg(certificateFile);
    case CURLE_PEER_FAILED_VERIFICATION:
        return service + QStringLiteral("het certificaat van de server is niet vertrouwd.");
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
        return service + QStringLiteral("de beveiligde verbinding met de server mislukte.");
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return service + QStringLiteral("de verbinding werd verbroken voordat het antwoord binnen was.");
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
        return service + QStringLiteral("de server gaf een antwoord dat niet te lezen is.");
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return service + QStringLiteral("het adres is ongeldig.");
    case CURLE_TOO_MANY_REDIRECTS:
        return service + QStringLiteral("de server stuurt steeds door naar een ander adres.");
    case CURLE_OUT_OF_MEMORY:
        return service + QStringLiteral("er is niet genoeg geheugen.");
    case CURLE_WRITE_ERROR:
    case CURLE_READ_ERROR:
        return service + QStringLiteral("het antwoord kon niet worden opgeslagen.");
    default:
        return service + QStringLiteral("de verbinding mislukte.");
    }
}

// Without postBody this is a GET, with it a SOAP POST. Redirects are not followed, libcurl's
// default, so a 302 comes back as a status for the caller to judge.
THttpResult HttpRequest(const QString &url, const QByteArray *postBody, const QString &soapAction, int timeoutSeconds,
                        const QString &certificateFile)
{
    InitialiseCurl();
    THttpResult result;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        result.error = QStringLiteral("De verbinding kon niet worden opgezet.");
        return result;
    }
    const QByteArray address = url.toUtf8();
    curl_easy_setopt(curl.get(), CURLOPT_URL, address.constData());
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    // Connecting gets at most 15 seconds of the total: 40 gives 15, 10 gives 10.
    const int connectSeconds = std::min(timeoutSeconds, 15);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, long(connectSeconds));
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, long(timeoutSeconds));
    // The endpoint can come from the description, so other schemes such as file are refused here.
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYHOST, 2L);
    // An installation whose service has its own certificate names that
    // certificate: the server is then checked against it alone, not
    // accepted unchecked.
    const QByteArray certificate = QFile::encodeName(certificateFile);
    if (!certificate.isEmpty()) {
        curl_easy_setopt(curl.get(), CURLOPT_CAINFO, certificate.constData());
        // Takes away the built-in certificate directory, which could otherwise count beside the
        // named file.
        curl_easy_setopt(curl.get(), CURLOPT_CAPATH, nullptr);
    }
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &CollectBody);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &result.body);
    // libcurl keeps only the pointer to this list, so it is declared outside the block and lives
    // until the transfer is over.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, &curl_slist_free_all);
    if (postBody != nullptr) {
        curl_slist *list = curl_slist_append(nullptr, "Content-Type: text/xml; charset=utf-8");
        const QByteArray action = "SOAPAction: \"" + soapAction.toUtf8() + "\"";
        list = curl_slist_append(list, action.constData());
        headers.reset(list);
        curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
        // Not copied by libcurl: the caller's bytes must stay in place and unchanged until
        // curl_easy_perform returns.
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, postBody->constData());
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, long(postBody->size()));
    }
    const CURLcode code = curl_easy_perform(curl.get());
    if (code != CURLE_OK) {
        curl_off_t connectTime = 0;
        curl_easy_getinfo(curl.get(), CURLINFO_CONNECT_TIME_T, &connectTime);
        result.cause = QStringLiteral("verbindingsfout %1").arg(int(code));
        result.error = TransportFailureText(code, url, timeoutSeconds, connectSeconds, connectTime > 0, certificateFile);
        return result;
    }
    // Also reached for a 404 or 500, since libcurl counts these as a completed transfer. The body
    // is kept then, and FaultText needs it.
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &result.status);
    return result;
}

// The fault text of a SOAP fault answer ("faultstring"); empty for none.
QString FaultText(const QByteArray &body)
{
    QXmlStreamReader xml(body);
    bool inFault = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("Fault")) {
                inFault = true;
            } else if (inFault && xml.name().compare(QLatin1String("faultstring"), Qt::CaseInsensitive) == 0) {
                return xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            }
        }
    }
    // A Fault without a faultstring still needs a text, because the caller takes an empty one as
    // no fault.
    return inFault ? QStringLiteral("SOAP-fout") : QString();
}

// Gives the text between the first open at or after from and the next close, and sets end just
// past that close. If either is lacking, the result is empty and end keeps the caller's value,
// which ParseNumberResponse relies on. With "[x]" as text, the brackets as marks and from 0, it
// gives "x" and sets end to 3.
QString Between(const QString &text, const QString &open, const QString &close, qsizetype from, qsizetype *end)
{
    const qsizetype start = text.indexOf(open, from);
    if (start < 0) {
        return QString();
    }
    const qsizetype stop = text.indexOf(close, start + open.size());
    if (stop < 0) {
        return QString();
    }
    if (end != nullptr) {
        *end = stop + close.size();
    }
    return text.mid(start + open.size(), stop - start - open.size());
}

} // namespace

QString NumberServiceNamespace() { return QStringLiteral("http://drevon.veiling.example/CcxRbu"); }

// The query makes CallNumberService fetch the description first instead of posting to this
// address.
QString DefaultServiceLocation() { return QStringLiteral("https://drevon.veiling.example/CcxRbu/FHDrevon.asmx?wsdl"); }

// A location that names its scheme is kept, also plain http; "host/path" gets https in front, and
// a blank one stays empty.
QString LocationWithScheme(const QString &location)
{
    const QString text = location.trimmed();
    if (text.isEmpty() || text.contains(QLatin1String("://"))) {
        return text;
    }
    return QStringLiteral("https://") + text;
}

QString OperationName(bool test)
{
    return test ? QStringLiteral("FHOpvragenDrevonTest") : QStringLiteral("FHOpvragenDrevon");
}

// The number is an integer already, so "00123" in the settings is sent as 123. The writer escapes
// characters such as & in the two codes.
QByteArray RequestEnvelope(
    const QString &operation, int aanvoerdernr, const QString &softwarecode, const QString &toegangscode)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument();
    xml.writeNamespace(kEnvelopeNamespace, QStringLiteral("soap"));
    xml.writeStartElement(kEnvelopeNamespace, QStringLiteral("Envelope"));
    xml.writeStartElement(kEnvelopeNamespace, QStringLiteral("Body"));
    // Body is open here, so the default namespace is declared on it and the operation and its
    // fields are written without a prefix.
    xml.writeDefaultNamespace(NumberServiceNamespace());
    xml.writeStartElement(NumberServiceNamespace(), operation);
    xml.writeTextElement(NumberServiceNamespace(), QStringLiteral("Aanvoerdernr"), QString::number(aanvoerdernr));
    xml.writeTextElement(NumberServiceNamespace(), QStringLiteral("Softwarecode"), softwarecode);
    xml.writeTextElement(NumberServiceNamespace(), QStringLiteral("Toegangscode"), toegangscode);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

// Gives the location of the first SOAP address found under a matching service and port. Names are
// compared without regard to case and an empty name matches any, so with both empty the first SOAP
// address wins. Without a match, or when the XML breaks off before one, the result is empty.
QString EndpointFromDescription(const QByteArray &wsdl, const QString &service, const QString &port)
{
    QXmlStreamReader xml(wsdl);
    QString currentService;
    QString currentPort;
    bool serviceMatches = false;
    bool portMatches = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("service")) {
                currentService = xml.attributes().value(QLatin1String("name")).toString();
                serviceMatches = service.isEmpty() || currentService.compare(service, Qt::CaseInsensitive) == 0;
            } else if (xml.name() == QLatin1String("port")) {
                currentPort = xml.attributes().value(QLatin1String("name")).toString();
                portMatches = port.isEmpty() || currentPort.compare(port, Qt::CaseInsensitive) == 0;
            } else if (xml.name() == QLatin1String("address") && serviceMatches && portMatches
                && xml.namespaceUri() == QLatin1String("http://schemas.xmlsoap.org/wsdl/soap/")) {
                // The namespace test lets through SOAP 1.1 addresses only; a description can also
                // list SOAP 1.2 and plain HTTP ports.
                return xml.attributes().value(QLatin1String("location")).toString();
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("service")) {
            serviceMatches = false;
        }
    }
    return QString();
}

// The caller must look at body and error together: a body alone is a normal answer, both are a
// SOAP fault, and an error alone means that nothing usable came back. The cause is filled only for
// transport failures.
TNumberResponse CallNumberService(const TNumberRequest &request)
{
    TNumberResponse response;
    bool ok = false;
    const int aanvoerdernr = request.kweker.trimmed().toInt(&ok);
    if (!ok) {
        response.error = QStringLiteral("'%1' is geen geldig kwekernummer.").arg(request.kweker);
        return response;
    }
    // Checked before any traffic, so that a missing file is named as such instead of as a failed
    // connection.
    if (!request.certificateFile.isEmpty() && !QFileInfo(request.certificateFile).isFile()) {
        response.error = QStringLiteral("Het certificaatbestand %1 van de nummerservice is niet gevonden.")
                             .arg(request.certificateFile);
        return response;
    }
    const QString location
        = LocationWithScheme(request.location.isEmpty() ? DefaultServiceLocation() : request.location);
    QString endpoint = location;
    // Only a query of exactly wsdl, in any case, means a description; with another location the
    // request is posted straight to it.
    if (QUrl(location).query().compare(QLatin1String("wsdl"), Qt::CaseInsensitive) == 0) {
        const THttpResult description
            = HttpRequest(location, nullptr, QString(), request.timeoutSeconds, request.certificateFile);
        if (!description.error.isEmpty()) {
            response.error = description.error;
            response.cause = description.cause;
            return response;
        }
        if (description.status != 200) {
            response.error = QStringLiteral("De beschrijving van de nummerservice (%1) gaf HTTP-fout %2.")
                                 .arg(location)
                                 .arg(description.status);
            return response;
        }
        endpoint = EndpointFromDescription(description.body, request.service, request.port);
        if (endpoint.isEmpty()) {
            response.error
                = QStringLiteral("De beschrijving van de nummerservice (%1) noemt geen adres voor de service.")
                      .arg(location);
            return response;
        }
    }
    const QString operation = OperationName(request.test);
    const QByteArray envelope = RequestEnvelope(operation, aanvoerdernr, request.softwarecode, request.toegangscode);
    const THttpResult call = HttpRequest(
        endpoint, &envelope, NumberServiceNamespace() + QLatin1Char('/') + operation, request.timeoutSeconds,
        request.certificateFile);
    if (!call.error.isEmpty()) {
        response.error = call.error;
        response.cause = call.cause;
        return response;
    }
    // Comes before the status check because SOAP 1.1 sends faults with HTTP 500; the other order
    // would hide the service's own reason.
    const QString fault = FaultText(call.body);
    if (!fault.isEmpty()) {
        // A fault's answer is read like any other: its messages are logged.
        response.body = call.body;
        response.error = fault;
        return response;
    }
    if (call.status != 200) {
        response.error = QStringLiteral("De nummerservice gaf HTTP-fout %1.").arg(call.status);
        return response;
    }
    response.body = call.body;
    return response;
}

// Brings a series to six characters: "1234" becomes "12340A", "12345" becomes "12345A" and six
// stay as they are. Another length gives an empty text, on which ParseNumberResponse keeps the
// block as it came.
QString NormaliseSeries(const QString &series)
{
    switch (series.size()) {
    case 6:
        return series;
    case 5:
        return series + QLatin1Char('A');
    case 4:
        return series + QStringLiteral("0A");
    default:
        return QString();
    }
}

QStringList ResponseLines(const QByteArray &body)
{
    // The pair comes first in the pattern, so a CRLF splits once and leaves no empty line between.
    return QString::fromUtf8(body).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
}

// Works on the lines joined without separators, so a tag broken over two lines is still found, and
// in upper case, so the results are upper case too.
TParsedResponse ParseNumberResponse(const QStringList &responseLines)
{
    TParsedResponse parsed;
    QString text;
    for (const QString &line : responseLines) {
        text += line.toUpper();
    }
    if (text.contains(QLatin1String("FAULT"))) {
        const QString open = QStringLiteral("<MESSAGE>");
        const QString close = QStringLiteral("</MESSAGE>");
        qsizetype position = 0;
        do {
            // If Between finds no complete message, end stays at the end of the text and the loop
            // stops. The do form then still gives one line, "FOUT: " without a text, so the fault
            // leaves a trace.
            qsizetype end = text.size();
            const QString message = Between(text, open, close, position, &end);
            parsed.lines.append(QStringLiteral("FOUT: ") + message);
            position = end;
        } while (text.indexOf(open, position) >= 0);
        parsed.logLines = parsed.lines;
        // Leaves without setting append, so a fault's lines are shown and logged but not offered
        // to the result file.
        return parsed;
    }
    const QString blockOpen = QStringLiteral("<BRIEFNUMMERS>");
    const QString blockClose = QStringLiteral("</BRIEFNUMMERS>");
    qsizetype position = 0;
    while (true) {
        const qsizetype start = text.indexOf(blockOpen, position);
        if (start < 0) {
            break;
        }
        const qsizetype stop = text.indexOf(blockClose, start);
        if (stop < 0) {
            break;
        }
        const QString block = text.mid(start, stop + blockClose.size() - start);
        position = stop + blockClose.size();
        // The whole block stays the line when the series or the date cannot be read, and no
        // success is logged for it.
        QString line = block;
        qsizetype seriesEnd = -1;
        const qsizetype seriesStart = block.indexOf(QLatin1String("<REEKS>"));
        if (seriesStart >= 0 && (seriesEnd = block.indexOf(QLatin1String("</REEKS>"), seriesStart)) >= 0) {
            const QString series = NormaliseSeries(block.mid(seriesStart + 7, seriesEnd - seriesStart - 7));
            qsizetype dateEnd = -1;
            const qsizetype dateStart = block.indexOf(QLatin1String("<EINDDATUM>"), seriesEnd);
            if (!series.isEmpty() && dateStart >= 0
                && (dateEnd = block.indexOf(QLatin1String("</EINDDATUM>"), dateStart)) >= 0) {
                // The 7 and 11 used here are the lengths of the opening tags REEKS and EINDDATUM
                // with their brackets. A block with series 1234 and end date D gives the REEKS
                // tag, 12340A, the DATUM tag and D, without closing tags.
                line = QStringLiteral("<REEKS>") + series + QStringLiteral("<DATUM>")
                    + block.mid(dateStart + 11, dateEnd - dateStart - 11);
                parsed.logLines.append(QStringLiteral("Ophalen gelukt: ") + line);
            }
        }
        parsed.lines.append(line);
    }
    // Also set when no block was found; the client tells that case by the empty lines.
    parsed.append = true;
    return parsed;
}

QString NoSeriesText(const QByteArray &body)
{
    const QString text = QStringLiteral("Het antwoord van de nummerservice bevat geen briefnummers");
    // A character cut in two at 4096 bytes does no harm, as the marks sought are plain ASCII.
    const QString start = QString::fromUtf8(body.left(4096)).toLower();
    if (start.contains(QLatin1String("<html")) || start.contains(QLatin1String("<!doctype html"))) {
        return text + QStringLiteral(": de server stuurde een webpagina in plaats van een SOAP-antwoord (controleer het "
                                     "adres van de service).");
    }
    return text + QLatin1Char('.');
}

// Adds the lines by writing the whole file anew under a lock and swapping it in at the commit, so
// a failure on the way leaves the old content. Empty lines are skipped, and with nothing to add it
// succeeds without creating the file.
bool AppendToDoelfile(const QString &file, const QStringList &lines)
{
    QByteArray added;
    for (const QString &line : lines) {
        if (!line.isEmpty()) {
            added += line.toUtf8() + "\r\n";
        }
    }
    if (added.isEmpty()) {
        return true;
    }
    // The lock file lies in the same folder, so the folder must exist first.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QLockFile lock(file + QStringLiteral(".lck"));
    // A lock older than 30 seconds counts as left behind; a fresher one is waited for up to 10
    // seconds.
    lock.setStaleLockTime(30000);
    if (!lock.tryLock(10000)) {
        return false;
    }
    QByteArray data;
    QFile existing(file);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly)) {
            return false;
        }
        data = existing.readAll();
        // Going on after a failed read would replace the file with a shortened copy.
        if (existing.error() != QFileDevice::NoError) {
            return false;
        }
        existing.close();
        // Closes a last line that lacks its line end, or the first new line would be glued to it.
        if (!data.isEmpty() && !data.endsWith('\n')) {
            data += "\r\n";
        }
    }
    data += added;
    QSaveFile out(file);
    // Without the fallback the open fails where no temporary file can be made beside the target,
    // instead of overwriting the target in place.
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (out.write(data) != data.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

bool WriteLogLine(const QString &file, const QString &text)
{
    if (file.isEmpty()) {
        return false;
    }
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Append)) {
        return false;
    }
    // At 14:07:09 the time part reads 140709; the date before it is year, month and day in two
    // digits each.
    const QString line = QStringLiteral(" *") + QDateTime::currentDateTime().toString(QStringLiteral("yyMMdd HHmmss "))
        + text + QStringLiteral("\r\n");
    const QByteArray data = line.toUtf8();
    return out.write(data) == data.size();
}

} // namespace drevon
