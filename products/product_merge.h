#pragma once

// The batch jobs that rewrite product data in bulk: the merge of two
// products (every reference to the source product moves to the target),
// the fill of the plain product number (field 126), the positioning of the
// sorting characteristics at the positions of the VBN product and the
// zero-fill of short numeric sorting values.
//
// Each job shows its progress over the records it walks and keeps the work
// done when it stops on an error. The merge checks its two products first,
// drops the source rows whose new key another row of the target already
// holds (instead of making two rows with one key), keeps the product lines
// of a saved overview selection numbered 1..n with their count in the
// selection's header, and reports an error that ends it. Tables that this data directory's dictionary does not
// define are passed over. Window thread only.

#include <QString>

class QObject;
class TBusyWorkerLog;
class TVersionConversionRegistry;

// Asks "Wilt u doorgaan" first, "Ja" preselected; false when nothing was merged (answered
// otherwise than "Ja", invalid products, an error).
bool MergeProducts(QObject *owner, TBusyWorkerLog *progress, const QString &target, const QString &source);
bool ConvertProductNumberKey(QObject *owner);
bool PositionProductSortCodes(QObject *owner);
bool ZeroFillProductSortValues(QObject *owner);

// Registers the product conversions of the data-version update.
void RegisterProductConversions(TVersionConversionRegistry &registry);
