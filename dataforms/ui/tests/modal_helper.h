#pragma once

// Answers the modal windows a test opens: `answer` is called once for every
// modal window that becomes active while the helper lives.

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class ModalAnswerer {
public:
    explicit ModalAnswerer(std::function<void(QWidget *)> answer) : m_answer(std::move(answer))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            // A mark on the window, not its address: a new window may get the
            // address of one that went.
            if (modal != nullptr && !modal->property("plonixTestAnswered").toBool()) {
                modal->setProperty("plonixTestAnswered", true);
                ++m_count;
                m_answer(modal);
            }
        });
        m_timer.start();
    }
    int Count() const { return m_count; }

private:
    std::function<void(QWidget *)> m_answer;
    QTimer m_timer;
    int m_count = 0;
};
