// A second workstation for the take-over tests: it opens tables through the
// table layer, takes the record lock of one record in each (as a window that
// edits the record does), tells the test and holds the locks until the test
// writes a line or closes its input.
//
//   takeover_lock_holder <table file> <field number> <value> [...]
//
// Each triple locks the first record, in record order, whose field holds the
// value (blanks around it ignored). Output, one line per step: "locked" once
// every lock is held, "released" after; "error <text>" when a table cannot be
// opened, a record is missing or its lock cannot be had.

#include "core/tables/dbf_table.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

int Fail(const QString &text)
{
    std::printf("error %s\n", text.toLocal8Bit().constData());
    std::fflush(stdout);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4 || (args.size() - 1) % 3 != 0) {
        std::fprintf(stderr, "usage: %s <table file> <field number> <value> [...]\n", argv[0]);
        return 2;
    }
    std::vector<std::unique_ptr<TDbfTb>> tables;
    try {
        for (qsizetype i = 1; i + 2 < args.size(); i += 3) {
            const QFileInfo file(args.at(i));
            const int field = args.at(i + 1).toInt();
            const QString value = args.at(i + 2).trimmed();
            auto table = std::make_unique<TDbfTb>();
            table->SetDatabaseName(file.absolutePath());
            table->SetTableName(file.fileName());
            if (!table->TryOpen()) {
                return Fail(QStringLiteral("table %1 not opened").arg(file.filePath()));
            }
            table->SetIndexNr(0);
            table->First();
            while (!table->Eof() && table->GetFieldText(field).trimmed() != value) {
                table->Next();
            }
            if (table->Eof()) {
                return Fail(QStringLiteral("no record %1 in %2").arg(value, file.fileName()));
            }
            // The plain edit: the record lock or an error at once.
            table->Edit();
            tables.push_back(std::move(table));
        }
    } catch (const std::exception &error) {
        return Fail(QString::fromLocal8Bit(error.what()));
    }
    std::printf("locked\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    for (auto &table : tables) {
        table->Cancel();
    }
    std::printf("released\n");
    std::fflush(stdout);
    return 0;
}
