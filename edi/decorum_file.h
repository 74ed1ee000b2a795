#pragma once

// The Decorum sales-data file: the delivered order lines of one order of a
// buyer who takes part in the Decorum exchange, reported to the company's
// Decorum relation as an outbox file "D-<number>.TXT" (Windows-1252, CR LF)
// in the company's EDI send folder:
//
//   [recipient]<e-mail address of the Decorum relation>
//   [subject]DECORUM;CLS
//   [attextension]DSF
//   [conttype]application/dsmp
//   1,<name>,<address>,<postcode>,<city>,,;          the Decorum relation
//   1001,<licence>,<buyer EAN>,<reference>,<VBN>,<4 x code,value>,<description>,
//        <pieces>,<packages>,<packaging>,<price>,<dd/mm/yyyy>,00,,<cart type>;
//                                                     one per reported line
//   2;
//
// A line is reported once: its Decorum status (ORDREG field 54) becomes
// "V". A deletion reports the lines already reported, with negative pieces,
// and leaves their status. The number (named counter "DECORUM") is taken
// only for an order with at least one line to report.
//
// Texts from the data have ";", "," and "'" turned into "-", so no value can
// split a record. The file is written whole (temporary name, then renamed)
// before any line is marked, so a file that cannot be written leaves every
// line to be reported again; that failure is raised as EDecorumFileError.
//
// Window thread only.

#include "core/tables/table_list.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

class QObject;

class EDecorumFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TEdiDecorum {
public:
    TEdiDecorum() = default;
    TEdiDecorum(const TEdiDecorum &) = delete;
    TEdiDecorum &operator=(const TEdiDecorum &) = delete;

    // False, with the message "De bestandslocatie voor Decorum berichten is
    // ongeldig." in the message log, when the folder does not exist; false
    // when a table cannot be opened.
    bool Init(QObject *owner, const QString &folder);
    // Writes the order's file (when it has lines to report) and marks the
    // reported lines. Raises EDecorumFileError when the file cannot be
    // written; a missing order or relation writes nothing.
    void WriteOrder(const QString &companyNumber, const QString &orderNumber, bool asDeletion);

    // The path of the last file written; empty when none was.
    const QString &LastFileName() const { return m_lastFileName; }

    static QString CleanText(const QString &text);

private:
    QObject *m_owner = nullptr;
    QString m_folder;
    TDbList m_tables;
    QString m_lastFileName;
};
