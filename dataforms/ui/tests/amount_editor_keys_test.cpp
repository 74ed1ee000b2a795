// The amount editor of the data-form grids with real keys: it shows the
// amount with the decimal comma, takes either separator, and refuses a text
// that is no number with a message, keeping the amount it had.

#include "dataforms/ui/edit_repository.h"

#include "core/interaction.h"
#include "core/scripted_interaction.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

TEST(AmountEditorKeysTest, TheAmountIsTypedAndShownWithTheDecimalComma)
{
    TInteractionScope<TScriptedInteraction> shown;
    TPlonixRepositoryItem item(u"PlonixEditBedrag"_s, nullptr, nullptr);
    QStandardItemModel model(1, 1);
    const QModelIndex cell = model.index(0, 0);
    model.setData(cell, 2.5, Qt::EditRole);
    QWidget host;
    std::unique_ptr<QWidget> editor(item.createEditor(&host, QStyleOptionViewItem(), cell));
    auto *edit = qobject_cast<QLineEdit *>(editor.get());
    ASSERT_NE(edit, nullptr);
    item.setEditorData(edit, cell);
    EXPECT_EQ(edit->text(), u"2,50"_s);

    struct Case {
        const char *typed;
        double stored;
    };
    // The editor's mask takes no letters at all ("abc" leaves the text as it
    // was); a bare sign passes the mask but is no number.
    for (const Case &c : { Case { "0,45", 0.45 }, Case { "12.5", 12.5 }, Case { "abc", 12.5 }, Case { "-", 12.5 } }) {
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        item.setModelData(edit, &model, cell);
        QCoreApplication::processEvents();
        EXPECT_DOUBLE_EQ(model.data(cell, Qt::EditRole).toDouble(), c.stored) << c.typed;
    }
    EXPECT_EQ(shown.Get().MessageTexts(), QStringList({ u"\"-\" is geen getal (bijvoorbeeld 0,45)."_s }));
    EXPECT_EQ(item.displayText(12.5, QLocale()), u"12,50"_s);
}

}  // namespace
