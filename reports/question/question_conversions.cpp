/*
 * Corrects the dictionary texts of VRAGEN fields 122 and 123 and registers that correction as a
 * step of the data-version update. The registry later calls RelabelProductMergeQuestions, which
 * walks a table of old and new texts, finds each field's record in the open dictionary and
 * replaces the texts that still match.
 */
#include "reports/question/question_conversions.h"

#include "core/data_version_update.h"
#include "core/general/text_functions.h"
#include "core/interaction.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"

#include <QList>
#include <QStringList>

#include <utility>

namespace {

const QString kStepName = QStringLiteral("RelabelProductMergeQuestions");

struct TRelabel {
    const char *field;
    // The old text, and the one it becomes: first the description, then the
    // column text.
    const char *description[2];
    const char *column[2];
};

// The old description of F122 is also the new one of F123. This causes no mix-up, because each
// text is compared with the old text of its own field, so a corrected record no longer matches on
// a second run.
const TRelabel kRelabels[] = {
    {"F122", {"Product dat vervalt", "Product dat blijft"}, {"Product oud", "Product blijft"}},
    {"F123", {"Samenvoegen met product", "Product dat vervalt"}, {"Product nieuw", "Product vervalt"}},
};

}  // namespace

bool RelabelProductMergeQuestions()
{
    if (!TheDictionaryTable || !TheDictionaryTable->Active())
        return false;
    TDbfTb &dictionary = *TheDictionaryTable;
    for (const TRelabel &relabel : kRelabels) {
        if (!SeekDictionary(QStringLiteral("VRAGEN"), QString::fromLatin1(relabel.field)))
            continue;
        struct TChange {
            int column;
            QString text;
        };
        QList<TChange> changes;
        QStringList said;
        for (const auto &[column, texts] :
             {std::pair{int(kDbfsOmschryvin), relabel.description}, std::pair{int(kDbfsKolomSchr), relabel.column}}) {
            const QString before = QString::fromUtf8(texts[0]);
            if (TrimRightSpaces(dictionary.GetFieldPadded(column)) != before)
                continue;
            const QString after = QString::fromUtf8(texts[1]);
            changes.append({column, after});
            said.append(QStringLiteral("\"%1\" is nu \"%2\"").arg(before, after));
        }
        // With no old text left, the record is neither put in edit nor logged.
        if (changes.isEmpty())
            continue;
        dictionary.EditWithRetry(2000);
        for (const TChange &change : changes)
            dictionary.SetFieldText(change.column, change.text);
        dictionary.Post();
        // Logged after Post, so a write that throws leaves no entry. Skipping the "F" of "F122"
        // gives the number 122.
        WriteMessageToLogFile(QStringLiteral("Bestandsupdate: VRAGEN veld %1 in het woordenboek: ")
                                  .arg(QString::fromLatin1(relabel.field + 1).toInt()) +
                              said.join(QStringLiteral(", ")));
    }
    return true;
}

void RegisterQuestionConversions(TVersionConversionRegistry &registry)
{
    // The step name is the key that keeps a second call from registering the step twice.
    if (!registry.Contains(kStepName)) {
        registry.Register({kStepName, QString::fromLatin1(kMergeQuestionsVersion), TConversionPhase::Convert,
                           [] { return RelabelProductMergeQuestions(); }});
    }
}
