/*
 * Waits with poll() on the input and the stop descriptor together, so underflow() reads only when
 * the input has something to report and gives eof once a stop is requested.
 */
#include "engine/platform/InterruptibleInput.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "engine/platform/StopSignal.h"

namespace perch {

InterruptibleInput::int_type InterruptibleInput::underflow() {
    if (gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    while (!StopSignal::requested()) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {StopSignal::fd(), POLLIN, 0}};
        // A negative stop descriptor is left out; the wait then ends on input or a signal (EINTR).
        const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
        if (poll(fds, count, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return traits_type::eof();
        }
        if (fds[0].revents == 0) {
            continue;  // woken by a stop request: the loop's test sees it
        }
        const ssize_t got = read(fd_, buffer_, sizeof buffer_);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (got <= 0) {
            return traits_type::eof();
        }
        // The get area covers exactly the bytes read, and the next refill overwrites buffer_.
        setg(buffer_, buffer_, buffer_ + got);
        return traits_type::to_int_type(*gptr());
    }
    return traits_type::eof();
}

}  // namespace perch
