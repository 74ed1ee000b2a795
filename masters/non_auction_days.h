#pragma once

// The non-auction days of one auction centre (NIETVEIL) as the tab "Niet
// veildagen" of the auction-centre window edits them: the days from one year
// back, keyed by their date "yyyymmdd". Older days are neither shown nor
// ever changed. Window thread only.

#include <QString>
#include <QStringList>

#include <vector>

class QObject;

struct TNonAuctionDay {
    // As shown: "dd-mm-yy" or "dd-mm-yyyy" by the width of NIETVEIL field 2.
    QString date;
    QString text;
};

// A typed date in the column's form (the width of field 2), completed as
// the date parser does ("1-3" is the first of March of this year); empty
// with false for a text without a valid date. A blank text passes, empty.
bool NormaliseNonAuctionDate(const QString &typed, QString &date);

// The days of the centre from today minus 365 days on, in date order; their
// keys ("yyyymmdd") go into `loadedKeys`.
std::vector<TNonAuctionDay> LoadNonAuctionDays(QObject *owner, const QString &auctionCode,
    const QString &location, QStringList &loadedKeys);

// Writes every row with a date (the record of the centre and date updated,
// or written into a free record), then deletes the loaded days that no row
// holds any more; `loadedKeys` becomes the saved keys. False when the table
// cannot be opened.
bool SaveNonAuctionDays(QObject *owner, const QString &auctionCode, const QString &location,
    const std::vector<TNonAuctionDay> &rows, QStringList &loadedKeys);
