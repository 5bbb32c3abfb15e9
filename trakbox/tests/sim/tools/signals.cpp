/*
 * Builds one signal set of SIGINT, SIGTERM and SIGHUP and uses it both to block those signals in
 * the calling thread and to wait until one of them arrives, returning its number.
 */
#include "signals.h"

#include <csignal>

namespace {

sigset_t stopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

} // namespace

void blockStopSignals()
{
    sigset_t set = stopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int waitForStopSignal()
{
    sigset_t set = stopSignals();
    int signal = 0;
    sigwait(&set, &signal);
    return signal;
}
