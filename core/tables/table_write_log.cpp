/*
 * Keeps a list of the living logs, which the constructor and destructor maintain, so that the
 * static NotePost can give a posted record number to each log whose path is exactly the same text
 * as the engine's.
 */
#include "core/tables/table_write_log.h"

#include "platform/dbase/table.h"

#include <algorithm>

namespace {

// The logs that follow a file now; few (one per follower and data directory).
std::vector<TTableWriteLog *> &Logs()
{
    static std::vector<TTableWriteLog *> logs;
    return logs;
}

}  // namespace

TTableWriteLog::TTableWriteLog(const QString &tablePath) : m_path(tablePath) { Logs().push_back(this); }

TTableWriteLog::~TTableWriteLog()
{
    auto &logs = Logs();
    logs.erase(std::remove(logs.begin(), logs.end(), this), logs.end());
}

void TTableWriteLog::Clear()
{
    m_posts = 0;
    m_records.clear();
    m_complete = true;
}

void TTableWriteLog::Add(std::uint32_t recno)
{
    ++m_posts;
    // The post is counted already, so Posts() stays exact beyond 1048576 records while the list
    // stops growing.
    if (m_records.size() >= kMaxRecords) {
        m_complete = false;
        return;
    }
    m_records.push_back(recno);
}

void TTableWriteLog::NotePost(const plonix::dbase::DbfTable &engine)
{
    for (TTableWriteLog *log : Logs())
        if (log->m_path == engine.Path())
            log->Add(engine.RecNo());
}
