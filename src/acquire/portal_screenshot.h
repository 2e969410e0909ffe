#pragma once
// The whole screen through the desktop's screenshot portal, for sessions without an X11 display
// (Wayland), where a program may not read the screen itself.
#include <QDBusConnection>
#include <QImage>
#include <QString>

class CPortalScreenshot {
public:
    // The portal on that bus; the session bus in the program.
    explicit CPortalScreenshot(QDBusConnection bus = QDBusConnection::sessionBus());

    // The screen as the portal took it, or a null image and the reason: no portal answers, the user
    // declined, or the file it named cannot be read. Waits at most the time given for the answer,
    // with the interface kept responsive meanwhile.
    QImage Take(QString& error, int timeoutMs = kAnswerTimeoutMs);

    // The portal may ask the user for permission first; give them time to answer.
    static constexpr int kAnswerTimeoutMs = 120'000;

private:
    QString RequestPath(const QString& token) const;

    QDBusConnection m_bus;
};
