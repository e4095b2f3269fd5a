/*
 * Runs one download at a time on a worker thread. start launches the worker, which creates a
 * reader, publishes it under the lock so that stop_no_wait can reach it, downloads, then drops the
 * reader, marks kDone and sets the event that waiters block on. The worker reads the URL and the
 * buffer fields without the lock, so they must be set before start and left alone until the wait
 * returns.
 */
#include "FileDownloadThread.h"

#include "Element.h"
#include "FetchContext.h"
#include "LoggerScope.h"
#include "Uri.h"
#include "UriFactory.h"
#include "VFile.h"
#include "VarloRunTime.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr std::size_t kOwnBufferSize = 524288;

}  // namespace

CFileDownloadThread::CFileDownloadThread() = default;

CFileDownloadThread::~CFileDownloadThread()
{
    RuntimeTrace(crDestruction, "CFileDownloadThread::~CFileDownloadThread()\n");
    int current = kIdle;
    {
        // The lock covers just this read: stop takes the same non-recursive mutex and would
        // deadlock if it were still held.
        std::lock_guard<std::mutex> guard(lock);
        current = state.load();
    }
    if (current == kRunning || current == kStopping)
        stop();
    // A thread that has ended stays joinable until it is joined, and destroying a joinable
    // std::thread terminates the process.
    if (thread.joinable())
        thread.join();
}

void CFileDownloadThread::set_url(const std::string& text, int elementKind, std::int32_t lotusFlags)
{
    url = text;
    if (url.rfind("http", 0) == 0)
        CElement::append_notes_view_suffix(elementKind, url, lotusFlags);
}

void CFileDownloadThread::set_target_buffer(char* target, std::size_t size)
{
    buffer = target;
    bufferSize = size;
}

void CFileDownloadThread::start()
{
    CLoggerScope scope("CFileDownloadThread::start");
    std::lock_guard<std::mutex> guard(lock);
    const int current = state.load();
    if (current != kIdle && current != kDone)
        return;
    // The join must precede the reset. The old worker sets the event after it publishes kDone, and
    // that late set would otherwise release a waiter of the new download early. It cannot
    // deadlock, as a worker seen as kDone needs the lock no more.
    if (thread.joinable())
        thread.join();  // the previous download has ended (state 5)
    finished.reset();
    state = kRunning;
    // The download fetches with the settings of the scan that started it.
    thread = std::thread([this, context = CFetchContext::current()] {
        // The capture was evaluated on the starting thread; current() called here would not give
        // the starter's context.
        CFetchContext::Binding fetch(context);
        DownloadThread();
    });
}

void CFileDownloadThread::stop_no_wait()
{
    CLoggerScope scope("CFileDownloadThread::stop_no_wait");
    std::lock_guard<std::mutex> guard(lock);
    // Only a running download can be stopped; an idle object stays startable.
    if (state.load() != kRunning)
        return;
    state = kStopping;
    // The reader is null until the worker publishes it; such an early stop is seen through the
    // state in Download. Holding the lock keeps the worker from destroying the reader during the
    // call.
    if (reader) {
        CError ignored;
        reader->set_stop_state(1, ignored);
    }
}

void CFileDownloadThread::wait_for_thread_to_finish()
{
    CLoggerScope scope("CFileDownloadThread::wait_for_thread_to_finish");
    // An object that was never started has nobody to set the event, so waiting would block
    // forever.
    if (state_of() == kIdle)
        return;
    finished.wait();
}

void CFileDownloadThread::stop()
{
    stop_no_wait();
    wait_for_thread_to_finish();
}

int CFileDownloadThread::state_of() const
{
    std::lock_guard<std::mutex> guard(lock);
    return state.load();
}

std::string CFileDownloadThread::final_url() const
{
    std::lock_guard<std::mutex> guard(lock);
    return finalUrl;
}

void CFileDownloadThread::DownloadThread()
{
    CLoggerScope scope("CFileDownloadThread::DownloadThread");
    std::unique_ptr<CVFile> made;
    try {
        made = std::make_unique<CVFile>();
    } catch (const std::exception& failure) {
        RuntimeError("CFileDownloadThread: no reader: %s", failure.what());
    }
    if (!made) {
        std::lock_guard<std::mutex> guard(lock);
        state = kDone;
        finished.set();
        return;
    }
    CVFile* current = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock);
        reader = std::move(made);
        current = reader.get();
    }
    // Runs without the lock, so that stop_no_wait can take it while the reader waits on the
    // network.
    Download(*current);
    {
        std::lock_guard<std::mutex> guard(lock);
        reader.reset();
        state = kDone;
    }
    finished.set();
}

void CFileDownloadThread::Download(CVFile& file)
{
    clear();
    RuntimeTrace(crGeneral2, "Opening Source File.\n");
    {
        std::lock_guard<std::mutex> guard(lock);
        finalUrl.clear();
    }
    // Catches a stop that came before the reader was published, before anything is opened.
    if (state.load() != kRunning) {
        set(REMOTE_CONNECTION_CANCELLED, "CFileDownloadThread", "Download", url);
        return;
    }
    if (url.rfind("http", 0) == 0) {
        std::unique_ptr<CUri> uri = createURIObject(url);
        if (!uri || uri->kind != kUriKindHttp) {
            set(INVALID_URL_ERROR, "CFileDownloadThread", "Download", url);
            return;
        }
        const std::unique_ptr<CUri> fetched = file.open_web_element(*uri, *this, CVFile::kGet);
        {
            std::lock_guard<std::mutex> guard(lock);
            finalUrl = fetched ? fetched->fullOriginal() : uri->fullOriginal();
        }
        // The reader loads pages by itself; other documents (a robots.txt is plain text)
        // are loaded here.
        if (is_ok() && !file.is_buffered()) {
            file.load_file_data_into_buffer(0);
            // The load leaves its error in the reader, so it is copied into this object's record,
            // where the owner looks.
            CError loadError;
            file.get_last_error(loadError);
            if (loadError.is_error())
                static_cast<CError&>(*this) = loadError;
        }
    } else if (url.rfind("ftp", 0) != 0) {
        file.open(url, CVFile::kOpenRead, *this);
    } else {
        file.open_FTP(url, false, *this, "", "", false, false);
    }

    // The state is read again because a stop may have come during the open; if no error was
    // recorded by then, the download is marked cancelled rather than passing as a success.
    if (state.load() == kRunning && is_ok()) {
        if (buffer) {
            // The length is 32-bit, so a larger size is capped instead of wrapping to a negative
            // number; 8192 passes unchanged.
            std::int32_t length = static_cast<std::int32_t>(std::min<std::size_t>(bufferSize, INT32_MAX - 1));
            file.read(buffer, length);
        } else {
            std::vector<char> own(kOwnBufferSize + 1);
            std::int32_t length = static_cast<std::int32_t>(kOwnBufferSize);
            file.read(own.data(), length);
        }
    } else if (state.load() != kRunning && is_ok()) {
        set(REMOTE_CONNECTION_CANCELLED, "CFileDownloadThread", "Download", url);
    }
    // A separate record keeps a failure to close from replacing the result of the download.
    CError closing;
    file.close(closing, false);
}
