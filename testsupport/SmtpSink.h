#pragma once

// An SMTP server on 127.0.0.1 for the mail tests: aiosmtpd, run by the system's python3,
// which stores every message it accepts in a Maildir with the envelope and the connection it
// came through. It may refuse every recipient instead. Starts in the constructor on a free
// port, stops in the destructor.

#include "TestEnvironment.h"

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

struct ReceivedMail {
    std::string mailFrom;                // the envelope sender
    std::vector<std::string> rcptTo;     // the envelope recipients
    std::string helo;                    // the name the client gave in its greeting
    std::string peer;                    // "address:port" of the client's connection
    std::string content;                 // the message as received, after the dot transparency
};

class SmtpSink {
public:
    enum class Mode { Accept, RefuseRecipients };
    explicit SmtpSink(Mode mode = Mode::Accept);
    ~SmtpSink();
    SmtpSink(const SmtpSink&) = delete;
    SmtpSink& operator=(const SmtpSink&) = delete;

    std::uint16_t port() const { return m_port; }
    // "127.0.0.1:port"
    std::string server() const;
    // The messages stored so far, in the order they arrived.
    std::vector<ReceivedMail> messages() const;
    // Waits until at least count messages are stored (up to 60 s); the messages.
    std::vector<ReceivedMail> waitForMessages(std::size_t count) const;

private:
    TempDir m_maildir;
    pid_t m_pid = -1;
    std::uint16_t m_port = 0;
};

}  // namespace testsupport
