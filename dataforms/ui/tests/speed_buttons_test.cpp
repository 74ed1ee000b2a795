/*
 * Checks that the speed buttons follow the state of the dataset behind their data source and act
 * on it when clicked. A button is tied to the source once; after that opening, inserting, editing
 * and posting reach it without further calls from the test.
 */
#include "dataforms/ui/speed_buttons.h"

#include <gtest/gtest.h>

namespace {

class SpeedButtons : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The dataset stays closed and empty here, because the closed state is itself one of the
        // cases.
        m_data.SetFields({TGridField{QStringLiteral("CODE"), QStringLiteral("Code")}});
        m_source.SetDataSet(&m_data);
    }
    TGridDataSet m_data;
    // Declared after the dataset it points to, so it is destroyed before it.
    TDataSource m_source;
};

TEST_F(SpeedButtons, FollowTheStateOfTheirDataSource)
{
    TWqkNewSpBtn newButton;
    TWqkDeleteSpBtn deleteButton;
    TWqkSaveSpBtn saveButton;
    TWqkCancelSpBtn cancelButton;
    // The list names the base type because the four pointers have different types, from which none
    // could be deduced.
    for (TWqkDataAwareSpeedButton *button :
         std::initializer_list<TWqkDataAwareSpeedButton *>{&newButton, &deleteButton, &saveButton, &cancelButton})
        button->SetDataSource(&m_source);
    EXPECT_EQ(deleteButton.toolTip(), QStringLiteral("Verwijderen"));
    EXPECT_EQ(saveButton.size(), QSize(22, 22));
    // Closed: all disabled.
    EXPECT_FALSE(newButton.isEnabled());
    m_data.Open();
    EXPECT_TRUE(newButton.isEnabled());
    EXPECT_FALSE(deleteButton.isEnabled());  // empty
    EXPECT_FALSE(saveButton.isEnabled());
    m_data.Insert();
    EXPECT_FALSE(newButton.isEnabled());
    EXPECT_TRUE(saveButton.isEnabled());
    EXPECT_TRUE(cancelButton.isEnabled());
    m_data.SetFieldValue(0, QStringLiteral("A"));
    // The click posts the inserted row: the dataset returns to browsing with one row, and now
    // there is something to delete.
    saveButton.click();  // posts
    EXPECT_EQ(m_data.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(m_data.rowCount(), 1);
    EXPECT_TRUE(deleteButton.isEnabled());
    EXPECT_FALSE(saveButton.isEnabled());
}

TEST_F(SpeedButtons, EditButtonEditsUnlessItsOwnClickIsSet)
{
    m_data.SetRows({{QStringLiteral("A")}});
    m_data.Open();
    TWqkEditSpBtn edit;
    edit.SetDataSource(&m_source);
    int clicks = 0;
    edit.OnClick = [&] { ++clicks; };
    // A handler of its own replaces the button's action: the count goes up and the dataset does
    // not start editing.
    edit.click();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(m_data.State(), TDataSetState::dsBrowse);
    // Without the handler the same click puts the dataset in edit state.
    edit.OnClick = nullptr;
    edit.click();
    EXPECT_EQ(m_data.State(), TDataSetState::dsEdit);
    TWqkCancelSpBtn cancel;
    cancel.SetDataSource(&m_source);
    cancel.click();
    EXPECT_EQ(m_data.State(), TDataSetState::dsBrowse);
    // Without a data source a button follows nothing and does nothing.
    TWqkSaveSpBtn loose;
    EXPECT_TRUE(loose.isEnabled());
    // No check follows: it is enough that the click returns.
    loose.click();
}

}  // namespace
