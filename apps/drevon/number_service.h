#pragma once

// The network side of the number client: the auction's delivery-note number
// service (SOAP 1.1, document style) with its two operations
// FHOpvragenDrevon and FHOpvragenDrevonTest, each taking the grower's
// supplier number (Aanvoerdernr, an integer), the software code
// (Softwarecode) and the access code (Toegangscode); the reading of the raw
// answer; and the result file the main program imports.
//
// The location of the service is the address of its description (WSDL,
// "...asmx?wsdl"): the description is read for the address of the port to
// call. HTTPS connections check the server's certificate. The access code
// goes into the request only: it is never logged or shown.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace drevon {

// The namespace of the number service; the SOAPAction of an operation is
// this namespace, "/" and the operation's name.
QString NumberServiceNamespace();
// The built-in location of the service description.
QString DefaultServiceLocation();
// A location without a scheme gets "https://".
QString LocationWithScheme(const QString &location);

struct TNumberRequest {
    QString location; // the description's address (blank: the built-in one)
    QString port;     // port name in the description (blank: the first SOAP port)
    QString service;  // service name in the description (blank: the first)
    bool test = false;
    QString kweker; // converted to an integer for Aanvoerdernr
    QString softwarecode;
    QString toegangscode;
    // For each of the two requests (the description, then the call); a run
    // can outlast the main program's wait, whose next fetch imports it.
    int timeoutSeconds = 40;
    // A PEM file of the certificate(s) HTTPS is checked against instead of
    // the system's; blank: the system's. A missing file fails the call.
    QString certificateFile;
};

// The operation called: FHOpvragenDrevonTest for the test service.
QString OperationName(bool test);
// The SOAP envelope of the call (UTF-8).
QByteArray RequestEnvelope(const QString &operation, int aanvoerdernr, const QString &softwarecode,
    const QString &toegangscode);
// The address of the port in a service description: the soap:address of
// the named (or first) port of the named (or first) service; empty when the
// description holds none.
QString EndpointFromDescription(const QByteArray &wsdl, const QString &service, const QString &port);

struct TNumberResponse {
    // The raw answer, also of a SOAP fault; empty when none came.
    QByteArray body;
    // Empty when the call succeeded; else the Dutch text of the failure (a
    // non-numeric supplier number, no connection, an HTTP error, a fault).
    QString error;
    // For a call that got no answer: the transport's error number
    // ("verbindingsfout 7"), for the log beside the reason.
    QString cause;
};

// Calls the service. The answer's raw text goes to `body` whenever the
// server answered with a SOAP envelope, also with a fault.
TNumberResponse CallNumberService(const TNumberRequest &request);

struct TParsedResponse {
    // The lines for the response memo and, when `append`, the result file.
    QStringList lines;
    // The lines for the log file.
    QStringList logLines;
    bool append = false;
};

// A series of 6 characters as it is, of 5 with "A", of 4 with "0A"
// appended; empty for any other length.
QString NormaliseSeries(const QString &series);
// Reads the raw answer (its lines upper-cased and joined): a fault gives
// "FOUT: <message>" lines that are logged and nothing to append; otherwise
// one line per number block, a usable block with an end date as
// "<REEKS>" + series + "<DATUM>" + end date (logged as "Ophalen gelukt: ").
TParsedResponse ParseNumberResponse(const QStringList &responseLines);
QStringList ResponseLines(const QByteArray &body);
// Why an answer that holds no number block gives no series: "Het antwoord
// van de nummerservice bevat geen briefnummers", with what came in its
// place when the server sent a web page instead of a SOAP answer.
QString NoSeriesText(const QByteArray &body);

// Appends every non-empty line followed by CR LF, creating the folder and
// the file when missing. The file is written whole: what it held and the new
// lines go into a file beside it that then takes its name, so the main
// program never reads half of it. The lock file "<file>.lck", which the main
// program's import takes too, keeps two clients (or a client and the
// import) from working on it at once. False when the file could not be
// written; it is then as it was. No lines: nothing is written, and a
// missing file stays missing.
bool AppendToDoelfile(const QString &file, const QStringList &lines);
// Appends " *YYMMDD hhnnss <text>" and CR LF to the log file.
bool WriteLogLine(const QString &file, const QString &text);

} // namespace drevon
