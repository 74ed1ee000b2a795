#pragma once

// What a session shows while it runs: the step text of the progress window
// and its three animations. Either hook may be left unset (an automatic
// session without a window shows nothing).

#include <QString>

#include <functional>

namespace zunocomm {

enum class TComAnimation { MailIn, MailOut, Dial };

struct TSessionProgress {
    std::function<void(const QString &)> info;
    std::function<void(TComAnimation, bool running)> animate;

    void Info(const QString &text) const
    {
        if (info)
            info(text);
    }
    void Animate(TComAnimation which, bool running) const
    {
        if (animate)
            animate(which, running);
    }
};

}  // namespace zunocomm
