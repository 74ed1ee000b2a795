#pragma once

// The switches of the package table PAKKET as the package settings window
// lists them: one row per dictionary record of PAKKET other than its "A"
// record, in the order of the record kind, with the dictionary's
// description and whether the switch is on.
//
// The field number of a row is the number in places 2 to 4 of its record
// kind ("F010" is field 10); only field records ("F...") carry one, so an
// index record never stands for field 1. A switch is on only when its field,
// trimmed, is "J". Reads and writes go to the tables of the data directory
// (DBFS.DBF and PAKKET.DBF), opened for each call. Window thread only.

#include <QString>

#include <vector>

struct TPackageSwitchRow {
    QString srtRec; // SRTREC, "Soort record"
    QString description; // OMSCHRYVIN, "Omschrijving", trailing blanks removed
    bool value = false; // VALUE, "Ingeschakeld?"
};

class TPakketInstData {
public:
    // The data directory of the two tables; DataDirectory when empty.
    explicit TPakketInstData(const QString &dataDirectory = QString());

    // Reads the rows again. False, with the reason, when a table cannot be
    // read (the rows are then empty).
    bool Load(QString *error = nullptr);
    const std::vector<TPackageSwitchRow> &Rows() const { return m_rows; }

    // The field number of a record kind; 0 when it carries none.
    static int FieldNumberOf(const QString &srtRec);
    // "Aan / Uit" for a row: "N" when the field holds exactly "J", else "J";
    // the record is written and the rows read again. False (nothing written)
    // for a row without field number or a table without record; the
    // database error of a failed write reaches the caller.
    bool Toggle(int row);

private:
    QString Directory() const;

    QString m_dataDirectory;
    std::vector<TPackageSwitchRow> m_rows;
};
