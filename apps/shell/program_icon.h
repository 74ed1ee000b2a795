#pragma once

// The window icon of the five programs: our own tulip (icons/plonix.png,
// compiled in), so that no title bar shows the toolkit's logo. Each program
// sets it on its application right after the application object is made.

#include "apps/shell/program_icon_data.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace plonix::apps {

inline QIcon ProgramIcon()
{
    const QImage image = QImage::fromData(kProgramIconPng, int(sizeof(kProgramIconPng)), "PNG");
    return QIcon(QPixmap::fromImage(image));
}

inline void SetProgramIcon() { QApplication::setWindowIcon(ProgramIcon()); }

}  // namespace plonix::apps
