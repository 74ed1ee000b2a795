// A second process for the engine's multi-process tests: it holds a record
// lock, appends records, or posts until it is killed, and tells the test
// what it did on standard output, one line per step.
//
//   dbase_test_helper hold <table> <recno>        lock, print "locked", wait for a line, release
//   dbase_test_helper append <table> <n> <prefix> append n records named prefix + number
//   dbase_test_helper posts <table> shared|exclusive   append numbered records, print each number
//   dbase_test_helper rename <table> <old> <new>   give the record named old (tag NAAM) the name new
//   dbase_test_helper edit <table> shared|exclusive <k>   raise the version (field 2) of record 1 and
//       write its memo for that version; with k > 0 die (SIGKILL) at the k-th file write from
//       the edit on, else print "writes <n>" after the close

#include "platform/dbase/table.h"

#include <QCoreApplication>
#include <QString>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

#include <unistd.h>

using namespace plonix::dbase;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: %s hold|append|rename|posts <table> ...\n", argv[0]);
        return 2;
    }
    const QString command = args.at(1);
    const QString path = args.at(2);
    try {
        if (command == QLatin1String("hold") && args.size() >= 4) {
            auto table = DbfTable::Open(path, OpenMode::Shared);
            if (!table->GoTo(args.at(3).toUInt()))
                return 3;
            table->Edit();
            std::printf("locked\n");
            std::fflush(stdout);
            std::string line;
            std::getline(std::cin, line);
            table->Cancel();
            std::printf("released\n");
            std::fflush(stdout);
            return 0;
        }
        if (command == QLatin1String("append") && args.size() >= 5) {
            auto table = DbfTable::Open(path, OpenMode::Shared);
            const int count = args.at(3).toInt();
            const QString prefix = args.at(4);
            for (int i = 1; i <= count; ++i) {
                table->Append();
                table->SetString(0, prefix + QString::number(i));
                table->SetString(1, QString::number(i));
                table->Post();
            }
            std::printf("done\n");
            return 0;
        }
        if (command == QLatin1String("rename") && args.size() >= 5) {
            auto table = DbfTable::Open(path, OpenMode::Shared);
            table->SelectIndex(QStringLiteral("NAAM"));
            if (!table->SeekExact(args.at(3)))
                return 3;
            table->Edit();
            table->SetString(0, args.at(4));
            table->Post();
            std::printf("done\n");
            return 0;
        }
        if (command == QLatin1String("edit") && args.size() >= 5) {
            const bool exclusive = args.at(3) == QLatin1String("exclusive");
            const int dieAt = args.at(4).toInt();
            auto table = DbfTable::Open(path, exclusive ? OpenMode::Exclusive : OpenMode::Shared);
            if (!table->GoTo(1))
                return 3;
            const int version = table->GetString(1).toInt() + 1;
            int writes = 0;
            SetWriteHookForTesting([&] {
                if (++writes == dieAt)
                    ::kill(::getpid(), SIGKILL);
            });
            table->Edit();
            table->SetString(1, QString::number(version));
            table->SetMemoText(2, QStringLiteral("versie %1; ").arg(version, 4, 10, QLatin1Char('0')).repeated(5));
            table->Post();
            table->Close();
            SetWriteHookForTesting({});
            std::printf("writes %d\n", writes);
            return 0;
        }
        if (command == QLatin1String("posts") && args.size() >= 4) {
            const bool exclusive = args.at(3) == QLatin1String("exclusive");
            auto table = DbfTable::Open(path, exclusive ? OpenMode::Exclusive : OpenMode::Shared);
            const int memo = table->FieldIndex(QStringLiteral("NOTITIE"));
            for (int i = 1;; ++i) {
                table->Append();
                table->SetString(0, QStringLiteral("P%1").arg(i, 7, 10, QLatin1Char('0')));
                table->SetString(1, QString::number(i));
                if (memo >= 0)
                    table->SetMemoText(memo, QStringLiteral("memo %1 ").arg(i).repeated(1 + i % 40));
                table->Post();
                std::printf("%d\n", i);
                std::fflush(stdout);
            }
        }
    } catch (const DbaseError &error) {
        std::printf("error %s\n", ErrorCodeName(error.Code()));
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 2;
}
