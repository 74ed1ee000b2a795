#pragma once

// The window icon of the five programs: our own tulip (icons/plonix.png,
// compiled in as its pixels), so that no title bar shows the toolkit's logo.
// Each program sets it on its application right after the application object
// is made; made from the pixels, it needs no picture decoder at start.

#include "apps/shell/program_icon_data.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace plonix::apps {

inline QIcon ProgramIcon()
{
    static_assert(sizeof(kProgramIconPixels) == sizeof(unsigned int) * kProgramIconSize * kProgramIconSize);
    const QImage image(reinterpret_cast<const uchar *>(kProgramIconPixels), kProgramIconSize, kProgramIconSize,
                       kProgramIconSize * int(sizeof(unsigned int)), QImage::Format_ARGB32);
    return QIcon(QPixmap::fromImage(image));
}

inline void SetProgramIcon() { QApplication::setWindowIcon(ProgramIcon()); }

}  // namespace plonix::apps
