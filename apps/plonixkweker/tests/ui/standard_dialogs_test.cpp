// The shared windows the main block makes after the main window.

#include "apps/plonixkweker/standard_dialogs.h"
#include "core/ui/standard_dialogs.h"

#include <QWidget>

#include <gtest/gtest.h>
#include <memory>

namespace {

// CreateStandardDialogs makes one hidden form as a child of the main window and keeps it in
// GlobVens; a second call leaves that form in place, and destroying the main window resets the
// global to null.
TEST(MainStandardDialogsTest, OneFormOwnedByTheMainWindow)
{
    auto mainWindow = std::make_unique<QWidget>();
    CreateStandardDialogs(mainWindow.get());
    ASSERT_NE(GlobVens, nullptr);
    TGlobVens *form = GlobVens;
    EXPECT_EQ(form->parentWidget(), mainWindow.get());
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(GlyphEsc().isNull());
    CreateStandardDialogs(mainWindow.get());
    EXPECT_EQ(GlobVens, form);
    mainWindow.reset();
    EXPECT_EQ(GlobVens, nullptr);
}

} // namespace
