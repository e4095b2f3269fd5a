/*
 * Copies the stored text out, overwriting message even when empty.
 */
#include "Exception.h"

bool CException::GetErrorMessage(std::string& message) const
{
    message = m_message;
    return !m_message.empty();
}
