#pragma once

// SQL statements with parameters, and the rows they return.
//
// Values from outside always go in as parameters ("?" in the text), never
// into the SQL text: the engine keeps them apart from the statement, so no
// quote in a value can change what the statement does.
//
// Parameters and column values are QVariant:
//   null (an invalid or null QVariant)  <-> NULL
//   QString     <-> CHAR, VARCHAR and text BLOB (UTF-8 on the connection);
//                   CHAR values come back without the padding beyond their
//                   declared width
//   QByteArray  <-> binary BLOB, CHAR/VARCHAR of character set OCTETS
//   bool        <-> BOOLEAN
//   int, qint64 <-> SMALLINT, INTEGER, BIGINT
//   double      <-> DOUBLE PRECISION, FLOAT, and NUMERIC/DECIMAL with a scale
//   QDate, QTime, QDateTime <-> DATE, TIME, TIMESTAMP (to 0.1 ms)
// A parameter is converted by the engine to the type the statement needs,
// so "12" fits an INTEGER column and 12 a VARCHAR one; a value the engine
// cannot convert raises FirebirdError.
//
// A Statement is prepared once and may be executed many times with other
// parameters. A SELECT opens a cursor that Fetch walks; executing again
// closes the previous cursor. Executing or fetching after the transaction
// ended raises FirebirdError.

#include "platform/firebird/database.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <vector>

namespace plonix::firebird {

class Statement {
public:
    Statement(Transaction &transaction, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // True for a statement that returns rows through Fetch (SELECT).
    bool ReturnsRows() const;
    int ParameterCount() const;

    // Runs the statement. A SELECT opens its cursor; the single row of
    // EXECUTE PROCEDURE or RETURNING is the one row that Fetch then gives.
    // The parameter count must match the statement's. With a transaction
    // that commits automatically, a statement that changes data is
    // committed (retaining) once it ran.
    void Execute(const QVariantList &parameters = {});
    // Moves to the next row; false after the last.
    bool Fetch();
    // Rows changed by the last insert, update or delete.
    qint64 RowsAffected() const;

    int ColumnCount() const;
    // The column's alias, as the engine reports it (capitals unless quoted).
    QString ColumnName(int column) const;
    // The index of a column by name (without regard to case); -1 when none.
    int ColumnIndex(const QString &name) const;
    // A value of the current row.
    QVariant Value(int column) const;
    QVariant Value(const QString &columnName) const;
    // The current row.
    QVariantList Row() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// One statement run in the transaction; returns RowsAffected.
qint64 Execute(Transaction &transaction, const QString &sql, const QVariantList &parameters = {});
// All rows of a query.
std::vector<QVariantList> Query(Transaction &transaction, const QString &sql, const QVariantList &parameters = {});
// The first column of the first row; an invalid QVariant when there is none.
QVariant QueryValue(Transaction &transaction, const QString &sql, const QVariantList &parameters = {});

}  // namespace plonix::firebird
