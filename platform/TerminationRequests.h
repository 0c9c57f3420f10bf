#pragma once

#include <QObject>

#include <array>
#include <csignal>

class QSocketNotifier;

// Turns the signals that ask a program to end (SIGTERM from a logout or `kill`, SIGINT from
// the terminal, SIGHUP when the terminal goes) into a Qt signal on the thread that made this
// object, so that the program can close as its window closes, finishing what it writes. Each
// signal is caught once: a second one ends the program at once, should closing hang. A signal
// ignored when the object is made stays ignored (`nohup` keeps the program from a hang-up).
// One object at a time; destroying it puts the earlier handlers back.
class TerminationRequests : public QObject
{
    Q_OBJECT
public:
    explicit TerminationRequests(QObject *parent = nullptr);
    ~TerminationRequests() override;
    TerminationRequests(const TerminationRequests &) = delete;
    TerminationRequests &operator=(const TerminationRequests &) = delete;

    static constexpr std::array<int, 3> caught{SIGTERM, SIGINT, SIGHUP};

    // Ends the process as `signalNumber` would have, had it not been caught.
    [[noreturn]] static void endAsSignalled(int signalNumber);

signals:
    void requested(int signalNumber);

private:
    static void onSignal(int signalNumber);
    void readRequests();

    std::array<int, 2> m_pipe{-1, -1}; // written by the handler, read by the notifier
    std::array<struct sigaction, caught.size()> m_previous{};
    QSocketNotifier *m_notifier = nullptr;
};
