// Qt forms of the editor's small windows: the status window shown while the server loads a
// project, and the message popup that confirms a clipboard copy. Texts, placement and lifetime
// rules come from the models in quillon/.
#pragma once

#include "quillon_qt/export.h"

#include <QDialog>
#include <QRect>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>

class QLabel;

namespace quillon {
class CStatusWindow;
}

namespace quillon_qt {

// Modeless, untitled box with the status window's one text. Closing it destroys the model (which
// clears the application's pointer and enables saving again).
class CORVANE_QUILLON_QT_EXPORT StatusWindowForm : public QDialog {
public:
    explicit StatusWindowForm(quillon::CStatusWindow& model, QWidget* parent = nullptr);
    ~StatusWindowForm() override;

    QString text() const;

private:
    quillon::CStatusWindow* m_model;
    QLabel* m_label;
};

// The clipboard popup: "Message" window with the copied text, placed above the last popup, closed
// by its timer. `storePosition` receives the value to keep for the next popup.
class CORVANE_QUILLON_QT_EXPORT MessagePopupForm : public QDialog {
public:
    MessagePopupForm(const std::string& copied, uint32_t storedPosition, const QRect& desktop, int intervalMs,
                     std::function<void(uint32_t)> storePosition, QWidget* parent = nullptr);

    QString text() const;
    // Closes as the timer does: stores the position and closes.
    void closeByTimer();
    QRect placedRect() const { return m_placed; }

private:
    QLabel* m_label;
    QRect m_placed;  // the window rectangle the placement gave, frame included
    QTimer m_timer;
    std::function<void(uint32_t)> m_storePosition;
};

// Top-most box with one text of the editor's table; made and destroyed by its maker.
class CORVANE_QUILLON_QT_EXPORT TextWindowForm : public QDialog {
public:
    explicit TextWindowForm(uint32_t textId, QWidget* parent = nullptr);
    QString text() const;

private:
    QLabel* m_label;
};

// The start's splash: a picture with the program's name, shown until the main frame has been
// created. While it exists g_pSplashWindow points at it; destroying it clears the pointer.
class CORVANE_QUILLON_QT_EXPORT SplashWindowForm : public QDialog {
public:
    SplashWindowForm();
    ~SplashWindowForm() override;
};

CORVANE_QUILLON_QT_EXPORT extern SplashWindowForm* g_pSplashWindow;

}  // namespace quillon_qt
