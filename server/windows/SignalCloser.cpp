/*
 * Turns SIGTERM, SIGINT and SIGHUP into a CloseRequested signal on the event loop. The handler
 * writes the signal number as one byte into one end of a non-blocking socket pair. A
 * QSocketNotifier on the other end reads the bytes and emits one signal for each. The pair is a
 * file-level global shared by the handler and the object, which is why there is one per program.
 */
#include "SignalCloser.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orv {

namespace {
int g_pipe[2] = {-1, -1};

// Only the signal number crosses over; everything else runs on the event loop.
void OnProcessSignal(int number) {
    const unsigned char byte = static_cast<unsigned char>(number);
    // The end is non-blocking, so a write that finds the pair full drops that signal instead of
    // hanging inside the handler.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[0], &byte, 1);
}
}  // namespace

SignalCloser::SignalCloser(QObject* parent) : QObject(parent) {
    // If the pair cannot be made, no notifier is set up and no handler is installed, so the
    // signals keep their default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0) return;
    for (int fd : g_pipe) ::fcntl(fd, F_SETFL, O_NONBLOCK);
    notifier_ = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SignalCloser::OnSignal);
    struct sigaction action {};
    action.sa_handler = OnProcessSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls that a signal interrupts carry on instead of failing.
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(number, &action, nullptr);
}

SignalCloser::~SignalCloser() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    // The default action is restored before the pair is closed, so a late signal cannot write to a
    // closed descriptor.
    for (int number : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(number, &action, nullptr);
    for (int& fd : g_pipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

int SignalCloser::ReasonCode(int signalNumber) { return signalNumber == SIGHUP ? 2 : 3; }

void SignalCloser::OnSignal() {
    unsigned char byte = 0;
    while (::read(g_pipe[1], &byte, 1) == 1) emit CloseRequested(ReasonCode(byte));
}

}  // namespace orv
