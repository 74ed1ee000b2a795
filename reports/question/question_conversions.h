#pragma once

// The question window's steps of the data-version update.
//
// Up to 17.8.33.0 the data dictionary labelled the product merge's answers
// the wrong way round: VRAGEN field 122, the product that stays, read
// "Product dat vervalt" (column "Product oud"), and field 123, the product
// whose records move to it, "Samenvoegen met product" ("Product nieuw"). A
// data directory keeps the texts of the program that made it, so the data
// update puts them right there.
//
// Window thread only.

class TVersionConversionRegistry;

// The version whose update relabels the two answers.
inline constexpr const char *kMergeQuestionsVersion = "17.8.34.0";

// Rewrites the description and the column text of VRAGEN fields 122 and 123
// in the open dictionary (TheDictionaryTable) to "Product dat blijft" /
// "Product blijft" and "Product dat vervalt" / "Product vervalt", each only
// where it still holds the old text (trailing blanks aside): a text the
// grower changed stays. A record the dictionary lacks is passed over. Each
// rewritten record is entered in the program log. False when no dictionary
// is open; the engine's DbaseError when a record cannot be written. Running
// it again changes nothing.
bool RelabelProductMergeQuestions();

// Registers RelabelProductMergeQuestions for kMergeQuestionsVersion (after
// the restructure); once.
void RegisterQuestionConversions(TVersionConversionRegistry &registry);
