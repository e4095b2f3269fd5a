/*
 * Packs four kinds of progress message into one set of shared fields and turns them into XML only
 * on request. The factories decide which field holds which value; appendXml and supersedes read
 * them back by the same layout, so a change to one must be matched in the others.
 */
#include "ProgressMessage.h"

#include "ProgressXml.h"

#include <utility>

CProgressMessage CProgressMessage::ScanProgress(int done, int toDo, int level)
{
    CProgressMessage message;
    message.m_nKind = 1;
    message.m_nFirst = done;
    message.m_nSecond = toDo;
    message.m_nThird = level;
    return message;
}

CProgressMessage CProgressMessage::ThreadStatus(int state, std::string url, int threadId)
{
    CProgressMessage message;
    message.m_nKind = 2;
    message.m_nFirst = state;
    message.m_nSecond = threadId;
    message.m_sText = std::move(url);
    return message;
}

CProgressMessage CProgressMessage::SerializeProgress(std::string text, int startMark, int percent)
{
    CProgressMessage message;
    message.m_nKind = 3;
    message.m_nFirst = startMark;
    message.m_nSecond = percent;
    message.m_sText = std::move(text);
    return message;
}

CProgressMessage CProgressMessage::StatusText(std::string text)
{
    CProgressMessage message;
    message.m_nKind = 4;
    message.m_sText = std::move(text);
    return message;
}

std::string CProgressMessage::toXml() const
{
    std::string xml;
    appendXml(xml);
    return xml;
}

void CProgressMessage::appendXml(std::string& out) const
{
    switch (m_nKind) {
    case 1: AppendScanProgressXml(out, m_nFirst, m_nSecond, m_nThird); break;
    case 2: AppendThreadStatusXml(out, m_nFirst, m_sText, m_nSecond); break;
    case 3: AppendSerializeProgressXml(out, m_sText, m_nFirst, m_nSecond); break;
    default: AppendStatusTextXml(out, m_sText); break;
    }
}

bool CProgressMessage::supersedes(const CProgressMessage& older) const
{
    // A kind 3 message with a nonzero start mark stops here on either side, so it neither replaces
    // another message nor gets replaced.
    if (m_nKind != older.m_nKind || !canBeSuperseded() || !older.canBeSuperseded())
        return false;
    switch (m_nKind) {
    // The second field is the thread id: a new state of thread 2 replaces an older one of thread
    // 2, not one of thread 7.
    case 2: return m_nSecond == older.m_nSecond;
    case 3: return m_sText == older.m_sText;
    default: return true;
    }
}
