#include "dataforms/ui/style_sheets.h"

#include "dataforms/ui/grid_storage.h"
#include "dataforms/ui/grid_view.h"

#include <QPalette>

void ApplyTableViewStyleSheetDefault(TcxGridDBTableView *view)
{
    if (view == nullptr)
        return;
    QPalette palette = view->palette();
    const QColor even = ColourFromText(QStringLiteral("16116702"));
    const QColor selection = ColourFromText(QStringLiteral("15125674"));
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, Qt::white);
        palette.setColor(group, QPalette::AlternateBase, even);
        palette.setColor(group, QPalette::Highlight, selection);
        palette.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    view->setPalette(palette);
    view->setAlternatingRowColors(true);
    view->BoldSelection = true;
}

void ApplyEditStyle(QWidget *window)
{
    if (window == nullptr)
        return;
    // Only editors whose frame the style sheet can draw whole get the border;
    // spin boxes keep their own frame and buttons.
    window->setStyleSheet(window->styleSheet() + QStringLiteral(
                                                     "QLineEdit, QAbstractSpinBox, QPlainTextEdit, QTextEdit "
                                                     "{ background-color: palette(button); }\n"
                                                     "QAbstractSpinBox:focus { background-color: white; }\n"
                                                     "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus "
                                                     "{ background-color: white; border: 2px inset palette(mid); }\n"));
}
