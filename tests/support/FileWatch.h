// Counts what happens to one file of a directory, through inotify: how often
// it is opened and how often a new file takes its place. The directory must
// exist when the watch starts.
#pragma once

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <utility>

class CFileWatch {
public:
    CFileWatch(const std::string& dir, std::string name)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
        , m_name(std::move(name))
    {
        if (m_fd < 0
            || ::inotify_add_watch(m_fd, dir.c_str(), IN_OPEN | IN_MOVED_TO | IN_CREATE) < 0)
            throw std::runtime_error("cannot watch " + dir);
    }
    ~CFileWatch() { ::close(m_fd); }
    CFileWatch(const CFileWatch&) = delete;
    CFileWatch& operator=(const CFileWatch&) = delete;

    // Times the file was opened since the last call.
    int Opens()
    {
        Drain();
        return std::exchange(m_opens, 0);
    }

    // Times another file was renamed or linked into its place since the last
    // call; creating it where there was none counts as well.
    int Replacements()
    {
        Drain();
        return std::exchange(m_replacements, 0);
    }

private:
    void Drain()
    {
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                return;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                if (event->len == 0 || m_name != event->name)
                    continue;
                if (event->mask & IN_OPEN)
                    ++m_opens;
                if (event->mask & (IN_MOVED_TO | IN_CREATE))
                    ++m_replacements;
            }
        }
    }

    int m_fd;
    std::string m_name;
    int m_opens = 0;
    int m_replacements = 0;
};
