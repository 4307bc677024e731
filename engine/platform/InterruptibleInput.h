#pragma once

#include <streambuf>

namespace perch {

// A file descriptor (standard input, say) as a stream buffer whose reads end, as at end of file,
// once a stop is requested (StopSignal). A plain stream would stay blocked in read() until the
// next line arrived, however long that takes.
class InterruptibleInput : public std::streambuf {
public:
    explicit InterruptibleInput(int fd) : fd_(fd) {}

protected:
    int_type underflow() override;

private:
    int fd_;
    char buffer_[4096];
};

}  // namespace perch
