#pragma once

// One progress message as its sender fills it, kept as values until it is delivered: the
// XML text (ProgressXml.h) is written on the delivery side, only for the messages that are
// delivered. A message that reports a state, where a reader only needs the latest one, has
// a supersede key: a newer message with the same key replaces it while both wait in a
// client's queue.

#include <string>

class CProgressMessage {
public:
    // Kind 1: files done, files or links to do, level.
    static CProgressMessage ScanProgress(int done, int toDo, int level);
    // Kind 2: a worker thread's state and URL.
    static CProgressMessage ThreadStatus(int state, std::string url, int threadId);
    // Kind 3: a long operation's message, start mark and per cent.
    static CProgressMessage SerializeProgress(std::string message, int startMark, int percent);
    // Kind 4: a status text.
    static CProgressMessage StatusText(std::string text);

    int kind() const { return m_nKind; }
    std::string toXml() const;
    // The same text appended to out.
    void appendXml(std::string& out) const;

    // Whether a newer message may replace this one before delivery: true for the scan
    // counters and the status text (one current value each), for a thread state (one per
    // thread) and for the per cent of a long operation (one per message text); false for
    // the start mark of a long operation, which the reader must see.
    bool canBeSuperseded() const { return m_nKind != 3 || m_nFirst == 0; }
    // Both can be superseded and report the same state.
    bool supersedes(const CProgressMessage& older) const;

private:
    CProgressMessage() = default;

    int m_nKind = 0;
    int m_nFirst = 0;    // done, state or start mark
    int m_nSecond = 0;   // to do, thread id or per cent
    int m_nThird = 0;    // level
    std::string m_sText; // URL, message or status text
};
