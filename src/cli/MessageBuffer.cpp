// A stream that gathers messages and writes them out in large pieces.
#include "cli/MessageBuffer.h"

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

} // namespace

CMessageBuffer::CMessageBuffer(std::ostream& target)
    : std::ostream(nullptr)
    , m_gathering(target)
{
    // The ostream base is built before the member m_gathering, so the buffer is attached here
    // rather than in the base constructor.
    rdbuf(&m_gathering);
}

CMessageBuffer::~CMessageBuffer()
{
    // Writes out whatever is still gathered, so nothing is lost when the stream goes away.
    m_gathering.pubsync();
}

CMessageBuffer::CGathering::CGathering(std::ostream& target)
    : m_target(target)
    , m_buffer(std::make_unique<char[]>(kBufferSize))
{
    setp(m_buffer.get(), m_buffer.get() + kBufferSize);
}

void CMessageBuffer::CGathering::Drain()
{
    if (pptr() != pbase())
        m_target.write(pbase(), pptr() - pbase());
    setp(m_buffer.get(), m_buffer.get() + kBufferSize);
}

CMessageBuffer::CGathering::int_type CMessageBuffer::CGathering::overflow(int_type c)
{
    Drain();
    // An end-of-file character only drains; any other character goes first into the emptied
    // buffer.
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

int CMessageBuffer::CGathering::sync()
{
    Drain();
    m_target.flush();
    // Reports failure when the target stream is in a failed state after flushing.
    return m_target ? 0 : -1;
}
