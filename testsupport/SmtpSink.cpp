/*
 * Runs a Python SMTP server as a child process and reads back the mail it stored. Both sides share
 * a folder: the script writes a message under tmp and renames it into new once it is complete, and
 * messages() parses what lies in new. The rename is atomic, so a reader that polls while the
 * server works does not meet a half-written file.
 */
#include "SmtpSink.h"

#include "LoopbackPeers.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <thread>

namespace testsupport {

namespace {

// Each message becomes one file: header lines "X-Sink-*" with the envelope and the peer,
// then the content as received. Files are named by arrival number so they sort in order.
constexpr const char* kSinkScript = R"PY(
import asyncio, os, sys
from aiosmtpd.smtp import SMTP
root, mode = sys.argv[1], sys.argv[2]
for sub in ('tmp', 'new', 'cur'):
    os.makedirs(os.path.join(root, sub), exist_ok=True)
count = [0]
class Handler:
    async def handle_RCPT(self, server, session, envelope, address, options):
        if mode == 'refuse':
            return '550 5.1.1 no such user here'
        envelope.rcpt_tos.append(address)
        return '250 OK'
    async def handle_DATA(self, server, session, envelope):
        count[0] += 1
        head = 'X-Sink-Mail-From: %s\r\n' % envelope.mail_from
        for r in envelope.rcpt_tos:
            head += 'X-Sink-Rcpt-To: %s\r\n' % r
        head += 'X-Sink-Helo: %s\r\n' % session.host_name
        head += 'X-Sink-Peer: %s:%d\r\n' % (session.peer[0], session.peer[1])
        name = '%06d' % count[0]
        tmp = os.path.join(root, 'tmp', name)
        with open(tmp, 'wb') as f:
            f.write(head.encode() + b'\r\n' + envelope.original_content)
        os.rename(tmp, os.path.join(root, 'new', name))
        return '250 Message accepted'
async def main():
    loop = asyncio.get_running_loop()
    server = await loop.create_server(lambda: SMTP(Handler(), decode_data=False, hostname='sink.test'),
                                      '127.0.0.1', 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()
asyncio.run(main())
)PY";

}  // namespace

// The script gets the folder and the mode as its two arguments. It binds port 0, so the kernel
// picks a free port, and prints that number with a flush, as output to a pipe would otherwise stay
// in Python's buffer.
SmtpSink::SmtpSink(Mode mode)
{
    // The system interpreter, where the aiosmtpd package is installed.
    m_port = loopback::startPortReportingServer({"/usr/bin/python3", "-c", kSinkScript, m_maildir.path().string(),
                                                 mode == Mode::Accept ? "accept" : "refuse"},
                                                "the SMTP test server (python3-aiosmtpd)", m_pid);
}

SmtpSink::~SmtpSink()
{
    // The child is stopped and reaped before the members are destroyed, so the folder is removed
    // after its writer has ended.
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}

std::string SmtpSink::server() const
{
    return "127.0.0.1:" + std::to_string(m_port);
}

std::vector<ReceivedMail> SmtpSink::messages() const
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(m_maildir.path() / "new"))
        files.push_back(entry.path());
    // Directory iteration has no defined order. The names are numbers padded to six digits, so
    // "000002" sorts before "000010" as text too.
    std::sort(files.begin(), files.end());
    std::vector<ReceivedMail> mails;
    for (const auto& file : files) {
        const std::string bytes = readFile(file);
        // The first blank line ends the sink's own headers; blank lines further on belong to the
        // message.
        const std::size_t split = bytes.find("\r\n\r\n");
        ReceivedMail mail;
        std::size_t at = 0;
        // The last header line ends exactly at split, so the step past its line end puts at on
        // split + 2 and the loop stops.
        while (at < split) {
            const std::size_t end = bytes.find("\r\n", at);
            const std::string line = bytes.substr(at, end - at);
            const std::size_t colon = line.find(": ");
            const std::string name = line.substr(0, colon), value = line.substr(colon + 2);
            if (name == "X-Sink-Mail-From")
                mail.mailFrom = value;
            else if (name == "X-Sink-Rcpt-To")
                mail.rcptTo.push_back(value);
            else if (name == "X-Sink-Helo")
                mail.helo = value;
            else if (name == "X-Sink-Peer")
                mail.peer = value;
            at = end + 2;
        }
        mail.content = bytes.substr(split + 4);
        mails.push_back(std::move(mail));
    }
    return mails;
}

std::vector<ReceivedMail> SmtpSink::waitForMessages(std::size_t count) const
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::vector<ReceivedMail> mails = messages();
    // Each round reads the whole folder again. When the time runs out the shorter list is returned
    // without an error, so callers have to check its size.
    while (mails.size() < count && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        mails = messages();
    }
    return mails;
}

}  // namespace testsupport
