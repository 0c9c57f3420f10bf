/*
 * Carries a caught signal from the handler into the Qt event loop through a non-blocking pipe. The
 * constructor opens the pipe, attaches a notifier and installs the handler, which only writes the
 * signal number as one byte. The notifier then runs readRequests, which emits requested for each
 * byte. The handler reaches the pipe through a file-level variable, which is why one object at a
 * time can exist.
 */
#include "platform/TerminationRequests.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The write end of the live object's pipe, for the handler; -1 when there is none.
volatile std::sig_atomic_t handlerPipe = -1;

} // namespace

TerminationRequests::TerminationRequests(QObject *parent) : QObject(parent)
{
    if (::pipe2(m_pipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("No termination signals caught: %s", std::strerror(errno));
        m_pipe = {-1, -1};
        return;
    }
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationRequests::readRequests);
    // Published before the handlers go in, so that the first signal already finds a pipe to write
    // to.
    handlerPipe = m_pipe[1];

    struct sigaction action
    {
    };
    action.sa_handler = &TerminationRequests::onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    // The old action is read first, both to leave an ignored signal alone and to have it for the
    // destructor.
    for (size_t s = 0; s < caught.size(); ++s) {
        sigaction(caught[s], nullptr, &m_previous[s]);
        if (m_previous[s].sa_handler != SIG_IGN)
            sigaction(caught[s], &action, nullptr);
    }
}

TerminationRequests::~TerminationRequests()
{
    if (m_pipe[0] < 0)
        return;
    // Handlers go back before the pipe closes; otherwise a late signal could write into a closed
    // or reused descriptor.
    for (size_t s = 0; s < caught.size(); ++s)
        sigaction(caught[s], &m_previous[s], nullptr);
    handlerPipe = -1;
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
}

void TerminationRequests::onSignal(int signalNumber)
{
    // Only what is safe in a handler: one byte down the pipe, errno left as it was.
    const int savedErrno = errno;
    const int fd = handlerPipe;
    if (fd >= 0) {
        const auto byte = static_cast<uint8_t>(signalNumber);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

void TerminationRequests::endAsSignalled(int signalNumber)
{
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
    // Reached only if raise returns, as when the signal is blocked; SIGTERM (15) then gives exit
    // status 143.
    std::_Exit(128 + signalNumber);
}

void TerminationRequests::readRequests()
{
    uint8_t bytes[16];
    ssize_t count;
    // Drains the pipe; being non-blocking, it ends the loop with -1 once empty instead of stalling
    // the event loop.
    while ((count = ::read(m_pipe[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i)
            emit requested(bytes[i]);
    }
}
