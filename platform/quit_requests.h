#pragma once
// The system's requests to stop the program (a termination signal or Ctrl+C
// in the terminal on POSIX, the console's Ctrl+C and Ctrl+Break on Windows)
// delivered to the event loop as a Qt signal, so that the program closes as
// its own Quit does (shutdown, closing log line, port released) instead of
// dying where it stands.

#include <QObject>

class TQuitRequests final : public QObject
{
    Q_OBJECT

public:
    // Starts listening. One listener at a time: a second one, while the
    // first lives, does not listen (Listening() is false).
    explicit TQuitRequests(QObject *parent = nullptr);
    // Gives the requests back to the handling they had before.
    ~TQuitRequests() override;

    bool Listening() const { return m_listening; }
    // True once a request came in, also one that arrived before anything
    // was connected to QuitRequested.
    bool Requested() const { return m_requested; }

signals:
    // Emitted on the thread of this object, from its event loop.
    void QuitRequested();

private slots:
    void Deliver()
    {
        m_requested = true;
        emit QuitRequested();
    }

private:
    bool m_listening = false;
    bool m_requested = false;
};
