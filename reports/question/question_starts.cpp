/*
 * Keeps the starts in one map by function number; lookups return pointers into it, which
 * registering other functions leaves valid and unregistering that function makes dangling.
 */
#include "reports/question/question_starts.h"

#include <map>

namespace {

struct TRegisteredStart {
    TQuestionStart start;
    QStringList tables;
};

// Built at the first call, so a registration made while other files initialise their statics finds
// it ready.
std::map<int, TRegisteredStart> &Starts()
{
    static std::map<int, TRegisteredStart> starts;
    return starts;
}

} // namespace

void RegisterQuestionStart(int function, TQuestionStart start, const QStringList &tables)
{
    Starts()[function] = TRegisteredStart{std::move(start), tables};
}

void UnregisterQuestionStart(int function) { Starts().erase(function); }

const TQuestionStart *QuestionStart(int function)
{
    // An entry holding an empty function counts as no start, though its tables are still returned.
    const auto found = Starts().find(function);
    return found == Starts().end() || !found->second.start ? nullptr : &found->second.start;
}

QStringList QuestionStartTables(int function)
{
    const auto found = Starts().find(function);
    return found == Starts().end() ? QStringList() : found->second.tables;
}
