// Messages gathered in memory and written out in large pieces.
#pragma once

#include <memory>
#include <ostream>
#include <streambuf>

// An output stream over `target` that writes to it only when 64 KB have
// gathered, when flushed, and when it ends. Standard error is unbuffered, so
// a batch in which many entries warn would otherwise cost several writes for
// every message; a question must flush it before it waits.
class CMessageBuffer : public std::ostream {
public:
    explicit CMessageBuffer(std::ostream& target);
    ~CMessageBuffer() override;

    CMessageBuffer(const CMessageBuffer&) = delete;
    CMessageBuffer& operator=(const CMessageBuffer&) = delete;

private:
    class CGathering : public std::streambuf {
    public:
        explicit CGathering(std::ostream& target);

    private:
        void Drain();
        int_type overflow(int_type c) override;
        int sync() override;

        std::ostream& m_target;
        std::unique_ptr<char[]> m_buffer;
    };

    CGathering m_gathering;
};
