#pragma once

// What the steps of the processing pass share: the clock they read (tests
// set their own), the company's folders, the tables of the pass, and the
// question whether the data dictionary defines the tables a step needs (the
// order, offer and FlorEcom tables come with their own subsystems; a step
// whose tables are not defined yet does nothing instead of reporting an
// unopenable table on every pass). Window thread only.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

class TDbfTb;
struct TEdiPassContext;

// The time the steps go by; QDateTime::currentDateTime() unless a test has
// set a clock. An empty function restores the real one.
QDateTime EdiNow();
void SetEdiClock(std::function<QDateTime()> clock);

// The open table of the pass with that name, or none (the company layer's
// routines then open the table for the call).
TDbfTb *PassTable(const TEdiPassContext &context, const QString &tableName);

// The current company's EDI send and receive folders with a trailing "/";
// empty when not set.
QString EdiSendFolder(const TEdiPassContext &context);
QString EdiReceiveFolder(const TEdiPassContext &context);

// True when the data dictionary defines every table of the list.
bool DictionaryDefines(const QStringList &tableNames);

// Status panel text of the pass's main window, when the pass gave one.
void PassStatus(const TEdiPassContext &context, const QString &text);
