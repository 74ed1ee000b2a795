/*
 * Defines, per function number of the question window, which fields are asked, which of them have
 * search or select buttons, their status lines and default answers, and the warning for an empty
 * selection. Build holds the field lists; QuestionFunction adds the start field to its result.
 * QuestionHelpLines and QuestionDefaults fetch that same list and drop what they prepared for
 * fields outside it. They therefore need the same askDateKind as the list on screen, since it
 * changes the lists of functions 6, 7, 8 and 29. Apart from two constant width tables nothing is
 * kept between calls.
 */
#include "reports/question/question_functions.h"

#include "core/general/date_functions.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

using Fields = std::vector<int>;

bool Contains(const Fields &fields, int field) { return std::find(fields.begin(), fields.end(), field) != fields.end(); }

// The four from/to pairs of the sales overviews without the date kind.
Fields WithRanges(Fields head, const Fields &tail)
{
    // The ranges land between head and tail: function 6 without the date kind becomes 12, 13, 5,
    // 72, then 129 to 136, then 67, 68, 69, 71, 18.
    for (int field = 129; field <= 136; ++field)
        head.push_back(field);
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Search fields come before select fields, so a function with just select buttons passes {} for
// the search list. The caption "Ok" is the starting point; a case of Build that needs another one
// overwrites it afterwards.
TQuestionFunction Make(int number, Fields fields, Fields search = {}, Fields select = {})
{
    TQuestionFunction function;
    function.number = number;
    function.fields = std::move(fields);
    function.searchButtons = std::move(search);
    function.selectButtons = std::move(select);
    function.confirmCaption = u"Ok"_s;
    return function;
}

// Gives nullopt for a number without a case, which the callers take as "no such function". The
// first field of a list matters: QuestionFunction makes it the start field unless the case sets
// one.
std::optional<TQuestionFunction> Build(int number, bool askDateKind)
{
    switch (number) {
    case 1:
        return Make(1, {1, 101, 2}, {1, 101});
    case 2: {
        TQuestionFunction f = Make(2, {4}, {}, {4});
        f.confirmCaption = u"Verder"_s;
        return f;
    }
    case 4: {
        TQuestionFunction f = Make(4, {12, 13, 11, 14, 15, 127, 25, 101}, {12, 13, 25, 101}, {11});
        f.prompts[25] = u"Koper"_s;
        return f;
    }
    case 5:
        return Make(5, {53, 124}, {124});
    case 6:
    case 7:
    case 8:
    case 29: {
        // The selection of the report's own kind: relations, products, VBN
        // products, registration codes.
        const int own = number == 6 ? 5 : number == 8 ? 74 : number == 29 ? 75 : 72;
        // These switches must match those in QuestionDefaults, which sets each of them to "N"; a
        // switch added here alone would have no default answer.
        Fields switches = number == 6 ? Fields{67, 68, 69} : number == 29 ? Fields{73, 68, 69, 81} : Fields{73, 68, 69};
        Fields tail = switches;
        tail.insert(tail.end(), {71, 18});
        TQuestionFunction f;
        // With the date kind, field 66 is asked and the list has one selection, the report's own:
        // function 7 gets 12, 13, 66, 72, then its switches, 71 and 18. Without it, 66 gives way
        // to the ranges and further selections are added, so function 7 starts with 12, 13, 72, 5.
        if (askDateKind) {
            Fields fields{12, 13, 66, own};
            fields.insert(fields.end(), tail.begin(), tail.end());
            f = Make(number, fields);
        } else {
            Fields head{12, 13, own};
            if (number == 6)
                head.push_back(72);
            else if (number == 29)
                head.insert(head.end(), {72, 5});
            else
                head.push_back(5);
            f = Make(number, WithRanges(head, tail));
            // The even numbers are the upper ends of the pairs 129/130 to 135/136.
            f.rightColumn = {130, 132, 134, 136};
            f.numberRangePairs = true;
        }
        f.searchButtons = number == 29 ? Fields{12, 13, 75} : Fields{12, 13};
        // Lists the select buttons for the fullest form of the list; the erase below trims them.
        // With the date kind function 6 keeps 5 and loses 72, and function 29 loses both, as its
        // own field 75 has a search button instead.
        f.selectButtons = number == 6 ? Fields{5, 72} : number == 8 ? Fields{74, 5} : number == 29 ? Fields{5, 72}
                                                                                                    : Fields{72, 5};
        // A button only for a field the list shows.
        std::erase_if(f.selectButtons, [&f](int field) { return !Contains(f.fields, field); });
        return f;
    }
    case 9:
        return Make(9, {12, 13}, {12, 13});
    case 10:
        return Make(10, {25}, {25});
    case 12:
        return Make(12, {23}, {23});
    case 13:
        return Make(13, {24}, {24});
    case 14:
        return Make(14, {36}, {36});
    case 16:
        return Make(16, {89, 90, 94, 124}, {124});
    case 17:
        return Make(17, {4, 105}, {}, {4});
    case 18:
        return Make(18, {56});
    case 19:
        return Make(19, {12, 13, 86});
    case 20:
        return Make(20, {4}, {}, {4});
    case 21:
        return Make(21, {12, 13, 75}, {12, 13, 75});
    case 23: {
        TQuestionFunction f = Make(23, {31, 97, 98});
        f.confirmCaption = u"Verder"_s;
        return f;
    }
    case 24:
        return Make(24, {32, 24}, {24}, {32});
    case 25:
        return Make(25, {33, 21}, {33}, {21});
    case 26: {
        TQuestionFunction f = Make(26, {25, 55, 54}, {25, 54});
        f.confirmCaption = u"Afdrukken"_s;
        return f;
    }
    case 27:
        return Make(27, {4, 86}, {}, {4});
    case 28:
        return Make(28, {12, 13});
    case 30: {
        TQuestionFunction f = Make(30, {38, 12, 7, 13, 58, 102, 66, 103, 104}, {}, {38});
        f.rightColumn = {7, 58};
        f.timesBesideDates = true;
        return f;
    }
    case 31:
        return Make(31, {39, 15}, {}, {39});
    case 32: {
        TQuestionFunction f = Make(32, {25, 4, 85, 42}, {25}, {4});
        f.displayOnly = {85};
        return f;
    }
    case 33:
        return Make(33, {41}, {41});
    case 34:
        return Make(34, {12, 13, 5}, {12, 13}, {5});
    case 35:
        return Make(35, {30});
    case 36:
        return Make(36, {43});
    case 37: {
        // Field 13 comes first in the list, yet the start field is 59, so it has to be set here
        // before QuestionFunction fills in the first field. Field 42 means the reading order in
        // this function, with choices D, O and A; its status line and default are adapted to that
        // as well.
        TQuestionFunction f = Make(37, {13, 59, 42}, {59});
        f.prompts[42] = u"Inlees volgorde  (D/O/A)"_s;
        f.startField = 59;
        f.field13AsWideAs59 = true;
        return f;
    }
    case 38:
        return Make(38, {45, 46, 47, 48});
    case 39:
        return Make(39, {49, 50, 86}, {49});
    case 40: {
        TQuestionFunction f = Make(40, {57, 58, 4}, {}, {4});
        f.openMode = 0;
        return f;
    }
    case 41:
        return Make(41, {4, 63, 64, 65, 84, 100, 92, 86}, {92}, {4});
    case 42: {
        TQuestionFunction f = Make(42, {96}, {96});
        f.confirmCaption = u"Afdrukken"_s;
        return f;
    }
    case 43: {
        TQuestionFunction f = Make(43, {57, 58, 4, 60, 99}, {57}, {4});
        f.openMode = 0;
        return f;
    }
    case 44:
        // Answers 59 and 30 are the sales method and the last date by which
        // SelectOrdersForArchiving builds the selection.
        return Make(44, {59, 30, 93, 125, 4}, {59}, {4});
    case 45:
        return Make(45, {26, 27, 34, 35}, {26, 27, 34, 35});
    case 48:
        return Make(48, {12, 13}, {12, 13});
    case 51: {
        TQuestionFunction f = Make(51, {91});
        f.doubleSize = true;
        return f;
    }
    case 53:
        return Make(53, {12, 13, 106}, {12, 13, 106});
    case 54:
        return Make(54, {45, 115, 116, 117, 118, 119, 120, 121});
    case 55:
        // The two answers whose dictionary texts RelabelProductMergeQuestions corrects.
        return Make(55, {122, 123}, {122, 123});
    case 56:
        return Make(56, {12, 13, 44, 126}, {12, 13, 44, 126});
    case 57:
    case 58:
        return Make(number, {12, 13}, {12, 13});
    case 59:
        return Make(59, {4, 86, 128}, {}, {4});
    case 60:
        return Make(60, {12, 13}, {12, 13});
    case 61:
        return Make(61, {49, 53, 124}, {49, 124});
    case 62:
        return Make(62, {12, 13, 4}, {12, 13}, {4});
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<TQuestionFunction> QuestionFunction(int number, bool askDateKind)
{
    std::optional<TQuestionFunction> function = Build(number, askDateKind);
    // A start field of 0 means that the case set none. The check for an empty list keeps front()
    // from being called on an empty vector.
    if (function && function->startField == 0 && !function->fields.empty())
        function->startField = function->fields.front();
    return function;
}

std::vector<int> QuestionFunctionNumbers()
{
    // Found by trying Build on 1 to 62, so a function numbered above 62 also needs a higher bound
    // here. The date kind may be fixed at false: it changes the fields of a function, not whether
    // the function exists.
    std::vector<int> numbers;
    for (int number = 1; number <= 62; ++number)
        if (Build(number, false))
            numbers.push_back(number);
    return numbers;
}

// Keyed by field alone, so a changed width applies in each function that shows the field; field 4,
// for example, is shared by many order selections. Fields without an entry are simply absent, and
// a caller must allow for that.
const std::map<int, int> &QuestionDescriptionWidths()
{
    static const std::map<int, int> widths{
        {1, 28},  {4, 32},  {11, 30}, {12, 20}, {13, 20},  {18, 30},  {23, 30},  {24, 30},  {25, 40},
        {26, 30}, {27, 40}, {30, 30}, {31, 30}, {33, 30},  {34, 30},  {35, 30},  {38, 30},  {39, 30},
        {41, 20}, {43, 30}, {44, 35}, {45, 40}, {49, 35},  {53, 35},  {56, 35},  {57, 10},  {59, 50},
        {71, 20}, {92, 100}, {93, 40}, {96, 40}, {97, 30}, {98, 30}, {101, 28}, {122, 30}, {123, 30},
        {125, 40}, {126, 30}, {127, 30}};
    return widths;
}

// Also keyed by field alone, and a field may be in both tables: 92 has width 100 and factor 0.75.
// The map is built on the first call and the reference stays valid after it.
const std::map<int, double> &QuestionWidthFactors()
{
    static const std::map<int, double> factors{
        {4, 0.7},   {5, 0.8},   {72, 0.8},  {74, 0.8},  {11, 1.2},  {14, 1.2}, {15, 1.2}, {18, 1.2},
        {53, 1.2},  {56, 1.2},  {71, 1.2},  {85, 1.2},  {59, 1.5},  {63, 1.5}, {64, 1.5}, {65, 1.5},
        {84, 1.5},  {86, 1.5},  {89, 1.5},  {90, 1.5},  {100, 1.5}, {92, 0.75}};
    return factors;
}

// Builds the lines in layers, where a later assignment replaces an earlier one: texts by field,
// then search buttons, search fields without a button, select buttons, and last the texts of one
// function. The order of these steps therefore decides which text wins. For function 28, without
// buttons, fields 12 and 13 keep the line about today's date; for function 9 the search line
// replaces it.
std::map<int, QString> QuestionHelpLines(int number, bool askDateKind)
{
    std::map<int, QString> lines;
    const std::optional<TQuestionFunction> function = QuestionFunction(number, askDateKind);
    if (!function)
        return lines;
    const QString search = u"[Tab] = Zoeken"_s;
    const QString select = u"[Tab] = Selecteren"_s;
    const QString today = u"[Enter] op Leeg = Datum van Vandaag (systeemdatum)"_s;
    for (int field : {1, 4, 23, 24})
        lines[field] = u"Dubbel-klik of [Tab] = Zoeken"_s;
    for (int field : {2, 12, 13, 30, 31, 41, 97, 98})
        lines[field] = today;
    lines[14] = u"Keuze uit: K = Klok / B = Bem. Buro / A = Administratief / * = Alles"_s;
    lines[18] = u"Keuze uit: D = Dag / W = Week / M = Maand / G = Geen"_s;
    lines[42] = u"Keuze uit: 'S' = Selectie volgorde / 'O' = Ordernummer volgorde"_s;
    lines[50] = u"Keuze uit: 'P' = per Partij / 'F' = per Fust / 'S' = per Stuk"_s;
    lines[66] = u"Keuze uit: 'V' = Aanvoerdatum / Afleverdatum - 'A' = Veildatum / Verrekendatum"_s;
    lines[71] = u"Keuze uit: 'D' = Dag / 'W' = Week / 'M' = Maand / 'G' = Geen splitsing"_s;
    lines[86] = u"Keuze uit: 'A' = Alles / 'N' = Nieuw"_s;
    lines[91] = lines[86];
    lines[127] = u"U kunt desgewenst hier één van uw administratienummers opgeven."_s;

    // Field 24 in function 13 has a search button but carries the select text.
    for (int field : function->searchButtons)
        lines[field] = number == 13 && field == 24 ? select : search;
    // Fields that can be searched although Build gives them no search button. This has to follow
    // the general texts, or field 2 of function 1 would keep the line about today's date.
    const std::map<int, Fields> searchWithoutButton{{1, {2}}, {19, {12, 13}}, {30, {12, 13}},
                                                    {23, {31, 97, 98}}, {40, {57}}, {44, {30}}};
    if (const auto found = searchWithoutButton.find(number); found != searchWithoutButton.end())
        for (int field : found->second)
            lines[field] = search;
    // Function 41 shows the search text on field 4 despite its select button. In the sales
    // overviews the line also mentions "*", the value QuestionDefaults fills in for 5, 72 and 74.
    for (int field : function->selectButtons) {
        if (number == 41 && field == 4)
            lines[field] = search;
        else if (IsSalesOverviewFunction(number) && (field == 5 || field == 72 || field == 74))
            lines[field] = select + u" ( * = Alles )"_s;
        else
            lines[field] = select;
    }
    // Has to come after the button loops: 25 and 101 are search buttons of function 4, and the
    // loop would otherwise replace these longer texts with the plain search line.
    if (number == 4) {
        lines[25] = search + u" - U kunt desgewenst hier één koper opgeven."_s;
        lines[101] = search + u" - U kunt desgewenst hier één bedrijfslocatie opgeven."_s;
    } else if (number == 37) {
        lines[42] = u"Volgorde van inlezen:  'D' Datum,  'O' Ordernr,   'A' AanvoerBriefnummer"_s;
    } else if (number == 44) {
        lines[93] = u"Deze controle controleert of de dagafschriften overeen komen met de bijbehorende orders"_s;
        lines[125] = u"Deze controle controleert of de orderregels op betaald of goedgekeurd staan"_s;
    }
    // Only the fields the function shows have a status line.
    std::erase_if(lines, [&function](const auto &line) { return !Contains(function->fields, line.first); });
    return lines;
}

// Gives the Monday of the week before the one holding today. dayOfWeek counts Monday as 1 and
// Sunday as 7. On a Wednesday, seven days back is a Wednesday (3), and 1 - 3 = -2 leads to the
// Monday nine days before today. On a Sunday it is the Monday thirteen days back.
QDate LastWeekStart(QDate today)
{
    const QDate weekAgo = today.addDays(-7);
    return weekAgo.addDays(1 - weekAgo.dayOfWeek());
}

// The Sunday that closes the same week: three days ago on a Wednesday, seven days ago on a Sunday.
QDate LastWeekEnd(QDate today) { return LastWeekStart(today).addDays(6); }

// Collects the defaults per function first and filters them at the end, so a case may name fields
// that one form of the list lacks. The caller supplies today, the working date and the stored
// settings through sources; the clock is not read here.
std::vector<TQuestionDefault> QuestionDefaults(int number, bool askDateKind, const TQuestionDefaultSources &sources)
{
    std::vector<TQuestionDefault> defaults;
    // The returned pointer is meant for setting one more property in the same statement. The next
    // default added may move the vector's contents, so it must not be kept.
    const auto text = [&defaults](int field, const QString &value) {
        TQuestionDefault entry;
        entry.field = field;
        entry.text = value;
        defaults.push_back(entry);
        return &defaults.back();
    };
    const auto date = [&defaults](int field, QDate value) {
        TQuestionDefault entry;
        entry.field = field;
        entry.date = value;
        defaults.push_back(entry);
    };
    const auto all = [&text](int field) { text(field, u"*"_s)->rightAligned = field == 5 || field == 72 || field == 74; };
    const QDate today = sources.today;
    switch (number) {
    case 1:
        date(2, today);
        break;
    case 2:
    case 20:
        text(4, u"*"_s);
        break;
    case 4:
        text(11, u"*"_s);
        date(12, today);
        date(13, today);
        text(14, u"*"_s);
        text(15, u"N"_s);
        break;
    case 6:
    case 7:
    case 8:
    case 29: {
        // Both selections are set to "*" here whatever askDateKind says. With the date kind
        // function 8 shows 74 but not 5, and the filter at the end removes the default of 5.
        if (number == 8) {
            all(5);
            all(74);
        } else {
            all(5);
            all(72);
        }
        date(12, LastWeekStart(today));
        date(13, LastWeekEnd(today));
        const Fields switches = number == 6 ? Fields{67, 68, 69} : number == 29 ? Fields{68, 69, 73, 81} : Fields{73, 68, 69};
        for (int field : switches)
            text(field, u"N"_s);
        text(18, u"D"_s);
        text(71, u"D"_s);
        break;
    }
    case 9:
        date(12, today.addDays(-6));
        date(13, today);
        break;
    case 14:
        date(36, today.addDays(-14));
        break;
    case 17:
        text(4, u"*"_s);
        text(105, u"J"_s);
        break;
    case 19:
        text(86, u"A"_s);
        break;
    case 21:
    case 53:
        date(12, LastWeekStart(today));
        date(13, LastWeekEnd(today));
        break;
    case 24:
        text(32, u"*"_s);
        break;
    case 25:
        text(21, u"*"_s);
        break;
    case 27:
        text(4, u"*"_s);
        text(86, u"A"_s);
        break;
    case 30:
        text(38, u"*"_s);
        text(66, u"V"_s);
        break;
    case 31:
        text(39, u"*"_s);
        break;
    case 37:
        date(13, today.addDays(-3));
        text(42, u"D"_s);
        text(59, u"AVV"_s)->choiceList = u"VERKWZ_S"_s;
        break;
    case 39:
        text(50, sources.stickerQuantityBasis);
        text(86, sources.stickerNewOnly);
        break;
    case 41: {
        // One character per answer: the first five go to 63, 64, 65, 84 and 100, the next three
        // together to 92, the ninth to 86. "JNJNJABCN" gives J, N, J, N, J, then "ABC" and "N".
        // Past the end of a shorter text mid returns an empty string, so those answers start
        // empty.
        const QString codes = sources.stickerCodes;
        const int positions[] = {63, 64, 65, 84, 100};
        for (int k = 0; k < 5; ++k)
            text(positions[k], codes.mid(k, 1));
        // Answer 92 takes a code of three characters, so it gets a default when all three are
        // there and not a cut-off part.
        if (codes.size() >= 8)
            text(92, codes.mid(5, 3))->choiceList = u"STAFDRUK"_s;
        // A missing or blank ninth character counts as "A".
        const QString ninth = codes.mid(8, 1);
        text(86, ninth.trimmed().isEmpty() ? u"A"_s : ninth);
        break;
    }
    case 43:
        // A blank switch becomes "N", while any other value is passed on as it stands. Answer 99
        // is stricter: apart from "J", with blanks around it ignored, everything becomes "N".
        text(60, sources.companySwitch69.trimmed().isEmpty() ? u"N"_s : sources.companySwitch69);
        text(99, sources.companySwitch103.trimmed() == u"J"_s ? u"J"_s : u"N"_s);
        break;
    case 44:
        // The working date goes first; today is the fallback when that date is not valid.
        date(30, sources.workingDate.isValid() ? sources.workingDate : today);
        text(93, u"J"_s)->description = u"Aanbevolen = Ja"_s;
        text(125, u"J"_s)->description = u"Aanbevolen = Ja"_s;
        break;
    case 48:
    case 56:
        date(12, today);
        date(13, today);
        break;
    case 54: {
        // The two week digits of "yyyy-ww".
        text(45, YearWeekText(DateToText(10, QDateToDateTime(today))).mid(5, 2));
        for (int field = 115; field <= 121; ++field)
            text(field, u"J"_s);
        break;
    }
    case 59:
        text(4, u"*"_s);
        text(86, u"N"_s);
        text(128, u"J"_s);
        break;
    default:
        break;
    }
    // An unknown number has no list, and then nothing is kept.
    const std::optional<TQuestionFunction> function = QuestionFunction(number, askDateKind);
    // A default of a field the chosen list does not show is not given.
    std::erase_if(defaults, [&function](const TQuestionDefault &entry) {
        return !function || !Contains(function->fields, entry.field);
    });
    return defaults;
}

// The width for a default date: functions 1, 14 and 56 use the field's own width, and answer 30 of
// function 44 borrows that of field 57. Other dates get 8, including the dates of functions 4 and
// 9.
int QuestionDefaultDateWidth(int number, int field, int fieldWidth, int field57Width)
{
    if (number == 1 || number == 14 || number == 56)
        return fieldWidth;
    if (number == 44 && field == 30)
        return field57Width;
    return 8;
}

// A null string means there is no warning text for the function. That includes some that do have
// select buttons, such as the sales overviews and 34. Function 44 is absent too; ArchiveOrders
// gives its own warning when nothing is selected.
QString QuestionSelectionWarning(int number)
{
    switch (number) {
    case 2:
    case 17:
    case 20:
    case 27:
    case 59:
    case 62:
        return u"U heeft geen order(s) geselecteerd..."_s;
    case 4:
        return u"U heeft geen veilcentra geselecteerd..."_s;
    case 24:
        return u"U heeft geen aanbieding(en) opgegeven..."_s;
    case 25:
        return u"U heeft geen relatie(s) opgegeven..."_s;
    case 30:
        return u"U heeft geen transporteur(s) opgegeven..."_s;
    case 31:
        return u"U heeft geen productsoort opgegeven..."_s;
    case 32:
    case 41:
        return u"U heeft geen order(s) opgegeven..."_s;
    case 40:
        return u"U heeft geen orders geselecteerd voor het verzenden van aanvoerbrieven..."_s;
    case 43:
        return u"U heeft geen orders geselecteerd voor het afdrukken van aanvoerbrieven..."_s;
    default:
        return QString();
    }
}

// Must name the same numbers as the shared case in Build, since QuestionHelpLines uses it to
// choose the select text with "*".
bool IsSalesOverviewFunction(int number) { return number == 6 || number == 7 || number == 8 || number == 29; }
